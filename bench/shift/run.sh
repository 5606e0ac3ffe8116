#!/usr/bin/env bash
# A panel's shift against the real station in its default configuration, and the renderer's
# floor window typed into the same way, in turn in one run (shift.py): on OpenGL and on the
# software renderer, on two cores and on all, at the panel's 1366 x 768, with the PLC
# simulator running the machine. The layout holds a catalogue of 10,000 rows, a photo of 12
# megapixels for each of the shift's 60 products, marks for 50 of them, and a run history
# of 100,000 runs.
# Usage: run.sh [BUILD_DIR] [--shift-products N] [--shift-reps N]
#   products of the shift replayed (3: the short form of `make bench`; 60: a whole shift),
#   repetitions per renderer and cores (1)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary_dir=$(cd "${1:-${TOLVAR_BINARY_DIR:?give the build folder}}" && pwd)
shift || true
products=3 reps=1 step_ms=500 total=10
while [ $# -gt 0 ]; do
  case $1 in
    --shift-products) products=$2; shift 2 ;;
    --shift-reps) reps=$2; shift 2 ;;
    --inside) break ;;
    *) shift ;; # arguments for the other benchmarks
  esac
done
source "$here/../../tests/e2e/lib/station.sh"
floor=$binary_dir/bench/floor/floor_window
filler=$binary_dir/bench/shift/shift_history
[ -x "$floor" ] && [ -x "$filler" ] || fail "no $floor or $filler: build the benchmarks first"

if [ "${1:-}" = "--inside" ]; then
  tmp=$2
  head -n "$products" "$tmp/programs" >"$tmp/shift"
  /usr/bin/python3 "$here/shift.py" "$station" "$tmp/layout" "$floor" \
    "$tmp/layout/images/512.png" "$tmp" "$tmp/shift" "$reps" "$step_ms" "$total"
  exit 0
fi

make_station_tmp bench-shift
/usr/bin/python3 "$here/../catalogue/make_workbooks.py" "$tmp" 10000 >/dev/null
sed -i "s|^product_file_path = .*|product_file_path = $tmp/products_10000.xlsx|" \
  "$tmp/layout/_internal/config/config.ini"
/usr/bin/python3 "$here/make_inputs.py" "$tmp/layout" 60 50 >"$tmp/programs"
"$filler" "$tmp/layout/_internal/history.sqlite" 100000
start_station_simulator --total "$total" --step-ms "$step_ms"
echo "shift: $products of 60 products, $reps repetitions, load $(cut -d' ' -f1-3 /proc/loadavg)"
xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1366x768x24 -nolisten tcp" \
  bash "$here/run.sh" "$binary_dir" --shift-products "$products" --shift-reps "$reps" --inside "$tmp"
