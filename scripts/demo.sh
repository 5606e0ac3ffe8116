#!/usr/bin/env bash
# Runs the station in a development layout in BUILD_DIR/demo with sample data.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
demo="$build/demo"
bash "$root/scripts/prepare-layout.sh" "$build" "$demo"
cd "$demo"
exec "$OLDPWD/$build/tolvar"
