#pragma once
// The run history of the operator screen: turns every poll result of the run monitor into
// the runs the machine made (RunRecorder), hands them to the writer thread, says on the
// message line what the run button could not show (a verdict that fell in a call, a start
// request or a hold; a verdict not seen) and what the database cannot take, and serves the
// history view: the latest runs and, for the current day, the runs per hour and their
// cycle times, read again as each run is stored while the view is open.
#include "history/history_writer.h"
#include "history/run_recorder.h"
#include "plc/run_state.h"
#include "plc/status_snapshot.h"

#include <QObject>
#include <QTime>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

namespace tolvar {

struct HourOfRuns;
class Tolvar;

class HistoryRoom : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the operator screen")
    Q_PROPERTY(bool view_open READ view_open NOTIFY view_changed)
    // {"time", "program", "name", "line", "duration_text", "result", "result_text"} per run,
    // newest first, with {"plant", "plant_state"} when the station reports to a plant.
    Q_PROPERTY(QVariantList runs READ runs NOTIFY view_changed)
    // {"hour", "ok", "ng", "cycle"} per hour of the current day (cycle in seconds).
    Q_PROPERTY(QVariantList hours READ hours NOTIFY view_changed)
    // The day's two charts: {"parts": [[lower, upper]] per hour, "full": the value of the
    // full height, "labels": the text over each bar, "names": each bar's accessible name}.
    Q_PROPERTY(QVariantMap runs_chart READ runs_chart NOTIFY view_changed)
    Q_PROPERTY(QVariantMap cycle_chart READ cycle_chart NOTIFY view_changed)
    Q_PROPERTY(QString error READ error NOTIFY view_changed)
    // "Run history cannot be written: <file: reason>; N runs waiting", or empty.
    Q_PROPERTY(QString waiting READ waiting NOTIFY waiting_changed)

public:
    // What the room asks of the screen around it, on the UI thread but for `stored`.
    struct Hooks {
        std::function<std::optional<int>()> screen_program; // whose setup image is shown
        std::function<void(const QString&)> say;            // a line for the message line
        // The writer's thread: runs now in the database, in the order they were recorded
        // (none without a plant).
        std::function<void(const QList<RunRecord>&)> stored;
        // What the view adds to each listed run ({"plant", "plant_state"}), if anything.
        std::function<QList<QVariantMap>(const QList<RunRecord>&)> plant;
    };
    static constexpr int listed_runs = 200;

    HistoryRoom(Tolvar* app, Hooks hooks, QObject* parent = nullptr);
    ~HistoryRoom() override;

    // UI thread. Every poll result of the run monitor: the status words, or nothing when
    // the poll did not read them.
    void poll_applied(const std::optional<StatusSnapshot>& snapshot);
    // A state of the run button came into force.
    void state_applied(RunState state);
    // The screen said that the run under way was interrupted by the link loss.
    void interruption_said() { interruption_said_ = true; }
    // Any thread: waits until every finished run has been tried.
    void flush();

    Q_INVOKABLE void open_view();
    Q_INVOKABLE void close_view();
    bool view_open() const { return view_open_; }
    QVariantList runs() const { return runs_; }
    QVariantList hours() const { return hours_; }
    QVariantMap runs_chart() const { return runs_chart_; }
    QVariantMap cycle_chart() const { return cycle_chart_; }
    QString error() const { return error_; }
    QString waiting() const { return waiting_; }

signals:
    void view_changed();
    void waiting_changed();

private:
    // A verdict the run button has still to show; said on the message line if it does not.
    struct Unshown {
        RunRecord run;
        int polls_left = 0;
    };

    void record(RunRecord run);
    void tell(const RunRecord& run);
    void say_verdict(const RunRecord& run);
    void count_down_unshown();
    void take_status(const HistoryWriter::Status& status);
    void read_view();
    void make_charts(const QList<HourOfRuns>& hours);
    QVariantMap run_entry(const RunRecord& run) const;

    Tolvar* app_;
    Hooks hooks_;
    QString path_;
    RunRecorder recorder_;
    QList<Unshown> unshown_;
    bool interruption_said_ = false;
    std::optional<QTime> polls_failing_since_;
    bool writing_ = true;
    QString waiting_;
    bool view_open_ = false;
    QVariantList runs_;
    QVariantList hours_;
    QVariantMap runs_chart_;
    QVariantMap cycle_chart_;
    QString error_;
    std::unique_ptr<HistoryWriter> writer_; // last: destroyed first, its callbacks with it
};

} // namespace tolvar
