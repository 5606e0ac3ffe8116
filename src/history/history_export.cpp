#include "history/history_export.h"

#include "history/history_store.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace tolvar {
namespace {

QString field(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// With its offset, so that a shift across a change of daylight saving time stays in order.
QString local_time(const QDateTime& utc) {
    const QDateTime local = utc.toLocalTime();
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

} // namespace

QByteArray history_csv(const QList<RunRecord>& runs) {
    QByteArray out("\xEF\xBB\xBF");
    out += "program,product_name,line,started,ended,duration_s,result,checkpoints\r\n";
    for (const RunRecord& run : runs) {
        QStringList checkpoints;
        for (int c : run.checkpoints)
            checkpoints << QString::number(c);
        // An unknown start, and so its duration, is empty.
        const QStringList fields = {QString::number(run.program),
                                    field(run.product_name),
                                    field(run.line),
                                    run.started ? local_time(*run.started) : QString(),
                                    local_time(run.ended),
                                    run.duration_ms
                                        ? QString::number(double(*run.duration_ms) / 1000.0, 'f', 3)
                                        : QString(),
                                    result_text(run.result),
                                    checkpoints.join(' ')};
        out += fields.join(',').toUtf8() + "\r\n";
    }
    return out;
}

std::optional<QDateTime> parse_since(const QString& text) {
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (day.isValid() && text.size() == 10)
        return day.startOfDay();
    for (const char* format : {"yyyy-MM-ddTHH:mm:ss", "yyyy-MM-ddTHH:mm"}) {
        const QDateTime at = QDateTime::fromString(text, QString::fromLatin1(format));
        if (at.isValid())
            return at;
    }
    return std::nullopt;
}

ExportResult export_history(const QString& database, const QString& csv,
                            const std::optional<QDateTime>& since) {
    if (!QFileInfo(database).isFile())
        return {false, 0, QStringLiteral("No run history at %1").arg(database)};
    HistoryStore store;
    if (!store.open(database, true))
        return {
            false, 0,
            QStringLiteral("Run history %1 could not be read: %2").arg(database, store.error())};
    const QList<RunRecord> runs = store.runs_since(since);
    if (!store.error().isEmpty())
        return {
            false, 0,
            QStringLiteral("Run history %1 could not be read: %2").arg(database, store.error())};
    QSaveFile file(csv);
    if (!file.open(QIODevice::WriteOnly) || file.write(history_csv(runs)) < 0 || !file.commit())
        return {false, 0,
                QStringLiteral("%1 could not be written: %2").arg(csv, file.errorString())};
    return {true, int(runs.size()),
            QStringLiteral("Exported %1 runs to %2").arg(runs.size()).arg(csv)};
}

} // namespace tolvar
