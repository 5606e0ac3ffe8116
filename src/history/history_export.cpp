/*
 * Reads runs from the history database one by one and writes them as CSV lines or workbook rows.
 * export_history opens the store and picks the writer by the target's ending; both writers take
 * their runs from each_run inside a callback and count them as they go. A named target is written
 * through QSaveFile, so any return before commit() leaves an earlier file as it was, while CSV for
 * standard output is gathered in memory first. Failures and successes alike come back as an
 * ExportResult whose message is ready to print.
 */
#include "history/history_export.h"

#include "history/history_store.h"
#include "history/history_workbook.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryFile>
#include <cstdio>

#if defined(Q_OS_WIN)
#include <fcntl.h>
#include <io.h>
#endif

namespace tolvar {
namespace {

// With its offset, so that a shift across a change of daylight saving time stays in order.
QString local_time(const QDateTime& utc) {
    // Qt's ISO format prints no offset for a plain local time, so the value is first given its
    // offset explicitly: at +09:00, 00:00:01 UTC becomes 09:00:01+09:00.
    const QDateTime local = utc.toLocalTime();
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

ExportResult unreadable(const QString& database, const HistoryStore& store) {
    return {false, 0,
            QStringLiteral("Run history %1 could not be read: %2").arg(database, store.error())};
}

ExportResult unwritable(const QString& target, const QString& why) {
    return {false, 0, QStringLiteral("%1 could not be written: %2").arg(target, why)};
}

// The count is filled in before the target, so a percent sign in the file name is not taken for a
// placeholder.
ExportResult written(int runs, const QString& target) {
    return {true, runs,
            QStringLiteral("Exported %1 runs to %2")
                .arg(runs)
                .arg(exports_to_stdout(target) ? QStringLiteral("standard output") : target)};
}

// Standard output gets the whole export at once: a reader never sees half of it from a
// failure here (a failure while writing, such as a closed pipe, is still reported).
bool write_to_stdout(const QByteArray& bytes, QString* why) {
#if defined(Q_OS_WIN)
    _setmode(_fileno(stdout), _O_BINARY); // the CR LF line ends as they are
#endif
    // fwrite may only have filled the buffer, so the flush has to succeed too before the export
    // counts as written.
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size()) &&
        std::fflush(stdout) == 0)
        return true;
    *why = QStringLiteral("standard output refused the export");
    return false;
}

ExportResult export_csv(HistoryStore& store, const QString& database, const QString& target,
                        const std::optional<QDateTime>& since) {
    // For standard output this object has no name and is never opened.
    QSaveFile file(exports_to_stdout(target) ? QString() : target);
    QByteArray kept; // for standard output
    if (!exports_to_stdout(target) && !file.open(QIODevice::WriteOnly))
        return unwritable(target, file.errorString());
    // The result of write() is not looked at here: QSaveFile remembers a write error, and commit()
    // then fails and reports it.
    const auto put = [&](const QByteArray& bytes) {
        if (exports_to_stdout(target))
            kept += bytes;
        else
            file.write(bytes);
    };
    int runs = 0;
    put(history_csv_header());
    if (!store.each_run(since, [&](const RunRecord& run) {
            put(history_csv_line(run));
            ++runs;
        }))
        return unreadable(database, store);
    QString why;
    if (exports_to_stdout(target))
        return write_to_stdout(kept, &why) ? written(runs, target) : unwritable(target, why);
    if (!file.commit())
        return unwritable(target, file.errorString());
    return written(runs, target);
}

// The workbook is made in a scratch file beside the target and then copied into it through
// a QSaveFile, so that the target is replaced whole or not at all.
ExportResult export_workbook(HistoryStore& store, const QString& database, const QString& target,
                             const std::optional<QDateTime>& since) {
    const QFileInfo info(target);
    // The scratch file lies in the target's folder as a dot file, with the X's replaced by random
    // characters: "runs.2026.xlsx" gives ".runs.2026-XXXXXX.xlsx".
    QTemporaryFile scratch(info.absoluteDir().filePath(
        QStringLiteral(".%1-XXXXXX.xlsx").arg(info.completeBaseName())));
    if (!scratch.open())
        return unwritable(target, scratch.errorString());
    // Closing keeps the file and its name, so the workbook can open it by that name; it is removed
    // when `scratch` goes out of scope.
    scratch.close();
    int runs = 0;
    {
        // The inner block ends the workbook's life before its file is read back for the copy
        // below.
        HistoryWorkbook book(scratch.fileName());
        bool cells = book.error().isEmpty();
        if (!store.each_run(since, [&](const RunRecord& run) {
                // Once one row fails, `cells` stays false and no further row is added. The count
                // still goes on, but it is reported only on success.
                cells = cells && book.add(run);
                ++runs;
            }))
            return unreadable(database, store);
        if (!cells || !book.finish())
            return unwritable(target, book.error());
    }
    QFile made(scratch.fileName());
    QSaveFile file(target);
    // The target is not opened if the scratch file could not be, so made.isOpen() tells which of
    // the two holds the error.
    if (!made.open(QIODevice::ReadOnly) || !file.open(QIODevice::WriteOnly))
        return unwritable(target, made.isOpen() ? file.errorString() : made.errorString());
    // Copies in pieces of 1 MiB so that a large workbook is not held in memory whole. A failed
    // write ends the loop and surfaces at commit().
    while (!made.atEnd())
        if (file.write(made.read(1 << 20)) < 0)
            break;
    if (!file.commit())
        return unwritable(target, file.errorString());
    return written(runs, target);
}

} // namespace

