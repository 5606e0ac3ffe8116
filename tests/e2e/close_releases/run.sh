#!/usr/bin/env bash
# A station closed in the middle of a PLC step leaves the machine's bits released: the real
# station under Xvfb against the PLC simulator (with --log) begins STEP, and 1.5 s later it
# is closed the way HOW says.
#   run.sh HOW STEP
#   HOW:  sigterm, sigint, or window (WM_DELETE_WINDOW, as a window manager closes it)
#   STEP: start_pulse   Ctrl+Enter: the start switch `sw` written 1 after 1 s, 0 a second later
#         program_call  "512", Enter on a new program: `manual_mode` 0 after 0.5 s, 1 s later
#                       the program word and a 50 ms `call_btn` pulse, 1 s later `manual_mode`
#                       1, 1 s later a 50 ms `servo_on` pulse
# The station must end with status 0 within 2 s, having put back every bit the step had
# taken from rest (the last write the simulator saw is the resting value) before the step
# would have done so itself, with a "Stopping: <device> = <value>" line for each.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/station.sh"

# From the key that begins the step to the close.
close_after=1.5
# The station must be gone this soon after it was asked to close.
exit_within=2

# Closes the station `pid` (window `window`) as HOW says.
close_by() {
  case "$1" in
    sigterm) kill -TERM "$pid" ;;
    sigint) kill -INT "$pid" ;;
    window) close_window "$window" ;;
  esac
}

# The last value written to DEVICE, or nothing if it was never written.
last_write() { plc_writes "$simlog" "$1" | tail -n1 | cut -d' ' -f2; }

# The time of the first write of VALUE to DEVICE, or nothing.
first_write_of() { plc_writes "$simlog" "$1" | awk -v v="$2" '$2 == v { print $1; exit }'; }

# The time of the last write of VALUE to DEVICE, or nothing.
last_write_of() { plc_writes "$simlog" "$1" | awk -v v="$2" '$2 == v { t = $1 } END { print t }'; }

# True once DEVICE has been written VALUE.
written() { [ -n "$(first_write_of "$1" "$2")" ]; }

# DEVICE, taken away from REST by the step, must be back at REST by a release: its last
# write REST, and the station's "Stopping: DEVICE = REST" line.
check_released() {
  local device=$1 rest=$2
  [ "$(last_write "$device")" = "$rest" ] \
    || fail "$device was left at $(last_write "$device"), not $rest: $(plc_writes "$simlog" "$device" | tr '\n' ',')"
  grep -qx "Stopping: $device = $rest" "$out" \
    || fail "no 'Stopping: $device = $rest' from the station: $(grep '^Stopping' "$out" || true)"
}

# DEVICE must rest at REST if the step wrote it at all.
check_at_rest_if_written() {
  local device=$1 rest=$2 last
  last=$(last_write "$device")
  [ -z "$last" ] || [ "$last" = "$rest" ] \
    || fail "$device was left at $last, not $rest: $(plc_writes "$simlog" "$device" | tr '\n' ',')"
}

# Prints the seconds from the simulator time A to B.
span() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f\n", b - a }'; }

# Fails unless SECONDS is below LIMIT; MESSAGE says what took that long.
check_below() { awk -v d="$1" -v l="$2" 'BEGIN { exit !(d < l) }' || fail "$3 after $1 s, not under $2 s"; }

start_pulse() {
  local sw
  sw=$(plc_device sw)
  wait_for 10 grep -q "image loaded using plc program" "$out" \
    || fail "the station did not show the PLC's program 512"
  sleep 1.5
  xdotool key --clearmodifiers ctrl+Return
  begun=$(now)
  wait_for 10 grep -q "Ctrl+Enter triggered" "$out" || fail "Ctrl+Enter did not reach the station"
  sleep_until "$begun" "$close_after"
  # On a slow machine the pulse may begin late; close only once it has.
  wait_for 10 written "$sw" 1 || fail "the start switch $sw was never written 1 after Ctrl+Enter"
  closed=$(now)
  close_by "$how"
  echo "closed ($how) $(seconds_since "$begun") s after Ctrl+Enter"
  finish
  check_released "$sw" 0
  local on off
  on=$(first_write_of "$sw" 1)
  off=$(last_write_of "$sw" 0)
  # The pulse's own end comes a second after its start: an earlier 0 is the release.
  check_below "$(span "$on" "$off")" 0.9 "the start switch $sw went back to 0"
  echo "start switch $sw: 1, then 0 by the release $(span "$on" "$off") s later"
}

