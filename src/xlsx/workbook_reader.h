#pragma once
// Reads the stored values of one worksheet of an .xlsx workbook as text.
//
// The worksheet is found by its name through the workbook's sheet list and relationships.
// Values are the ones the workbook stores: a formula cell gives its cached result (none:
// empty), a number formatted as a date by its style stays a number. Text forms are those
// of cell_text.h; strings come unchanged. Every failure throws WorkbookError.
#include "xlsx/read_limits.h"
#include "xlsx/sheet_parts.h"
#include "xlsx/workbook_error.h"
#include "xlsx/zip_archive.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <stop_token>
#include <vector>

namespace tolvar::xlsx {

struct ReadOptions {
    // Hears how many rows the worksheet says it spans, never more than its size could hold.
    RowsHint rows_hint;
    // A stop request ends the read within milliseconds, wherever it is, with WorkbookError.
    std::stop_token stop;
    // ReadLimits::for_file of the workbook's file unless given.
    std::optional<ReadLimits> limits;
};

// Streams the rows of worksheet `sheet_name` holding at least one cell, in worksheet order,
// with the texts of columns 1..column_count. Columns beyond are never turned into text.
// The time taken grows with the workbook's size alone, whatever the shape of its sheets.
void visit_sheet_rows(const QString& path, const QString& sheet_name, int column_count,
                      const RowVisitor& visit, const ReadOptions& options = {});

struct SheetRows {
    // Rows 1 to the last row holding any cell; each has column_count texts.
    std::vector<std::vector<QString>> rows;
};

SheetRows read_sheet(const QString& path, const QString& sheet_name, int column_count);

} // namespace tolvar::xlsx
