#pragma once
// Stores finished runs on a thread of its own, so that the UI thread only hands a record
// over: a commit waits for the disk. A run is never dropped because the database cannot be
// written at that moment (locked by another program, a full disk, a damaged or foreign
// file): it waits in the spool file beside the database (and in memory, bounded, when the
// spool cannot be written either), and the writer tries again at every run and every
// `retry` until the runs are stored, each once. Runs handed over before the writer is
// destroyed are tried once more before the destructor returns; those that still wait stay
// in the spool for the next start.
#include "catalogue/product_record.h"
#include "history/run_record.h"

#include <QList>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tolvar {

class HistorySpool;
class HistoryStore;

class HistoryWriter {
public:
    // How the database takes the runs, after every try.
    struct Status {
        bool writing = true; // the latest try stored every waiting run
        QString reason;      // "<file>: <why>" while it does not
        int waiting = 0;     // runs recorded and not yet in the database
        int stored = 0;      // runs the latest try stored
    };
    // Called on the writer's thread.
    struct Hooks {
        std::function<void(const QString&)> report;          // a diagnostic line
        std::function<void(const Status&)> status;           // after every try
        std::function<void(const QList<RunRecord>&)> stored; // runs now in the database
    };
    // Runs kept in memory at most when the spool cannot be written either; beyond it the
    // oldest is lost, and said so.
    static constexpr int memory_bound = 10000;

    HistoryWriter(QString path, Hooks hooks,
                  std::chrono::milliseconds retry = std::chrono::seconds(30));
    ~HistoryWriter();
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    // Any thread; returns at once. The run's product name and line are taken from
    // `catalogue` on the writer's thread (a copy of the catalogue shares its records), so
    // that a large catalogue costs the caller nothing.
    void record(RunRecord run, ProductList catalogue = {});
    // Any thread: waits until every run handed over so far has been tried.
    void flush();

private:
    struct Waiting;
    void serve(std::stop_token stop);
    void take(Waiting& waiting, QList<RunRecord> runs);
    void try_store(Waiting& waiting);
    void keep_waiting(Waiting& waiting, const QString& why);
    void say_lost(const Waiting& waiting);

    QString path_;
    Hooks hooks_;
    std::chrono::milliseconds retry_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable drained_;
    std::deque<std::pair<RunRecord, ProductList>> queue_;
    bool busy_ = false;
    std::jthread thread_;
};

} // namespace tolvar
