# The QR Code generator (nayuki's C++ library, header qrcodegen.hpp) as one target,
# tolvar_qrcodegen, found the way each platform installs it:
#   - pkg-config's qrcodegencpp, as Debian's libqrcodegencpp-dev installs it (the header
#     in include/qrcodegen/, which the .pc file names);
#   - the CMake package vcpkg's port nayuki-qr-code-generator installs
#     (unofficial-nayuki-qr-code-generator, the header directly in include/);
#   - else the header and the library by name, in CMAKE_PREFIX_PATH and the system's places.
add_library(tolvar_qrcodegen INTERFACE)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(QRCODEGEN QUIET IMPORTED_TARGET qrcodegencpp)
endif()
if(QRCODEGEN_FOUND)
  target_link_libraries(tolvar_qrcodegen INTERFACE PkgConfig::QRCODEGEN)
  message(STATUS "QR Code generator: pkg-config qrcodegencpp ${QRCODEGEN_VERSION}")
  return()
endif()
find_package(unofficial-nayuki-qr-code-generator CONFIG QUIET)
if(TARGET unofficial::nayuki-qr-code-generator::nayuki-qr-code-generator)
  target_link_libraries(tolvar_qrcodegen INTERFACE
    unofficial::nayuki-qr-code-generator::nayuki-qr-code-generator)
  message(STATUS "QR Code generator: CMake package unofficial-nayuki-qr-code-generator")
  return()
endif()
find_path(TOLVAR_QRCODEGEN_INCLUDE_DIR qrcodegen.hpp PATH_SUFFIXES qrcodegen)
find_library(TOLVAR_QRCODEGEN_LIBRARY NAMES qrcodegencpp nayuki-qr-code-generator qrcodegen)
if(NOT TOLVAR_QRCODEGEN_INCLUDE_DIR OR NOT TOLVAR_QRCODEGEN_LIBRARY)
  message(FATAL_ERROR
    "The QR Code generator (qrcodegen.hpp and its library) was found neither by pkg-config "
    "(qrcodegencpp), nor as vcpkg's CMake package (unofficial-nayuki-qr-code-generator), nor "
    "by name: install libqrcodegencpp-dev (Debian) or vcpkg's nayuki-qr-code-generator, or "
    "set TOLVAR_QRCODEGEN_INCLUDE_DIR and TOLVAR_QRCODEGEN_LIBRARY")
endif()
target_include_directories(tolvar_qrcodegen SYSTEM INTERFACE ${TOLVAR_QRCODEGEN_INCLUDE_DIR})
target_link_libraries(tolvar_qrcodegen INTERFACE ${TOLVAR_QRCODEGEN_LIBRARY})
message(STATUS "QR Code generator: ${TOLVAR_QRCODEGEN_LIBRARY}")
