#!/usr/bin/env bash
# The station against the renderer's floor window, interleaved in one run (compare.py): on
# OpenGL and on the software renderer, on two cores and on all, the station with a catalogue
# of 100,000 rows and the PLC simulator polled once a second, at the panel's 1366 x 768.
# Usage: run.sh [BUILD_DIR] [--floor-pairs N] [--floor-seconds N]
#   pairs of starts per renderer and cores (2), idle seconds measured (20)
# TOLVAR_BENCH_BEFORE=BINARY adds the station of an earlier build as a third side, started
# in turn with the other two.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary_dir=$(cd "${1:-${TOLVAR_BINARY_DIR:?give the build folder}}" && pwd)
shift || true
pairs=2 seconds=20 rows=100000
while [ $# -gt 0 ]; do
  case $1 in
    --floor-pairs) pairs=$2; shift 2 ;;
    --floor-seconds) seconds=$2; shift 2 ;;
    --inside) break ;;
    *) shift ;; # arguments for the other benchmarks
  esac
done
source "$here/../../tests/e2e/lib/station.sh"
floor=$binary_dir/bench/floor/floor_window
[ -x "$floor" ] || fail "no $floor: build the benchmarks first"

if [ "${1:-}" = "--inside" ]; then
  tmp=$2
  /usr/bin/python3 "$here/compare.py" "$station" "$tmp/layout" "$floor" \
    "$tmp/layout/images/512.png" "$tmp" "$pairs" "$seconds"
  exit 0
fi

make_station_tmp bench-floor
/usr/bin/python3 "$here/../catalogue/make_workbooks.py" "$tmp" "$rows" >/dev/null
sed -i "s|^product_file_path = .*|product_file_path = $tmp/products_$rows.xlsx|" \
  "$tmp/layout/_internal/config/config.ini"
start_station_simulator
xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1366x768x24 -nolisten tcp" \
  bash "$here/run.sh" "$binary_dir" --floor-pairs "$pairs" --floor-seconds "$seconds" --inside "$tmp"
