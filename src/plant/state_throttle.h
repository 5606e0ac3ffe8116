#pragma once
// When the live state goes out: at once on a change, but at most once per `gap`, the latest
// state winning; the same state again after `heartbeat` without a change, so that a
// subscriber can tell a quiet station from a silent one; and at once after a reconnect.
// Plain logic on a given clock.
#include <chrono>
#include <optional>
#include <string>

namespace tolvar {

class StateThrottle {
public:
    using Clock = std::chrono::steady_clock;

    StateThrottle(std::chrono::milliseconds gap, std::chrono::milliseconds heartbeat)
        : gap_(gap)
        , heartbeat_(heartbeat) {}

    // The state now, without its time stamp (a new time alone is no change).
    void offer(std::string state);
    // The state to publish at `now`, if one is due; it then counts as published.
    std::optional<std::string> take(Clock::time_point now);
    // The next moment take() may give a state, with nothing offered meanwhile.
    std::optional<Clock::time_point> next_due() const;
    // The broker is new to this client: the next take() gives the latest state.
    void republish() { force_ = true; }

private:
    std::chrono::milliseconds gap_;
    std::chrono::milliseconds heartbeat_;
    std::optional<std::string> latest_;
    std::optional<std::string> published_;
    std::optional<Clock::time_point> published_at_;
    bool force_ = false;
};

} // namespace tolvar
