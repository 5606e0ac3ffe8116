#pragma once
// The run button's state as the machine reports it: the rules applied to every poll
// result, as a pure function of the state in force (S), the one before it (L) and the
// status snapshot.
#include "screens/image_loader/run_state.h"

#include <array>
#include <optional>
#include <vector>

namespace tolvar {

// The 27 status words, in the order they are read.
struct StatusSnapshot {
    int program = 0;
    int started = 0;
    int ready = 0;
    int running = 0;
    int ok = 0;
    int ng = 0;
    int total = 0;
    std::array<int, 20> p{};

    // nullopt unless `words` holds exactly the 27 values.
    static std::optional<StatusSnapshot> from_words(const std::vector<int>& words);
};

// The state the result selects, or nullopt while a guarded state holds (no decision).
std::optional<RunState> decide_state(RunState s, std::optional<RunState> l,
                                     const StatusSnapshot& snapshot);

} // namespace tolvar
