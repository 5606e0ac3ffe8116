#!/usr/bin/env bash
# Runs the benchmarks of a build; builds nothing. Every executable named bench_* under
# BUILD_DIR/bench, then every bench/*/run.sh, each under a header with its name.
# A benchmark adds a line to the closing table by printing
#   @row<TAB>work<TAB>tolvar<TAB>peer<TAB>floor<TAB>ratios<TAB>goal
# (a field it has nothing for is "-"); the table lists the rows in the order they came.
# Usage: bench.sh BUILD_DIR [ARGS passed to every run.sh]
set -uo pipefail
build=$(cd "${1:?usage: bench.sh BUILD_DIR}" && pwd) || exit 2
shift
root=$(cd "$(dirname "$0")/.." && pwd)
export TOLVAR_SOURCE_DIR=$root TOLVAR_BINARY_DIR=$build
failed=0
ran=0
rows=$(mktemp)
log=$(mktemp)
trap 'rm -f "$rows" "$log"' EXIT

header() { printf '\n==== %s ====\n' "$1"; }

# Shows a benchmark's output as it comes and keeps its table rows.
keep_rows() {
  tee "$log"
  grep $'^@row\t' "$log" | cut -f2- >>"$rows"
}

while IFS= read -r program; do
  header "$(basename "$program")"
  ran=$((ran + 1))
  "$program" 2>&1 | keep_rows
  status=${PIPESTATUS[0]}
  [ "$status" = 0 ] || { echo "(ended with status $status)"; failed=$((failed + 1)); }
done < <(find "$build/bench" -type f -name 'bench_*' -perm -u+x 2>/dev/null | sort)

for script in "$root"/bench/*/run.sh; do
  [ -f "$script" ] || continue
  header "$(basename "$(dirname "$script")")/run.sh"
  ran=$((ran + 1))
  bash "$script" "$build" "$@" 2>&1 | keep_rows
  status=${PIPESTATUS[0]}
  [ "$status" = 0 ] || { echo "(ended with status $status)"; failed=$((failed + 1)); }
done

echo
echo "$ran benchmarks run, $failed failed"
if [ -s "$rows" ]; then
  echo
  echo "| work | Tolvar | peer | floor | ratios | goal |"
  echo "|---|---|---|---|---|---|"
  while IFS=$'\t' read -r work tolvar peer floor ratios goal; do
    echo "| $work | $tolvar | ${peer:--} | ${floor:--} | ${ratios:--} | ${goal:--} |"
  done <"$rows"
fi
[ "$ran" -gt 0 ] || { echo "no benchmarks found under $build/bench: build them first"; exit 1; }
[ "$failed" = 0 ]
