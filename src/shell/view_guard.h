#pragma once
// Operations that the view calls (invokables, property writes) run through for_view: a
// failure must not unwind into the QML engine, which cannot pass it on (the process would
// then die of a signal, and its report would hide the cause). It takes the crash path
// instead, as a failure escaping any other operation of the event loop does. UI thread.
#include <exception>
#include <type_traits>

namespace tolvar {

// Reports the failure being handled (nullptr: not a std::exception) through the crash
// path and ends the event loop.
void take_crash_path(const std::exception* e) noexcept;

template <typename Fn> auto for_view(Fn&& fn) noexcept -> std::invoke_result_t<Fn> {
    using Result = std::invoke_result_t<Fn>;
    try {
        return fn();
    } catch (const std::exception& e) {
        take_crash_path(&e);
    } catch (...) {
        take_crash_path(nullptr);
    }
    if constexpr (!std::is_void_v<Result>)
        return Result{};
}

} // namespace tolvar
