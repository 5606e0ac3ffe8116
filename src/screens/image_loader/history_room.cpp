#include "screens/image_loader/history_room.h"

#include "app/tolvar.h"
#include "history/history_store.h"
#include "history/history_writer.h"
#include "shell/diagnostics.h"
#include "shell/file_locations.h"
#include "shell/texts.h"

#include <QFileInfo>
#include <QVariantMap>
#include <algorithm>

namespace tolvar {

HistoryRoom::HistoryRoom(Tolvar* app, Sources sources, QObject* parent)
    : QObject(parent)
    , app_(app)
    , sources_(std::move(sources))
    , writer_(std::make_unique<HistoryWriter>(
          history_path(), [](const QString& line) { diag(line); }, sources_.stored)) {}

HistoryRoom::~HistoryRoom() = default;

RunRecorder::Moment HistoryRoom::moment(RunState state, int ok_bit, int ng_bit) const {
    return {state, sources_.program(), sources_.passed(), QDateTime::currentDateTimeUtc(), ok_bit,
            ng_bit};
}

void HistoryRoom::state_applied(RunState state, int ok_bit, int ng_bit) {
    record(recorder_.observe(moment(state, ok_bit, ng_bit)));
}

void HistoryRoom::run_interrupted(int ok_bit, int ng_bit) {
    record(recorder_.interrupted(moment(RunState::normal, ok_bit, ng_bit)));
}

void HistoryRoom::record(std::optional<RunRecord> run) {
    if (!run)
        return;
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
    error_.clear();
    if (store.open(history_path(), true)) {
        const QList<RunRecord> latest = store.latest(listed_runs);
        const QList<QVariantMap> plant =
            sources_.plant ? sources_.plant(latest) : QList<QVariantMap>();
        for (qsizetype i = 0; i < latest.size(); ++i) {
            const RunRecord& run = latest[i];
            QVariantMap row{{"time", run.started.toLocalTime().toString("yyyy-MM-dd HH:mm:ss")},
                            {"program", run.program},
                            {"name", run.product_name},
                            {"line", run.line},
                            {"duration", double(run.duration_ms()) / 1000.0},
                            {"result", result_text(run.result)},
                            {"plant", QString()},
                            {"plant_state", QString()}};
            if (i < plant.size())
                row.insert(plant[i]);
            runs_ << row;
        }
    } else if (QFileInfo::exists(history_path())) {
        error_ = store.error();
        diag(QStringLiteral("Run history %1 could not be read: %2").arg(history_path(), error_));
    }
    // Without a database the day's charts show 24 empty hours.
    const QList<HourOfRuns> hours = store.hours_of(QDate::currentDate());
    for (const HourOfRuns& h : hours)
        hours_ << QVariantMap{{"hour", h.hour},
                              {"ok", h.ok},
                              {"ng", h.ng},
                              {"cycle", double(h.mean_cycle_ms) / 1000.0}};
    make_charts(hours);
    view_open_ = true;
    emit view_changed();
}

void HistoryRoom::make_charts(const QList<HourOfRuns>& hours) {
    const QString cycle_text = station_text(QStringLiteral("history_cycle"), app_->lang());
    QVariantList run_parts, cycle_parts;
    QStringList run_labels, run_names, cycle_labels, cycle_names;
    int busiest = 0;
    double longest = 0;
    for (const HourOfRuns& h : hours) {
        const QString hour = QStringLiteral("%1:00").arg(h.hour, 2, 10, QLatin1Char('0'));
        const int runs = h.ok + h.ng;
        const double cycle = double(h.mean_cycle_ms) / 1000.0;
        busiest = std::max(busiest, runs);
        longest = std::max(longest, cycle);
        run_parts << QVariant(QVariantList{h.ok, h.ng});
        run_labels << (runs ? QString::number(runs) : QString());
        run_names << QStringLiteral("%1 %2 OK, %3 NG").arg(hour).arg(h.ok).arg(h.ng);
        cycle_parts << QVariant(QVariantList{cycle, 0});
        cycle_labels << (runs ? QString::number(cycle, 'f', 0) : QString());
        cycle_names << QStringLiteral("%1 %2 %3 s").arg(hour, cycle_text).arg(cycle, 0, 'f', 1);
    }
    runs_chart_ = {
        {"parts", run_parts}, {"full", busiest}, {"labels", run_labels}, {"names", run_names}};
    cycle_chart_ = {{"parts", cycle_parts},
                    {"full", longest},
                    {"labels", cycle_labels},
                    {"names", cycle_names}};
}

void HistoryRoom::close_view() {
    view_open_ = false;
    runs_.clear();
    hours_.clear();
    emit view_changed();
}

} // namespace tolvar
