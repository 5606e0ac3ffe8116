// Start-up sequence of the station: single-instance guard, input, logging and fonts, the
// application object, the window and the event loop; the crash path; the orderly end.
#include "app/command_line.h"
#include "app/station_application.h"
#include "app/station_window.h"
#include "app/tolvar.h"
#include "check/check_command.h"
#include "history/export_command.h"
#include "shell/crash_report.h"
#include "shell/diagnostics.h"
#include "shell/file_locations.h"
#include "shell/first_start.h"
#include "shell/fonts.h"
#include "shell/instance_guard.h"
#include "shell/log_setup.h"
#include "shell/malloc_tuning.h"
#include "shell/stop_signals.h"
#include "shell/ui_probe.h"
#include "shell/version.h"
#include "shell/windows/console.h"

#include <QQmlApplicationEngine>
#include <QScreen>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>
#include <exception>
#include <optional>

Q_IMPORT_QML_PLUGIN(TolvarPlugin)

using namespace tolvar;

namespace {

int run_station() {
    Tolvar app(nullptr);
    diag(QStringLiteral("Application started"));
    QQmlApplicationEngine engine;
    QQuickWindow* window = build(engine, app); // layouts that fail take the crash path
    if (UiProbe* probe = UiProbe::from_environment(window))
        QObject::connect(&app, &Tolvar::screens_ready_changed, probe,
                         [probe] { probe->mark(QStringLiteral("screens")); });
    // After each catalogue read, once the views have let go of the old list.
    QObject::connect(&app, &Tolvar::products_changed, &app,
                     [] { QTimer::singleShot(0, [] { give_back_free_heap(); }); });
    // Without a window manager (a kiosk session) maximising does nothing: fill the screen.
    window->setGeometry(window->screen()->availableGeometry());
    window->showMaximized();
    app.on_start();
    StationApplication::exec();
    app.tasks().stop_all();
    return 0;
}

// The modes other than the station; nullopt for the station itself.
std::optional<int> run_command(const CommandLine& line, int argc, char** argv) {
    switch (line.mode) {
    case StationMode::station:
        if (line.refusal.isEmpty())
            return std::nullopt;
        std::fprintf(stderr, "tolvar: %s\n%s", qPrintable(line.refusal), qPrintable(usage_text()));
        return 2;
    case StationMode::help:
        std::fputs(qPrintable(usage_text()), stdout);
        return 0;
    case StationMode::version:
        // Asked by installers and packages; answered while a station runs, too.
        std::printf("Tolvar %s\n", station_version);
        return 0;
    case StationMode::check:
        // The commissioning check reads and reports only: it may run beside a station.
        return run_check_command(argc, argv, line.json);
    case StationMode::export_history:
        // For the shift's spreadsheet, beside a running station.
        return run_export_command(argc, argv).value_or(2);
    }
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Every mode but the station runs without the guard and without a window.
    if (const std::optional<int> status =
            run_command(parse_command_line(arguments_of(argc, argv)), argc, argv))
        return *status;
    // A station runs for months: the pictures of past programs must not stay resident.
    keep_large_blocks_out_of_arenas();
    InstanceGuard guard;
    if (!guard.acquire()) {
        diag(QStringLiteral("App is already running"));
        return 0;
    }
    // The mouse is one plain pointer: no touch points are made up from it.
    QCoreApplication::setAttribute(Qt::AA_SynthesizeTouchForUnhandledMouseEvents, false);
    QCoreApplication::setAttribute(Qt::AA_SynthesizeMouseForUnhandledTouchEvents, true);
    StationApplication application(argc, argv);
    set_bundle_folder(QCoreApplication::applicationDirPath());
    install_log_handler(get_app_data_path(QStringLiteral("debug.log")));
    // An installed station's first start for a user: the config folder and a plc.ini
    // template to fill in. A development layout keeps its config in _internal.
    if (!is_development_layout())
        prepare_user_config(get_app_data_path(QStringLiteral("config")));
    register_font(resource_path(QStringLiteral("static/noto.ttf")), QStringLiteral("noto"));
    install_fatal_signal_report(config_path(QStringLiteral("error.log")));
    quit_on_stop_signals(application);

    int status = 0;
    try {
        status = run_station();
    } catch (const std::exception& e) {
        application.take_crash_path(&e);
    } catch (...) {
        application.take_crash_path(nullptr);
    }
    guard.release();
    return application.crashed() ? 0 : status;
}
