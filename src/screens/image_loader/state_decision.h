#pragma once
// The run button's state as the machine reports it: the rules applied to every poll
// result, as a pure function of the state in force (S), the one before it (L) and the
// status snapshot.
#include "plc/status_snapshot.h"
#include "screens/image_loader/run_state.h"

#include <optional>

namespace tolvar {

// The state the result selects, or nullopt while a guarded state holds (no decision).
std::optional<RunState> decide_state(RunState s, std::optional<RunState> l,
                                     const StatusSnapshot& snapshot);

} // namespace tolvar
