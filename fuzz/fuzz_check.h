#pragma once
// What every harness shares: libFuzzer's entry point, and the check of an oracle. A failed
// check aborts, so that libFuzzer keeps the input as a crash and the replay test fails.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace tolvar::fuzz {

inline void require(bool holds, const char* what) {
    if (holds)
        return;
    std::fprintf(stderr, "oracle failed: %s\n", what);
    std::abort();
}

} // namespace tolvar::fuzz
