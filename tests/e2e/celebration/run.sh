#!/usr/bin/env bash
# End-to-end success show: the real station in a development layout of its own, under Xvfb,
# against the PLC simulator. "512", Enter calls the program; once the run button is green
# ("Ready to Run") a screenshot is kept as the screen without a show, and Ctrl+Enter starts
# the machine. The run must end OK and the fireworks appear over the screen: pixels of many
# vivid colours where the screen had none, only in the part of the window that bursts and
# their rise can reach. About 3 s later the show is gone and the button still reads "OK!".
# With TOLVAR_SHOTS_DIR set, the screenshots of the show and after it are copied there.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/station.sh"

check() { /usr/bin/python3 "$here/screen_check.py" "$@"; }

inside() {
  local tmp=$1
  local layout=$tmp/layout out=$tmp/station.out ready=$tmp/ready.png
  local pid="" window=""
  kill_station_on_exit
  start_station station
  wait_started station
  wait_for 30 grep -q "Updating state to: normal" "$out" \
    || fail "the station never applied a status poll ('Updating state to: normal')"
  check_running station
  sleep 1 # the entry takes the focus shortly after the window appears

  xdotool key --clearmodifiers Escape
  sleep 0.3
  xdotool type --delay 60 512
  sleep 0.3
  xdotool key --clearmodifiers Return
  wait_for 60 grep -q "Called prg: 512" "$out" \
    || fail "the program call of 512 never ended ('Called prg: 512')"

  local state=""
  button_shows() {
    import -window root "$2" 2>/dev/null || return 1
    state=$(check button "$2") || return 1
    [ "${state%% *}" = "$1" ]
  }
  wait_for 30 button_shows green-long "$ready" \
    || fail "the run button never showed green 'Ready to Run' (last: $state)"
  echo "run button: Ready to Run"

  xdotool key --clearmodifiers ctrl+Return
  wait_for 10 grep -q "Ctrl+Enter triggered" "$out" || fail "Ctrl+Enter did not reach the station"

  # The show starts at the poll after the one that shows "OK!": within a few seconds of
  # the end of a run of about 4 s after the 1 s start pulse.
  local frame=$tmp/frame.png seen="" found=""
  local deadline=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$deadline" ]; do
    import -window root "$frame" 2>/dev/null || continue
    seen=$(check show "$ready" "$frame")
    if [ "${seen%% *}" = "show" ]; then
      found=$tmp/show.png
      mv "$frame" "$found"
      break
    fi
  done
  [ -n "$found" ] || fail "no fireworks appeared over the screen after the run (last: $seen)"
  echo "fireworks on the screen: $seen (pixels, colour sectors, highest and lowest row)"

  # Bursts start in the lowest three tenths of the window and rise at most 5 px for each
  # of the 90 updates of a particle's longest life (1.5 s).
  local height top
  height=$(identify -format '%h' "$found")
  top=$(echo "$seen" | awk '{ print $4 }')
  [ "$top" -ge $((height - height * 3 / 10 - 6 - 450)) ] \
    || fail "fireworks at row $top of $height: higher than a burst can reach"

  sleep 3.5
  local after=$tmp/after.png
  import -window root "$after" || fail "no screenshot after the show"
  seen=$(check show "$ready" "$after")
  [ "${seen%% *}" = "none" ] || fail "the show was still on the screen 3.5 s later: $seen"
  state=$(check button "$after")
  [ "${state%% *}" = "green-short" ] || fail "after the show the run button reads $state, not 'OK!'"
  echo "show over; run button: OK!, $state"

  if [ -n "${TOLVAR_SHOTS_DIR:-}" ]; then
    mkdir -p "$TOLVAR_SHOTS_DIR"
    cp "$found" "$TOLVAR_SHOTS_DIR/celebration-show.png"
    cp "$after" "$TOLVAR_SHOTS_DIR/celebration-after.png"
  fi

  close_station station
  trap - EXIT
  check_no_crash_report
  echo "PASS"
}

run_inside_if_asked "$@"

make_station_tmp e2e-celebration
start_station_simulator --log --total 10 --step-ms 400
if ! run_inside_under_xvfb; then
  echo "station output:" >&2
  cat "$tmp/station.out" "$tmp/station.err" >&2 2>/dev/null || true
  exit 1
fi
