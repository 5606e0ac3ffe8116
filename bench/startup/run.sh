#!/usr/bin/env bash
# Start-up of the real station under Xvfb, 5 runs in a development layout: the time from
# the process start to its window on the screen and to the first frame of the operator
# screen (the Indigo toolbar drawn). Prints each run and the medians in ms.
# Usage: run.sh [BUILD_DIR]   (or TOLVAR_BINARY_DIR)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary_dir=$(cd "${1:-${TOLVAR_BINARY_DIR:?give the build folder}}" && pwd)
runs=${TOLVAR_BENCH_RUNS:-5}
source "$here/../../tests/e2e/lib/station.sh"

if [ "${2:-}" = "--inside" ]; then
  {
    x11_python
    cat <<'PY'
import statistics, subprocess, time
station, layout, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XGetImage.restype = ctypes.c_void_p
x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                        ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x.XFree.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
root = x.XDefaultRootWindow(d)

class XImageHead(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p)]

def pixel(px, py):
    img = x.XGetImage(d, root, px, py, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
    head = XImageHead.from_address(img)
    b, g, r = ctypes.string_at(head.data, 3)
    x.XFree(head.data)
    x.XFree(img)
    return r, g, b

# A point of the operator screen's toolbar that nothing lies on at 1600 px: right of the
# product count, left of the PLC link's box (which starts near the middle).
toolbar_point = (500, 20)

def indigo(rgb):
    return all(abs(a - b) <= 8 for a, b in zip(rgb, (0x3F, 0x51, 0xB5)))

# The window title is "Tolvar_v" and the version that the station tells.
title = "Tolvar_v" + subprocess.run([station, "--version"], capture_output=True,
                                    text=True).stdout.split()[1]

def find_window():
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                         capture_output=True, text=True).stdout.split()
    return int(out[0]) if out else None

to_window, to_screen = [], []
for run in range(runs):
    if indigo(pixel(*toolbar_point)):
        sys.exit("the toolbar colour is on the screen before the station started")
    start = time.monotonic()
    proc = subprocess.Popen([station], cwd=layout, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window = None
    shown = None
    while time.monotonic() - start < 60:
        if proc.poll() is not None:
            sys.exit(f"run {run + 1}: the station ended early with status {proc.returncode}")
        if window is None:
            window = find_window()
            if window is not None:
                t_window = time.monotonic() - start
        if window is not None and indigo(pixel(*toolbar_point)):
            shown = time.monotonic() - start
            break
        time.sleep(0.003)
    if shown is None:
        proc.kill()
        sys.exit(f"run {run + 1}: the operator screen was not shown within 60 s")
    to_window.append(t_window * 1000)
    to_screen.append(shown * 1000)
    print(f"run {run + 1}: window {t_window * 1000:7.1f} ms, operator screen {shown * 1000:7.1f} ms", flush=True)
    close(d, window)
    try:
        status = proc.wait(30)
    except subprocess.TimeoutExpired:
        proc.kill()
        sys.exit(f"run {run + 1}: the station did not end after its window was closed")
    if status != 0:
        sys.exit(f"run {run + 1}: the station ended with status {status}")
    # The screen is black again before the next run.
    while indigo(pixel(*toolbar_point)):
        time.sleep(0.01)

print(f"startup: window shown, median {statistics.median(to_window):.1f} ms")
print(f"startup: operator screen shown, median {statistics.median(to_screen):.1f} ms "
      f"(min {min(to_screen):.1f}, max {max(to_screen):.1f}, {runs} runs)")
PY
  } | /usr/bin/python3 - "$station" "$3/layout" "$runs"
  exit
fi

make_station_tmp bench-startup
# PLC settings that name a port nobody listens on: the station starts as on the line, with
# no "No PLC setting." message over the screen, and its polls fail quietly.
sed -e 's/^port = .*/port = 9/' "$source_dir/demo/plc.ini" > "$tmp/layout/_internal/config/plc.ini"
run_under_xvfb "$binary_dir" --inside "$tmp"
