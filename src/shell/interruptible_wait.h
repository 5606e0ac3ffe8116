#pragma once
// Plain waits of background tasks that a stop request cuts short, so that closing the
// window ends the process promptly whatever a task is waiting for.
#include <chrono>
#include <stdexcept>
#include <stop_token>

namespace tolvar {

// Thrown out of a task's wait when the station is stopping; task bodies let it pass.
struct TaskInterrupted : std::runtime_error {
    TaskInterrupted()
        : std::runtime_error("interrupted") {}
};

// Waits `duration` unless `stop` is requested first; returns false when cut short.
bool wait_for(std::stop_token stop, std::chrono::nanoseconds duration);

// As wait_for, but a stop request throws TaskInterrupted.
void wait_or_throw(std::stop_token stop, std::chrono::nanoseconds duration);

} // namespace tolvar
