#pragma once
// The runs that wait for the database, in a file beside it (history-waiting.jsonl next to
// history.sqlite): one JSON object per line, each appended and synced to the disk before
// the next, so that a station closed or killed while the database cannot be written keeps
// them for its next start. A line that cannot be read (the tail of an append cut off by a
// crash) is kept aside with the file rather than thrown away.
#include "history/run_record.h"

#include <QList>
#include <QString>

namespace tolvar {

// The spool file that belongs to the database at `database`.
QString history_spool_path(const QString& database);

class HistorySpool {
public:
    explicit HistorySpool(QString path)
        : path_(std::move(path)) {}

    QString path() const { return path_; }

    // Appends `run` whole, or leaves the file as it was; false with `why`.
    bool add(const RunRecord& run, QString* why);
    // The runs in the file, oldest first; the lines that cannot be read are counted.
    QList<RunRecord> runs();
    int unreadable_lines() const { return unreadable_; }
    // Every run in the file has been stored: the file goes, or, when it had lines that
    // could not be read, is kept as `<file>.unreadable-<time>`. False with `why` when it
    // stays.
    bool clear(QString* why);

private:
    QString path_;
    int unreadable_ = 0;
};

// A run as one line of the spool (without its line end), and back; nullopt for a line
// that is not one.
QByteArray spool_line(const RunRecord& run);
std::optional<RunRecord> run_of_spool_line(const QByteArray& line);

} // namespace tolvar
