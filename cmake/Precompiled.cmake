# Precompiled headers: every source of the station and of its tests begins by parsing
# several megabytes of Qt and standard headers, which is most of its compile time. The
# station's library precompiles the headers its sources share; the tests share one
# precompiled header of their own (the test targets are all compiled alike, so one
# artifact serves them all). clang-tidy parses each source without them
# (scripts/lint-cpp.sh), so a missing include is still found.

# MSVC's reuse of a precompiled header also ties the targets' debug databases together;
# that build keeps them off.
if(MSVC)
  set(pch_default OFF)
else()
  set(pch_default ON)
endif()
option(TOLVAR_PCH "Precompile the shared Qt and standard headers" ${pch_default})

set(TOLVAR_CORE_PCH_HEADERS
  <QObject> <QString> <QStringList> <QList> <QByteArray> <QFile> <QFileInfo> <QDir>
  <QTimer> <QPointer> <QDateTime> <QImage> <QQuickItem> <QtQml/qqmlregistration.h>
  <algorithm> <array> <chrono> <cstdint> <functional> <memory> <mutex> <optional>
  <string> <string_view> <thread> <utility> <vector>)

set(TOLVAR_TEST_PCH_HEADERS ${TOLVAR_CORE_PCH_HEADERS}
  <QtTest> <QSignalSpy> <QTemporaryDir> <QProcess> <QElapsedTimer> <QQuickWindow>
  <QQmlApplicationEngine> <QAccessible> <QRegularExpression>)

# GCC 12 loses the system-header mark of the standard headers that come from a precompiled
# header, and so reports its known false -Warray-bounds, -Wstringop-overflow and -Wrestrict
# positives inside std::string's inlined copies (char_traits.h) at string concatenations. Out-of-bounds accesses are
# checked at run time by the asan preset.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(TOLVAR_PCH_OPTIONS -Wno-array-bounds -Wno-stringop-overflow -Wno-restrict)
endif()

# tolvar_use_test_pch(TARGET): TARGET reuses the tests' precompiled header. Only for
# targets compiled like a test (tolvar_add_test), or the compiler refuses the header.
function(tolvar_use_test_pch target)
  if(TOLVAR_PCH)
    target_precompile_headers(${target} REUSE_FROM tolvar_test_pch)
    target_compile_options(${target} PRIVATE ${TOLVAR_PCH_OPTIONS})
    # A test's moc output is included by its source; the generated collection is empty,
    # and loading the header for it would cost more than compiling it.
    set_source_files_properties(
      ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

if(TOLVAR_PCH)
  target_precompile_headers(tolvar_core PRIVATE ${TOLVAR_CORE_PCH_HEADERS})
  target_compile_options(tolvar_core PRIVATE ${TOLVAR_PCH_OPTIONS})
  # It defines the C++ runtime's throw function, which the standard headers declare with
  # other attributes: it sees only its own includes.
  set_source_files_properties(${CMAKE_SOURCE_DIR}/src/shell/throw_trace.cpp
    TARGET_DIRECTORY tolvar_core PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endif()
if(TOLVAR_PCH AND BUILD_TESTING)
  # The owner of the tests' precompiled header: compiled with the tests' flags.
  add_library(tolvar_test_pch STATIC ${CMAKE_SOURCE_DIR}/tests/support/test_pch.cpp)
  target_link_libraries(tolvar_test_pch PRIVATE tolvar_core tolvar_coreplugin tolvar_qt_test)
  target_include_directories(tolvar_test_pch PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(tolvar_test_pch PROPERTIES AUTOMOC OFF)
  target_precompile_headers(tolvar_test_pch PRIVATE ${TOLVAR_TEST_PCH_HEADERS})
  target_compile_options(tolvar_test_pch PRIVATE ${TOLVAR_PCH_OPTIONS})
endif()
