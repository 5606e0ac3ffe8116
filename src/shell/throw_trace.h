#pragma once
// The chain of calls of the latest C++ throw on this thread, captured where it was thrown,
// so that a failure can still be reported with it after the stack has been unwound.

namespace tolvar {

struct ThrownFrames {
    static constexpr int capacity = 64;
    void* frames[capacity];
    int count = 0;
};

const ThrownFrames& last_thrown_frames();

} // namespace tolvar
