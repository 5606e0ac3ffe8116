#include "history/run_recorder.h"

#include <algorithm>

namespace tolvar {

std::optional<RunRecord> RunRecorder::observe(const Moment& moment) {
    switch (moment.state) {
    case RunState::running:
        if (!current_) {
            current_ = RunRecord{};
            current_->program = moment.program.value_or(0);
            current_->started = moment.at;
        }
        return std::nullopt;
    case RunState::ok:
    case RunState::ng: {
        if (!current_)
            return std::nullopt; // a verdict seen again, or one whose start was not seen
        RunRecord run = *current_;
        current_.reset();
        run.ended = moment.at;
        run.ok = moment.state == RunState::ok;
        for (int index : moment.passed)
            run.checkpoints << index + 1;
        std::sort(run.checkpoints.begin(), run.checkpoints.end());
        return run;
    }
    default:
        current_.reset();
        return std::nullopt;
    }
}

} // namespace tolvar
