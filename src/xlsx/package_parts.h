#pragma once
// Where the parts of a workbook live inside its zip package. The small parts that say so
// (relationships, the workbook's sheet list) are streamed through XmlScanner as the large
// ones are: a workbook of a hundred thousand sheets has a sheet list of megabytes.
#include <QString>
#include <cstddef>
#include <stop_token>
#include <string>
#include <vector>

namespace tolvar::xlsx {

class ZipArchive;

struct SheetEntry {
    QString name;
    std::string part;  // zip member name; empty when the relationship is missing
    bool is_worksheet; // false for chart sheets and dialog sheets
};

struct WorkbookParts {
    std::string workbook;
    std::vector<SheetEntry> sheets; // in workbook order
    std::string shared_strings;     // empty when the workbook has none
};

// Throws WorkbookError when the package holds no workbook or its XML is malformed, or once
// `stop` is requested. Only the first sheet named `sheet_name` is given its part: a
// workbook of a hundred thousand sheets would otherwise be read for relationships nobody
// looks at.
WorkbookParts locate_workbook_parts(const ZipArchive& archive, std::size_t member_limit,
                                    const QString& sheet_name, const std::stop_token& stop = {});

// `target` of a relationship read from a part in `base_dir` ("xl/"): relative to it, or
// from the package root when it starts with '/'. "." and ".." segments are resolved.
std::string resolve_part_name(const std::string& base_dir, const std::string& target);

} // namespace tolvar::xlsx
