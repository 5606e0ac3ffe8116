#!/usr/bin/env python3
"""Compiles every source that the Windows build compiles with MinGW-w64, syntax and
semantics only (-fsyntax-only), against this system's Qt headers, so that a call that
exists only on Linux in shared code fails here rather than on the Windows build machine.

The sources and their flags come from the Linux build's compile_commands.json: every
object of the station (tolvar_core with its generated sources, tolvar) and of the
simulator (tolvar_plcsim, tolvar-plcsim), which the Windows build compiles as well (a
_WIN32 branch compiles there instead of the POSIX one). The flags are turned into
Windows ones: Qt's win32-g++ platform folder for linux-g++, the Windows definitions the
build sets, no precompiled header; /usr/include is not searched (its C library is
glibc's), the libraries' own headers are reached through a folder of links.

Usage: windows_syntax.py BUILD_DIR [--jobs N] [--compiler CXX]
Exit status: 0 when every source compiles, 1 when one does not, 2 when it cannot run.
"""
import argparse
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

# The targets of the Windows build, as the objects' folders name them.
TARGETS = ("tolvar_core", "tolvar", "tolvar_plcsim", "tolvar-plcsim")
# What CMakeLists.txt and Qt's own Windows settings define for every source there.
WINDOWS_DEFINES = ["-D_WIN32_WINNT=0x0A00", "-DNOMINMAX", "-DUNICODE", "-D_UNICODE", "-DWIN32",
                   "-DWIN64", "-D_WIN64"]
# Headers of the libraries the sources use that live directly in /usr/include; the rest
# of that folder is glibc's and must not be seen.
LIBRARY_HEADERS = ["asio", "asio.hpp", "nlohmann", "pugixml.hpp", "pugiconfig.hpp", "zip.h",
                   "zipconf.h", "xlsxwriter.h", "xlsxwriter", "jpeglib.h", "jerror.h",
                   "jmorecfg.h", "png.h", "pngconf.h", "pnglibconf.h", "mosquitto.h",
                   "mqtt_protocol.h"]
# Library headers that Debian keeps in the architecture's folder (libjpeg-turbo's
# configuration); linked by their bare name.
ARCH_LIBRARY_HEADERS = ["jconfig.h"]
DROPPED = {"-fPIC", "-Winvalid-pch", "-c"}


def target_of(command):
    match = re.search(r"CMakeFiles/([^/]+)\.dir/", command)
    return match.group(1) if match else None


def library_folder(build_dir):
    """A folder of links to the libraries' headers of /usr/include."""
    folder = os.path.join(build_dir, "windows-syntax", "include")
    os.makedirs(folder, exist_ok=True)
    arch_folders = [os.path.join("/usr/include", d) for d in sorted(os.listdir("/usr/include"))
                    if d.endswith("-linux-gnu")]
    sources = [(name, os.path.join("/usr/include", name)) for name in LIBRARY_HEADERS]
    sources += [(name, os.path.join(d, name)) for name in ARCH_LIBRARY_HEADERS
                for d in arch_folders if os.path.exists(os.path.join(d, name))]
    for name, source in sources:
        link = os.path.join(folder, name)
        if os.path.exists(source) and not os.path.lexists(link):
            os.symlink(source, link)
    return folder


def windows_arguments(arguments, source, library_include):
    """The Linux compile command's arguments for MinGW-w64, -fsyntax-only."""
    out = []
    skip_next = False
    for i, arg in enumerate(arguments[1:], start=1):
        if skip_next:
            skip_next = False
            continue
        if arg in ("-o", "-include"):
            skip_next = True  # the object, the precompiled header
            continue
        # The sanitizer builds' instrumentation is no part of the syntax, and MinGW lacks it.
        if (arg in DROPPED or arg == source or arg.startswith("-fuse-ld")
                or arg.startswith("-fsanitize") or arg.startswith("-fno-sanitize")):
            continue
        if arg == "-isystem" or arg == "-I":
            path = arguments[i + 1]
            skip_next = True
            if path.rstrip("/") == "/usr/include":
                continue
            out += [arg, path.replace("/mkspecs/linux-g++", "/mkspecs/win32-g++")]
            continue
        out.append(arg.replace("/mkspecs/linux-g++", "/mkspecs/win32-g++"))
    return out + WINDOWS_DEFINES + ["-isystem", library_include, "-fsyntax-only", source]


def compile_one(compiler, entry, library_include):
    arguments = shlex.split(entry["command"])
    command = [compiler] + windows_arguments(arguments, entry["file"], library_include)
    done = subprocess.run(command, cwd=entry["directory"], capture_output=True, text=True)
    return entry["file"], done.returncode, done.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build_dir")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--compiler", default="x86_64-w64-mingw32-g++-posix")
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build_dir)
    try:
        with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as f:
            entries = json.load(f)
    except OSError as e:
        print(f"windows_syntax: {e}", file=sys.stderr)
        return 2
    chosen = [e for e in entries if target_of(e["command"]) in TARGETS]
    if not chosen:
        print("windows_syntax: no source of the station in compile_commands.json", file=sys.stderr)
        return 2
    library_include = library_folder(build_dir)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for source, status, errors in pool.map(
                lambda e: compile_one(args.compiler, e, library_include), chosen):
            if status != 0 or errors.strip():
                failed += status != 0
                print(f"{'FAIL' if status else 'WARN'} {os.path.relpath(source, build_dir)}")
                print(errors, end="")
    print(f"{len(chosen) - failed} of {len(chosen)} sources compile for Windows "
          f"({args.compiler} -fsyntax-only)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
