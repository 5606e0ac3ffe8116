// The workbook against the image folder: what a lookup or the product list would find.
#include "check/station_check.h"
#include "catalogue/program_text.h"
#include "catalogue/product_catalogue.h"

#include <QFileInfo>
#include <QSet>

namespace tolvar {
namespace {

QStringList duplicates_of(const ProductList& records) {
    QSet<QString> seen;
    QStringList twice;
    for (const ProductRecord& record : records) {
        if (seen.contains(record.program) && !twice.contains(record.program))
            twice << record.program;
        seen.insert(record.program);
    }
    return twice;
}

// Catalogue programs a lookup finds no picture for, and pictures no record names.
void compare_with_pictures(const ProductList& records, const QString& folder, CheckResult& r,
                           QStringList& said) {
    QStringList without_picture;
    QSet<QString> programs;
    for (const ProductRecord& record : records) {
        if (programs.contains(record.program))
            continue;
        programs.insert(record.program);
        if (!setup_image_path(folder, record.program.trimmed()))
            without_picture << record.program;
    }
    QStringList without_record;
    for (const QString& name : setup_image_names(folder))
        if (!programs.contains(QFileInfo(name).completeBaseName()))
            without_record << name;
    r.details["programs_without_picture"] = count_and_first_ten_json(without_picture);
    r.details["pictures_without_record"] = count_and_first_ten_json(without_record);
    said << QStringLiteral("programs without picture %1").arg(count_and_first_ten(without_picture))
         << QStringLiteral("pictures without record %1").arg(count_and_first_ten(without_record));
}

} // namespace

CheckResult check_catalogue(const StationSettings& settings) {
    CheckResult r(QStringLiteral("workbook"));
    const auto& path = settings.product_file_path;
    if (!path || path->isEmpty()) {
        r.ok = false;
        r.line = QStringLiteral("product_file_path not set in config.ini");
        return r;
    }
    r.details["file"] = utf8(*path);
    const CatalogueReadResult read = read_product_workbook(*path);
    if (!read.records) {
        r.ok = false;
        r.line = read.error;
        r.details["error"] = utf8(read.error);
        return r;
    }
    const ProductList& records = *read.records;
    const QStringList twice = duplicates_of(records);
    r.details["products"] = records.size();
    r.details["duplicate_programs"] = count_and_first_ten_json(twice);
    QStringList said{QStringLiteral("%1: %2 products").arg(*path).arg(records.size()),
                     QStringLiteral("duplicate programs %1").arg(count_and_first_ten(twice))};
    // Duplicates and pictures that do not match are for the engineer to see; the station
    // works with them. A catalogue without a single product is of no use to it.
    r.ok = !records.isEmpty();
    const auto& folder = settings.img_directory;
    if (folder && QFileInfo(*folder).isDir())
        compare_with_pictures(records, *folder, r, said);
    r.line = said.join(QStringLiteral("; "));
    return r;
}

} // namespace tolvar
