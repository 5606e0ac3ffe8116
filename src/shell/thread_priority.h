#pragma once
// Background work that must not take the processor from the UI and render threads.

namespace tolvar {

// Lowers the calling thread's scheduling priority for good. On Linux the threads it starts
// afterwards inherit the lower priority; on Windows they start at the normal one.
void lower_this_thread_priority() noexcept;

} // namespace tolvar
