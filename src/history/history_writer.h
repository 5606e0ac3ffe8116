#pragma once
// Stores finished runs on a thread of its own, so that the UI thread only hands a record
// over: a commit waits for the disk. Runs handed over before the writer is destroyed are
// all stored before the destructor returns.
#include "catalogue/product_record.h"
#include "history/run_record.h"

#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tolvar {

class HistoryWriter {
public:
    // `report` hears, on the writer's thread, every failure to open or to store; `stored`,
    // there too, every run once it is in the database.
    HistoryWriter(QString path, std::function<void(const QString&)> report,
                  std::function<void(const RunRecord&)> stored = {});
    ~HistoryWriter();
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    // Any thread; returns at once. The run's product name and line are taken from
    // `catalogue` on the writer's thread (a copy of the catalogue shares its records), so
    // that a large catalogue costs the caller nothing.
    void record(RunRecord run, ProductList catalogue = {});
    // Any thread: waits until every run handed over so far has been dealt with.
    void flush();

private:
    void serve(std::stop_token stop);

    QString path_;
    std::function<void(const QString&)> report_;
    std::function<void(const RunRecord&)> stored_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable drained_;
    std::deque<std::pair<RunRecord, ProductList>> queue_;
    bool busy_ = false;
    std::jthread thread_;
};

} // namespace tolvar
