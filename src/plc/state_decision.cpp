#include "plc/state_decision.h"

namespace tolvar {

std::optional<RunState> decide_state(RunState s, std::optional<RunState> l,
                                     const StatusSnapshot& snap, bool end_unseen) {
    if (is_guarded(s))
        return std::nullopt;
    // After a run: "running", "ok" or "ng" was in force at the result before, or a run's
    // verdict is in force now. The second half keeps the verdict steady when the state in
    // force was set to "normal" in between (a start request that the machine did not
    // follow): without it "OK!" and "Waiting..." would take turns every second.
    const auto is_run = [](RunState r) {
        return r == RunState::running || r == RunState::ok || r == RunState::ng;
    };
    const bool after_run = (l && is_run(*l)) || s == RunState::ok || s == RunState::ng;
    if (snap.running == 1 || snap.running == 3)
        return RunState::running;
    if (snap.running == 0 && snap.ng != 1 && snap.ok != 1)
        return RunState::error;
    // A bad result stays until the next run or an error, also when the machine's panel
    // resets the ng word: the part must not turn good on the screen.
    if (s == RunState::ng)
        return RunState::ng;
    if (after_run && snap.ng == 1 && snap.ok != 1)
        return RunState::ng;
    // A run whose end was not seen gets no verdict by default: only the PLC's own ng above.
    if (after_run && !end_unseen)
        return RunState::ok;
    if (snap.ready == 31)
        return RunState::ready;
    return RunState::normal;
}

} // namespace tolvar
