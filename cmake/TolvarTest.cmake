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

# CTest starts the tests of highest COST first. A fresh build folder has no record of earlier
# runs, so the longest tests are named here with their seconds on an idle machine: one of
# them started last would leave the whole run waiting on it alone.
set(TOLVAR_LONG_TESTS
  test_machine_interlock_a_shift_on_one_client 140 test_put_back_program_call_enable 76
  test_put_back_program_call_select 70 test_machine_interlock_a_busy_machine 70
  test_machine_interlock_after_a_run 61 test_machine_interlock_a_ready_machine 60
  test_recorded_shift 65 test_program_call 43 e2e_history_kill 33 test_start_and_prepare 28
  test_status_monitor 27 test_product_list 22 e2e_celebration 20 e2e_demo_loop_ng 18
  e2e_demo_loop 18 e2e_marks 18 test_workbook_shapes 22 test_hostile_workbooks 14 package_deb 13 windows_syntax 60)

function(tolvar_set_test_cost name)
  list(FIND TOLVAR_LONG_TESTS ${name} at)
  if(at GREATER_EQUAL 0)
    math(EXPR at "${at} + 1")
    list(GET TOLVAR_LONG_TESTS ${at} seconds)
    set_tests_properties(${name} PROPERTIES COST ${seconds})
  endif()
endfunction()

# tolvar_add_test(NAME SOURCES a.cpp ... [LIBS x ...] [TIMEOUT s] [LABELS l ...] [ENV VAR=value ...]
#                  [FUNCTIONS f ...])
# Every test runs with its own HOME (so the per-user data folder is a fresh one),
# the offscreen platform, and TOLVAR_SOURCE_DIR / TOLVAR_BINARY_DIR for fixtures and tools.
# The label `threads` marks the tests whose code runs on more than one thread (make test-tsan).
# With FUNCTIONS, each of those test functions of the executable is a test of its own,
# NAME_f, so that CTest runs their real waits side by side.
function(tolvar_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV;FUNCTIONS" ${ARGN})
  qt_add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE tolvar_core tolvar_coreplugin tolvar_qt_test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  tolvar_use_test_pch(${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(T_FUNCTIONS)
    foreach(function ${T_FUNCTIONS})
      tolvar_register_test(${name}_${function} ${name} "${function}")
    endforeach()
  else()
    tolvar_register_test(${name} ${name} "")
  endif()
endfunction()

function(tolvar_register_test test executable arguments)
  add_test(NAME ${test} COMMAND ${executable} ${arguments})
  set(home ${CMAKE_BINARY_DIR}/test-homes/${test})
  file(MAKE_DIRECTORY ${home})
  set_tests_properties(${test} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${home};XDG_CONFIG_HOME=${home}/.config;TOLVAR_SOURCE_DIR=${CMAKE_SOURCE_DIR};TOLVAR_BINARY_DIR=${CMAKE_BINARY_DIR};${T_ENV};${TOLVAR_TEST_ENVIRONMENT}")
  tolvar_set_test_cost(${test})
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
  tolvar_set_test_cost(${name})
endfunction()
