# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64):
#   cmake -S tests/windows -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(tolvar_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${tolvar_mingw}-gcc)
set(CMAKE_CXX_COMPILER ${tolvar_mingw}-g++)
set(CMAKE_RC_COMPILER ${tolvar_mingw}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${tolvar_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
