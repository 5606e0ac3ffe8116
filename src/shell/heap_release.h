#pragma once
// Gives free heap memory back to the system now and then. With glibc, memory freed by a
// thread stays in that thread's malloc arena unless it lies at the top of the arena's heap;
// and once a large block (a decoded picture, a texture) has been freed, glibc raises its
// threshold for mapping large blocks on their own, so that later pictures of a few
// megabytes are carved out of the arenas too. The render and picture-reading threads thus
// keep a few megabytes more after each new picture. Trimming returns those pages; the
// memory in use is untouched.
#include <QObject>
#include <chrono>

namespace tolvar {

// Returns the free pages of every malloc arena to the system (glibc); elsewhere nothing.
void release_free_heap();

// Calls release_free_heap every `interval` on `owner`'s thread, for as long as `owner` lives.
void release_free_heap_every(QObject* owner, std::chrono::milliseconds interval);

} // namespace tolvar
