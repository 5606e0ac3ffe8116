#pragma once
// Waits for a socket to become readable or writable, in short slices, so that a stop
// request or a deadline ends the wait at once whatever the peer does.
#include <chrono>
#include <stop_token>

namespace tolvar {

enum class SocketWait { ready, timed_out, stopped, failed };

SocketWait wait_socket(int fd, bool for_write, std::chrono::steady_clock::time_point deadline,
                       const std::stop_token& stop);

} // namespace tolvar
