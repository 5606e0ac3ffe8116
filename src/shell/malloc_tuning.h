#pragma once
// Keeps large blocks out of the C library's malloc arenas. glibc serves a block of 128 KiB
// or more with a mapping of its own, returned to the system when freed; but once such a
// block has been freed it raises that threshold to the block's size (up to 32 MiB). After
// the first picture or frame buffer of some megabytes, the pictures, textures and buffers
// of that size that follow are carved out of the arenas of the threads that make them (the
// render and picture-reading threads), and the space they leave, shared with small blocks
// made in between, is never given back whole: the station's resident memory rises a few
// megabytes with each new picture. A fixed threshold keeps every large block on a mapping
// of its own, given back when freed.
namespace tolvar {

// Every block of at least `large_block_bytes` gets a mapping of its own (glibc; elsewhere
// nothing). Called first thing in main, before any thread is started.
void keep_large_blocks_out_of_arenas();

inline constexpr int large_block_bytes = 1 << 20;

// Hands the free pages inside the arenas back to the system (glibc; elsewhere nothing). A
// workbook's read leaves the arenas of the threads that read it with megabytes of free
// space between blocks still in use, which no later allocation of the idle station fills.
void give_back_free_heap();

} // namespace tolvar
