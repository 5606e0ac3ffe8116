#!/usr/bin/env bash
# End-to-end lookup: the real station in a development layout of its own, under Xvfb.
# Escape, "512", Enter; the screen must then show a QR code that decodes to exactly "512".
# With TOLVAR_WRITE_DOCS=1 the final screenshot is copied to docs/screenshot.png.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_dir=${TOLVAR_SOURCE_DIR:-$(cd "$here/../../.." && pwd)}
binary_dir=${TOLVAR_BINARY_DIR:?TOLVAR_BINARY_DIR must name the build folder}
station=$binary_dir/tolvar

fail() { echo "FAIL: $*" >&2; exit 1; }

# Polls `condition` (a command) every 0.2 s for up to `seconds`.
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
ev.xclient.l[1] = 0  # CurrentTime
x.XSendEvent(d, int(sys.argv[1]), 0, 0, ctypes.byref(ev))
x.XFlush(d)
x.XCloseDisplay(d)
PY
}

# True when the dominant colour of the picture REFERENCE covers at least a fifth of the
# part of the screenshot SHOT left of the QR column: the setup picture is on the screen.
picture_shown() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import sys
from PIL import Image
shot = Image.open(sys.argv[1]).convert("RGB")
ref = Image.open(sys.argv[2]).convert("RGB")
colours = ref.getcolors(ref.width * ref.height)
dominant = max(colours)[1]
area = shot.crop((0, 0, shot.width - 400, shot.height))
near = sum(n for n, c in area.getcolors(area.width * area.height)
           if all(abs(a - b) <= 4 for a, b in zip(c, dominant)))
sys.exit(0 if near * 5 >= area.width * area.height else 1)
PY
}

inside() {
  local tmp=$1
  local layout=$tmp/layout out=$tmp/station.out shot=$tmp/shot.png
  (cd "$layout" && exec "$station" >"$out" 2>"$tmp/station.err") &
  local pid=$!
  trap 'kill -KILL $pid 2>/dev/null || true' EXIT

  wait_for 60 grep -q "Application started" "$out" \
    || fail "no 'Application started' from the station: $(cat "$out" "$tmp/station.err")"
  local window=""
  find_window() { window=$(xdotool search --name 'Tolvar_v1.7' 2>/dev/null | head -n1); [ -n "$window" ]; }
  wait_for 60 find_window || fail "the station's window never appeared"
  kill -0 $pid 2>/dev/null || fail "the station ended early: $(cat "$out" "$tmp/station.err")"
  # The screens are built and the entry takes focus shortly after the window appears.
  sleep 1.5

  # Before the lookup: neither the setup picture nor a QR code is on the screen.
  import -window root "$shot" || fail "cannot take a screenshot"
  if zbarimg -q --raw "$shot" >/dev/null 2>&1; then fail "a QR code is on the screen before any lookup"; fi
  if picture_shown "$shot" "$layout/images/512.png"; then fail "the setup picture is on the screen before any lookup"; fi

  xdotool key --clearmodifiers Escape
  sleep 0.3
  xdotool type --delay 60 512
  sleep 0.3
  xdotool key --clearmodifiers Return

  local decoded=""
  decodes_512() {
    import -window root "$shot" 2>/dev/null || return 1
    decoded=$(zbarimg -q --raw "$shot" 2>/dev/null || true)
    [ "$decoded" = "512" ]
  }
  if ! wait_for 20 decodes_512; then
    fail "the screen never showed a QR code of '512' (last decoded: '${decoded}'); screenshot kept in $tmp"
  fi
  echo "QR code on the screen decodes to '$decoded'"
  # Enter also asks the PLC to call the program, which opens a modal "Calling PLC program..."
  # popup that dims the screen; Escape closes it (and does nothing when none is open).
  shown() {
    xdotool key --clearmodifiers Escape
    sleep 0.3
    import -window root "$shot" 2>/dev/null && picture_shown "$shot" "$layout/images/512.png"
  }
  wait_for 20 shown || fail "the setup picture of 512 never appeared on the screen; screenshot kept in $tmp"
  echo "setup picture of 512 is on the screen"

  # One symbol only: the QR of the program, not a stale one beside it.
  local symbols
  symbols=$(zbarimg -q "$shot" 2>/dev/null | grep -c '^QR-Code:' || true)
  [ "$symbols" = "1" ] || fail "expected one QR code on the screen, found $symbols"

  if [ "${TOLVAR_WRITE_DOCS:-0}" = "1" ]; then
    mkdir -p "$source_dir/docs"
    cp "$shot" "$source_dir/docs/screenshot.png"
    echo "wrote $source_dir/docs/screenshot.png"
  fi

  close_window "$window" || fail "could not ask the window to close"
  ended() { ! kill -0 $pid 2>/dev/null; }
  wait_for 30 ended || fail "the station did not end after its window was closed"
  local status=0
  wait $pid || status=$?
  trap - EXIT
  [ "$status" = "0" ] || fail "the station ended with status $status: $(cat "$tmp/station.err")"
  if [ -f "$layout/_internal/error.log" ]; then
    fail "the station wrote a crash report: $(cat "$layout/_internal/error.log")"
  fi
  echo "PASS"
}

if [ "${1:-}" = "--inside" ]; then
  inside "$2"
  exit 0
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tolvar-e2e-lookup.XXXXXX")
keep=0
cleanup() { [ "$keep" = "1" ] || rm -rf "$tmp"; }
trap cleanup EXIT
bash "$source_dir/scripts/prepare-layout.sh" "$binary_dir" "$tmp/layout" >/dev/null
export HOME=$tmp/home
unset XDG_CONFIG_HOME
mkdir -p "$HOME"
# -a picks a free display; starting the search at a random number keeps parallel runs apart.
if ! xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24 -nolisten tcp" \
    bash "$here/$(basename "$0")" --inside "$tmp"; then
  keep=1
  echo "station output:" >&2
  cat "$tmp/station.out" "$tmp/station.err" >&2 2>/dev/null || true
  exit 1
fi
