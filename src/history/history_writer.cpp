#include "history/history_writer.h"

#include "history/history_store.h"

#include <algorithm>

namespace tolvar {
namespace {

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

HistoryWriter::HistoryWriter(QString path, std::function<void(const QString&)> report,
                             std::function<void(const RunRecord&)> stored)
    : path_(std::move(path))
    , report_(std::move(report))
    , stored_(std::move(stored))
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
    drained_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void HistoryWriter::serve(std::stop_token stop) {
    HistoryStore store;
    // Opened on first use: a station that sees no run does not create the file.
    bool tried = false;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, stop, [this] { return !queue_.empty(); });
        if (queue_.empty()) // asked to stop with nothing left to store
            break;
        auto [run, catalogue] = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        fill_product(run, catalogue);
        if (!tried) {
            tried = true;
            if (!store.open(path_))
                report_(QStringLiteral("Run history %1 could not be opened: %2; runs are not "
                                       "recorded")
                            .arg(path_, store.error()));
        }
        if (store.is_open() && !store.append(run))
            report_(QStringLiteral("Run of program %1 not recorded: %2")
                        .arg(run.program)
                        .arg(store.error()));
        else if (store.is_open() && stored_)
            stored_(run);
        lock.lock();
        busy_ = false;
        drained_.notify_all();
    }
    drained_.notify_all();
}

} // namespace tolvar
