/*
 * Unpacks a flat list of status words into a snapshot and turns a snapshot into a run state
 * through ordered rules, where the first match wins.
 */
#include "screens/image_loader/state_decision.h"

namespace tolvar {

std::optional<StatusSnapshot> StatusSnapshot::from_words(const std::vector<int>& words) {
    if (words.size() != 27)
        return std::nullopt;
    StatusSnapshot s;
    s.program = words[0];
    s.started = words[1];
    s.ready = words[2];
    s.running = words[3];
    s.ok = words[4];
    s.ng = words[5];
    s.total = words[6];
    // Words 7 to 26 fill p[0] to p[19]; with the seven fields above they make up the 27 required.
    for (int i = 0; i < 20; ++i)
        s.p[size_t(i)] = words[size_t(7 + i)];
    return s;
}

std::optional<RunState> decide_state(RunState s, std::optional<RunState> l,
                                     const StatusSnapshot& snap) {
    if (is_guarded(s))
        return std::nullopt;
    const bool after_run =
        l && (*l == RunState::running || *l == RunState::ok || *l == RunState::ng);
    if (snap.running == 1 || snap.running == 3)
        return RunState::running;
    if (snap.running == 0 && snap.ng != 1 && snap.ok != 1)
        return RunState::error;
    // With running 0 and both ng and ok at 1 after a run, this is passed over and ok results.
    if (after_run && snap.ng == 1 && snap.ok != 1)
        return RunState::ng;
    if (after_run)
        return RunState::ok;
    if (snap.ready == 31)
        return RunState::ready;
    return RunState::normal;
}

} // namespace tolvar