QString csv_field(const QString& text) {
    QString value = text;
    // A spreadsheet reads these as the start of a formula; the apostrophe makes it text.
    if (!value.isEmpty() && QStringLiteral("=+-@\t\r").contains(value.front()))
        value.prepend(QLatin1Char('\''));
    // Tested after the apostrophe is added, so that both rules can apply to one text: -5, "x"
    // becomes "'-5, ""x""".
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) &&
        !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r')))
        return value;
    // Inner quotes are doubled before the outer pair is added; the other way round would double
    // the outer ones as well.
    value.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + value + QLatin1Char('"');
}

// The column order here must match the order of `fields` in history_csv_line.
QByteArray history_csv_header() {
    return QByteArray("\xEF\xBB\xBF"
                      "program,product_name,line,started,ended,duration_s,result,checkpoints\r\n");
}

QByteArray history_csv_line(const RunRecord& run) {
    QStringList checkpoints;
    for (int c : run.checkpoints)
        checkpoints << QString::number(c);
    // The duration goes from milliseconds to seconds with three decimals and a point whatever the
    // locale: 42125 gives 42.125. Checkpoints are joined with spaces, so they need no quoting.
    const QStringList fields = {
        QString::number(run.program),
        csv_field(run.product_name),
        csv_field(run.line),
        run.started ? local_time(*run.started) : QString(),
        local_time(run.ended),
        run.duration_ms ? QString::number(double(*run.duration_ms) / 1000.0, 'f', 3) : QString(),
        result_text(run.result),
        checkpoints.join(' ')};
    return fields.join(',').toUtf8() + "\r\n";
}

// Gives the same bytes as a CSV export of these runs, in one piece; an empty list gives the header
// alone.
QByteArray history_csv(const QList<RunRecord>& runs) {
    QByteArray out = history_csv_header();
    for (const RunRecord& run : runs)
        out += history_csv_line(run);
    return out;
}

std::optional<QDateTime> parse_since(const QString& text) {
    const QDate day = QDate::fromString(text, Qt::ISODate);
    // Qt can read a date from the front of a longer text, so without the length test
    // "2026-12-21T09:30" would lose its time and count from midnight.
    if (day.isValid() && text.size() == 10)
        return day.startOfDay();
    // Each format must match the whole text: "2026-12-21T09:30" fails the first for want of
    // seconds and is read by the second as 09:30:00.
    for (const char* format : {"yyyy-MM-ddTHH:mm:ss", "yyyy-MM-ddTHH:mm"}) {
        const QDateTime at = QDateTime::fromString(text, QString::fromLatin1(format));
        if (at.isValid())
            return at;
    }
    return std::nullopt;
}

ExportResult export_history(const QString& database, const QString& target,
                            const std::optional<QDateTime>& since) {
    // Checked before opening, so that a missing history gets its own message instead of a database
    // error.
    if (!QFileInfo(database).isFile())
        return {false, 0, QStringLiteral("No run history at %1").arg(database)};
    HistoryStore store;
    if (!store.open(database, true))
        return unreadable(database, store);
    // Any other ending, and "-", gets CSV.
    if (target.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return export_workbook(store, database, target, since);
    return export_csv(store, database, target, since);
}

} // namespace tolvar
