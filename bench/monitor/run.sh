#!/usr/bin/env bash
# The status monitor in the real station as users start it: its own renderer choice, a
# catalogue of 100,000 rows, a window filling a 1600 x 1000 screen under Xvfb, the PLC
# simulator polled once a second. Pairs of starts, one after the other (station_run.py):
# one with the UI probe's 1 ms timer (the UI thread's longest gaps during the start-up,
# while idle, and during a program call and a run), one without it (CPU time per second of
# idle, resident memory and its largest mappings, frames drawn while idle). Prints each start
# and the medians, and the rows of the closing table.
# Usage: run.sh [BUILD_DIR] [--rows N] [--pairs N] [--seconds N]
#   the catalogue's rows (100000), the pairs of starts (3), the idle seconds measured (20)
# Environment variables of the toolkit (QSG_RHI_BACKEND, QT_QUICK_BACKEND, QSG_RENDER_LOOP)
# reach the station, as they do on the line.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary_dir=$(cd "${1:-${TOLVAR_BINARY_DIR:?give the build folder}}" && pwd)
shift || true
# The inner run (--inside) has them from the environment.
rows=${monitor_rows:-100000} pairs=${monitor_pairs:-3} seconds=${monitor_seconds:-20}
while [ $# -gt 0 ]; do
  case $1 in
    --rows) rows=$2; shift 2 ;;
    --pairs) pairs=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --inside) break ;;
    *) shift ;; # arguments for the other benchmarks
  esac
done
source "$here/../../tests/e2e/lib/station.sh"

inside() {
  tmp=$1
  local results=$tmp/results
  : >"$results"
  for pair in $(seq 1 "$pairs"); do
    for mode in stalls cost; do
      # A machine of its own for each start: idle, with no program called.
      sim=$(bash "$source_dir/scripts/start-plcsim.sh" "$binary_dir" "$tmp/layout") \
        || fail "the PLC simulator did not start"
      /usr/bin/python3 "$here/station_run.py" "$station" "$tmp/layout" "$tmp/run$pair-$mode" \
        "$mode" "$seconds" | sed "s/^/$pair /" | tee -a "$results" || echo "start $pair $mode failed"
      kill "$sim"
    done
  done
  median() {
    awk -v key="$1" '$2 == key { v[n++] = $3 } END {
      if (!n) { print "-"; exit }
      for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      print v[int(n / 2)] }' "$results"
  }
  range() {
    awk -v key="$1" '$2 == key { if (!n || $3 < lo) lo = $3; if (!n || $3 > hi) hi = $3; n++ }
      END { if (n) printf "%s-%s\n", lo, hi; else print "-" }' "$results"
  }
  local renderer=${QT_QUICK_BACKEND:-${QSG_RHI_BACKEND:-station default}}
  echo "RESULT renderer: $renderer, render loop: ${QSG_RENDER_LOOP:-default}, $rows catalogue rows, $pairs pairs"
  for key in idle_cpu_percent rss_mb hwm_mb smaps_anonymous_mb idle_frames_per_s \
    startup_longest startup_over16 first_frame_longest warm_up_longest screens_longest \
    idle_longest run_longest run_over16; do
    echo "RESULT $key median $(median $key) (range $(range $key))"
  done
  local row_name="idle, real binary ($renderer), ${rows} rows"
  printf '@row\t%s\t%s %% CPU, %s MB\t-\t-\t-\t< 1 %% and < 150 MB\n' "$row_name" \
    "$(range idle_cpu_percent)" "$(range rss_mb)"
  printf '@row\t%s\t%s ms (idle %s ms, call and run %s ms)\t-\t-\t-\tnone over 16 ms\n' \
    "UI stalls, start-up, real binary, ${rows} rows" "$(range startup_longest)" \
    "$(range idle_longest)" "$(range run_longest)"
}
if [ "${1:-}" = "--inside" ]; then
  shift
  inside "$@"
  exit 0
fi

make_station_tmp bench-monitor
/usr/bin/python3 "$here/../catalogue/make_workbooks.py" "$tmp" "$rows"
sed -i "s|^product_file_path = .*|product_file_path = $tmp/products_$rows.xlsx|" \
  "$tmp/layout/_internal/config/config.ini"
export monitor_rows=$rows monitor_pairs=$pairs monitor_seconds=$seconds
run_under_xvfb "$binary_dir" --inside "$tmp"
