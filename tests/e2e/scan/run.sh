#!/usr/bin/env bash
# End-to-end scans: the real station at 1024 x 640 under Xvfb against the PLC simulator,
# with an accessibility bus of its own so that its controls are clicked by their names. A
# scanner types a program's digits and Enter within a few milliseconds (xdotool at 8 ms a
# key) into whatever has the focus. On the operator screen, after Servo ON, on the line
# selection, on the product list, under the run history, over the settings dialog, the
# folder chooser, the language menu and an error, each scan must be looked up and called:
# the simulator's log holds, in the end, the program words of the scans and nothing else.
# A scan over the checkpoint dialog waits in the entry and calls nothing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/station.sh"

accessible() { /usr/bin/python3 "$source_dir/tests/e2e/language/accessible.py" "$@"; }
text() { /usr/bin/python3 "$source_dir/tests/e2e/lib/texts.py" "$@" English; }

# Clicks the shown control NAME of the role ROLE at its centre, and lets the screen settle.
click_control() {
  local centre
  wait_for 10 accessible shown "$1" "$2" || fail "no control '$1' ($2) on the screen"
  centre=$(accessible centre "$1" "$2") || fail "no control '$1' ($2) on the screen"
  # shellcheck disable=SC2086 # "X Y"
  xdotool mousemove $centre click 1
  sleep 0.8
}

# A scanner's digits and Enter.
scan() {
  xdotool type --delay 8 "$1"
  xdotool key --clearmodifiers Return
}

# The program words the station wrote to the simulator, one a line, in order.
programs_written() {
  plc_writes "$simlog" "$(plc_device program_data)" | awk '{ print $2 }'
}

# How often the station said it called PROGRAM.
calls_of() { grep -c "^Called prg: $1\$" "$out" || true; }

expected=()
# Scans PROGRAM where WHERE is (said in failures) and waits for its call.
scan_and_expect_call() {
  local where=$1 program=$2 before
  before=$(calls_of "$program")
  scan "$program"
  called() { [ "$(calls_of "$program")" -gt "$before" ]; }
  wait_for 20 called || fail "$where: the scan of $program was not called; screenshot kept in $tmp: $(import -window root "$tmp/$program.png")"
  expected+=("$program")
  local written
  written=$(programs_written | tr '\n' ' ')
  [ "$written" = "${expected[*]} " ] \
    || fail "$where: the PLC got the programs '$written', not '${expected[*]} '"
  echo "$where: $program scanned and called; the PLC got ${expected[*]}"
  sleep 1.5 # the call's message closes at the next poll
}

inside() {
  local tmp=$1
  if [ "${TOLVAR_E2E_SESSION_BUS:-}" != "1" ]; then
    TOLVAR_E2E_SESSION_BUS=1 exec dbus-run-session -- bash "$0" --inside "$@"
  fi
  local layout=$tmp/layout out=$tmp/station.out simlog=$tmp/layout/plcsim.log
  local pid="" window=""
  accessible wake || fail "no accessibility bus"
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  kill_station_on_exit
  start_station station
  wait_running station
  wait_status_applied station
  xdotool windowsize "$window" 1024 640
  sleep 1
  # The PLC's program 0 taken over at the start has no picture: its message closes.
  xdotool key --clearmodifiers Escape
  sleep 0.5

  scan_and_expect_call "operator screen" 1001

  click_control "$(text prepare)" "push button"
  wait_for 10 grep -q "plc config exist" "$out" || fail "Servo ON was not pressed"
  sleep 1.5
  scan_and_expect_call "after Servo ON" 7

  click_control "$(text browse_lines)" "push button"
  scan_and_expect_call "line selection" 12

  click_control "$(text browse_lines)" "push button"
  click_control P300 "push button"
  scan_and_expect_call "product list" 57

  click_control "$(text history)" "push button"
  scan_and_expect_call "run history" 2040

  click_control "$(text settings)" "push button"
  scan_and_expect_call "settings dialog" 513
  click_control "$(text browse_images)" "push button"
  scan_and_expect_call "folder chooser" 512
  xdotool key --clearmodifiers Escape # the chooser
  sleep 0.5
  xdotool key --clearmodifiers Escape # the settings dialog
  sleep 0.5

  click_control "$(text language)" "push button"
  scan_and_expect_call "language menu" 1001

  # A program without a picture: an error, and no call; the next scan closes it.
  scan 999
  wait_for 10 accessible shown "Image '999' not found." "any" || fail "no error for 999"
  scan_and_expect_call "over an error" 7

  # The checkpoint dialog keeps the scan waiting: its mark would be lost.
  click_control "$(text add_mark)" "push button"
  xdotool mousemove 250 180 click 1 # on the picture: a point, and the dialog
  wait_for 10 accessible shown "$(text enter_cp_number)" "text" || fail "no checkpoint dialog"
  xdotool key --clearmodifiers Tab # away from its field
  scan 12
  sleep 2
  [ "$(calls_of 12)" = "1" ] || fail "a scan over the checkpoint dialog was called"
  [ "$(programs_written | tr '\n' ' ')" = "${expected[*]} " ] || fail "the PLC got a program over the checkpoint dialog"
  echo "checkpoint dialog: the scan waits, nothing called"

  close_station station
  trap - EXIT
  check_no_crash_report
  echo "PASS"
}

run_inside_if_asked "$@"

make_station_tmp e2e-scan
start_station_simulator --log --total 10
if ! run_inside_under_xvfb; then
  echo "station output:" >&2
  cat "$tmp/station.out" "$tmp/station.err" >&2 2>/dev/null || true
  exit 1
fi
