#pragma once
#include "shell/product_record.h"

#include <QString>
#include <optional>

namespace tolvar {

struct CatalogueReadResult {
    std::optional<ProductList> records; // unset when the workbook could not be read
    QString error;
};

CatalogueReadResult read_product_workbook(const QString& path);

} // namespace tolvar
