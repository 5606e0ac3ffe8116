#pragma once
// The run button's state, and the program number last called, both shared between the
// UI thread and program call tasks: whole values, the last write wins.
#include <QString>
#include <atomic>
#include <cstdint>
#include <optional>

namespace tolvar {

enum class RunState : std::uint8_t {
    normal,
    ready,
    running,
    ok,
    ng,
    error,
    calling,
    already_called,
    sw_on
};

QString run_state_name(RunState state);

// While one of these holds the status monitor makes no state decision.
constexpr bool is_guarded(RunState state) {
    return state == RunState::calling || state == RunState::already_called ||
           state == RunState::sw_on;
}

// An optional program number in one atomic word.
class AtomicProgram {
public:
    std::optional<int> load() const {
        const std::int64_t v = value_.load();
        return v == empty ? std::nullopt : std::optional<int>(int(v));
    }
    void store(std::optional<int> program) { value_.store(program ? *program : empty); }

private:
    static constexpr std::int64_t empty = INT64_MIN;
    std::atomic<std::int64_t> value_{empty};
};

} // namespace tolvar
