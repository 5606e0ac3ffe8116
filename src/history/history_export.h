#pragma once
// The run history as CSV for a spreadsheet: UTF-8 with a byte order mark (so that a
// spreadsheet program reads Japanese and Vietnamese names right), one header line, one
// line per run, oldest first, fields quoted where they hold a comma, a quote or a line
// break. Times are local, ISO 8601 with their offset; an unknown start, and so the
// duration, is empty.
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

QByteArray history_csv(const QList<RunRecord>& runs);

// `--since`'s value: a day (YYYY-MM-DD, from its local midnight) or a local date and time
// (YYYY-MM-DDTHH:MM[:SS]); nothing when it is neither.
std::optional<QDateTime> parse_since(const QString& text);

struct ExportResult {
    bool ok = false;
    int runs = 0;
    QString message; // what went wrong, or what was written
};

// Writes the runs of the database at `database` started at or after `since` to `csv`;
// the file is replaced whole or not at all. The database is only read.
ExportResult export_history(const QString& database, const QString& csv,
                            const std::optional<QDateTime>& since);

} // namespace tolvar
