#!/usr/bin/env bash
# cmake/QrCodeGen.cmake in a project of its own that encodes a QR code with the library:
# found by pkg-config as Debian installs it; with pkg-config away, as vcpkg's port
# installs it (its CMake package, the header directly in include/); and by the names of
# header and library alone. Each project builds and its program runs.
# Usage: run.sh CMAKE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../e2e/lib/station.sh"
cmake=$1

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tolvar-qrcodegen.XXXXXX")
keep=0
trap remove_station_tmp EXIT

header=$(find /usr/include -name qrcodegen.hpp -path '*qrcodegen/*' | head -n1)
library=$(find /usr/lib -name 'libqrcodegencpp.so' | head -n1)
[ -n "$header" ] && [ -n "$library" ] || fail "libqrcodegencpp-dev is not installed"

mkdir -p "$tmp/project"
cat >"$tmp/project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.24)
project(qrcodegen_lookup CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(PkgConfig QUIET)
include($source_dir/cmake/QrCodeGen.cmake)
add_executable(encode encode.cpp)
target_link_libraries(encode PRIVATE tolvar_qrcodegen)
CMAKE
cat >"$tmp/project/encode.cpp" <<'CPP'
#include <qrcodegen.hpp>
#include <cstdio>
int main() {
    const auto code = qrcodegen::QrCode::encodeText("512", qrcodegen::QrCode::Ecc::MEDIUM);
    std::printf("%d\n", code.getSize());
}
CPP

# A prefix laid out as vcpkg's port installs it; with `config`, its CMake package too.
vcpkg_prefix() {
  local prefix=$tmp/$1
  mkdir -p "$prefix/include" "$prefix/lib"
  cp "$header" "$prefix/include/qrcodegen.hpp"
  cp "$library" "$prefix/lib/libnayuki-qr-code-generator.so"
  if [ "${2:-}" = config ]; then
    mkdir -p "$prefix/share/unofficial-nayuki-qr-code-generator"
    cat >"$prefix/share/unofficial-nayuki-qr-code-generator/unofficial-nayuki-qr-code-generator-config.cmake" <<CMAKE
add_library(unofficial::nayuki-qr-code-generator::nayuki-qr-code-generator UNKNOWN IMPORTED)
set_target_properties(unofficial::nayuki-qr-code-generator::nayuki-qr-code-generator PROPERTIES
  IMPORTED_LOCATION "$prefix/lib/libnayuki-qr-code-generator.so"
  INTERFACE_INCLUDE_DIRECTORIES "$prefix/include")
CMAKE
  fi
  echo "$prefix"
}

# Configures and builds the project with ARGS; the configure must say FOUND.
try() {
  local name=$1 found=$2; shift 2
  "$cmake" -S "$tmp/project" -B "$tmp/build-$name" "$@" >"$tmp/$name.log" 2>&1 \
    || fail "$name: configure failed: $(cat "$tmp/$name.log")"
  grep -q "QR Code generator: $found" "$tmp/$name.log" \
    || fail "$name: not found as '$found': $(grep 'QR Code' "$tmp/$name.log")"
  "$cmake" --build "$tmp/build-$name" >>"$tmp/$name.log" 2>&1 \
    || fail "$name: build failed: $(tail -n 20 "$tmp/$name.log")"
  [ "$("$tmp/build-$name/encode")" = "21" ] || fail "$name: the program did not encode"
  echo "$name: found as $found, built and ran"
}

no_pkg_config=-DPKG_CONFIG_EXECUTABLE=$tmp/no-pkg-config
try debian "pkg-config qrcodegencpp"
try vcpkg "CMake package unofficial-nayuki-qr-code-generator" "$no_pkg_config" \
  -DCMAKE_PREFIX_PATH="$(vcpkg_prefix vcpkg config)"
try by-name "$tmp/named/lib/libnayuki-qr-code-generator.so" "$no_pkg_config" \
  -DCMAKE_PREFIX_PATH="$(vcpkg_prefix named)" -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF
# Neither: the configure stops and names the three ways.
"$cmake" -S "$tmp/project" -B "$tmp/build-none" "$no_pkg_config" -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF \
  >"$tmp/none.log" 2>&1 && fail "configured without the library"
tr -s " \n" " " <"$tmp/none.log" | grep -q "was found neither by pkg-config" || fail "no reason given: $(cat "$tmp/none.log")"
echo "PASS"
