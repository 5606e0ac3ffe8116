#!/usr/bin/env bash
# Runs the benchmarks of a build; builds nothing. Every executable named bench_* under
# BUILD_DIR/bench, then every bench/*/run.sh, each under a header with its name.
# Usage: bench.sh BUILD_DIR
set -uo pipefail
build=$(cd "${1:?usage: bench.sh BUILD_DIR}" && pwd) || exit 2
root=$(cd "$(dirname "$0")/.." && pwd)
export TOLVAR_SOURCE_DIR=$root TOLVAR_BINARY_DIR=$build
failed=0
ran=0

header() { printf '\n==== %s ====\n' "$1"; }

while IFS= read -r program; do
  header "$(basename "$program")"
  ran=$((ran + 1))
  "$program" || { echo "(ended with status $?)"; failed=$((failed + 1)); }
done < <(find "$build/bench" -type f -name 'bench_*' -perm -u+x 2>/dev/null | sort)

for script in "$root"/bench/*/run.sh; do
  [ -f "$script" ] || continue
  header "$(basename "$(dirname "$script")")/run.sh"
  ran=$((ran + 1))
  bash "$script" "$build" || { echo "(ended with status $?)"; failed=$((failed + 1)); }
done

echo
echo "$ran benchmarks run, $failed failed"
[ "$ran" -gt 0 ] || { echo "no benchmarks found under $build/bench: build them first"; exit 1; }
[ "$failed" = 0 ]
