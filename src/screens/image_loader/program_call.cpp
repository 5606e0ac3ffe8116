// The operator's commands to the machine: the program call task, the start request and
// the prepare command. PLC traffic and its waits stay off the UI thread.
#include "plc/device_operations.h"
#include "screens/image_loader/image_loader_screen.h"
#include "shell/diagnostics.h"
#include "shell/interruptible_wait.h"
#include "shell/tolvar.h"

#include <QTimer>
#include <chrono>

namespace tolvar {

using namespace std::chrono_literals;

void ImageLoaderScreen::start_program_call(int program) {
    app_->tasks().start([this, program, config = plc_config_](std::stop_token stop) {
        calling(program, config, stop);
    });
}

void ImageLoaderScreen::calling(int program, const PlcConfig& config, std::stop_token stop) {
    try {
        if (prg_.load() != program) {
            calling_state();
            wait_or_throw(stop, 500ms);
            prg_.store(program);
            calling_program(config, program, false, stop);
            diag(QStringLiteral("Called prg: %1").arg(program));
            load_state_.store(RunState::normal);
            return;
        }
        if (load_state_.load() != RunState::ready) {
            calling_state();
            wait_or_throw(stop, 500ms);
            calling_program(config, program, true, stop);
        } else {
            show_popup(QStringLiteral("Program already called"), true);
        }
        load_state_.store(RunState::already_called);
        wait_or_throw(stop, 5s);
        load_state_.store(RunState::normal);
    } catch (const PlcError&) {
        // The device operation has written its line; the call ends here and the state
        // stays "calling" until the operator starts or calls again.
    }
}

void ImageLoaderScreen::calling_state() {
    defer(this, [this] {
        dismiss_popup();
        load_state_.store(RunState::calling);
        diag(QStringLiteral("Updating state to: calling"));
        set_run_button(QStringLiteral("gray"), QStringLiteral("Waiting..."));
        show_popup(app_->get_lang(QStringLiteral("plc_calling")), false);
    });
}

void ImageLoaderScreen::plc_run() {
    if (plc_config_.isEmpty()) {
        const std::optional<PlcConfig> config = read_plc_config();
        if (!config)
            return;
        plc_config_ = *config;
    }
    show_popup(app_->get_lang(QStringLiteral("sw_on")), false);
    // No poll result is applied while the request is handled on this thread.
    load_state_.store(RunState::sw_on);
    load_state_.store(RunState::normal);
    QTimer::singleShot(1000, this, [this, config = plc_config_] {
        app_->tasks().start([config](std::stop_token stop) { run_job(config, stop); });
    });
}

void ImageLoaderScreen::prepare_btn() {
    app_->tasks().start([this, file = app_->plc_setting_file()](std::stop_token stop) {
        try {
            prepare(file, stop);
        } catch (const PlcError& e) {
            diag(QString::fromUtf8(e.what()));
            defer(this, [this] { show_popup(app_->get_lang(QStringLiteral("plc_error")), true); });
        }
    });
}

} // namespace tolvar
