#!/usr/bin/env bash
# Frame times while zooming and dragging a 24-megapixel marked picture (zoom_frames) under
# a virtual X server of its own, in a screen of 1600 x 1000. Prints the figures only.
# Usage: run.sh [BUILD_DIR]   (or TOLVAR_BINARY_DIR)
set -euo pipefail
binary_dir=$(cd "${1:-${TOLVAR_BINARY_DIR:?give the build folder}}" && pwd)
program=$binary_dir/bench/marks/zoom_frames
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }
runtime=$(mktemp -d "${TMPDIR:-/tmp}/tolvar-zoom.XXXXXX")
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24 -nolisten tcp" "$program" \
  | grep --line-buffered -E '^(INFO|RESULT) '
