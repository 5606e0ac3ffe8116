#pragma once
// Turns the states that the status monitor applies into finished runs: a run begins when
// "running" comes into force after another state and ends when "ok" or "ng" follows it.
// "normal" or "ready" in between is a passing look (a run seen by one poll only shows
// "Waiting..." for a poll before its verdict) and keeps the run; an error ends it
// unrecorded, and so does the next start. A run whose end fell while the PLC did not
// answer is recorded as interrupted. The
// times are those of the polls that saw the changes, so they are exact to a poll.
#include "history/run_record.h"
#include "plc/run_state.h"

#include <QDateTime>
#include <QList>
#include <optional>

namespace tolvar {

class RunRecorder {
public:
    // What the screen knows at the moment a state comes into force.
    struct Moment {
        RunState state;
        std::optional<int> program;
        QList<int> passed; // checkpoints (from 0) green during the run
        QDateTime at;      // UTC
        int ok_bit = 0;    // the status words of the latest poll
        int ng_bit = 0;
    };

    // The finished run, when `moment` ends one (its product still to be filled in).
    std::optional<RunRecord> observe(const Moment& moment);
    // The run under way ended while the PLC did not answer: recorded without a verdict.
    std::optional<RunRecord> interrupted(const Moment& moment);

private:
    void keep_passed(const QList<int>& passed);
    RunRecord finish(const Moment& moment, RunResult result);

    std::optional<RunRecord> current_;
    QList<int> passed_;                // the checkpoints of the current run as last seen
    std::optional<RunState> previous_; // the state applied before, if any
};

} // namespace tolvar
