# Added to the environment of every test, and so of the station and simulator that the
# end-to-end tests start: the sanitizer presets' runtime options (CMakePresets.json).
set(TOLVAR_TEST_ENVIRONMENT "" CACHE STRING "Environment added to every test (VAR=value;...)")
# Added after it for the end-to-end tests (which start the real station under Xvfb).
set(TOLVAR_E2E_ENVIRONMENT "" CACHE STRING "Environment added to the end-to-end tests")

# Qt Test without the QT_TESTCASE_BUILDDIR / QT_TESTCASE_SOURCEDIR definitions it gives each
# folder: they serve QFINDTESTDATA, which the tests do not use (they find their data through
# TOLVAR_SOURCE_DIR), and without them every test is compiled alike and can share one
# precompiled header (cmake/Precompiled.cmake).
add_library(tolvar_qt_test INTERFACE)
target_link_libraries(tolvar_qt_test INTERFACE $<LINK_ONLY:Qt6::Test>)
target_include_directories(tolvar_qt_test SYSTEM INTERFACE
  $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions(tolvar_qt_test INTERFACE QT_TESTLIB_LIB)

# tolvar_add_test(NAME SOURCES a.cpp ... [LIBS x ...] [TIMEOUT s] [LABELS l ...] [ENV VAR=value ...])
# Every test runs with its own HOME (so the per-user data folder is a fresh one),
# the offscreen platform, and TOLVAR_SOURCE_DIR / TOLVAR_BINARY_DIR for fixtures and tools.
# The label `threads` marks the tests whose code runs on more than one thread (make test-tsan).
function(tolvar_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  qt_add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE tolvar_core tolvar_coreplugin tolvar_qt_test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  tolvar_use_test_pch(${name})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(home ${CMAKE_BINARY_DIR}/test-homes/${name})
  file(MAKE_DIRECTORY ${home})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${home};XDG_CONFIG_HOME=${home}/.config;TOLVAR_SOURCE_DIR=${CMAKE_SOURCE_DIR};TOLVAR_BINARY_DIR=${CMAKE_BINARY_DIR};${T_ENV};${TOLVAR_TEST_ENVIRONMENT}")
endfunction()

# tolvar_add_script_test(NAME COMMAND ...): a test run by a script (end-to-end tests).
function(tolvar_add_script_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "COMMAND;LABELS" ${ARGN})
  add_test(NAME ${name} COMMAND ${T_COMMAND})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 180)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}"
    ENVIRONMENT "TOLVAR_SOURCE_DIR=${CMAKE_SOURCE_DIR};TOLVAR_BINARY_DIR=${CMAKE_BINARY_DIR};${TOLVAR_TEST_ENVIRONMENT};${TOLVAR_E2E_ENVIRONMENT}")
endfunction()
