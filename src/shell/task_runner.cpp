/*
 * Gives each task a thread and a list slot, and joins the thread either when a later task starts
 * or when the runner stops. One mutex guards the list, the done flags and the stopping flag.
 */
#include "shell/task_runner.h"

#include "shell/diagnostics.h"
#include "shell/interruptible_wait.h"

#include <exception>

namespace tolvar {

void TaskRunner::start(std::function<void(std::stop_token)> task) {
    std::lock_guard lock(mutex_);
    if (stopping_)
        return;
    reap_finished_locked();
    // The thread keeps a reference to its slot, which stays valid because list elements never
    // move.
    slots_.emplace_back();
    Slot& slot = slots_.back();
    slot.thread = std::jthread([this, &slot, task = std::move(task)](std::stop_token stop) {
        try {
            task(stop);
        } catch (const TaskInterrupted&) {
        } catch (const std::exception& e) {
            diag(QString::fromUtf8(e.what()));
        } catch (...) {
            diag(QStringLiteral("unknown failure in a background task"));
        }
        std::lock_guard done_lock(mutex_);
        slot.done = true;
    });
}

void TaskRunner::reap_finished_locked() {
    for (auto it = slots_.begin(); it != slots_.end();) {
        if (it->done) {
            it->thread.join();
            it = slots_.erase(it);
        } else {
            ++it;
        }
    }
}

void TaskRunner::stop_all() {
    std::list<Slot> running;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (auto& slot : slots_)
            slot.thread.request_stop();
        // Splicing keeps the slots at their addresses. The joins happen after the mutex is
        // released, since each ending thread needs it to set its done flag.
        running.splice(running.end(), slots_);
    }
    for (auto& slot : running)
        if (slot.thread.joinable())
            slot.thread.join();
}

} // namespace tolvar
