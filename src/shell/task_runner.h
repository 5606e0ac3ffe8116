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
#if defined(__SANITIZE_THREAD__)
#include <memory>
#include <sanitizer/tsan_interface.h>
#include <type_traits>
#endif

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

#if defined(__SANITIZE_THREAD__)
// Qt's event queue is locked inside Qt, which is not built with ThreadSanitizer: the
// sanitizer is told here that what a task did before deferring a call happens before the
// call runs. The call is held by a runner defined outside `defer`, so that the
// suppression of Qt's slot object copy (cmake/tsan-suppressions.txt) matches only that.
template <typename Call> struct DeferredCallRunner {
    Call* call;
    void operator()() const {
        __tsan_acquire(call);
        const std::unique_ptr<Call> owned(call);
        (*owned)();
    }
};
#endif

// A deferred call: `fn` runs on `context`'s thread (the UI thread for screens) after the
// current event, in the order of the requests. Safe from any thread.
template <typename Fn> void defer(QObject* context, Fn&& fn) {
#if defined(__SANITIZE_THREAD__)
    using Call = std::decay_t<Fn>;
    auto* call = new Call(std::forward<Fn>(fn));
    __tsan_release(call);
    QMetaObject::invokeMethod(context, DeferredCallRunner<Call>{call}, Qt::QueuedConnection);
#else
    QMetaObject::invokeMethod(context, std::forward<Fn>(fn), Qt::QueuedConnection);
#endif
}

} // namespace tolvar
