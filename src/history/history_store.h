#pragma once
// The run history database, history.sqlite in the per-user data folder: one table of
// runs, SQLite in write-ahead journal mode with every commit synced, so that a crash or a
// power loss loses at most the run being written and never leaves a damaged file.
//
// A store is used on the thread that opened it (a Qt SQL connection belongs to its
// thread). A file that is not a history database is reported and left untouched.
#include "history/run_record.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace tolvar {

// The path of the station's run history database, in the per-user data folder.
QString history_path();

// The runs of one hour of a day, for the history chart.
struct HourOfRuns {
    int hour = 0; // 0 .. 23, local time
    int ok = 0;
    int ng = 0;               // runs without a verdict ("interrupted") count as neither
    qint64 mean_cycle_ms = 0; // 0 without runs
};

class HistoryStore {
public:
    HistoryStore();
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // Opens (creating when absent) the database at `path`; false, with error(), when the
    // file cannot be used. `read_only` opens an existing file without changing it.
    bool open(const QString& path, bool read_only = false);
    bool is_open() const { return open_; }
    QString error() const { return error_; }

    // One transaction per run; false, with error(), when it could not be stored.
    bool append(const RunRecord& run);
    // The latest `count` runs, newest first.
    QList<RunRecord> latest(int count);
    // Every run started at or after `since` (all of them without it), oldest first.
    QList<RunRecord> runs_since(const std::optional<QDateTime>& since);
    // The 24 hours of `day` (local time) with their runs.
    QList<HourOfRuns> hours_of(QDate day);

private:
    bool fail(const QString& what);
    bool prepare_schema(bool read_only);
    // Applies the numbered upgrades from the file's version to the station's.
    bool upgrade();
    QString select_columns() const;

    QString connection_;
    QString error_;
    bool open_ = false;
    int version_ = 0;
};

} // namespace tolvar
