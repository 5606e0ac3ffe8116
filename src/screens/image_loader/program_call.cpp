#include "screens/image_loader/program_call.h"

#include "plc/device_operations.h"
#include "screens/image_loader/popup_slot.h"
#include "screens/image_loader/run_monitor.h"
#include "shell/diagnostics.h"
#include "shell/interruptible_wait.h"
#include "shell/task_runner.h"
#include "shell/tolvar.h"
#include "shell/view_guard.h"

#include <algorithm>

namespace tolvar {

using namespace std::chrono_literals;

namespace {

// The start switch stays low at least this long between two pulses, so that the machine
// sees two rising edges when two start requests come close together.
constexpr auto start_pulse_gap = 200ms;

void wait_until(std::stop_token stop, std::chrono::steady_clock::time_point when) {
    const auto left = when - std::chrono::steady_clock::now();
    if (left > 0s)
        wait_or_throw(stop, left);
}

} // namespace

ProgramCall::ProgramCall(Tolvar* app, RunMonitor* monitor, PopupSlot* popups, QObject* parent)
    : QObject(parent)
    , app_(app)
    , monitor_(monitor)
    , popups_(popups)
    , sequence_(app->tasks()) {
    hold_.setSingleShot(true);
    hold_.setInterval(5000);
    // The hold's end gives the state back to the monitor unless a later command has
    // taken it meanwhile.
    connect(&hold_, &QTimer::timeout, this, [this] {
        if (monitor_->load_state() == RunState::already_called)
            monitor_->set_load_state(RunState::normal);
    });
}

void ProgramCall::start_program_call(int program) {
    sequence_.enqueue([this, program, config = monitor_->plc_config()](std::stop_token stop) {
        calling(program, config, stop);
    });
}

void ProgramCall::calling(int program, const PlcConfig& config, std::stop_token stop) {
    if (monitor_->prg() != program)
        return full_call(program, config, stop);
    if (monitor_->load_state() != RunState::ready)
        return enable_only_call(program, config, stop);
    popups_->show_popup(QStringLiteral("Program already called"), true);
    hold_already_called();
}

void ProgramCall::full_call(int program, const PlcConfig& config, std::stop_token stop) {
    monitor_->calling_state();
    wait_or_throw(stop, 500ms);
    const std::optional<int> before = monitor_->prg();
    monitor_->set_prg(program);
    try {
        calling_program(config, program, false, stop);
    } catch (const PlcError&) {
        // The machine did not get the program: the screen must not claim it did.
        monitor_->set_prg(before);
        monitor_->set_load_state(RunState::normal);
        show_plc_error();
        return;
    }
    diag(QStringLiteral("Called prg: %1").arg(program));
    monitor_->set_load_state(RunState::normal);
}

void ProgramCall::enable_only_call(int program, const PlcConfig& config, std::stop_token stop) {
    monitor_->calling_state();
    wait_or_throw(stop, 500ms);
    try {
        calling_program(config, program, true, stop);
    } catch (const PlcError&) {
        monitor_->set_load_state(RunState::normal);
        show_plc_error();
        return;
    }
    hold_already_called();
}

void ProgramCall::hold_already_called() {
    monitor_->set_load_state(RunState::already_called);
    defer(this, [this] { hold_.start(); });
}

void ProgramCall::plc_run() {
    for_view([this] {
        if (monitor_->plc_config().isEmpty()) {
            const std::optional<PlcConfig> config = monitor_->read_plc_config();
            if (!config)
                return;
            monitor_->set_plc_config(*config);
        }
        popups_->show_popup(app_->get_lang(QStringLiteral("sw_on")), false);
        // No poll result is applied while the request is handled on this thread.
        monitor_->set_load_state(RunState::sw_on);
        monitor_->set_load_state(RunState::normal);
        const Clock::time_point due = Clock::now() + 1s;
        sequence_.enqueue([this, config = monitor_->plc_config(), due](std::stop_token stop) {
            start_pulse(config, due, stop);
        });
    });
}

void ProgramCall::start_pulse(const PlcConfig& config, Clock::time_point due,
                              std::stop_token stop) {
    wait_until(stop, std::max(due, last_release_ + start_pulse_gap));
    try {
        run_job(config, stop);
    } catch (const PlcError& e) {
        diag(QString::fromUtf8(e.what()));
        show_plc_error();
    }
    last_release_ = Clock::now();
}

void ProgramCall::prepare_btn() {
    for_view([this] {
        sequence_.enqueue([this, file = app_->plc_setting_file()](std::stop_token stop) {
            try {
                prepare(file, stop);
            } catch (const PlcError& e) {
                diag(QString::fromUtf8(e.what()));
                show_plc_error();
            }
        });
    });
}

void ProgramCall::show_plc_error() {
    // The message of the command (calling, switch on) gives way to the failure's.
    popups_->dismiss_popup();
    defer(this, [this] { popups_->show_popup(app_->get_lang(QStringLiteral("plc_error")), true); });
}

} // namespace tolvar
