/*
 * Turns a stop signal into an ordinary quit of the Qt event loop. The signal handler writes a byte
 * to one end of a socket pair, and a notifier watching the other end quits from within the loop.
 */
#include "shell/stop_signals.h"

#include <QCoreApplication>

#if defined(Q_OS_UNIX)
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace tolvar {

#if defined(Q_OS_UNIX)
namespace {

int signal_pipe[2] = {-1, -1};

// Does nothing but write, which is allowed in a signal handler; Qt calls are not.
void on_stop_signal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(signal_pipe[0], &byte, 1);
}

} // namespace

void quit_on_stop_signals(QCoreApplication& application) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_pipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signal_pipe[1], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [] {
        char byte;
        [[maybe_unused]] const auto n = ::read(signal_pipe[1], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Installed last, so the handler cannot run before the pair is open.
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
#else
void quit_on_stop_signals(QCoreApplication&) {}
#endif

} // namespace tolvar
