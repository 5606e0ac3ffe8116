#pragma once
class QCoreApplication;

namespace tolvar {

// SIGTERM and SIGINT close the station as closing its window does: the event loop ends
// and the orderly end follows (background tasks stopped, guard released). No-op where
// the system has no such signals.
void quit_on_stop_signals(QCoreApplication& application);

} // namespace tolvar
