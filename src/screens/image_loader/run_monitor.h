#pragma once
// The run monitor: keeps the operator screen in step with the machine. Once a second it
// reads the status snapshot off the UI thread; on the UI thread it takes over the PLC's
// program when the screen has none, chooses the run-button state and look, feeds the
// checkpoint row and asks for the celebration when a run has ended good.
#include "plc/plc_link.h"
#include "plc/plc_settings.h"
#include "plc/run_state.h"
#include "plc/status_snapshot.h"
#include "screens/image_loader/interlock.h"
#include "screens/image_loader/plc_link_status.h"
#include "shell/station_constants.h"
#include "widgets/checkpoint_row.h"

#include <QObject>
#include <QString>
#include <QTime>
#include <QtQml/qqmlregistration.h>
#include <atomic>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace tolvar {

class PopupSlot;
class Tolvar;

class RunMonitor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the operator screen")
    Q_PROPERTY(QString btn_run_color READ btn_run_color NOTIFY btn_run_changed)
    Q_PROPERTY(QString btn_run_text READ btn_run_text NOTIFY btn_run_changed)
    // Every text the run state shows, in the current language: the view gives it the room of
    // the longest, so that nothing moves when the state changes.
    Q_PROPERTY(QStringList btn_run_texts READ btn_run_texts NOTIFY btn_run_texts_changed)
    Q_PROPERTY(
        tolvar::CheckpointRow* checkpoint_row READ checkpoint_row NOTIFY checkpoint_row_changed)
    Q_PROPERTY(tolvar::PlcLinkStatus* link_status READ link_status CONSTANT)

public:
    // The ok and ng words of the latest poll that read the status.
    struct ResultBits {
        int ok = 0;
        int ng = 0;
    };

    // What the monitor asks of the screen around it, always on the UI thread.
    struct Hooks {
        std::function<void(int program)> take_over;              // show the PLC's program
        std::function<void()> redraw_marks;                      // a checkpoint turned green
        std::function<void()> celebrate;                         // a run ended good
        std::function<void(RunState, ResultBits)> state_applied; // a state came into force
        // The run of `program` ended while the PLC did not answer (lost at `lost_at`): its
        // verdict is unknown.
        std::function<void(std::optional<int> program, QTime lost_at, ResultBits)> run_interrupted;
        // Any thread: plc.ini could not be used (`file_refused`), or holds settings the
        // station refuses to write with; `why`: the file, the line or key, the reason, what
        // to do.
        std::function<void(const QString& why, bool file_refused)> plc_ini_refused;
        // Every poll result once it is applied: the status words, or nothing for a poll that
        // did not read them.
        std::function<void(const std::optional<StatusSnapshot>&)> poll_applied;
    };

    RunMonitor(Tolvar* app, PopupSlot* popups, Interlock& interlock, Hooks hooks,
               QObject* parent = nullptr);

    // Its own background task, once: reads plc.ini, then starts the poll on the UI thread.
    void load_plc_stats(std::stop_token stop = {});
    // Any thread. The "plc" section of plc.ini; without one, says so on the diagnostic
    // output and in the popup "No PLC setting.". A file that cannot be used is told to the
    // link line and the plc_ini_refused hook, and gives none; faults of the settings that
    // keep the station from writing go to the hook as well.
    std::optional<PlcConfig> read_plc_config();

    // UI thread: the poll tick and the applying of its result.
    void check();
    void update_plc_ui(const std::optional<std::vector<int>>& stts, const QString& error);

    // Any thread; each is deferred to the UI thread.
    void normal_state();
    void ready_state();
    void running_state();
    void ok_state();
    void ng_state();
    void error_state();
    void calling_state();

    // Any thread: whole values, the last write wins.
    RunState load_state() const { return load_state_.load(); }
    void set_load_state(RunState state) {
        if (is_guarded(state))
            ++guarded_epoch_;
        load_state_.store(state);
    }
    std::optional<int> prg() const { return prg_.load(); }
    void set_prg(std::optional<int> program) { prg_.store(program); }

    // UI thread.
    const PlcConfig& plc_config() const { return plc_config_; }
    void set_plc_config(const PlcConfig& config) { plc_config_ = config; }
    std::optional<RunState> last_state() const { return last_state_; }
    int total_cp() const { return total_cp_; }
    CheckpointRow* checkpoint_row() const { return checkpoint_row_; }
    // The link as the polls find it, for the title bar.
    PlcLinkStatus* link_status() const { return link_status_; }
    void generate_checkpoint(int n, const QList<int>& p_values, bool running);
    QString btn_run_color() const { return btn_run_color_; }
    QString btn_run_text() const { return btn_run_text_; }
    QStringList btn_run_texts() const;

signals:
    void btn_run_changed();
    void btn_run_texts_changed();
    void checkpoint_row_changed();

private:
    void read_plc_async();
    void take_poll(const PollResult& poll);
    // Whether the PLC has answered lately; tells the link line and the interlock.
    void watch_link();
    void link_lost_in_run();
    // The update's part after the state decision: the row, the celebration, L.
    void feed_row(RunState state_in_force, const StatusSnapshot& s);
    void conclude_unseen_run(const StatusSnapshot& s, std::optional<RunState> next);
    void apply_state(RunState state, const QString& color, const QString& text);
    void set_run_button(const QString& color, const QString& text);
    void queue_state_function(RunState state);
    template <typename Apply> void defer_state(Apply&& apply);

    Tolvar* app_;
    PopupSlot* popups_;
    Interlock& interlock_;
    Hooks hooks_;
    PlcConfig plc_config_;
    std::atomic<RunState> load_state_{RunState::normal};
    std::atomic<unsigned> guarded_epoch_{0}; // counts the guarded states set by commands
    std::optional<RunState> last_state_;
    AtomicProgram prg_;
    int total_cp_ = checkpoint_count;
    CheckpointRow* checkpoint_row_ = nullptr;
    PlcLinkStatus* link_status_;
    QString btn_run_color_ = QStringLiteral("gray");
    QString btn_run_text_ = QStringLiteral("Waiting...");
    bool read_in_flight_ = false;
    PlcLink* link_ = nullptr;          // the link of plc_config_, once it is known
    std::optional<QTime> lost_in_run_; // the link was lost while a run was in force
    ResultBits bits_;                  // of the latest good poll
};

} // namespace tolvar
