#pragma once
// The run button's state as the machine reports it: the rules applied to every poll
// result, as a pure function of the state in force (S), the one before it (L), the status
// snapshot, and whether the end of the run in force fell while the PLC did not answer.
#include "plc/status_snapshot.h"
#include "plc/run_state.h"

#include <optional>

namespace tolvar {

// The state the result selects, or nullopt while a guarded state holds (no decision).
// `end_unseen`: polls failed while the run in force went on, so that its verdict was not
// seen; no "ok" is taken for granted then.
std::optional<RunState> decide_state(RunState s, std::optional<RunState> l,
                                     const StatusSnapshot& snapshot, bool end_unseen = false);

} // namespace tolvar
