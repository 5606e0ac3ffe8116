/*
 * Polls the PLC once a second and turns each answer into the state of the operator screen.
 * `load_plc_stats` reads the settings on a background task and then starts the timer on the UI
 * thread. Each `check` starts at most one background read, whose result is deferred back to the UI
 * thread, where `take_poll` updates the link and the interlock before `update_plc_ui` decides the
 * run state. The chosen state is applied by a further deferred call, so the rest of that update
 * still works with the state in force before it.
 */
#include "screens/image_loader/run_monitor.h"

#include "app/tolvar.h"
#include "plc/device_operations.h"
#include "plc/plc_endpoint.h"
#include "plc/state_decision.h"
#include "plc/status_snapshot.h"
#include "screens/image_loader/popup_slot.h"
#include "shell/diagnostics.h"
#include "shell/interruptible_wait.h"
#include "shell/task_runner.h"

#include <QTime>
#include <QTimer>
#include <chrono>
#include <utility>

namespace tolvar {

RunMonitor::RunMonitor(Tolvar* app, PopupSlot* popups, Interlock& interlock, Hooks hooks,
                       QObject* parent)
    : QObject(parent)
    , app_(app)
    , popups_(popups)
    , interlock_(interlock)
    , hooks_(std::move(hooks))
    , link_status_(new PlcLinkStatus(this)) {
    // Only the list of possible texts is announced here; the text on the button takes the new
    // language when a state is next applied.
    connect(app_, &Tolvar::lang_changed, this, &RunMonitor::btn_run_texts_changed);
}

// These must match the texts the state functions below set: one missing here is not counted when
// the view reserves its room.
QStringList RunMonitor::btn_run_texts() const {
    return {QStringLiteral("Waiting..."),
            app_->get_lang(QStringLiteral("plc_ready")),
            app_->get_lang(QStringLiteral("running")),
            QStringLiteral("OK!"),
            QStringLiteral("NG!"),
            QStringLiteral("ERROR!")};
}

std::optional<PlcConfig> RunMonitor::read_plc_config() {
    const PlcSettingsRead read = read_plc_settings_file(app_->plc_setting_file());
    for (const QString& line : read.faults + read.warnings)
        diag(line);
    if (!read.refusal.isEmpty()) {
        diag(read.refusal);
        // This can run on a background task while the link status belongs to the UI thread, hence
        // the deferred call with its own copy of the reason.
        defer(this, [this, why = read.refusal] { link_status_->set_refused(why); });
        if (hooks_.plc_ini_refused)
            hooks_.plc_ini_refused(read.refusal, true);
        return std::nullopt;
    }
    if (!read.config) {
        diag(QStringLiteral("no plc setting"));
        popups_->show_error(QStringLiteral("No PLC setting."));
        return std::nullopt;
    }
    // Settings that bar writing do not bar reading: the hook is told, but the config is still
    // returned and the polls go on.
    if (const QString why = write_refusal(*read.config); !why.isEmpty() && hooks_.plc_ini_refused)
        hooks_.plc_ini_refused(why, false);
    return read.config;
}

void RunMonitor::load_plc_stats(std::stop_token) {
    const std::optional<PlcConfig> config = read_plc_config();
    if (!config)
        return;
    // The config, the row and the timer are set up on the UI thread because they are used there
    // without a lock, and a QTimer must be started in the thread it lives in. Running this twice
    // would leave two timers polling.
    defer(this, [this, config = *config] {
        plc_config_ = config;
        try {
            link_ = &link_of(endpoint_of(config));
        } catch (const PlcError&) {
            link_ = nullptr; // every poll says what is wrong with the address
        }
        link_status_->set_address(endpoint_text(config.value(QStringLiteral("ip_address")),
                                                config.value(QStringLiteral("port"))));
        generate_checkpoint(total_cp_, QList<int>(total_cp_, 0), false);
        auto* tick = new QTimer(this);
        tick->setInterval(1000);
        connect(tick, &QTimer::timeout, this, &RunMonitor::check);
        tick->start();
    });
}

// Replaces the row as a whole. The signal comes last, when the pointer already leads to the new
// row, because the view reads the property again on it.
void RunMonitor::generate_checkpoint(int n, const QList<int>& p_values, bool running) {
    delete checkpoint_row_;
    checkpoint_row_ = create_checkpoint_row(
        this, n, p_values, running, [this] { defer(this, [this] { hooks_.redraw_marks(); }); });
    checkpoint_row_->reset_run();
    emit checkpoint_row_changed();
}

void RunMonitor::check() {
    // Done before the early return, so that the age of the last answer is still judged on every
    // tick while a slow read is under way.
    watch_link();
    // One read at a time: a slow or unreachable PLC costs one connection attempt, not a
    // growing pile of them.
    if (read_in_flight_)
        return;
    read_in_flight_ = true;
    read_plc_async();
}

void RunMonitor::read_plc_async() {
    // The task works on its own copy of the config, since `set_plc_config` may replace the member
    // on the UI thread during the read.
    app_->tasks().start([this, config = plc_config_](std::stop_token stop) {
        std::optional<std::vector<int>> stts;
        QString error;
        QString cause;
        // The exchange itself: a poll that waited for a program call to end was not slow.
        auto started = std::chrono::steady_clock::now();
        try {
            QStringList names;
            for (const QString& key : status_snapshot_keys()) {
                const auto it = config.constFind(key);
                if (it == config.constEnd())
                    throw PlcError(
                        QStringLiteral("no device named for '%1'").arg(key).toStdString());
                names << *it;
            }
            stts = plc_read(config, names, stop, &started);
        } catch (const TaskInterrupted&) {
            // A stop request is passed on rather than turned into an error text, so an interrupted
            // read posts no poll result.
            throw;
        } catch (const PlcError& e) {
            error = QString::fromUtf8(e.what());
            cause = QString::fromStdString(e.cause());
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        const auto round_trip = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        defer(this, [this, stts, error, cause, round_trip] {
            // Cleared on the UI thread, the same one that sets it in `check`, so the flag needs no
            // lock.
            read_in_flight_ = false;
            const auto snapshot =
                error.isEmpty() && stts ? StatusSnapshot::from_words(*stts) : std::nullopt;
            // Must precede `update_plc_ui`: a failed poll there asks the link status when the link
            // was lost, and the hooks it calls should find the interlock up to date.
            take_poll({snapshot, error, cause, round_trip, QTime::currentTime()});
            update_plc_ui(stts, error);
        });
    });
}

void RunMonitor::take_poll(const PollResult& poll) {
    link_status_->take_poll(poll);
    if (poll.snapshot)
        interlock_.poll_applied(*poll.snapshot);
    watch_link();
}

void RunMonitor::watch_link() {
    const auto answered = link_ ? link_->last_answer() : std::nullopt;
    if (answered) {
        const auto age = std::chrono::duration_cast<std::chrono::milliseconds>(
            PlcLink::Clock::now() - *answered);
        // The time of day of the answer is worked back from its age: an answer 1500 ms old at
        // 10:00:03.000 was given at 10:00:01.500.
        link_status_->watch(age, QTime::currentTime().addMSecs(-int(age.count())));
    }
    interlock_.set_link(link_status_->online(), link_status_->lost_at());
}

void RunMonitor::update_plc_ui(const std::optional<std::vector<int>>& stts, const QString& error) {
    std::optional<StatusSnapshot> snapshot =
        stts ? StatusSnapshot::from_words(*stts) : std::nullopt;
    if (!error.isEmpty() || !snapshot) {
        diag(QStringLiteral("PLC read error: %1")
                 .arg(error.isEmpty() ? QStringLiteral("incomplete status") : error));
        link_lost_in_run();
        if (hooks_.poll_applied)
            hooks_.poll_applied(std::nullopt);
        return;
    }
    const StatusSnapshot& s = *snapshot;
    bits_ = {s.ok, s.ng};
    // Program 0 counts as none. With nothing chosen and the PLC reporting 7, 7 is stored and
    // shown, and later polls leave it alone; while the PLC reports 0, each poll tries again.
    if (const auto program = prg_.load(); !program || *program == 0) {
        prg_.store(s.program);
        if (s.program != 0)
            hooks_.take_over(s.program);
    }
    total_cp_ = s.total;

    // Read once, because commands may change it from any thread: the decision and the row must go
    // by the same state.
    const RunState state_in_force = load_state_.load();
    const std::optional<RunState> next =
        decide_state(state_in_force, last_state_, s, lost_in_run_.has_value());
    if (next)
        queue_state_function(*next);
    feed_row(state_in_force, s);
    conclude_unseen_run(s, next);
    if (hooks_.poll_applied)
        hooks_.poll_applied(s);
}

void RunMonitor::feed_row(RunState state_in_force, const StatusSnapshot& s) {
    // NG counts as running for the row, so its marks are not reset while that state is in force.
    const bool running = state_in_force == RunState::running || state_in_force == RunState::ng;
    if (checkpoint_row_) {
        checkpoint_row_->set_n(total_cp_);
        checkpoint_row_->update_items(QList<int>(s.p.begin(), s.p.end()), running);
        if (!running)
            checkpoint_row_->reset_run();
    }
    // True for one poll only. The poll that chooses ok still finds running in force; the next
    // finds ok in force with running before it and celebrates; the one after finds ok before it.
    if (state_in_force == RunState::ok && last_state_ == RunState::running)
        defer(this, [this] { hooks_.celebrate(); });
    last_state_ = state_in_force;
}

// Polls failed while a run was in force.
void RunMonitor::link_lost_in_run() {
    // Only the first failed poll of a run sets the time; later failures keep it until
    // `conclude_unseen_run` takes it.
    if (load_state_.load() == RunState::running && !lost_in_run_)
        lost_in_run_ =
            link_status_->lost_at().isValid() ? link_status_->lost_at() : QTime::currentTime();
}

// The first result after the link is back: a run still going is followed as before; one
// that ended meanwhile has no verdict the station saw. The run is over for the rules too, so
// that the next result does not take it for a run's end either.
void RunMonitor::conclude_unseen_run(const StatusSnapshot& s, std::optional<RunState> next) {
    if (!lost_in_run_ || !next)
        return;
    const QTime lost_at = *std::exchange(lost_in_run_, std::nullopt);
    if (*next == RunState::running)
        return;
    // Overrides what `feed_row` has just stored. If the run ended as ok, running would otherwise
    // remain as the last state and the next poll would celebrate a run nobody watched.
    last_state_ = next;
    if (hooks_.run_interrupted)
        hooks_.run_interrupted(interlock_.view().running_program, lost_at, {s.ok, s.ng});
}

// A state without a case of its own is shown as normal.
void RunMonitor::queue_state_function(RunState state) {
    switch (state) {
    case RunState::running:
        return running_state();
    case RunState::error:
        return error_state();
    case RunState::ng:
        return ng_state();
    case RunState::ok:
        return ok_state();
    case RunState::ready:
        return ready_state();
    default:
        return normal_state();
    }
}

// ---- the state functions: each is a deferred call --------------------------------------

// A state chosen by a poll result does not undo a guarded state that a command set after
// the choice was made (a call's hold, a start request): the command's state holds, and the
// next result decides again.
template <typename Apply> void RunMonitor::defer_state(Apply&& apply) {
    // The count is taken when the state is chosen and compared when it is applied: chosen at 4, it
    // is dropped if a command has raised the count to 5 in between.
    defer(this, [this, epoch = guarded_epoch_.load(), apply = std::forward<Apply>(apply)] {
        if (guarded_epoch_.load() == epoch)
            apply();
    });
}

void RunMonitor::apply_state(RunState state, const QString& color, const QString& text) {
    // Stored directly, not through `set_load_state`, so that a state chosen by a poll never counts
    // as a command's. The store comes before the hook, which may ask for the state.
    load_state_.store(state);
    set_run_button(color, text);
    popups_->dismiss_state_popup();
    if (hooks_.state_applied)
        hooks_.state_applied(state, bits_);
}

void RunMonitor::set_run_button(const QString& color, const QString& text) {
    if (btn_run_color_ == color && btn_run_text_ == text)
        return; // the same look again every second: nothing to redraw
    btn_run_color_ = color;
    btn_run_text_ = text;
    emit btn_run_changed();
}

void RunMonitor::normal_state() {
    defer_state([this] {
        apply_state(RunState::normal, QStringLiteral("gray"), QStringLiteral("Waiting..."));
        diag(QStringLiteral("Updating state to: normal"));
    });
}

void RunMonitor::ready_state() {
    defer_state([this] {
        apply_state(RunState::ready, QStringLiteral("green"),
                    app_->get_lang(QStringLiteral("plc_ready")));
    });
}

void RunMonitor::running_state() {
    defer_state([this] {
        apply_state(RunState::running, QStringLiteral("orange"),
                    app_->get_lang(QStringLiteral("running")));
    });
}

void RunMonitor::ok_state() {
    defer_state(
        [this] { apply_state(RunState::ok, QStringLiteral("green"), QStringLiteral("OK!")); });
}

void RunMonitor::ng_state() {
    defer_state(
        [this] { apply_state(RunState::ng, QStringLiteral("red"), QStringLiteral("NG!")); });
}

void RunMonitor::error_state() {
    defer_state(
        [this] { apply_state(RunState::error, QStringLiteral("red"), QStringLiteral("ERROR!")); });
}

void RunMonitor::calling_state() {
    // Uses plain `defer`, since a command's state must not be dropped in favour of another. The
    // old state popup is dismissed first, as doing it later would take away the calling popup
    // shown at the end.
    defer(this, [this] {
        popups_->dismiss_state_popup();
        // For a guarded state this also raises the count that `defer_state` compares, which voids
        // poll choices still waiting in the queue.
        set_load_state(RunState::calling);
        // The call holds the PLC's link, so no poll result comes while it lasts: the next
        // one must find the call in force before it, as a poll during it would have.
        last_state_ = RunState::calling;
        diag(QStringLiteral("Updating state to: calling"));
        set_run_button(QStringLiteral("gray"), QStringLiteral("Waiting..."));
        popups_->show_popup(app_->get_lang(QStringLiteral("plc_calling")), false);
    });
}

} // namespace tolvar
