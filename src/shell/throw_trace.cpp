// Kept apart from <cxxabi.h>, which declares the hook below with other attributes.
#include "shell/throw_trace.h"

#include <typeinfo>

#if defined(__GLIBC__)
#include <dlfcn.h>
#include <execinfo.h>
#endif

namespace tolvar {
namespace {
thread_local ThrownFrames thrown;
} // namespace

const ThrownFrames& last_thrown_frames() {
    return thrown;
}

} // namespace tolvar

#if defined(__GLIBC__)
// Every C++ throw passes here first. The reserved name is the point: this definition
// stands in for the C++ runtime's own.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" [[noreturn]] void __cxa_throw(void* object, std::type_info* type,
                                         void (*destroy)(void*)) {
    auto& t = const_cast<tolvar::ThrownFrames&>(tolvar::last_thrown_frames());
    t.count = backtrace(t.frames, tolvar::ThrownFrames::capacity);
    using Throw = void (*)(void*, std::type_info*, void (*)(void*));
    static const Throw real = reinterpret_cast<Throw>(dlsym(RTLD_NEXT, "__cxa_throw"));
    real(object, type, destroy);
    __builtin_unreachable();
}
#endif
