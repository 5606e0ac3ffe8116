/*
 * Runs queued steps one after another on a background task that exists only while there is work.
 * The mutex guards the queue and the running flag together, so a new step is either seen by the
 * current task or starts the next one. Steps and their callbacks run without the lock.
 */
#include "screens/image_loader/plc_sequence.h"

#include "shell/diagnostics.h"
#include "shell/interruptible_wait.h"
#include "shell/task_runner.h"

#include <exception>

namespace tolvar {

void PlcSequence::enqueue(Step step) {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(step));
    if (running_)
        return; // the task that runs the steps takes it next
    running_ = true;
    tasks_.start([this](std::stop_token stop) { run_steps(stop); });
}

bool PlcSequence::busy() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void PlcSequence::drop_waiting() {
    std::deque<Step> dropped;
    {
        std::lock_guard lock(mutex_);
        // Taken out under the lock but called back after it, so a callback may itself call
        // enqueue() or busy() without a deadlock.
        dropped.swap(waiting_);
    }
    if (dropped.empty())
        return;
    diag(QStringLiteral("PLC: %1 command(s) asked for after the failed one were dropped")
             .arg(dropped.size()));
    for (const Step& step : dropped)
        if (step.dropped)
            step.dropped();
}

void PlcSequence::run_steps(std::stop_token stop) {
    for (;;) {
        Step step;
        {
            std::lock_guard lock(mutex_);
            if (waiting_.empty() || stop.stop_requested()) {
                // Cleared under the same lock that found the queue empty; otherwise a step added
                // in between would wait with no task to run it.
                running_ = false;
                // On a stop, waiting steps vanish without their dropped callbacks.
                waiting_.clear();
                return;
            }
            step = std::move(waiting_.front());
            waiting_.pop_front();
        }
        bool done = false;
        try {
            done = step.run(stop);
        } catch (const TaskInterrupted&) {
            std::lock_guard lock(mutex_);
            running_ = false;
            waiting_.clear();
            throw;
        } catch (const std::exception& e) {
            // A step handles its own failures; one that escapes counts as failed.
            diag(QString::fromUtf8(e.what()));
        }
        if (!done)
            drop_waiting();
    }
}

} // namespace tolvar
