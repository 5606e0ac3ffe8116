#include "stop_requests.h"

#if defined(_WIN32)
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#else
#include <csignal>
#include <pthread.h>
#endif

namespace tolvar::plcsim {

#if defined(_WIN32)

namespace {

// The console control handler runs on a thread of its own that the system starts for each
// event; it hands the event to wait() and, for the events after which the system ends the
// process, waits until the simulator has stopped.
struct Events {
    std::mutex mutex;
    std::condition_variable changed;
    int stops = 0;
    int rereads = 0;
    bool stopped = false;
};

Events& events() {
    static Events e;
    return e;
}

// The system ends the process 5 s after a close event at the latest, whatever the handler
// does; the simulator stops in milliseconds.
constexpr auto close_grace = std::chrono::seconds(4);

BOOL WINAPI on_console_event(DWORD event) {
    Events& e = events();
    std::unique_lock lock(e.mutex);
    if (event == CTRL_BREAK_EVENT) {
        ++e.rereads;
        e.changed.notify_all();
        return TRUE;
    }
    ++e.stops;
    e.changed.notify_all();
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        e.changed.wait_for(lock, close_grace, [&e] { return e.stopped; });
    return TRUE;
}

} // namespace

StopRequests::StopRequests() {
    // A console program started with Ctrl+C ignored (start /b) takes it back as well.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

Request StopRequests::wait() {
    Events& e = events();
    std::unique_lock lock(e.mutex);
    e.changed.wait(lock, [&e] { return e.stops > 0 || e.rereads > 0; });
    if (e.stops > 0)
        return Request::stop;
    --e.rereads;
    return Request::reread;
}

void StopRequests::stopped() {
    Events& e = events();
    const std::lock_guard lock(e.mutex);
    e.stopped = true;
    e.changed.notify_all();
}

#else

namespace {

sigset_t handled_signals() {
    sigset_t handled;
    sigemptyset(&handled);
    sigaddset(&handled, SIGINT);
    sigaddset(&handled, SIGTERM);
    sigaddset(&handled, SIGHUP);
    return handled;
}

} // namespace

StopRequests::StopRequests() {
    // A shell starts background commands with SIGINT ignored; an ignored signal never
    // reaches sigwait, so take the default back first. The server thread must not take
    // the signals: wait() takes them.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    const sigset_t handled = handled_signals();
    pthread_sigmask(SIG_BLOCK, &handled, nullptr);
}

Request StopRequests::wait() {
    const sigset_t handled = handled_signals();
    int received = 0;
    if (sigwait(&handled, &received) != 0)
        return Request::stop;
    return received == SIGHUP ? Request::reread : Request::stop;
}

void StopRequests::stopped() {}

#endif

} // namespace tolvar::plcsim
