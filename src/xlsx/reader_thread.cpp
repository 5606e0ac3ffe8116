#include "xlsx/reader_thread.h"

#include <memory>
#include <semaphore>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace tolvar::xlsx {

std::thread start_reader_thread(std::function<void()> work) {
#if defined(__linux__)
    cpu_set_t usable;
    const int here = sched_getcpu();
    if (here >= 0 && sched_getaffinity(0, sizeof usable, &usable) == 0) {
        cpu_set_t elsewhere = usable;
        CPU_CLR(here, &elsewhere);
        if (CPU_COUNT(&elsewhere) > 0) {
            // The thread waits until it has been placed, so that freeing it again cannot
            // come before the placing.
            auto placed = std::make_shared<std::binary_semaphore>(0);
            std::thread thread([placed, usable, work = std::move(work)] {
                placed->acquire();
                pthread_setaffinity_np(pthread_self(), sizeof usable, &usable);
                work();
            });
            // A failure leaves the thread where the scheduler put it.
            pthread_setaffinity_np(thread.native_handle(), sizeof elsewhere, &elsewhere);
            placed->release();
            return thread;
        }
    }
#endif
    return std::thread(std::move(work));
}

} // namespace tolvar::xlsx
