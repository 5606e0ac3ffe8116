/*
 * Blocks the calling thread on a private condition variable that nothing notifies, so only time or
 * a stop request ends the wait.
 */
#include "shell/interruptible_wait.h"

#include <condition_variable>
#include <mutex>

namespace tolvar {

bool wait_for(std::stop_token stop, std::chrono::nanoseconds duration) {
    if (!stop.stop_possible()) {
        std::mutex m;
        std::condition_variable cv;
        std::unique_lock lock(m);
        cv.wait_for(lock, duration, [] { return false; });
        return true;
    }
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    // The predicate is constantly false, so timeout and stop both make cv.wait_for return false;
    // stop_requested() then tells them apart.
    return !cv.wait_for(lock, stop, duration, [] { return false; }) && !stop.stop_requested();
}

void wait_or_throw(std::stop_token stop, std::chrono::nanoseconds duration) {
    if (!wait_for(stop, duration))
        throw TaskInterrupted();
}

} // namespace tolvar
