/*
 * Hands runs from the recording threads to one writer thread and keeps them until the database
 * takes them. record() queues under mutex_; serve() empties the queue into Waiting, which the
 * writer's thread alone uses, and try_store() appends everything waiting as one batch or turns to
 * keep_waiting(). The hooks run on that thread with mutex_ released, so they may call record(),
 * but flush() from a hook can wait for the very try that is calling it.
 */
#include "history/history_writer.h"

#include "history/history_spool.h"
#include "history/history_store.h"

#include <algorithm>

namespace tolvar {
namespace {

// The program number is compared as decimal text, so 7 finds "7" but not "07". The first match
// wins; without one the run keeps the name and line it came with.
void fill_product(RunRecord& run, const ProductList& catalogue) {
    const QString program = QString::number(run.program);
    const auto it = std::find_if(catalogue.begin(), catalogue.end(),
                                 [&](const ProductRecord& r) { return r.program == program; });
    if (it == catalogue.end())
        return;
    run.product_name = it->name;
    run.line = it->line;
}

} // namespace

// What waits for the database, on the writer's thread. Runs wait in the spool first and in
// memory after it, so that they reach the database in the order they were recorded.
struct HistoryWriter::Waiting {
    explicit Waiting(const QString& path)
        : spool(history_spool_path(path)) {}

