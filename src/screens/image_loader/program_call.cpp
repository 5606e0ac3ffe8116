#include "screens/image_loader/program_call.h"

#include "app/tolvar.h"
#include "plc/device_operations.h"
#include "plc/plc_endpoint.h"
#include "plc/plc_settings.h"
#include "screens/image_loader/popup_slot.h"
#include "screens/image_loader/run_monitor.h"
#include "shell/diagnostics.h"
#include "shell/interruptible_wait.h"
#include "shell/task_runner.h"
#include "shell/texts.h"
#include "shell/view_guard.h"

namespace tolvar {

using namespace std::chrono_literals;

namespace {

// The start pulse goes out at its moment, 1 s after the request, or not at all: one that
// could not have the link within this much of its moment is dropped.
constexpr auto start_leeway = 500ms;

void wait_until(std::stop_token stop, std::chrono::steady_clock::time_point when) {
    const auto left = when - std::chrono::steady_clock::now();
    if (left > 0s)
        wait_or_throw(stop, left);
}

} // namespace

ProgramCall::ProgramCall(Tolvar* app, RunMonitor* monitor, PopupSlot* popups, Interlock& interlock,
                         Say say, QObject* parent)
    : QObject(parent)
    , app_(app)
    , monitor_(monitor)
    , popups_(popups)
    , interlock_(interlock)
    , say_(std::move(say))
    , sequence_(app->tasks()) {
    hold_.setSingleShot(true);
    hold_.setInterval(5000);
    // A coarse timer may end the hold up to 5 % (250 ms) early.
    hold_.setTimerType(Qt::PreciseTimer);
    // The hold's end gives the state back to the monitor unless a later command has
    // taken it meanwhile.
    connect(&hold_, &QTimer::timeout, this, [this] {
        if (monitor_->load_state() == RunState::already_called)
            monitor_->set_load_state(RunState::normal);
    });
}

ProgramCall::~ProgramCall() {
    if (watched_)
        watched_->remove_listener(listener_);
}

QString ProgramCall::refused(Command command, std::optional<int> program, Asked asked, bool popup) {
    const MachineView view = interlock_.view();
    // Bits that share a device would write one role's bit for another's: said before the
    // interlock's reasons, since no moment makes such a setup right.
    if (const QString fault = write_refusal(monitor_->plc_config()); !fault.isEmpty()) {
        QString text = station_text(QStringLiteral("refused_settings"), view.language).arg(fault);
        diag(QStringLiteral("PLC: nothing sent: %1").arg(text));
        say_(text, popup && !view.popup_open);
        return text;
    }
    const Refusal why = refusal(command, view, program, asked);
    if (why == Refusal::none)
        return QString();
    QString text = refusal_text(command, why, view, program, view.language);
    diag(QStringLiteral("PLC: nothing sent: %1").arg(text));
    say_(text, popup && why != Refusal::popup_open);
    return text;
}

SequenceGate ProgramCall::gate(Command command, std::optional<int> program) {
    return {std::nullopt, [this, command, program] {
                const MachineView view = interlock_.view();
                return refusal_text(command, refusal(command, view, program, Asked::at_moment),
                                    view, program, view.language);
            }};
}

void ProgramCall::dropped(const QString& why) {
    diag(QStringLiteral("PLC: nothing sent: %1").arg(why));
    popups_->dismiss_popup();
    say_(why, true);
}

// ---- the program call --------------------------------------------------------------------

void ProgramCall::start_program_call(int program) {
    if (!refused(Command::call, program, Asked::at_request, true).isEmpty())
        return;
    sequence_.enqueue({[this, program, config = monitor_->plc_config()](std::stop_token stop) {
                           return calling(program, config, stop);
                       },
                       {}});
}

bool ProgramCall::calling(int program, const PlcConfig& config, std::stop_token stop) {
    watch_releases(config);
    // Asked again now: a lookup, a run or another panel may have changed things meanwhile.
    if (!refused(Command::call, program, Asked::at_moment, true).isEmpty())
        return true;
    // The PLC's own program word decides, not a memory of the last call: another panel or
    // a restart of the CPU may have changed it.
    if (interlock_.view().plc_program != program)
        return full_call(program, config, stop);
    if (monitor_->load_state() != RunState::ready)
        return enable_only_call(program, config, stop);
    popups_->show_popup(QStringLiteral("Program already called"), true);
    hold_already_called();
    return true;
}

bool ProgramCall::full_call(int program, const PlcConfig& config, std::stop_token stop) {
    monitor_->calling_state();
    wait_or_throw(stop, 500ms);
    const std::optional<int> before = monitor_->prg();
    monitor_->set_prg(program);
    try {
        calling_program(config, program, false, stop, gate(Command::call, program));
    } catch (const SequenceDropped& e) {
        monitor_->set_prg(before);
        monitor_->set_load_state(RunState::normal);
        dropped(QString::fromUtf8(e.what()));
        return true;
    } catch (const PlcError&) {
        // The machine did not get the program: the screen must not claim it did.
        monitor_->set_prg(before);
        monitor_->set_load_state(RunState::normal);
        show_plc_error();
        return false;
    }
    interlock_.program_called(program);
    diag(QStringLiteral("Called prg: %1").arg(program));
    monitor_->set_load_state(RunState::normal);
    return true;
}

bool ProgramCall::enable_only_call(int program, const PlcConfig& config, std::stop_token stop) {
    monitor_->calling_state();
    wait_or_throw(stop, 500ms);
    try {
        calling_program(config, program, true, stop, gate(Command::call, program));
    } catch (const SequenceDropped& e) {
        monitor_->set_load_state(RunState::normal);
        dropped(QString::fromUtf8(e.what()));
        return true;
    } catch (const PlcError&) {
        monitor_->set_load_state(RunState::normal);
        show_plc_error();
        return false;
    }
    hold_already_called();
    return true;
}

void ProgramCall::hold_already_called() {
    monitor_->set_load_state(RunState::already_called);
    defer(this, [this] { hold_.start(); });
}

// ---- the start request --------------------------------------------------------------------

void ProgramCall::plc_run() {
    for_view([this] {
        if (monitor_->plc_config().isEmpty()) {
            const std::optional<PlcConfig> config = monitor_->read_plc_config();
            if (!config)
                return;
            monitor_->set_plc_config(*config);
        }
        if (!refused(Command::start, std::nullopt, Asked::at_request, true).isEmpty())
            return;
        interlock_.start_requested();
        popups_->show_popup(app_->get_lang(QStringLiteral("sw_on")), false);
        // No poll result is applied while the request is handled on this thread.
        monitor_->set_load_state(RunState::sw_on);
        monitor_->set_load_state(RunState::normal);
        const Clock::time_point due = Clock::now() + 1s;
        sequence_.enqueue({[this, config = monitor_->plc_config(), due](std::stop_token stop) {
                               return start_pulse(config, due, stop);
                           },
                           [this] { interlock_.start_not_sent(); }});
    });
}

bool ProgramCall::start_pulse(const PlcConfig& config, Clock::time_point due,
                              std::stop_token stop) {
    watch_releases(config);
    wait_until(stop, due);
    const std::optional<int> program = interlock_.view().screen_program;
    SequenceGate at_moment = gate(Command::start, program);
    at_moment.latest = due + start_leeway;
    try {
        run_job(config, stop, at_moment);
    } catch (const SequenceDropped& e) {
        interlock_.start_not_sent();
        const bool late = Clock::now() > due + start_leeway;
        dropped(late ? station_text(QStringLiteral("start_late"), interlock_.view().language)
                           .arg(program ? QString::number(*program) : QStringLiteral("?"))
                     : QString::fromUtf8(e.what()));
        return true;
    } catch (const PlcError& e) {
        // The press may have reached the machine: the polls tell whether it runs.
        interlock_.start_sent();
        diag(QString::fromUtf8(e.what()));
        show_plc_error();
        return false;
    } catch (const TaskInterrupted&) {
        interlock_.start_not_sent();
        throw;
    }
    interlock_.start_sent();
    return true;
}

// ---- Servo ON -----------------------------------------------------------------------------

void ProgramCall::prepare_btn() {
    for_view([this] {
        // One press at a time: a press while a command is under way does nothing.
        if (sequence_.busy())
            return;
        if (!refused(Command::prepare, std::nullopt, Asked::at_request, true).isEmpty())
            return;
        sequence_.enqueue({[this, file = app_->plc_setting_file()](std::stop_token stop) {
                               return run_prepare(file, stop);
                           },
                           {}});
    });
}

bool ProgramCall::run_prepare(const QString& file, std::stop_token stop) {
    if (const auto config = read_plc_settings(file))
        watch_releases(*config);
    try {
        prepare(file, stop, gate(Command::prepare, std::nullopt));
    } catch (const SequenceDropped& e) {
        dropped(QString::fromUtf8(e.what()));
        return true;
    } catch (const PlcError& e) {
        diag(QString::fromUtf8(e.what()));
        show_plc_error();
        return false;
    }
    return true;
}

void ProgramCall::show_plc_error() {
    // The message of the command (calling, switch on) gives way to the failure's.
    popups_->dismiss_popup();
    defer(this, [this] { popups_->show_error(app_->get_lang(QStringLiteral("plc_error"))); });
}

// ---- bits waiting to be put back ----------------------------------------------------------

void ProgramCall::watch_releases(const PlcConfig& config) {
    PlcLink* link = nullptr;
    try {
        link = &link_of(endpoint_of(config));
    } catch (const PlcError&) {
        return; // no address: the command fails before it sends anything
    }
    if (link == watched_)
        return;
    if (watched_)
        watched_->remove_listener(listener_);
    watched_ = link;
    listener_ = link->add_listener(
        [this](const std::vector<PendingRelease>& pending) { show_releases(pending); });
}

void ProgramCall::show_releases(const std::vector<PendingRelease>& pending) {
    if (pending.empty())
        return popups_->release_held_popup();
    // On the thread of the sequence that waits: the language as the interlock holds it.
    const QString language = interlock_.view().language;
    QStringList lines;
    for (const PendingRelease& p : pending)
        lines << station_text(QStringLiteral("release_pending"), language)
                     .arg(p.device, p.key)
                     .arg(int(!p.rest))
                     .arg(p.since.toString(QStringLiteral("HH:mm:ss")), p.why);
    popups_->hold_popup(lines.join('\n'));
}

} // namespace tolvar
