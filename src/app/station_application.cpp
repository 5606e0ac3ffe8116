#include "app/station_application.h"

#include "shell/crash_report.h"
#include "shell/file_locations.h"
#include "shell/view_guard.h"

#include <exception>

namespace tolvar {

StationApplication::StationApplication(int& argc, char** argv)
    : QGuiApplication(argc, argv) {}

bool StationApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QGuiApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        take_crash_path(&e);
    } catch (...) {
        take_crash_path(nullptr);
    }
    return false;
}

void StationApplication::take_crash_path(const std::exception* e) {
    if (crashed_)
        return;
    crashed_ = true;
    write_crash_report(config_path(QStringLiteral("error.log")), current_exception_message(e),
                       current_exception_report(e));
    exit(0);
    // Before the event loop runs (a layout that fails while the window is made) exit() has
    // no loop to end: the loop ends as soon as it starts.
    QMetaObject::invokeMethod(
        this, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void take_crash_path(const std::exception* e) noexcept {
    try {
        if (auto* station = dynamic_cast<StationApplication*>(QCoreApplication::instance())) {
            station->take_crash_path(e);
            return;
        }
        // Without the station's application (a test, a tool): the same report, and the
        // event loop ends.
        write_crash_report(config_path(QStringLiteral("error.log")), current_exception_message(e),
                           current_exception_report(e));
        QCoreApplication::exit(0);
    } catch (...) {
        // Nothing more can be reported than what has been written.
    }
}

} // namespace tolvar
