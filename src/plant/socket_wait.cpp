/*
 * Waits until a socket is ready, the deadline passes or a stop is requested, polling in short
 * slices.
 */
#include "plant/socket_wait.h"

#include <algorithm>

#if defined(_WIN32)
#include <winsock2.h>
#define poll WSAPoll
#else
#include <poll.h>
#endif

namespace tolvar {

SocketWait wait_socket(int fd, bool for_write, std::chrono::steady_clock::time_point deadline,
                       const std::stop_token& stop) {
    using namespace std::chrono;
    // A stop request is seen within one slice.
    constexpr milliseconds slice{50};
    for (;;) {
        if (stop.stop_requested())
            return SocketWait::stopped;
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
        // Less than a whole millisecond left rounds to 0 and counts as timed out. This also keeps
        // a negative timeout, which would wait without limit, away from poll.
        if (left.count() <= 0)
            return SocketWait::timed_out;
        pollfd p{};
        p.fd = fd;
        p.events = for_write ? POLLOUT : POLLIN;
        // With 120 ms left the polls last 50, 50 and about 20 ms.
        const int n = ::poll(&p, 1, int(std::min(left, slice).count()));
        if (n > 0)
            return SocketWait::ready; // errors and hang-ups too: the caller reads them
        if (n < 0)
            return SocketWait::failed;
    }
}

} // namespace tolvar
