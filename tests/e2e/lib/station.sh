# Harness shared by the end-to-end tests and the start-up benchmark: the real station in a
# development layout of its own, under Xvfb with a HOME of its own. Sourced by their run.sh
# (which set `set -euo pipefail` themselves); a script may set `binary_dir` before sourcing.
# Sets source_dir, binary_dir and station; the functions below use `tmp` (the temporary
# folder), `layout` ($tmp/layout), `pid` and `window` of the script.

station_lib=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=${TOLVAR_SOURCE_DIR:-$(cd "$station_lib/../../.." && pwd)}
binary_dir=${binary_dir:-${TOLVAR_BINARY_DIR:?TOLVAR_BINARY_DIR must name the build folder}}
station=$binary_dir/tolvar

# Prints MESSAGE as a failure and ends the script.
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

# Ends the process PID, if it still runs: TERM, after 5 s KILL; reaps it when it is a child.
stop_process() {
  local target=$1
  [ -n "$target" ] || return 0
  kill "$target" 2>/dev/null || return 0
  # A child that has ended stays a zombie ("Z") until it is reaped.
  process_gone() { local s; s=$(ps -o stat= -p "$target" 2>/dev/null) || return 0; [[ $s == Z* ]]; }
  wait_for 5 process_gone || kill -KILL "$target" 2>/dev/null || true
  wait "$target" 2>/dev/null || true
}

# Starts a virtual X server with one screen of SIZE (WIDTHxHEIGHT) on a free display that the
# server picks itself, so parallel runs never race for one; exports DISPLAY, sets
# `xvfb_pid`. Its messages go to $tmp/xvfb.err.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$tmp/xvfb.display" 2>"$tmp/xvfb.err" &
  xvfb_pid=$!
  display_chosen() { [ -s "$tmp/xvfb.display" ]; }
  wait_for 10 display_chosen || fail "Xvfb did not start: $(cat "$tmp/xvfb.err")"
  DISPLAY=:$(head -n1 "$tmp/xvfb.display")
  export DISPLAY
}

