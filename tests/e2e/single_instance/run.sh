#!/usr/bin/env bash
# Single instance per user, with the real station under Xvfb and a HOME of its own:
# 1. the first start runs; 2. a second start with the same HOME prints "App is already
# running", ends with status 0 and opens no window, the first keeps running; 3. after the
# first has closed in order, a third start runs again.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_dir=${TOLVAR_SOURCE_DIR:-$(cd "$here/../../.." && pwd)}
binary_dir=${TOLVAR_BINARY_DIR:?TOLVAR_BINARY_DIR must name the build folder}
station=$binary_dir/tolvar

fail() { echo "FAIL: $*" >&2; exit 1; }

wait_for() {
  local seconds=$1; shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}

# Asks the window to close as a window manager would (WM_DELETE_WINDOW).
close_window() {
  /usr/bin/python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
d = x.XOpenDisplay(None)
if not d:
    sys.exit("cannot open the display")
ev = Event()
ev.xclient.type = 33  # ClientMessage
ev.xclient.window = int(sys.argv[1])
ev.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
ev.xclient.format = 32
ev.xclient.l[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, int(sys.argv[1]), 0, 0, ctypes.byref(ev))
x.XFlush(d)
x.XCloseDisplay(d)
PY
}

windows() { xdotool search --name 'Tolvar_v1.7' 2>/dev/null || true; }

# Starts a station in the layout with output to $tmp/NAME.out; sets `pid`.
start_station() {
  (cd "$layout" && exec "$station" >"$tmp/$1.out" 2>"$tmp/$1.err") &
  pid=$!
}

# Waits until the station `pid` (outputs NAME) runs and shows its window; sets `window`.
wait_running() {
  local name=$1
  wait_for 60 grep -q "Application started" "$tmp/$name.out" \
    || fail "$name start: no 'Application started': $(cat "$tmp/$name.out" "$tmp/$name.err")"
  one_window() { window=$(windows | head -n1); [ -n "$window" ]; }
  wait_for 60 one_window || fail "$name start: its window never appeared"
  kill -0 "$pid" 2>/dev/null || fail "$name start: the station ended early"
}

# Closes the station `pid` through its window `window`; it must end with status 0.
close_station() {
  local name=$1
  close_window "$window" || fail "$name start: could not ask the window to close"
  ended() { ! kill -0 "$pid" 2>/dev/null; }
  wait_for 30 ended || fail "$name start: the station did not end after its window was closed"
  local status=0
  wait "$pid" || status=$?
  [ "$status" = "0" ] || fail "$name start: ended with status $status: $(cat "$tmp/$name.err")"
}

inside() {
  tmp=$1
  layout=$tmp/layout
  pid=""
  window=""
  trap '[ -z "$pid" ] || kill -KILL $pid 2>/dev/null || true' EXIT

  start_station first
  local first=$pid
  wait_running first
  sleep 1  # the screens' start-up, so the second start meets a station fully running

  # Second start, same HOME: bounded by `timeout` so that a start that runs is caught.
  local status=0
  (cd "$layout" && exec timeout 60 "$station" >"$tmp/second.out" 2>"$tmp/second.err") || status=$?
  [ "$status" != "124" ] || fail "second start: kept running while the first runs"
  [ "$status" = "0" ] || fail "second start: ended with status $status: $(cat "$tmp/second.err")"
  grep -qx "App is already running" "$tmp/second.out" \
    || fail "second start: no 'App is already running': $(cat "$tmp/second.out")"
  if grep -q "Application started" "$tmp/second.out"; then
    fail "second start: it started an application object"
  fi
  [ "$(windows | wc -l)" = "1" ] || fail "second start: there is more than one station window"
  kill -0 "$first" 2>/dev/null || fail "the first station ended when the second started"
  echo "second start refused: App is already running"

  close_station first
  pid=""
  echo "first station closed"

  start_station third
  wait_running third
  if grep -q "App is already running" "$tmp/third.out"; then
    fail "third start: refused after the first had ended"
  fi
  echo "third start runs"
  close_station third
  pid=""
  trap - EXIT
  echo "PASS"
}

if [ "${1:-}" = "--inside" ]; then
  inside "$2"
  exit 0
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tolvar-e2e-single.XXXXXX")
keep=0
cleanup() { [ "$keep" = "1" ] || rm -rf "$tmp"; }
trap cleanup EXIT
bash "$source_dir/scripts/prepare-layout.sh" "$binary_dir" "$tmp/layout" >/dev/null
export HOME=$tmp/home
unset XDG_CONFIG_HOME
mkdir -p "$HOME"
if ! xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24 -nolisten tcp" \
    bash "$here/$(basename "$0")" --inside "$tmp"; then
  keep=1
  echo "kept $tmp for inspection" >&2
  exit 1
fi
