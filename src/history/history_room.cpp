/*
 * Keeps the run history between the running station and the view that shows it. An applied state
 * goes to the recorder, and a run that the recorder hands back goes to the writer with the current
 * products. The view takes the other way: opening it reads the database afresh through a read-only
 * store, and the lists stay as that snapshot until the view is opened again or closed.
 */
#include "history/history_room.h"

#include "history/history_store.h"
#include "history/history_writer.h"
#include "shell/diagnostics.h"
#include "shell/file_locations.h"
#include "shell/tolvar.h"

#include <QFileInfo>
#include <QVariantMap>
#include <algorithm>

namespace tolvar {

QString history_path() {
    return get_app_data_path(QStringLiteral("history.sqlite"));
}

HistoryRoom::HistoryRoom(Tolvar* app, Sources sources, QObject* parent)
    : QObject(parent)
    , app_(app)
    , sources_(std::move(sources))
    , writer_(std::make_unique<HistoryWriter>(history_path(),
                                              [](const QString& line) { diag(line); })) {}

// HistoryWriter is a complete type here, as the unique_ptr needs to delete it.
HistoryRoom::~HistoryRoom() = default;

void HistoryRoom::state_applied(RunState state) {
    std::optional<RunRecord> run = recorder_.observe(
        {state, sources_.program(), sources_.passed(), QDateTime::currentDateTimeUtc()});
    if (!run)
        return;
    // Without a product list the writer gets an empty one, so the run is handed over all the same.
    const auto& products = app_->products();
    writer_->record(std::move(*run), products ? *products : ProductList());
}

void HistoryRoom::flush() {
    writer_->flush();
}

void HistoryRoom::open_view() {
    HistoryStore store;
    runs_.clear();
    hours_.clear();
    busiest_hour_runs_ = 0;
    longest_cycle_ = 0;
    error_.clear();
    if (store.open(history_path(), true)) {
        for (const RunRecord& run : store.latest(listed_runs))
            runs_ << QVariantMap{
                {"time", run.started.toLocalTime().toString("yyyy-MM-dd HH:mm:ss")},
                {"program", run.program},
                {"name", run.product_name},
                {"line", run.line},
                {"duration", double(run.duration_ms()) / 1000.0},
                {"result", run.ok ? "OK" : "NG"}};
    } else if (QFileInfo::exists(history_path())) {
        // A missing file is no error, only a history without runs; error_ is set just for a file
        // that exists and cannot be opened.
        error_ = store.error();
        diag(QStringLiteral("Run history %1 could not be read: %2").arg(history_path(), error_));
    }
    // Without a database the day's chart shows 24 empty hours.
    for (const HourOfRuns& h : store.hours_of(QDate::currentDate())) {
        // Milliseconds become seconds: a mean of 2500 gives 2.5.
        const double cycle = double(h.mean_cycle_ms) / 1000.0;
        hours_ << QVariantMap{{"hour", h.hour}, {"ok", h.ok}, {"ng", h.ng}, {"cycle", cycle}};
        busiest_hour_runs_ = std::max(busiest_hour_runs_, h.ok + h.ng);
        longest_cycle_ = std::max(longest_cycle_, cycle);
    }
    view_open_ = true;
    emit view_changed();
}

void HistoryRoom::close_view() {
    view_open_ = false;
    runs_.clear();
    hours_.clear();
    emit view_changed();
}

} // namespace tolvar