# Prints Python that loads Xlib as `x` and defines close(display, window), which asks the
# window to close as a window manager would (WM_DELETE_WINDOW); scripts append their own.
x11_python() {
  cat <<'PY'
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
def close(d, window):
    ev = Event()
    ev.xclient.type = 33  # ClientMessage
    ev.xclient.window = window
    ev.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
    ev.xclient.format = 32
    ev.xclient.l[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
    ev.xclient.l[1] = 0  # CurrentTime
    x.XSendEvent(d, window, 0, 0, ctypes.byref(ev))
    x.XFlush(d)
PY
}

# Asks the window WINDOW to close as a window manager would (WM_DELETE_WINDOW).
close_window() {
  {
    x11_python
    cat <<'PY'
d = x.XOpenDisplay(None)
if not d:
    sys.exit("cannot open the display")
close(d, int(sys.argv[1]))
x.XCloseDisplay(d)
PY
  } | /usr/bin/python3 - "$1"
}

# Lists the station windows on the display, one id a line (none: nothing, status 0).
# The title is "Tolvar_v" and the version, which the station itself tells.
station_windows() {
  [ -n "${station_title:-}" ] || station_title=Tolvar_v$("$station" --version | sed -n 's/^Tolvar //p')
  xdotool search --name "^${station_title//./\\.}\$" 2>/dev/null || true
}

# True once a station window is on the display; sets `window` to the first.
find_window() { window=$(station_windows | head -n1); [ -n "$window" ]; }

# "NAME start: " to put before the failures of the start NAME; nothing for "station".
start_label() { [ "$1" = "station" ] || printf '%s start: ' "$1"; }

# Starts a station in $layout with output to $tmp/NAME.out and .err; sets `pid`.
start_station() {
  (cd "$layout" && exec "$station" >"$tmp/$1.out" 2>"$tmp/$1.err") &
  pid=$!
}

# Kills the station `pid`, if any, when the script ends (a failure on the way).
kill_station_on_exit() { trap '[ -z "${pid:-}" ] || kill -KILL $pid 2>/dev/null || true' EXIT; }

# Waits until the station of the start NAME says "Application started" and shows its
# window; sets `window`.
wait_started() {
  local name=$1 label
  label=$(start_label "$name")
  wait_for 60 grep -q "Application started" "$tmp/$name.out" \
    || fail "${label}no 'Application started' from the station: $(cat "$tmp/$name.out" "$tmp/$name.err")"
  wait_for 60 find_window || fail "${label}the station's window never appeared"
}

# Fails unless the station `pid` of the start NAME still runs.
check_running() {
  local name=$1
  kill -0 "$pid" 2>/dev/null \
    || fail "$(start_label "$name")the station ended early: $(cat "$tmp/$name.out" "$tmp/$name.err")"
}

# wait_started, then check_running: the station of the start NAME runs with its window.
wait_running() {
  wait_started "$1"
  check_running "$1"
}

# Closes the station `pid` of the start NAME through its window `window`; it must end with
# status 0. Clears `pid`.
close_station() {
  local name=$1 label status=0
  label=$(start_label "$name")
  close_window "$window" || fail "${label}could not ask the window to close"
  ended() { ! kill -0 "$pid" 2>/dev/null; }
  wait_for 30 ended || fail "${label}the station did not end after its window was closed"
  wait "$pid" || status=$?
  pid=""
  [ "$status" = "0" ] || fail "${label}the station ended with status $status: $(cat "$tmp/$name.err")"
}

# Fails if the station wrote a crash report into $layout.
check_no_crash_report() {
  if [ -f "$layout/_internal/error.log" ]; then
    fail "the station wrote a crash report: $(cat "$layout/_internal/error.log")"
  fi
}

# Makes the temporary folder `tmp` (tolvar-NAME.XXXXXX), removed when the script ends unless
# `keep` is 1 by then; prepares the development layout $tmp/layout in it and gives what runs
# from here on a HOME of its own, $tmp/home, and no XDG_CONFIG_HOME.
make_station_tmp() {
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/tolvar-$1.XXXXXX")
  keep=${TOLVAR_KEEP_E2E:-0}
  trap remove_station_tmp EXIT
  bash "$source_dir/scripts/prepare-layout.sh" "$binary_dir" "$tmp/layout" >/dev/null
  export HOME=$tmp/home
  unset XDG_CONFIG_HOME
  mkdir -p "$HOME"
}

# Removes `tmp` unless `keep` is 1.
remove_station_tmp() { [ "$keep" = "1" ] || rm -rf "$tmp"; }

# After make_station_tmp: starts the PLC simulator for the layout with ARGS (its log in
# $tmp/layout/plcsim.log), sets `sim` to its process id, and on exit stops it and removes
# `tmp` as remove_station_tmp does.
start_station_simulator() {
  sim=""
  stop_simulator_and_tmp() {
    [ -z "$sim" ] || kill "$sim" 2>/dev/null || true
    remove_station_tmp
  }
  trap stop_simulator_and_tmp EXIT
  sim=$(bash "$source_dir/scripts/start-plcsim.sh" "$binary_dir" "$tmp/layout" "$@") \
    || fail "the PLC simulator did not start"
}

# Run as `run.sh --inside ARGS...` (by run_under_xvfb): runs the script's `inside ARGS...`
# and ends the script.
run_inside_if_asked() {
  if [ "${1:-}" = "--inside" ]; then
    shift
    inside "$@"
    exit 0
  fi
}

# Runs this script again with ARGS under a virtual X server of its own.
run_under_xvfb() {
  local script
  script=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
  # -a picks a free display; starting the search at a random number keeps parallel runs apart.
  xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24 -nolisten tcp" \
    bash "$script" "$@"
}

# run_under_xvfb with `--inside "$tmp" ARGS`: the script's `inside` under Xvfb; on a
# failure keeps `tmp` to be looked into and returns 1.
run_inside_under_xvfb() {
  run_under_xvfb --inside "$tmp" "$@" || { keep=1; return 1; }
}

# Waits until the station of the start NAME has applied its first PLC status poll: the
# screen is built and reads the machine.
wait_status_applied() {
  wait_for 30 grep -q "Updating state to: normal" "$tmp/$1.out" \
    || fail "$(start_label "$1")the station never applied a status poll ('Updating state to: normal')"
}

# Types the program PROGRAM as an operator does: Escape (no popup in the way), the
# digits, Enter.
enter_program() {
  xdotool key --clearmodifiers Escape
  sleep 0.3
  xdotool type --delay 60 "$1"
  sleep 0.3
  xdotool key --clearmodifiers Return
}

# Prints the device that the plc.ini of $layout names for the machine's KEY (sw,
# manual_mode, ...); fails when it names none.
plc_device() {
  local device
  device=$(sed -n "s/^$1[[:space:]]*=[[:space:]]*\([^[:space:]]*\).*/\1/p" \
    "$layout/_internal/config/plc.ini" | head -n1)
  [ -n "$device" ] || fail "plc.ini names no device for '$1'"
  printf '%s\n' "$device"
}

# Prints the accepted one-point writes to DEVICE in the simulator's log SIMLOG (its --log
# output), in order, one "TIME VALUE" a line; TIME is the simulator's clock in seconds.
plc_writes() {
  awk -v device="$2" '$4 == "cmd" && $5 == "1401" && $8 == device && $9 == "x1" && $12 == "0000" {
    value = $10; gsub(/[][]/, "", value); print $1, value }' "$1"
}

# Prints the wall-clock time in seconds, with a decimal point whatever the locale.
now() { local t=$EPOCHREALTIME; printf '%s\n' "${t/,/.}"; }

# Prints the seconds from the time FROM (as `now` prints it) to now, to the millisecond.
seconds_since() { awk -v from="$1" -v to="$(now)" 'BEGIN { printf "%.3f\n", to - from }'; }

# Sleeps until SECONDS after the time FROM (as `now` prints it); at once if that has passed.
sleep_until() {
  sleep "$(awk -v from="$1" -v s="$2" -v to="$(now)" \
    'BEGIN { left = from + s - to; printf "%.3f\n", (left > 0 ? left : 0) }')"
}

# Waits up to SECONDS for the station `pid` to end, looking every 20 ms; sets `status` to
# its exit status and clears `pid`. Returns 1 (`pid` kept) if it still runs by then.
wait_ended() {
  local deadline
  deadline=$(awk -v t="$(now)" -v s="$1" 'BEGIN { printf "%.3f\n", t + s }')
  while kill -0 "$pid" 2>/dev/null; do
    awk -v d="$deadline" -v t="$(now)" 'BEGIN { exit !(t < d) }' || return 1
    sleep 0.02
  done
  status=0
  wait "$pid" || status=$?
  pid=""
}
