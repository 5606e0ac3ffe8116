#!/usr/bin/env bash
# End-to-end checkpoint mark: the real station in a development layout of its own, under
# Xvfb with an accessibility bus of its own (controls found by their accessible names),
# against the PLC simulator. After a lookup of 512, the add button, a click on the middle
# of the picture, checkpoint 1 typed into the dialog and SAVE must leave a red mark there
# and the point in drawings.json. After a restart the picture of 512, which the machine
# still holds, has the mark at the same place, and a demo run turns it green once its
# checkpoint 1 has passed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/station.sh"

accessible() { /usr/bin/python3 "$here/../language/accessible.py" "$@"; }
pixel() { /usr/bin/python3 "$here/pixel.py" "$@"; }
button() { /usr/bin/python3 "$here/../celebration/screen_check.py" button "$1"; }

# Clicks the shown control NAME of the role ROLE at its centre.
click_control() {
  local centre
  centre=$(accessible centre "$1" "$2") || fail "no control '$1' ($2) on the screen"
  # shellcheck disable=SC2086 # "X Y"
  xdotool mousemove $centre click 1
}

# True when the screenshot SHOT shows the colour COLOUR at the point `mark` ("X Y").
# Sets `seen` to what it shows.
seen=""
mark_shows() {
  import -window root "$2" 2>/dev/null || return 1
  # shellcheck disable=SC2086 # "X Y"
  seen=$(pixel "$2" $mark) || return 1
  [ "$seen" = "$1" ]
}


mark=""
inside() {
  local tmp=$1
  if [ "${TOLVAR_E2E_SESSION_BUS:-}" != "1" ]; then
    TOLVAR_E2E_SESSION_BUS=1 exec dbus-run-session -- bash "$0" --inside "$@"
  fi
  local layout=$tmp/layout shot=$tmp/shot.png
  local marks=$layout/_internal/config/drawings.json
  local pid="" window=""
  accessible wake || fail "no accessibility bus"
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  kill_station_on_exit

  start_station first
  wait_running first
  wait_status_applied first
  sleep 1 # the entry takes the focus shortly after the window appears
  enter_program 512
  wait_for 60 grep -q "Called prg: 512" "$tmp/first.out" \
    || fail "the program call of 512 never ended ('Called prg: 512')"
  wait_for 20 accessible shown "Setup image" any || fail "no setup image after the lookup"
  sleep 1 # the picture is decoded off the UI thread
  mark=$(accessible centre "Setup image" any)
  click_control "Add checkpoint mark" "push button"
  wait_for 10 grep -q "Bắt đầu thêm điểm" "$tmp/first.out" || fail "the add button started no adding"
  # shellcheck disable=SC2086 # "X Y"
  xdotool mousemove $mark click 1
  wait_for 10 accessible shown "SAVE" "push button" || fail "no save dialog after the click on the picture"
  sleep 0.5 # the field takes the focus 0.2 s after the dialog opens
  xdotool type --delay 60 1
  click_control "SAVE" "push button"
  wait_for 10 grep -q "Đã lưu điểm cho sản phẩm 512, checkpoint 1" "$tmp/first.out" \
    || fail "the mark was not saved: $(cat "$tmp/first.out")"
  [ -f "$marks" ] || fail "no drawings.json after the save"
  /usr/bin/python3 -c 'import json, sys; d = json.load(open(sys.argv[1])); p = d["512"]["1"]; sys.exit(len(p) != 1)' \
    "$marks" || fail "drawings.json holds no single point for 512, checkpoint 1: $(cat "$marks")"
  wait_for 10 mark_shows red "$shot" || fail "no red mark at $mark after the save (seen: $seen)"
  echo "saved: red mark at $mark; drawings.json: $(tr -d ' \n' <"$marks")"
  close_station first

  # The machine still holds 512 from the call: the new station shows its picture at start.
  start_station second
  wait_running second
  wait_for 30 grep -q "image loaded using plc program" "$tmp/second.out" \
    || fail "after the restart the station did not show the machine's program"
  wait_for 10 mark_shows red "$shot" || fail "after the restart no red mark at $mark (seen: $seen)"
  echo "after the restart: red mark at $mark"

  local state=""
  run_ready() { import -window root "$1" 2>/dev/null || return 1; state=$(button "$1") || return 1; [ "${state%% *}" = "green-long" ]; }
  wait_for 30 run_ready "$shot" || fail "the run button never showed green 'Ready to Run' (last: $state)"
  xdotool key --clearmodifiers ctrl+Return
  wait_for 10 grep -q "Ctrl+Enter triggered" "$tmp/second.out" || fail "Ctrl+Enter did not reach the station"
  wait_for 20 mark_shows green "$shot" || fail "the mark at $mark never turned green in the run (seen: $seen)"
  echo "in the run: green mark at $mark"

  close_station second
  trap - EXIT
  check_no_crash_report
  echo "PASS"
}

run_inside_if_asked "$@"

make_station_tmp e2e-marks
start_station_simulator --log --total 10 --step-ms 400
if ! run_inside_under_xvfb; then
  echo "station output:" >&2
  cat "$tmp/first.out" "$tmp/first.err" "$tmp/second.out" "$tmp/second.err" >&2 2>/dev/null || true
  exit 1
fi
