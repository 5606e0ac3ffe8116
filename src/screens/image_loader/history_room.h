#pragma once
// The run history of the operator screen: records every finished run that the status
// monitor sees (handed to a writer thread) and serves the history view: the latest runs
// and, for the current day, the runs per hour and their cycle times.
#include "history/run_recorder.h"
#include "plc/run_state.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

namespace tolvar {

class HistoryWriter;
struct HourOfRuns;
class Tolvar;

class HistoryRoom : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the operator screen")
    Q_PROPERTY(bool view_open READ view_open NOTIFY view_changed)
    // {"time", "program", "name", "line", "duration", "result"} per run, newest first, with
    // {"plant", "plant_state"} when the station reports to a plant.
    Q_PROPERTY(QVariantList runs READ runs NOTIFY view_changed)
    // {"hour", "ok", "ng", "cycle"} per hour of the current day (cycle in seconds).
    Q_PROPERTY(QVariantList hours READ hours NOTIFY view_changed)
    // The day's two charts: {"parts": [[lower, upper]] per hour, "full": the value of the
    // full height, "labels": the text over each bar, "names": each bar's accessible name}.
    Q_PROPERTY(QVariantMap runs_chart READ runs_chart NOTIFY view_changed)
    Q_PROPERTY(QVariantMap cycle_chart READ cycle_chart NOTIFY view_changed)
    Q_PROPERTY(QString error READ error NOTIFY view_changed)

public:
    // What the room reads of the screen at the moment a state comes into force.
    struct Sources {
        std::function<std::optional<int>()> program;
        std::function<QList<int>()> passed; // checkpoints (from 0) green in this run
        // The writer's thread: a run is now in the database (none without a plant).
        std::function<void(const RunRecord&)> stored;
        // What the view adds to each listed run ({"plant", "plant_state"}), if anything.
        std::function<QList<QVariantMap>(const QList<RunRecord>&)> plant;
    };
    static constexpr int listed_runs = 200;

    HistoryRoom(Tolvar* app, Sources sources, QObject* parent = nullptr);
    ~HistoryRoom() override;

    // UI thread: a state of the run monitor has come into force, with the ok and ng words
    // of the latest poll.
    void state_applied(RunState state, int ok_bit, int ng_bit);
    // UI thread: the run under way ended while the PLC did not answer.
    void run_interrupted(int ok_bit, int ng_bit);
    // Any thread: waits until every finished run has been stored.
    void flush();

    Q_INVOKABLE void open_view();
    Q_INVOKABLE void close_view();
    bool view_open() const { return view_open_; }
    QVariantList runs() const { return runs_; }
    QVariantList hours() const { return hours_; }
    QVariantMap runs_chart() const { return runs_chart_; }
    QVariantMap cycle_chart() const { return cycle_chart_; }
    QString error() const { return error_; }

signals:
    void view_changed();

private:
    void make_charts(const QList<HourOfRuns>& hours);
    RunRecorder::Moment moment(RunState state, int ok_bit, int ng_bit) const;
    void record(std::optional<RunRecord> run);

    Tolvar* app_;
    Sources sources_;
    RunRecorder recorder_;
    std::unique_ptr<HistoryWriter> writer_;
    bool view_open_ = false;
    QVariantList runs_;
    QVariantList hours_;
    QVariantMap runs_chart_;
    QVariantMap cycle_chart_;
    QString error_;
};

} // namespace tolvar
