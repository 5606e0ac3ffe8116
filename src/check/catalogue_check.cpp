// The workbook against the image folder: what a lookup or the product list would find.
#include "catalogue/product_catalogue.h"
#include "catalogue/program_text.h"
#include "check/station_check.h"

#include <QFileInfo>
#include <QSet>

namespace tolvar {
namespace {

// Gives each repeated program once, in the order the repeats turn up: 7, 8, 7, 8, 8 gives 7, 8.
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

QString looked_up_endings() {
    return setup_image_extensions().join(QStringLiteral(", "));
}

// Catalogue programs a lookup finds no picture for, and pictures no record names. None of
// the programs with a picture is a folder the station cannot work with; some without one
// are for the engineer to see.
void compare_with_pictures(const ProductList& records, const QString& folder, CheckResult& r,
                           QStringList& said) {
    QStringList without_picture;
    QSet<QString> programs;
    for (const ProductRecord& record : records) {
        // Repeated programs are skipped, so without_picture names each program at most once and
        // its size can be compared with that of `programs` below.
        if (programs.contains(record.program))
            continue;
        programs.insert(record.program);
        // The lookup uses the trimmed program, while the report names it as the record has it.
        if (!setup_image_path(folder, record.program.trimmed()))
            without_picture << record.program;
    }
    QStringList without_record;
    // completeBaseName drops just the last ending, so "512.1.png" belongs to program "512.1".
    for (const QString& name : setup_image_names(folder))
        if (!programs.contains(QFileInfo(name).completeBaseName()))
            without_record << name;
    r.details["programs_without_picture"] = count_and_first_ten_json(without_picture);
    r.details["pictures_without_record"] = count_and_first_ten_json(without_record);
    said << QStringLiteral("pictures without record %1").arg(count_and_first_ten(without_record));
    // Missing pictures fail the check only when no program has one: of three programs, three
    // without a picture fail it and two give a warning. An empty catalogue is kept out, since 0 ==
    // 0 would count as a match.
    if (!programs.isEmpty() && without_picture.size() == programs.size()) {
        r.ok = false;
        said << QStringLiteral("none of the %1 programs has a picture in %2 (a lookup of program "
                               "P opens P with one of the endings %3)")
                    .arg(programs.size())
                    .arg(folder, looked_up_endings());
    } else if (!without_picture.isEmpty()) {
        r.warnings << QStringLiteral("programs without picture %1: a lookup of each says "
                                     "\"Image ... not found.\"")
                          .arg(count_and_first_ten(without_picture));
    }
}

} // namespace

// The early returns set found.unusable and leave found.records alone. Past them the records are
// handed over even when the check fails, for instance because no program has a picture.
CheckResult check_catalogue(const StationSettings& settings, CatalogueFound& found) {
    CheckResult r(QStringLiteral("workbook"));
    // Comes before any other setting is read, so the reason the settings are unusable is reported
    // instead of a missing path.
    if (!settings.unusable.isEmpty()) {
        r.fail(QStringLiteral("not tried: ") + settings.unusable);
        found.unusable = settings.unusable;
        return r;
    }
    const auto& path = settings.product_file_path;
    if (!path || path->isEmpty()) {
        r.fail(QStringLiteral("product_file_path not set in config.ini"));
        found.unusable = QStringLiteral("no workbook named in config.ini");
        return r;
    }
    r.details["file"] = utf8(*path);
    const CatalogueReadResult read = read_product_workbook(*path);
    // An empty list still counts as a workbook that was read. It goes on and fails further down
    // with a message of its own.
    if (!read.records) {
        r.fail(read.error);
        r.details["error"] = utf8(read.error);
        found.unusable = QStringLiteral("workbook refused above");
        return r;
    }
    const ProductList& records = *read.records;
    const QStringList twice = duplicates_of(records);
    r.details["products"] = records.size();
    r.details["duplicate_programs"] = count_and_first_ten_json(twice);
    QStringList said{QStringLiteral("%1: %2 products").arg(*path).arg(records.size())};
    // A catalogue without a single product is of no use to the station.
    if (records.isEmpty()) {
        // Set directly and not through fail(), because `line` is joined from `said` at the end and
        // the checks below still add to it. With no records, the pictures in the folder are all
        // listed as without record.
        r.ok = false;
        said << QStringLiteral("no product rows below the header of the sheet");
    }
    if (!twice.isEmpty())
        r.warnings << QStringLiteral("duplicate programs %1: a search for one of them shows no "
                                     "catalogue line")
                          .arg(count_and_first_ten(twice));
    const auto& folder = settings.img_directory;
    // Without an image folder the comparison is left out: it adds no fault or warning here, and
    // the two picture entries are absent from the details.
    if (folder && QFileInfo(*folder).isDir())
        compare_with_pictures(records, *folder, r, said);
    // Has to follow compare_with_pictures, which appends its findings to `said`.
    r.line = said.join(QStringLiteral("; "));
    found.records = read.records;
    return r;
}

} // namespace tolvar
