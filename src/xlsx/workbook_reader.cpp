#include "xlsx/workbook_reader.h"

#include "xlsx/package_parts.h"

#include <algorithm>
#include <optional>

namespace tolvar::xlsx {
namespace {

QStringList names_of(const WorkbookParts& parts) {
    QStringList names;
    for (const SheetEntry& s : parts.sheets)
        names << s.name;
    return names;
}

const SheetEntry& find_sheet(const WorkbookParts& parts, const QString& name) {
    const auto it = std::find_if(parts.sheets.begin(), parts.sheets.end(),
                                 [&](const SheetEntry& s) { return s.name == name; });
    if (it == parts.sheets.end())
        throw WorkbookError(QStringLiteral("no worksheet named '%1' (the workbook has: %2)")
                                .arg(name, names_of(parts).join(QStringLiteral(", "))));
    if (!it->is_worksheet)
        throw WorkbookError(QStringLiteral("sheet '%1' is not a worksheet").arg(name));
    if (it->part.empty())
        throw WorkbookError(QStringLiteral("sheet '%1' has no part in the package").arg(name));
    return *it;
}

} // namespace

void visit_sheet_rows(const QString& path, const QString& sheet_name, int column_count,
                      const RowVisitor& visit, std::size_t member_limit) {
    const ZipArchive archive(path);
    const WorkbookParts parts = locate_workbook_parts(archive, member_limit);
    const SheetEntry& sheet = find_sheet(parts, sheet_name);
    // The shared strings are read on a thread of their own while the worksheet is parsed
    // here, and the worksheet is inflated on a third: through a second handle of the
    // archive, as one is not for two threads at once.
    std::optional<SharedStringTable> shared_strings;
    if (parts.shared_strings.empty()) {
        shared_strings.emplace();
    } else {
        shared_strings.emplace([path, part = parts.shared_strings, member_limit] {
            const ZipArchive own(path);
            ZipMemberStream xml = own.open(part, member_limit);
            return parse_shared_strings(xml, shared_string_budget(member_limit));
        });
    }
    try {
        ZipMemberStream xml = archive.open(sheet.part, member_limit);
        xml.start_read_ahead();
        parse_worksheet(xml, *shared_strings, std::max(column_count, 0), visit);
    } catch (...) {
        shared_strings->wait(); // read first, the table's failure comes first
        throw;
    }
}

SheetRows read_sheet(const QString& path, const QString& sheet_name, int column_count) {
    SheetRows out;
    const std::vector<QString> empty_row(static_cast<std::size_t>(std::max(column_count, 0)));
    visit_sheet_rows(path, sheet_name, column_count, [&](int row_number, std::span<QString> cells) {
        const auto index = static_cast<std::size_t>(row_number - 1);
        if (out.rows.size() <= index)
            out.rows.resize(index + 1, empty_row);
        std::move(cells.begin(), cells.end(), out.rows[index].begin());
    });
    return out;
}

} // namespace tolvar::xlsx
