#pragma once
// The run history database: one table of runs (docs/history.md gives every column),
// SQLite in write-ahead journal mode with every commit synced, so that a crash or a power
// loss loses at most the runs being written and never leaves a damaged file.
//
// A file is identified before anything is written to it: one that is not this station's
// database (another program's, damaged, or from a newer station) is refused and left byte
// for byte. An older format is upgraded at open by the numbered steps, all of them in one
// transaction.
//
// A store is used on the thread that opened it (a Qt SQL connection belongs to its thread).
#include "history/history_file.h"
#include "history/run_record.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QSqlError;

namespace tolvar {

// The path of the station's run history database: in the per-user data folder, or in the
// resource folder of a development layout (so that a demo keeps its runs to itself).
QString history_path();

// The runs of one hour of a day, for the history chart.
struct HourOfRuns {
    int hour = 0; // 0 .. 23, local time
    int ok = 0;
    int ng = 0;               // runs without a verdict count as neither
    qint64 mean_cycle_ms = 0; // of the runs with a known duration; 0 without any
};

// Why a store could not be used, for the retries of the writer and the operator's message.
enum class StoreFailure {
    none,
    no_driver, // Qt SQL's SQLite driver is not installed
    busy,      // another program holds the file's lock
    full,      // the file system is full
    refused,   // not this station's database, damaged, or from a newer station
    other,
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
    void close();
    bool is_open() const { return open_; }
    QString path() const { return path_; }
    QString error() const { return error_; }
    StoreFailure failure() const { return failure_; }
    int format() const { return format_; }

    // The file is still the one opened, with a sound header: a file replaced or
    // overwritten under the store is not written to.
    bool still_sound();

    // All of `runs` in one transaction; a run whose uid is stored already is not stored
    // again. False, with error(), when none could be stored.
    bool append(const QList<RunRecord>& runs);
    bool append(const RunRecord& run) { return append(QList<RunRecord>{run}); }
    // The latest `count` runs, newest first.
    QList<RunRecord> latest(int count);
    // Every run started (or, with its start unknown, ended) at or after `since` (all of
    // them without it), oldest first, one at a time; false, with error(), when the reading
    // failed.
    bool each_run(const std::optional<QDateTime>& since,
                  const std::function<void(const RunRecord&)>& take);
    QList<RunRecord> runs_since(const std::optional<QDateTime>& since);
    // The 24 hours of `day` (local time) with their runs.
    QList<HourOfRuns> hours_of(QDate day);

    // Whether the database at `path` would take a run now: it is identified, opened and
    // written in a transaction that is rolled back, so that nothing changes. Without a file
    // a scratch database beside it is made and removed. False with error().
    bool try_write(const QString& path);

private:
    bool begin(const QString& path);
    bool fail(const QString& what, StoreFailure failure = StoreFailure::other);
    bool fail_sql(const QString& what, const QSqlError& error);
    bool add_connection(const QString& path, bool read_only);
    bool prepare_schema(bool read_only);
    // Applies the numbered upgrades from the file's format to the station's.
    bool upgrade();
    QString select_columns() const;

    QString connection_;
    QString path_;
    QString error_;
    StoreFailure failure_ = StoreFailure::none;
    bool open_ = false;
    bool read_only_ = false;
    int format_ = 0;
    qint64 file_id_ = 0; // the opened file's identity (inode), 0 where unknown
};

} // namespace tolvar
