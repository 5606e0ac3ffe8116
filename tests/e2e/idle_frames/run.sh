#!/usr/bin/env bash
# Idle frames: the station, started as users start it, polls a simulated PLC once a second
# while nothing on the line changes but the PLC's answer time, which the simulator varies
# between 0 and 5 ms a request (a poll reads 27 words, one request each: round trips of
# about 1 to 140 ms), switched every half second through its control file. Over 30 s no
# frame may be drawn: the title bar's link line shows the round trip's band, which such
# jitter leaves as it is, and nothing else the operator sees changes. The test then slows
# the PLC to 20 ms a request to see that the link line still follows a change that matters.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/station.sh"

# The answer delays, in ms a request, in turn: every third is a 5 (a round trip of 135 ms
# and more), so that polls a second apart, which see every other one, find a 5 at least
# every third poll, and the band, once it has risen to "under 200 ms", never has ten faster
# polls to come down on; a busy machine may add 60 ms to a poll.
delays=(5 0 2 5 1 3 5 4 0 5 2 1 5 3 0 5 1 4)

# Writes the delay of step N into the simulator's control file and has it read.
vary_delay() {
  echo "--delay-ms ${delays[$(($1 % ${#delays[@]}))]}" >"$tmp/control"
  kill -HUP "$sim_pid"
}

frames_in() { grep -c '^frame' "$1" || true; }

inside() {
  tmp=$1
  local layout=$tmp/layout probe=$tmp/probe step=0
  local pid="" window=""
  kill_station_on_exit
  : >"$probe"
  export TOLVAR_UI_PROBE=$probe TOLVAR_UI_PROBE_TICK=0
  start_station station
  wait_running station
  wait_status_applied station
  # The start-up's last frames, the catalogue's reads and the band's rise to its top.
  local settle_end=$((SECONDS + 8))
  while [ "$SECONDS" -lt "$settle_end" ]; do vary_delay $((step++)); sleep 0.5; done
  local before after
  before=$(frames_in "$probe")
  local idle_end=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$idle_end" ]; do vary_delay $((step++)); sleep 0.5; done
  after=$(frames_in "$probe")
  echo "frames drawn over 30 s of idling: $((after - before))"
  [ "$((after - before))" = 0 ] || fail "the idle station drew $((after - before)) frames in 30 s"
  grep -q "faults: --delay-ms 5" "$layout/plcsim.log" \
    || fail "the simulator never took the delays: $(tail -n 5 "$layout/plcsim.log")"

  # A PLC that becomes slow is shown: the band rises and the window is drawn again.
  echo "--delay-ms 20" >"$tmp/control"
  kill -HUP "$sim_pid"
  slow_drawn() { [ "$(frames_in "$probe")" -gt "$after" ]; }
  wait_for 10 slow_drawn || fail "a PLC answering 20 ms late a request drew no frame"
  echo "a PLC answering 20 ms late a request is drawn"

  close_station station
  trap - EXIT
  check_no_crash_report
  echo "PASS"
}

run_inside_if_asked "$@"

make_station_tmp e2e-idle-frames
: >"$tmp/control"
start_station_simulator --control "$tmp/control"
export sim_pid=$sim
if ! run_inside_under_xvfb; then
  echo "station output:" >&2
  cat "$tmp/station.out" "$tmp/station.err" >&2 2>/dev/null || true
  exit 1
fi
