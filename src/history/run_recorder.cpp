#include "history/run_recorder.h"

#include <algorithm>
#include <utility>

namespace tolvar {

// The checkpoint row forgets a run at the first poll that does not show it running, which
// may come before the verdict is applied: the run keeps what the row last showed of it.
void RunRecorder::keep_passed(const QList<int>& passed) {
    if (current_ && !passed.isEmpty())
        passed_ = passed;
}

RunRecord RunRecorder::finish(const Moment& moment, RunResult result) {
    RunRecord run = *current_;
    current_.reset();
    run.ended = moment.at;
    run.result = result;
    run.ok_bit = moment.ok_bit;
    run.ng_bit = moment.ng_bit;
    for (int index : passed_)
        run.checkpoints << index + 1;
    std::sort(run.checkpoints.begin(), run.checkpoints.end());
    return run;
}

std::optional<RunRecord> RunRecorder::interrupted(const Moment& moment) {
    if (!current_)
        return std::nullopt;
    keep_passed(moment.passed);
    previous_ = moment.state;
    return finish(moment, RunResult::interrupted);
}

std::optional<RunRecord> RunRecorder::observe(const Moment& moment) {
    const std::optional<RunState> previous = std::exchange(previous_, moment.state);
    switch (moment.state) {
    case RunState::running:
        if (previous && *previous != RunState::running) {
            current_ = RunRecord{};
            current_->program = moment.program.value_or(0);
            current_->started = moment.at;
            passed_.clear();
        }
        keep_passed(moment.passed);
        return std::nullopt;
    case RunState::ok:
    case RunState::ng:
        if (!current_)
            return std::nullopt; // a verdict seen again, or one whose start was not seen
        keep_passed(moment.passed);
        return finish(moment, moment.state == RunState::ok ? RunResult::ok : RunResult::ng);
    case RunState::normal:
    case RunState::ready:
        keep_passed(moment.passed);
        return std::nullopt;
    default:
        current_.reset();
        return std::nullopt;
    }
}

} // namespace tolvar
