/*
 * Works out the due moment afresh from the stored states on each query, so no timer is kept and a
 * newer offer simply replaces the waiting one.
 */
#include "plant/state_throttle.h"

namespace tolvar {

void StateThrottle::offer(std::string state) {
    latest_ = std::move(state);
}

std::optional<StateThrottle::Clock::time_point> StateThrottle::next_due() const {
    if (!latest_)
        return std::nullopt;
    // The clock's minimum is never after `now`, so take() publishes at once.
    if (force_ || !published_at_)
        return Clock::time_point::min();
    if (latest_ != published_)
        return *published_at_ + gap_;
    return *published_at_ + heartbeat_;
}

std::optional<std::string> StateThrottle::take(Clock::time_point now) {
    const auto due = next_due();
    if (!due || now < *due)
        return std::nullopt;
    force_ = false;
    published_ = latest_;
    published_at_ = now;
    return latest_;
}

} // namespace tolvar
