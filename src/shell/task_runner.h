#pragma once
// Background tasks of the station: each runs on a thread of its own and gets a stop token,
// so that its waits end at once when the station stops. The runner joins every task
// when it stops; finished threads are reaped as new tasks start.
#include <QObject>
#include <functional>
#include <list>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

namespace tolvar {

class TaskRunner {
public:
    TaskRunner() = default;
    ~TaskRunner() { stop_all(); }
    TaskRunner(const TaskRunner&) = delete;
    TaskRunner& operator=(const TaskRunner&) = delete;

    // Starts `task` on a new thread and returns without waiting for it. A failure that
    // escapes the task is written to the diagnostic output; it never ends the station.
    void start(std::function<void(std::stop_token)> task);

    // Asks every task to stop and waits for them to end.
    void stop_all();

private:
    struct Slot {
        std::jthread thread;
        bool done = false;
    };
    void reap_finished_locked();

    mutable std::mutex mutex_;
    std::list<Slot> slots_;
    bool stopping_ = false;
};

// A deferred call: `fn` runs on `context`'s thread (the UI thread for screens) after the
// current event, in the order of the requests. Safe from any thread.
template <typename Fn> void defer(QObject* context, Fn&& fn) {
    QMetaObject::invokeMethod(context, std::forward<Fn>(fn), Qt::QueuedConnection);
}

} // namespace tolvar
