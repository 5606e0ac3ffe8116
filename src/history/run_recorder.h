#pragma once
// Turns the states that the status monitor applies into finished runs: a run begins when
// "running" comes into force and ends when "ok" or "ng" follows it. A run left any other
// way (an error, a new program called) is not a finished run and is not recorded. The
// times are those of the polls that saw the changes, so they are exact to a poll.
#include "history/run_record.h"
#include "screens/image_loader/run_state.h"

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
    };

    // The finished run, when `moment` ends one (its product still to be filled in).
    std::optional<RunRecord> observe(const Moment& moment);

private:
    std::optional<RunRecord> current_;
};

} // namespace tolvar
