#include "history/run_recorder.h"

#include <utility>

namespace tolvar {
namespace {

bool is_running(const StatusSnapshot& words) {
    return words.running == 1 || words.running == 3;
}

bool has_verdict(const StatusSnapshot& words) {
    return words.ok == 1 || words.ng == 1;
}

// How a run ended by these words, when they tell: ok before ng, as the run button has it.
std::optional<RunResult> verdict_of(const StatusSnapshot& words) {
    if (words.ok == 1)
        return RunResult::ok;
    if (words.ng == 1)
        return RunResult::ng;
    if (words.running == 0)
        return RunResult::error;
    return std::nullopt;
}

std::bitset<StatusSnapshot::checkpoints> checkpoints_of(const StatusSnapshot& words) {
    std::bitset<StatusSnapshot::checkpoints> passed;
    for (std::size_t i = 0; i < words.p.size(); ++i)
        passed[i] = words.p[i] == 1;
    return passed;
}

} // namespace

RunRecorder::OpenRun RunRecorder::begin(const Poll& poll, bool start_seen) const {
    OpenRun run;
    run.record.program = poll.words.program;
    run.record.screen_program = poll.screen_program;
    if (start_seen) {
        run.record.started = poll.at;
        run.mono_start = poll.mono;
    }
    return run;
}

void RunRecorder::follow(OpenRun& run, const Poll& poll) {
    const Checkpoints now = checkpoints_of(poll.words);
    run.passed |= now;
    run.last = now;
    run.record.expected_checkpoints = poll.words.total;
    run.verdict_while_running = is_running(poll.words) && has_verdict(poll.words);
}

bool RunRecorder::replaced_while_running(const OpenRun& run, const Poll& poll) {
    return poll.words.program != run.record.program ||
           (run.last & ~checkpoints_of(poll.words)).any() ||
           (run.verdict_while_running && !has_verdict(poll.words));
}

// The words at the end of a run that are another run's: its checkpoints (some passed ones
// back at 0, others at 1), or a verdict after the program word changed (a program call
// clears the results, so a verdict after it belongs to a run of the new program).
bool RunRecorder::end_of_another(const OpenRun& run, const Poll& poll) {
    const Checkpoints now = checkpoints_of(poll.words);
    return poll.words.program != run.record.program || ((run.last & ~now).any() && now.any());
}

RunRecord RunRecorder::finish(const OpenRun& run, RunResult result, const QDateTime& at,
                              Clock::time_point mono, const StatusSnapshot& words) {
    RunRecord record = run.record;
    record.ended = at;
    record.result = result;
    if (run.mono_start)
        record.duration_ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(mono - *run.mono_start).count();
    record.ok_bit = words.ok;
    record.ng_bit = words.ng;
    for (std::size_t i = 0; i < run.passed.size(); ++i)
        if (run.passed[i])
            record.checkpoints << int(i) + 1;
    return record;
}

// A verdict that was not there at the poll before, on a machine idle at both.
bool RunRecorder::verdict_appeared(const Poll& poll) const {
    if (!last_words_ || is_running(*last_words_))
        return false;
    return (poll.words.ok == 1 && last_words_->ok != 1) ||
           (poll.words.ng == 1 && last_words_->ng != 1);
}

void RunRecorder::end_with_words(const OpenRun& run, const Poll& poll, QList<RunRecord>& out) {
    if (const std::optional<RunResult> verdict = verdict_of(poll.words))
        out << finish(run, *verdict, poll.at, poll.mono, poll.words);
    else
        awaiting_verdict_ = EndedRun{run, poll.at, poll.mono};
}

void RunRecorder::end_open_run(const Poll& poll, QList<RunRecord>& out) {
    OpenRun run = *std::exchange(open_, std::nullopt);
    if (!end_of_another(run, poll)) {
        follow(run, poll);
        end_with_words(run, poll, out);
        return;
    }
    out << finish(run, RunResult::verdict_not_seen, poll.at, poll.mono, poll.words);
    // A program call alone clears the results: without a verdict no other run is shown.
    if (poll.words.program == run.record.program || has_verdict(poll.words)) {
        OpenRun other = begin(poll, false);
        follow(other, poll);
        end_with_words(other, poll, out);
    }
}

void RunRecorder::conclude_after_gap(const Poll& poll, bool running, QList<RunRecord>& out) {
    if (open_ && (!running || replaced_while_running(*open_, poll))) {
        out << finish(*open_, RunResult::interrupted, poll.at, poll.mono, poll.words);
        open_.reset();
    }
    if (!open_ && running) {
        open_ = begin(poll, false); // it began while the polls failed
    } else if (!open_ && verdict_appeared(poll)) {
        OpenRun unseen = begin(poll, false); // a whole run while the polls failed
        follow(unseen, poll);
        out << finish(unseen, RunResult::interrupted, poll.at, poll.mono, poll.words);
    }
}

QList<RunRecord> RunRecorder::poll(const Poll& poll) {
    QList<RunRecord> out;
    const bool running = is_running(poll.words);
    if (awaiting_verdict_) {
        const EndedRun ended = *std::exchange(awaiting_verdict_, std::nullopt);
        const bool late_verdict = !gap_ && !running && has_verdict(poll.words);
        out << finish(ended.run,
                      late_verdict ? *verdict_of(poll.words) : RunResult::verdict_not_seen,
                      ended.at, ended.mono, poll.words);
        if (late_verdict) {
            last_words_ = poll.words;
            return out;
        }
    }
    if (gap_) {
        conclude_after_gap(poll, running, out);
    } else if (open_ && !running) {
        end_open_run(poll, out);
    } else if (open_ && replaced_while_running(*open_, poll)) {
        out << finish(*open_, RunResult::verdict_not_seen, poll.at, poll.mono, poll.words);
        open_ = begin(poll, true);
    } else if (!open_ && running) {
        open_ = begin(poll, last_words_.has_value()); // not at the station's first poll
    } else if (!open_ && verdict_appeared(poll)) {
        OpenRun unseen = begin(poll, false); // begun and ended between two polls
        follow(unseen, poll);
        end_with_words(unseen, poll, out);
    }
    if (open_ && running)
        follow(*open_, poll);
    last_words_ = poll.words;
    gap_ = false;
    return out;
}

} // namespace tolvar
