// Kept apart from <cxxabi.h>, which declares the hook below with other attributes.
#include "shell/throw_trace.h"

#include <typeinfo>

#if defined(__GLIBC__)
#include <dlfcn.h>
#include <execinfo.h>
#elif defined(_WIN32)
#include <windows.h>
#endif

namespace tolvar {
namespace {
thread_local ThrownFrames thrown;
} // namespace

const ThrownFrames& last_thrown_frames() {
    return thrown;
}

} // namespace tolvar

#if defined(_WIN32)
// Windows raises every C++ throw as a structured exception before anything is unwound,
// and a vectored handler sees it first, still on the throwing stack: MSVC's code for
// `throw` and GCC's for _Unwind_RaiseException (MinGW). The handler only records and lets
// the search for a catch go on.
namespace {

constexpr DWORD msvc_cxx_exception = 0xE06D7363; // 'msc'
constexpr DWORD gcc_cxx_throw = 0x20474343;      // 'GCC'

// MSVC raises a rethrow (`throw;`) with the same code but no thrown-type table: the
// record of the original throw is kept.
bool is_new_throw(const EXCEPTION_RECORD& record) {
    if (record.ExceptionCode == gcc_cxx_throw)
        return true;
    return record.ExceptionCode == msvc_cxx_exception && record.NumberParameters >= 3 &&
           record.ExceptionInformation[2] != 0;
}

LONG WINAPI record_throw(EXCEPTION_POINTERS* info) {
    if (info && info->ExceptionRecord && is_new_throw(*info->ExceptionRecord)) {
        auto& t = const_cast<tolvar::ThrownFrames&>(tolvar::last_thrown_frames());
        // Leaves out this handler; the system's dispatch frames stay, above the throw.
        t.count = CaptureStackBackTrace(1, tolvar::ThrownFrames::capacity, t.frames, nullptr);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

[[maybe_unused]] const bool handler_installed =
    AddVectoredExceptionHandler(1, record_throw) != nullptr;

} // namespace
#endif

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