program_call() {
  local manual call servo
  manual=$(plc_device manual_mode)
  call=$(plc_device call_btn)
  servo=$(plc_device servo_on)
  enter_program 512
  begun=$(now)
  wait_for 10 grep -q "Updating state to: calling" "$out" \
    || fail "Escape, '512', Enter did not start a program call"
  sleep_until "$begun" "$close_after"
  wait_for 10 written "$manual" 0 || fail "manual mode $manual was never written 0 after Enter"
  closed=$(now)
  close_by "$how"
  echo "closed ($how) $(seconds_since "$begun") s after Enter"
  finish
  check_released "$manual" 1
  check_at_rest_if_written "$call" 0
  check_at_rest_if_written "$servo" 0
  local left back
  left=$(first_write_of "$manual" 0)
  back=$(last_write_of "$manual" 1)
  # The call itself gives auto mode back about 2.05 s after leaving it.
  check_below "$(span "$left" "$back")" 1.8 "manual mode $manual went back to 1"
  echo "manual mode $manual: 0, then 1 by the release $(span "$left" "$back") s later"
  echo "call button $call: $(plc_writes "$simlog" "$call" | cut -d' ' -f2 | tr '\n' ' ')(values written)"
  echo "servo on $servo: $(plc_writes "$simlog" "$servo" | cut -d' ' -f2 | tr '\n' ' ')(values written)"
}

# After the close: the station ends soon, with status 0, no crash report and every bit it
# names in a "Stopping:" line at that value in the machine.
finish() {
  local status
  wait_ended 30 || fail "the station still ran 30 s after it was closed ($how)"
  local took
  took=$(seconds_since "$closed")
  [ "$status" = "0" ] || fail "the station ended with status $status: $(cat "$tmp/station.err")"
  check_below "$took" "$exit_within" "the station ended"
  echo "station ended with status 0, $took s after the close"
  check_no_crash_report
  if grep -q "^Stopping: .* could not be put back" "$out"; then
    fail "$(grep '^Stopping:' "$out")"
  fi
  local device value
  while read -r device value; do
    [ "$(last_write "$device")" = "$value" ] \
      || fail "the station said 'Stopping: $device = $value', the machine has $(last_write "$device")"
  done < <(sed -n 's/^Stopping: \([A-Z]*[0-9]*\) = \([01]\)$/\1 \2/p' "$out")
  sed -n 's/^Stopping:/station: &/p' "$out"
}

inside() {
  local tmp=$1 how=$2 step=$3
  local layout=$tmp/layout out=$tmp/station.out simlog=$tmp/layout/plcsim.log
  local pid="" window="" begun="" closed=""
  # If this script or the one outside ends early, the station goes too (see `cleanup`).
  trap '[ -z "${pid:-}" ] || kill -KILL "$pid" 2>/dev/null || true; rm -f "${tmp:?}/inside.pids"' EXIT
  start_station station
  echo "$$ $pid" >"$tmp/inside.pids"
  wait_started station
  wait_status_applied station
  check_running station
  # The entry takes focus shortly after the window appears.
  sleep 1
  "$step"
  trap - EXIT
  rm -f "$tmp/inside.pids"
  echo "PASS"
}

run_inside_if_asked "$@"

how=${1:-}
step=${2:-}
case "$how" in sigterm | sigint | window) ;; *) fail "usage: run.sh sigterm|sigint|window start_pulse|program_call" ;; esac
case "$step" in start_pulse | program_call) ;; *) fail "usage: run.sh sigterm|sigint|window start_pulse|program_call" ;; esac

make_station_tmp e2e-close
sim=""
# Also when this script is stopped by a signal while the part under Xvfb still runs: that
# part and its station are ended too.
cleanup() {
  local inner running
  if read -r inner running 2>/dev/null <"$tmp/inside.pids"; then
    kill -KILL "$running" 2>/dev/null || true
    kill -TERM "$inner" 2>/dev/null || true
  fi
  [ -z "$sim" ] || kill "$sim" 2>/dev/null || true
  remove_station_tmp
}
trap cleanup EXIT
# For the program call the simulator starts with program word 0: 512 is a new program,
# called in full. For the start pulse it holds 512, which the station takes over and shows:
# a start goes out only for the program on screen.
program=0
[ "$step" = program_call ] || program=512
sim=$(bash "$source_dir/scripts/start-plcsim.sh" "$binary_dir" "$tmp/layout" --log --program "$program") \
  || fail "the PLC simulator did not start"
if ! run_inside_under_xvfb "$how" "$step"; then
  echo "station output:" >&2
  cat "$tmp/station.out" "$tmp/station.err" >&2 2>/dev/null || true
  echo "simulator log (writes):" >&2
  grep ' cmd 1401 ' "$tmp/layout/plcsim.log" >&2 || true
  echo "kept $tmp for inspection" >&2
  exit 1
fi
