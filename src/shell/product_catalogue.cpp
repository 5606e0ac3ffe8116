/*
 * Reads no workbook: each call returns unset records and an error naming the path.
 */
#include "shell/product_catalogue.h"

namespace tolvar {

CatalogueReadResult read_product_workbook(const QString& path) {
    return {std::nullopt, QStringLiteral("%1: workbook reader not built").arg(path)};
}

} // namespace tolvar
