#!/usr/bin/env bash
# clang-tidy, with the repository's .clang-tidy, over every C++ source of src/, tools/, fuzz/,
# tests/ and bench/ that BUILD_DIR compiles (its compile_commands.json), JOBS files at a
# time. Prints every finding and then each one once, with its check; fails if there is any.
# A source whose preprocessed text, compile command, checks and clang-tidy are those of an
# earlier clean run is not linted again (scripts/lint_files.py; the cache is in
# TOLVAR_LINT_CACHE, default ~/.cache/tolvar-lint; TOLVAR_LINT_CACHE=off lints everything).
# The build's generated files (moc, QML cache, resources) lie under BUILD_DIR and are
# not linted; they need to exist, though, so BUILD_DIR must have been built.
# Usage: scripts/lint-cpp.sh [BUILD_DIR] [JOBS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
build=$(cd "${1:-build}" && pwd -P)
jobs=${2:-$(nproc)}

tidy=$(command -v clang-tidy-14 || command -v clang-tidy || echo clang-tidy)
if [ ! -f "$build/compile_commands.json" ]; then
  echo "lint: no compile_commands.json in $build; run make build first" >&2
  exit 2
fi

log=$(mktemp)
database=$(mktemp -d)
trap 'rm -rf "$log" "$database"' EXIT
cache=${TOLVAR_LINT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tolvar-lint}
[ "$cache" = off ] && cache=$database/cache

# The build's precompiled headers are GCC's; clang-tidy parses every source with its own
# includes only (which also finds an include that only the precompiled header supplied).
sed -E -e 's# -Winvalid-pch##g' -e 's# -include [^ "]*/cmake_pch\.hxx##g' \
  "$build/compile_commands.json" >"$database/compile_commands.json"

# The sources are named by a regular expression over the database's absolute paths: the
# five source folders of this checkout (CMake records physical paths, hence pwd -P above).
root_re=$(printf '%s' "$root" | sed 's/[][\.*^$+?(){}|]/\\&/g')
status=0
python3 "$root/scripts/lint_files.py" "$database" "$root" "$tidy" "$jobs" "$cache" \
  "^$root_re/(src|tools|tests|bench|fuzz)/" >"$log" 2>&1 || status=$?

# clang-tidy counts the warnings it suppressed in Qt's and the system's headers; that is
# not a finding.
grep -v -E "^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$" "$log" || true

# A header's finding is reported once for each source that includes it.
findings=$(grep -E '^/.+:[0-9]+:[0-9]+: (warning|error): ' "$log" | sed "s|^$root/||" | sort -u || true)
if [ -n "$findings" ]; then
  echo
  echo "clang-tidy findings ($(printf '%s\n' "$findings" | wc -l)):"
  printf '%s\n' "$findings"
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "clang-tidy failed (status $status)" >&2
  exit "$status"
fi
echo "clang-tidy: no findings"
