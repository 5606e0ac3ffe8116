#pragma once
// The reader's helper threads (the shared-string table, the worksheet inflated ahead).
#include <functional>
#include <system_error>
#include <thread>

namespace tolvar::xlsx {

// Starts `work` on a thread of its own, first run on a core other than the caller's where
// the process has one, then free to run on any of them. Left to the scheduler, a new
// thread is queued on its creator's core, which stays busy reading: measured on two cores,
// it waited 3-5 ms there (until the next scheduler tick moved it) while the other core
// idled; placed on the other core it ran within 0.1-0.2 ms. Throws std::system_error when
// no thread can be had, as std::thread does.
std::thread start_reader_thread(std::function<void()> work);

// Destroys `garbage` on a thread of its own that nobody waits for (here when no thread can be
// had): a stopped read then returns at once instead of first giving back the memory of a
// million strings (0.1 s), which the closing station has no use for.
template <typename T> void destroy_apart(T garbage) {
    try {
        std::thread([gone = std::move(garbage)] {}).detach();
    } catch (const std::system_error&) {
    }
}

} // namespace tolvar::xlsx
