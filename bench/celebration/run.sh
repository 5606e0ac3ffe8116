#!/usr/bin/env bash
# Frame times during standing fireworks shows (celebration_frames) under a virtual X server
# of its own, in a screen of 1600 x 1000, on OpenGL (the default) and on the software
# renderer, each on two cores (TOLVAR_BENCH_TWO_CORES, or the first two given) and on all.
# Prints the figures and a row of the closing table for each; the station's own diagnostic
# lines (its failing polls of a PLC that is off) are left out.
# Usage: run.sh [BUILD_DIR]   (or TOLVAR_BINARY_DIR)
set -euo pipefail
binary_dir=$(cd "${1:-${TOLVAR_BINARY_DIR:?give the build folder}}" && pwd)
program=$binary_dir/bench/celebration/celebration_frames
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }
runtime=$(mktemp -d "${TMPDIR:-/tmp}/tolvar-frames.XXXXXX")
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
two=${TOLVAR_BENCH_TWO_CORES:-$(python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:2])))')}
for renderer in opengl software; do
  for cores in two all; do
    pin=() backend=(-u QT_QUICK_BACKEND)
    [ "$cores" = all ] || pin=(taskset -c "$two")
    [ "$renderer" = opengl ] || backend=(QT_QUICK_BACKEND=software)
    echo "INFO  renderer $renderer, $cores cores"
    out=$runtime/out
    env "${backend[@]}" \
      xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24 -nolisten tcp" \
      "${pin[@]}" "$program" | grep --line-buffered -E '^(INFO|RESULT) ' | tee "$out"
    show=$(sed -n 's/^RESULT render time, show *median *\([0-9.]*\) ms *99% *\([0-9.]*\) ms.*over 16 ms: \([0-9]*\).*/\1 \2 \3/p' "$out")
    plain=$(sed -n 's/^RESULT render time, no show *median *\([0-9.]*\) ms.*/\1/p' "$out")
    read -r median p99 over <<<"$show"
    printf '@row\tcelebration, 1,500 particles, %s, %s cores\t%s / %s ms a frame (median / 99 %%), %s over 16 ms\t-\t%s ms (the screen redrawn, no show)\t%s\t<= 16 ms a frame, drawn\n' \
      "$renderer" "$cores" "$median" "$p99" "$over" "$plain" \
      "$(awk -v a="$median" -v b="$plain" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else print "-" }')"
  done
done
