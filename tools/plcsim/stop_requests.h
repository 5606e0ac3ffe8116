#pragma once
// What the command waits for while the simulator serves: a request to stop, or to read the
// control file again. On POSIX systems these are signals (SIGINT and SIGTERM stop, SIGHUP
// reads the control file); on Windows, console control events (Ctrl+C, closing the console
// window, logoff and shutdown stop; Ctrl+Break reads the control file).
namespace tolvar::plcsim {

enum class Request { stop, reread };

class StopRequests {
public:
    // Takes the requests over from their defaults. Made before any other thread starts, so
    // that on POSIX systems every thread inherits the blocked signals and only wait() sees
    // them.
    StopRequests();
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;

    // Blocks until the next request.
    Request wait();
    // The simulator has stopped: a Windows close event, whose handler must not return before
    // then (the system ends the process when it returns), may go on.
    void stopped();
};

} // namespace tolvar::plcsim
