#include "shell/malloc_tuning.h"

#include <cstdlib> // defines __GLIBC__ with glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tolvar {

void keep_large_blocks_out_of_arenas() {
#if defined(__GLIBC__)
    // Setting the threshold also ends its dynamic rise. Called before any other thread runs.
    mallopt(M_MMAP_THRESHOLD, large_block_bytes); // NOLINT(concurrency-mt-unsafe)
#endif
}

void give_back_free_heap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace tolvar
