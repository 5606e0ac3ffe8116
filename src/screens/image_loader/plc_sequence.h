#pragma once
// The operator's commands to the machine (program calls, start pulses, prepare) run one at
// a time, in the order they were asked for, each whole, on one background task at a time:
// two of them never talk to the machine at once, and a release is never written into
// another command's pulse. A command that fails drops the ones asked for behind it: they
// were asked for a machine in another state.
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>

namespace tolvar {

class TaskRunner;

class PlcSequence {
public:
    struct Step {
        std::function<bool(std::stop_token)> run; // false: it failed
        std::function<void()> dropped;            // it will not run (may be empty)
    };

    explicit PlcSequence(TaskRunner& tasks)
        : tasks_(tasks) {}

    // Any thread. Appends `step`; it runs after every step asked for before it. A stop of
    // the station ends the step that runs (its waits throw TaskInterrupted) and drops the
    // steps still waiting.
    void enqueue(Step step);
    // Any thread: a step runs or waits.
    bool busy() const;

private:
    void run_steps(std::stop_token stop);
    void drop_waiting();

    TaskRunner& tasks_;
    mutable std::mutex mutex_;
    std::deque<Step> waiting_;
    bool running_ = false;
};

} // namespace tolvar
