#pragma once
// The station's version. Its one source is project(VERSION) in the top CMakeLists.txt,
// which hands it to the compiler; the window title, `--version` and the packages use it.
#ifndef TOLVAR_VERSION
#error "TOLVAR_VERSION is set by the build (project VERSION)"
#endif

namespace tolvar {

inline constexpr const char* station_version = TOLVAR_VERSION;

} // namespace tolvar
