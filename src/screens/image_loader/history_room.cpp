/*
 * Each poll result goes through the recorder, and every finished run it returns gets a uid and the
 * station, is told to the operator or set waiting for the run button, and is then moved to the
 * writer. The writer reports back through callbacks that queue their work onto the UI thread,
 * where the message line, the waiting text and the open view are updated. The view's lists and
 * charts are rebuilt whole from the database at each read. Verdicts wait in unshown_ until
 * state_applied() takes them out or their polls run out.
 */
#include "screens/image_loader/history_room.h"

#include "app/tolvar.h"
#include "history/history_store.h"
#include "shell/diagnostics.h"
#include "shell/task_runner.h"
#include "shell/texts.h"

#include <QFileInfo>
#include <algorithm>

namespace tolvar {
namespace {

// Polls after a run's end within which the run button shows its verdict: the poll that
// saw the end selects it, or, for a run seen running by one poll only, the next.
constexpr int polls_to_show_a_verdict = 2;

// Interrupted runs and verdicts not seen match no state, so tell() never queues them for the
// button.
bool shows(RunState state, RunResult result) {
    return (result == RunResult::ok && state == RunState::ok) ||
           (result == RunResult::ng && state == RunState::ng) ||
           (result == RunResult::error && state == RunState::error);
}

QString clock_time(const QDateTime& utc) {
    return utc.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

// The stored and plant hooks may be left empty and are tested before use; screen_program and say
// are called untested and must be set.
HistoryRoom::HistoryRoom(Tolvar* app, Hooks hooks, QObject* parent)
    : QObject(parent)
    , app_(app)
    , hooks_(std::move(hooks))
    , path_(history_path()) {
    writer_ = std::make_unique<HistoryWriter>(
        path_, HistoryWriter::Hooks{.report = [](const QString& line) { diag(line); },
                                    .status =
                                        [this](const HistoryWriter::Status& status) {
                                            // take_status() changes members and emits a signal, so
                                            // it is queued for the UI thread with its own copy of
                                            // the status.
                                            defer(this, [this, status] { take_status(status); });
                                        },
                                    .stored =
                                        [this](const QList<RunRecord>& runs) {
                                            // Called directly on the writer's thread, and before
                                            // the view's new read is queued, so the hook has heard
                                            // of the runs by the time the view is read again.
                                            if (hooks_.stored)
                                                hooks_.stored(runs);
                                            defer(this, [this] {
                                                if (view_open_)
                                                    read_view();
                                            });
                                        }});
}

HistoryRoom::~HistoryRoom() = default;

void HistoryRoom::poll_applied(const std::optional<StatusSnapshot>& snapshot) {
    // Counted down before this poll's own runs are added: a run recorded at poll 10 has 2 polls
    // left, 1 after poll 11, and is said at poll 12 unless the button showed it. Failed polls
    // count too.
    count_down_unshown();
    if (!snapshot) {
        // Only the first failure in a row sets the time, so an interruption is told with the
        // moment polling stopped working, not with the latest failure.
        if (!polls_failing_since_)
            polls_failing_since_ = QTime::currentTime();
        recorder_.poll_failed();
        return;
    }
    const RunRecorder::Poll poll{*snapshot, hooks_.screen_program(),
                                 QDateTime::currentDateTimeUtc(), RunRecorder::Clock::now()};
    for (RunRecord& run : recorder_.poll(poll))
        record(std::move(run));
    // Reset only after the loop: tell() reads both for the runs this poll returned. Reset earlier,
    // an interruption already said would be said again, and with the run's end instead of the
    // first failed poll.
    interruption_said_ = false;
    polls_failing_since_.reset();
}

void HistoryRoom::state_applied(RunState state) {
    // One state takes out one run, the oldest with that result; two OK runs waiting need the OK
    // state to come twice.
    const auto shown = std::find_if(unshown_.begin(), unshown_.end(), [state](const Unshown& u) {
        return shows(state, u.run.result);
    });
    if (shown != unshown_.end())
        unshown_.erase(shown);
}

void HistoryRoom::count_down_unshown() {
    for (Unshown& u : unshown_)
        --u.polls_left;
    // All entries start with the same count and are appended in order, so the front one has the
    // fewest polls left and the loop can stop at the first that still has some.
    while (!unshown_.isEmpty() && unshown_.front().polls_left <= 0)
        say_verdict(unshown_.takeFirst().run);
}

void HistoryRoom::record(RunRecord run) {
    run.uid = new_run_uid();
    run.station = app_->station();
    // Before the move below: tell() may keep a copy of the run for later.
    tell(run);
    const auto& products = app_->products();
    // The catalogue's records of the run's program: what the writer looks the run up in.
    ProductList catalogue =
        products ? products->with_program(QString::number(run.program)) : ProductList();
    writer_->record(std::move(run), std::move(catalogue));
}

// What the run button cannot show of a run is said on the message line.
void HistoryRoom::tell(const RunRecord& run) {
    const QString program = QString::number(run.program);
    switch (run.result) {
    case RunResult::ok:
    case RunResult::ng:
    case RunResult::error:
        unshown_.append({run, polls_to_show_a_verdict});
        return;
    case RunResult::interrupted:
        if (!interruption_said_)
            hooks_.say(station_text(QStringLiteral("run_interrupted"), app_->lang())
                           .arg(program, polls_failing_since_
                                             ? polls_failing_since_->toString("HH:mm:ss")
                                             : clock_time(run.ended)));
        return;
    case RunResult::verdict_not_seen:
        hooks_.say(station_text(QStringLiteral("run_verdict_not_seen"), app_->lang())
                       .arg(program, clock_time(run.ended)));
        return;
    }
}

void HistoryRoom::say_verdict(const RunRecord& run) {
    const QString verdict =
        run.result == RunResult::error ? QStringLiteral("ERROR") : result_text(run.result);
    const QString line = station_text(QStringLiteral("run_verdict"), app_->lang())
                             .arg(QString::number(run.program), verdict, clock_time(run.ended));
    diag(line);
    hooks_.say(line);
}

void HistoryRoom::take_status(const HistoryWriter::Status& status) {
    // writing_ starts as true, so a first good status says nothing; only a change from failing to
    // writing is announced.
    const bool was_writing = std::exchange(writing_, status.writing);
    if (!status.writing) {
        waiting_ = station_text(QStringLiteral("history_waiting"), app_->lang())
                       .arg(status.reason)
                       .arg(status.waiting);
        hooks_.say(waiting_); // at every try: the line stays while runs wait
    } else {
        waiting_.clear();
        if (!was_writing)
            hooks_.say(station_text(QStringLiteral("history_written_again"), app_->lang())
                           .arg(status.stored));
    }
    emit waiting_changed();
}

void HistoryRoom::flush() {
    writer_->flush();
}

// "result" keeps the plain result text, while "result_text" is worded in the station's language
// for interrupted, not seen and error. A duration of 41600 ms becomes "41.6 s"; an unknown one
// stays empty.
QVariantMap HistoryRoom::run_entry(const RunRecord& run) const {
    const QString lang = app_->lang();
    QString shown_result = result_text(run.result);
    if (run.result == RunResult::interrupted)
        shown_result = station_text(QStringLiteral("history_interrupted"), lang);
    else if (run.result == RunResult::verdict_not_seen)
        shown_result = station_text(QStringLiteral("history_verdict_not_seen"), lang);
    else if (run.result == RunResult::error)
        shown_result = station_text(QStringLiteral("history_error"), lang);
    return {{"time", run.started ? run.started->toLocalTime().toString("yyyy-MM-dd HH:mm:ss")
                                 : station_text(QStringLiteral("history_start_unknown"), lang)},
            {"program", run.program},
            {"name", run.product_name},
            {"line", run.line},
            {"duration_text",
             run.duration_ms
                 ? QString::number(double(*run.duration_ms) / 1000.0, 'f', 1) + QStringLiteral(" s")
                 : QString()},
            {"result", result_text(run.result)},
            {"result_text", shown_result}};
}

void HistoryRoom::open_view() {
    read_view();
    // Set after the read, so that read_view() does not emit and the view is told once, with its
    // data complete.
    view_open_ = true;
    emit view_changed();
}

void HistoryRoom::read_view() {
    HistoryStore store;
    runs_.clear();
    hours_.clear();
    error_.clear();
    if (store.open(path_, true)) {
        const QList<RunRecord> latest = store.latest(listed_runs);
        const QList<QVariantMap> plant = hooks_.plant ? hooks_.plant(latest) : QList<QVariantMap>();
        for (qsizetype i = 0; i < latest.size(); ++i) {
            QVariantMap entry = run_entry(latest[i]);
            // Both keys exist in every entry, even when the plant hook is empty or returns fewer
            // entries than there are runs; its values then replace the blanks.
            entry.insert({{"plant", QString()}, {"plant_state", QString()}});
            if (i < plant.size())
                entry.insert(plant[i]);
            runs_ << entry;
        }
    } else if (QFileInfo::exists(path_)) {
        // A database file that does not exist yet is no error: the list is just empty. Only a file
        // that is there but cannot be opened is reported.
        error_ = store.error();
        diag(QStringLiteral("Run history %1 could not be read: %2").arg(path_, error_));
    }
    // Without a database the day's charts show 24 empty hours.
    const QList<HourOfRuns> hours = store.hours_of(QDate::currentDate());
    for (const HourOfRuns& h : hours)
        hours_ << QVariantMap{{"hour", h.hour},
                              {"ok", h.ok},
                              {"ng", h.ng},
                              {"cycle", double(h.mean_cycle_ms) / 1000.0}};
    make_charts(hours);
    if (view_open_)
        emit view_changed();
}

// An hour 7 with 12 OK, 3 NG and a mean of 41600 ms gives the parts [12, 3] and [41.6, 0], the
// labels "15" and "42", and names starting with "07:00".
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
        // The QVariant around the pair keeps it as one element; a bare list would be appended
        // value by value, and the bars would no longer match the hours.
        run_parts << QVariant(QVariantList{h.ok, h.ng});
        run_labels << (runs ? QString::number(runs) : QString());
        run_names << QStringLiteral("%1 %2 OK, %3 NG").arg(hour).arg(h.ok).arg(h.ng);
        cycle_parts << QVariant(QVariantList{cycle, 0});
        cycle_labels << (runs ? QString::number(cycle, 'f', 0) : QString());
        cycle_names << QStringLiteral("%1 %2 %3 s").arg(hour, cycle_text).arg(cycle, 0, 'f', 1);
    }
    // "full" is the day's largest value, so the highest bar fills the chart; it is 0 on a day
    // without runs.
    runs_chart_ = {
        {"parts", run_parts}, {"full", busiest}, {"labels", run_labels}, {"names", run_names}};
    cycle_chart_ = {{"parts", cycle_parts},
                    {"full", longest},
                    {"labels", cycle_labels},
                    {"names", cycle_names}};
}

void HistoryRoom::close_view() {
    // Cleared before the signal, whose listeners ask view_open(), and it also makes a read still
    // queued by the writer do nothing. The charts and the error keep their content until the next
    // read.
    view_open_ = false;
    runs_.clear();
    hours_.clear();
    emit view_changed();
}

} // namespace tolvar
