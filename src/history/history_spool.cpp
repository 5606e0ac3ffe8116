/*
 * Keeps runs in a text file while they wait to be stored. add() turns a run into one JSON line and
 * appends it, runs() reads the lines back, and clear() ends the round once the caller has stored
 * them. runs() and clear() share unreadable_: the first counts in it the lines it could not turn
 * back, the second decides by it whether the file is deleted or renamed, so runs() has to come
 * before clear().
 */
#include "history/history_spool.h"

#include "shell/own_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

#if defined(Q_OS_WIN)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tolvar {
namespace {

using json = nlohmann::ordered_json;

constexpr int spool_format = 1;

// An absent value is written as JSON null and its key stays, because run_of_spool_line() looks the
// keys up with at() and refuses a line that lacks one.
template <typename T> json optional_json(const std::optional<T>& value) {
    return value ? json(*value) : json();
}

template <typename T> std::optional<T> optional_of(const json& value) {
    return value.is_null() ? std::nullopt : std::optional<T>(value.get<T>());
}

std::optional<QString> text_of(const json& value) {
    return value.is_null()
               ? std::nullopt
               : std::optional<QString>(QString::fromStdString(value.get<std::string>()));
}

// Flushes what was written to the disk: the line is in the file after a power loss.
bool sync_to_disk(QFile& file) {
    if (!file.flush())
        return false;
#if defined(Q_OS_WIN)
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

} // namespace

// Only the last suffix goes, so history.old.sqlite gives history.old-waiting.jsonl in the same
// folder.
QString history_spool_path(const QString& database) {
    const QFileInfo info(database);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral("-waiting.jsonl"));
}

QByteArray spool_line(const RunRecord& run) {
    json checkpoints = json::array();
    for (int c : run.checkpoints)
        checkpoints.push_back(c);
    const json line = {
        {"spool", spool_format},
        {"uid", run.uid.toStdString()},
        {"station", run.station ? json(run.station->toStdString()) : json()},
        {"program", run.program},
        {"screen_program", optional_json(run.screen_program)},
        {"product_name", run.product_name.toStdString()},
        {"line", run.line.toStdString()},
        {"started_ms", run.started ? json(run.started->toMSecsSinceEpoch()) : json()},
        {"ended_ms", run.ended.toMSecsSinceEpoch()},
        {"duration_ms", optional_json(run.duration_ms)},
        {"result", result_text(run.result).toStdString()},
        {"checkpoints", checkpoints},
        {"expected_checkpoints", optional_json(run.expected_checkpoints)},
        {"ok_bit", optional_json(run.ok_bit)},
        {"ng_bit", optional_json(run.ng_bit)},
    };
    // Indent -1 keeps the object on one line, and a line break inside a text is escaped, so one
    // run stays one line. Bytes that are not valid UTF-8 are replaced, where the default would
    // throw.
    return QByteArray::fromStdString(line.dump(-1, ' ', false, json::error_handler_t::replace));
}

std::optional<RunRecord> run_of_spool_line(const QByteArray& line) {
    // With exceptions off, a broken line parses to a discarded value, which is no object. A
    // missing spool number reads as 0 and is refused like another format.
    const json j = json::parse(line.toStdString(), nullptr, false);
    if (!j.is_object() || j.value("spool", 0) != spool_format)
        return std::nullopt;
    try {
        RunRecord run;
        run.uid = QString::fromStdString(j.at("uid").get<std::string>());
        run.station = text_of(j.at("station"));
        run.program = j.at("program").get<int>();
        run.screen_program = optional_of<int>(j.at("screen_program"));
        run.product_name = QString::fromStdString(j.at("product_name").get<std::string>());
        run.line = QString::fromStdString(j.at("line").get<std::string>());
        if (const auto started = optional_of<qint64>(j.at("started_ms")))
            run.started = QDateTime::fromMSecsSinceEpoch(*started, Qt::UTC);
        run.ended = QDateTime::fromMSecsSinceEpoch(j.at("ended_ms").get<qint64>(), Qt::UTC);
        run.duration_ms = optional_of<qint64>(j.at("duration_ms"));
        const auto result = result_of(QString::fromStdString(j.at("result").get<std::string>()));
        // The uid is what lets the store leave out a run it already has, so a line without one is
        // not taken.
        if (!result || run.uid.isEmpty())
            return std::nullopt;
        run.result = *result;
        for (const json& c : j.at("checkpoints"))
            run.checkpoints << c.get<int>();
        run.expected_checkpoints = optional_of<int>(j.at("expected_checkpoints"));
        run.ok_bit = optional_of<int>(j.at("ok_bit"));
        run.ng_bit = optional_of<int>(j.at("ng_bit"));
        return run;
    } catch (const json::exception&) {
        // at() throws on a missing key and get() on a wrong type; either makes the whole line
        // unreadable, so no half-filled run is returned.
        return std::nullopt;
    }
}

bool HistorySpool::add(const RunRecord& run, QString* why) {
    QFile file(path_);
    // Unbuffered: a write the disk refuses fails here, not later when the file is closed.
    if (!open_own_file(file, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered, why))
        return false;
    const qint64 before = file.size();
    const QByteArray line = spool_line(run) + '\n';
    // A line written whole but not synced counts as failed too, and is taken out again below.
    if (file.write(line) == line.size() && sync_to_disk(file))
        return true;
    *why = file.errorString();
    // A line cut short by a full disk would spoil the next one: the file goes back to
    // where it was, and a file made for this line goes.
    file.close();
    // With 500 bytes before and 120 of a 300-byte line written, the file is cut from 620 back to
    // 500.
    if (before == 0)
        QFile::remove(path_);
    else
        QFile::resize(path_, before);
    return false;
}

QList<RunRecord> HistorySpool::runs() {
    QList<RunRecord> runs;
    unreadable_ = 0;
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return runs;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        // Blank lines are passed over without being counted as unreadable.
        if (line.isEmpty())
            continue;
        if (std::optional<RunRecord> run = run_of_spool_line(line))
            runs << *run;
        else
            ++unreadable_;
    }
    return runs;
}

bool HistorySpool::clear(QString* why) {
    QFile file(path_);
    if (!file.exists())
        return true;
    // Lines that could not be read are kept, under a name that no earlier file has.
    const QString aside =
        path_ + QStringLiteral(".unreadable-") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    // The renamed file keeps its readable lines as well, which the caller has stored by then.
    const bool removed = unreadable_ == 0 ? file.remove() : file.rename(aside);
    if (!removed)
        *why = file.errorString();
    unreadable_ = 0;
    return removed;
}

} // namespace tolvar