    HistoryStore store;
    HistorySpool spool;
    QList<RunRecord> in_memory; // not in the spool: recorded since the last try, or refused
    // Runs in the spool file, tallied so that count() need not read it.
    int spooled = 0;
    bool failing = false;
    int count() const { return spooled + int(in_memory.size()); }
};

// serve() can start running as soon as thread_ is initialised, so thread_ must stay the last
// member: everything serve() uses has to exist by then.
HistoryWriter::HistoryWriter(QString path, Hooks hooks, std::chrono::milliseconds retry)
    : path_(std::move(path))
    , hooks_(std::move(hooks))
    , retry_(retry)
    , thread_([this](std::stop_token stop) { serve(stop); }) {}

HistoryWriter::~HistoryWriter() {
    thread_.request_stop();
    thread_.join();
}

void HistoryWriter::record(RunRecord run, ProductList catalogue) {
    {
        std::lock_guard lock(mutex_);
        queue_.emplace_back(std::move(run), std::move(catalogue));
    }
    wake_.notify_one();
}

void HistoryWriter::flush() {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough: serve() empties it before storing, and busy_ covers that time.
    // Returning means tried, not stored.
    drained_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void HistoryWriter::serve(std::stop_token stop) {
    // Built here and not in the constructor, because a Qt SQL connection may only be used by the
    // thread that made it.
    Waiting waiting(path_);
    // Runs that an earlier session could not store are tried at once; otherwise the file is
    // opened on first use, so that a station that sees no run does not create it.
    waiting.spooled = int(waiting.spool.runs().size());
    if (waiting.spooled > 0)
        try_store(waiting);
    std::unique_lock lock(mutex_);
    const auto has_runs = [this] { return !queue_.empty(); };
    for (;;) {
        // True when runs are queued, even if a stop was requested, so the queue is emptied before
        // the loop ends. False means a stop or, with runs waiting, that the retry time has passed;
        // the latter goes on with an empty list.
        const bool woken = waiting.count() > 0 ? wake_.wait_for(lock, stop, retry_, has_runs)
                                               : wake_.wait(lock, stop, has_runs);
        if (!woken && stop.stop_requested())
            break;
        QList<RunRecord> runs;
        for (auto& [run, catalogue] : queue_) {
            fill_product(run, catalogue);
            runs << std::move(run);
        }
        queue_.clear();
        // Set under the same lock that emptied the queue, so flush() cannot see an empty queue and
        // an idle writer while these runs are still untried.
        busy_ = true;
        lock.unlock();
        take(waiting, std::move(runs)); // none: the time to try again has come
        lock.lock();
        busy_ = false;
        drained_.notify_all();
    }
    lock.unlock();
    // Only runs in memory call for this last try; if there are none, spooled runs are left for the
    // next start.
    if (!waiting.in_memory.isEmpty())
        try_store(waiting);
    say_lost(waiting);
    lock.lock();
    drained_.notify_all();
}

void HistoryWriter::take(Waiting& waiting, QList<RunRecord> runs) {
    waiting.in_memory += std::move(runs);
    try_store(waiting);
}

void HistoryWriter::try_store(Waiting& waiting) {
    if (waiting.count() == 0)
        return;
    if (!waiting.store.is_open() && !waiting.store.open(path_))
        return keep_waiting(waiting, waiting.store.error());
    QList<RunRecord> batch = waiting.spooled > 0 ? waiting.spool.runs() : QList<RunRecord>();
    const int unreadable = waiting.spool.unreadable_lines();
    batch += waiting.in_memory;
    // The batch is a copy, and Waiting is cleared only after success, so a failed append loses
    // nothing. With 3 runs spooled and 2 in memory, the batch is those 3, then the 2.
    if (!waiting.store.append(batch)) {
        const QString why = waiting.store.error();
        waiting.store.close(); // opened afresh next time: the file may be another by then
        return keep_waiting(waiting, why);
    }
    QString why;
    if (waiting.spooled > 0 && !waiting.spool.clear(&why) && hooks_.report)
        hooks_.report(QStringLiteral("Run history: %1 could not be removed (%2); its runs are "
                                     "stored and will not be stored twice")
                          .arg(waiting.spool.path(), why));
    if (unreadable > 0 && hooks_.report)
        hooks_.report(QStringLiteral("Run history: %1 lines of %2 could not be read; they are "
                                     "kept in %2.unreadable-*")
                          .arg(unreadable)
                          .arg(waiting.spool.path()));
    const bool recovered = waiting.failing;
    waiting.in_memory.clear();
    waiting.spooled = 0;
    waiting.failing = false;
    if (recovered && hooks_.report)
        hooks_.report(QStringLiteral("Run history %1 written again: %2 runs stored")
                          .arg(path_)
                          .arg(batch.size()));
    if (hooks_.stored)
        hooks_.stored(batch);
    if (hooks_.status)
        hooks_.status({.writing = true, .reason = {}, .waiting = 0, .stored = int(batch.size())});
}

void HistoryWriter::keep_waiting(Waiting& waiting, const QString& why) {
    // Into the spool, in their order, as far as it takes them.
    QString spool_why;
    // A run leaves memory only after the spool has taken it, and the first refusal ends the loop,
    // so no later run gets ahead of an earlier one.
    while (!waiting.in_memory.isEmpty() &&
           waiting.spool.add(waiting.in_memory.front(), &spool_why)) {
        waiting.in_memory.removeFirst();
        ++waiting.spooled;
    }
    if (!waiting.in_memory.isEmpty() && hooks_.report)
        hooks_.report(QStringLiteral("Run history: %1 cannot be written either (%2); %3 runs "
                                     "wait in memory")
                          .arg(waiting.spool.path(), spool_why)
                          .arg(waiting.in_memory.size()));
    // Drops from the front, the oldest first: 10003 runs in memory lose 3, each reported.
    while (waiting.in_memory.size() > memory_bound) {
        const RunRecord lost = waiting.in_memory.takeFirst();
        if (hooks_.report)
            hooks_.report(QStringLiteral("Run history: the run of program %1 ended %2 is lost: "
                                         "more than %3 runs wait in memory")
                              .arg(lost.program)
                              .arg(lost.ended.toLocalTime().toString(Qt::ISODate))
                              .arg(memory_bound));
    }
    waiting.failing = true;
    if (hooks_.report)
        hooks_.report(QStringLiteral("Run history %1 cannot be written: %2; %3 runs waiting")
                          .arg(path_, why)
                          .arg(waiting.count()));
    if (hooks_.status)
        hooks_.status({.writing = false,
                       .reason = QStringLiteral("%1: %2").arg(path_, why),
                       .waiting = waiting.count(),
                       .stored = 0});
}

void HistoryWriter::say_lost(const Waiting& waiting) {
    // Spooled runs outlast the writer, so only those in memory count as lost.
    if (waiting.in_memory.isEmpty() || !hooks_.report)
        return;
    hooks_.report(QStringLiteral("Stopping: %1 runs could not be stored in %2 nor in %3 and "
                                 "are lost")
                      .arg(waiting.in_memory.size())
                      .arg(path_, waiting.spool.path()));
}

} // namespace tolvar
