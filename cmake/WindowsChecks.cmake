# CTest label `windows`: the Windows-only code built with MinGW-w64 (tests/windows, its own
# project with cmake/mingw-w64-x86_64.cmake) and its checks run under Wine. Only when both
# are installed (g++-mingw-w64-x86-64, wine64); scripts/install-deps.sh does not install
# Wine. The Wine prefix is made once per build folder by the fixture test windows_prefix.
# Every source of the Windows build compiled with MinGW-w64, syntax and semantics only
# (scripts/windows_syntax.py), so that a Linux-only call in shared code fails here: part of
# `make test` wherever the cross compiler is (scripts/install-deps.sh test installs it).
find_program(TOLVAR_MINGW_POSIX_CXX x86_64-w64-mingw32-g++-posix)
find_package(Python3 COMPONENTS Interpreter)
if(TOLVAR_MINGW_POSIX_CXX AND Python3_Interpreter_FOUND)
  add_test(NAME windows_syntax
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/windows_syntax.py ${CMAKE_BINARY_DIR}
            --jobs 4 --compiler ${TOLVAR_MINGW_POSIX_CXX})
  set_tests_properties(windows_syntax PROPERTIES LABELS windows-syntax TIMEOUT 600 PROCESSORS 4)
  tolvar_set_test_cost(windows_syntax)
else()
  message(STATUS "Windows syntax check: off (needs x86_64-w64-mingw32-g++-posix)")
endif()

find_program(TOLVAR_MINGW_CXX x86_64-w64-mingw32-g++)
find_program(TOLVAR_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(TOLVAR_WINE NAMES wine64 wine)
if(NOT TOLVAR_MINGW_CXX OR NOT TOLVAR_WINE)
  message(STATUS "Windows checks: off (needs x86_64-w64-mingw32-g++ and wine64)")
  return()
endif()
message(STATUS "Windows checks: ${TOLVAR_MINGW_CXX} under ${TOLVAR_WINE}")

include(ExternalProject)
set(windows_build ${CMAKE_BINARY_DIR}/windows-checks)
ExternalProject_Add(tolvar_windows_checks
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/tests/windows
  BINARY_DIR ${windows_build}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
    -DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${windows_build}/tolvar_windows_checks.exe)

set(wine_env "WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix;WINEDEBUG=-all;DISPLAY=")
add_test(NAME windows_prefix COMMAND ${TOLVAR_WINE} cmd /c exit 0)
set_tests_properties(windows_prefix PROPERTIES
  LABELS windows TIMEOUT 300 FIXTURES_SETUP wine_prefix ENVIRONMENT "${wine_env}")
foreach(group named-mutex app-data crlf-file throw-trace)
  string(REPLACE "-" "_" name ${group})
  add_test(NAME windows_${name}
    COMMAND ${TOLVAR_WINE} ${windows_build}/tolvar_windows_checks.exe ${group})
  set_tests_properties(windows_${name} PROPERTIES
    LABELS windows TIMEOUT 120 FIXTURES_REQUIRED wine_prefix ENVIRONMENT "${wine_env}")
endforeach()
