/*
 * Asks glibc to return free pages, either at once or on a repeating timer that is deleted together
 * with its owner.
 */
#include "shell/heap_release.h"

#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tolvar {

void release_free_heap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void release_free_heap_every(QObject* owner, std::chrono::milliseconds interval) {
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, owner, [] { release_free_heap(); });
    timer->start(interval);
}

} // namespace tolvar
