#!/usr/bin/env bash
# Soak of the real station under Xvfb, in a development layout of its own with its default
# settings, against the PLC simulator: once with random fault switches of the simulator
# (refusals, delays, half answers, byte-wise answers, wrong serials, refused writes, end
# codes, none) changed every 5 to 15 s through its control file, once with the simulator
# in its hostile mode (garbage, wrong serials, truncated and slow answers, resets,
# silence). Every 20 s a program number is typed as an operator does (in the warm-up each
# one once, every 3 s), and after the warm-up every 30 s a run is started (Escape,
# Ctrl+Enter). Afterwards bits.py reads the simulator's log (one client at a time, --log):
# the pulses that found their bit already away from rest (goal 0) and the longest time a
# bit stayed away beyond its pulse, while the simulator answered (goal <= 3 s) and during
# its faults. The station's resident memory and its anonymous part, threads,
# open descriptors and heap arenas are sampled from /proc; after the warm-up the first and
# last samples and the slope per minute are printed, with one @row line per peer for the
# anonymous part (the file-backed rest follows the machine's page cache; goal: no growth
# beyond noise).
#
# Usage: run.sh [BUILD_DIR] [options]   (or TOLVAR_BINARY_DIR; other options are ignored)
#   --soak-minutes N     minutes per peer after the warm-up (default 0.4: the short form
#                        of `make bench`; for example `make bench BENCH_ARGS="--soak-minutes 30"`)
#   --soak-warmup-s S    warm-up before the measured part (default 25; 60 from 5 minutes on)
#   --soak-sample-s S    time between samples (default 2)
#   --soak-typing-s S    time between typed program numbers (default 20; 0: none)
#   --soak-start-s S     time between starts of a run, Escape and Ctrl+Enter (default 30; 0: none)
#   --soak-peers LIST    simulator,hostile (default both, in this order)
#   --soak-seed N        seed of the fault switches (default 1)
#   --soak-keep          keep the layout, the station's and the simulator's output
# Run it on the cores meant for the station, e.g. `taskset -c 6-14 bash bench/soak/run.sh build`.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = "--inside" ]; then
  binary_dir=$(cd "$3" && pwd)
  source "$here/../../tests/e2e/lib/station.sh"
  inside() {
    local tmp=$1 peer=$3 minutes=$4 warmup=$5 every=$6 typing=$7 seed=$8 sim=$9 starting=${10}
    local layout=$tmp/layout pid="" window=""
    kill_station_on_exit
    start_station station
    wait_running station
    /usr/bin/python3 "$here/soak.py" "$pid" "$sim" "$tmp/control" "$peer" "$minutes" "$warmup" \
      "$every" "$layout/images" "$typing" "$seed" "$starting" "$tmp/switches" \
      || { keep=1; fail "the soak did not finish; see $tmp"; }
    close_station station
    check_no_crash_report
    sleep 0.5 # the simulator's log has the station's last writes
    /usr/bin/python3 "$here/bits.py" "$layout/plcsim.log" "$tmp/switches" \
      "$layout/_internal/config/plc.ini" "$peer" || { keep=1; fail "see $tmp"; }
    trap - EXIT
  }
  shift
  inside "$@"
  exit 0
fi

build=${TOLVAR_BINARY_DIR:-}
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
  build=$1
  shift
fi
binary_dir=$(cd "${build:?give the build folder}" && pwd)
minutes=0.4 warmup="" every=2 typing=20 starting=30 peers=simulator,hostile seed=1 keep_output=0
while [ $# -gt 0 ]; do
  case $1 in
    --soak-minutes) minutes=$2; shift ;;
    --soak-warmup-s) warmup=$2; shift ;;
    --soak-sample-s) every=$2; shift ;;
    --soak-typing-s) typing=$2; shift ;;
    --soak-start-s) starting=$2; shift ;;
    --soak-peers) peers=$2; shift ;;
    --soak-seed) seed=$2; shift ;;
    --soak-keep) keep_output=1 ;;
  esac
  shift
done
if [ -z "$warmup" ]; then
  warmup=$(awk -v m="$minutes" 'BEGIN { print (m >= 5 ? 60 : 25) }')
fi
source "$here/../../tests/e2e/lib/station.sh"

for peer in ${peers//,/ }; do
  case $peer in
    simulator) faults="" ;;
    hostile) faults="--hostile" ;;
    *) fail "unknown peer '$peer' (simulator or hostile)" ;;
  esac
  (
    make_station_tmp "bench-soak-$peer"
    keep=$keep_output
    echo "$faults" >"$tmp/control"
    # shellcheck disable=SC2086  # no fault option or one word
    start_station_simulator --control "$tmp/control" --log $faults
    echo "soak $peer: station in $tmp/layout, ${minutes} min after a ${warmup} s warm-up"
    run_inside_under_xvfb "$binary_dir" "$peer" "$minutes" "$warmup" "$every" "$typing" "$seed" "$sim" "$starting"
  )
done
