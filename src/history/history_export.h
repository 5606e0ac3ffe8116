#pragma once
// The run history for a spreadsheet: CSV or, for a file named .xlsx, a workbook with typed
// cells (history_workbook.h).
//
// The CSV: UTF-8 with a byte order mark (so that a spreadsheet program reads Japanese and
// Vietnamese names right), one header line, one line per run, oldest first, CR LF line
// ends, fields quoted where they hold a comma, a quote or a line break. Times are local,
// ISO 8601 with their offset; a start that is not known, and so the duration, is empty. A
// text that a spreadsheet would take for a formula (it begins with =, +, -, @, a tab or a
// carriage return) gets a leading apostrophe, which spreadsheets show as part of the text.
//
//   program,product_name,line,started,ended,duration_s,result,checkpoints
//   512,Bracket A,LINE 1,2026-12-21T09:00:01+09:00,2026-12-21T09:00:43+09:00,42.125,OK,1 2 3
#include "history/run_record.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace tolvar {

QByteArray history_csv_header();
QByteArray history_csv_line(const RunRecord& run);
QByteArray history_csv(const QList<RunRecord>& runs);

// A text as the CSV holds it: neutralised when it reads as a formula, quoted when needed.
QString csv_field(const QString& text);

// `--since`'s value: a day (YYYY-MM-DD, from its local midnight) or a local date and time
// (YYYY-MM-DDTHH:MM[:SS]); nothing when it is neither.
std::optional<QDateTime> parse_since(const QString& text);

struct ExportResult {
    bool ok = false;
    int runs = 0;
    QString message; // what went wrong, or what was written
};

// The export's target: "-" for standard output (CSV).
inline bool exports_to_stdout(const QString& target) {
    return target == QLatin1String("-");
}

// Writes the runs of the database at `database` started at or after `since` to `target`:
// CSV, or a workbook when its name ends in .xlsx (any case), or CSV on standard output for
// "-". A file is replaced whole or not at all; standard output gets the whole export or
// nothing. The database is only read.
ExportResult export_history(const QString& database, const QString& target,
                            const std::optional<QDateTime>& since);

} // namespace tolvar
