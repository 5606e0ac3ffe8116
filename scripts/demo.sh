#!/usr/bin/env bash
# Runs the station in a development layout in BUILD_DIR/demo, with sample data and the
# PLC simulator as its machine. Extra arguments go to the simulator (for instance --ng,
# so that runs end NG). The simulator stops with the station.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
demo="$build/demo"
bash "$root/scripts/prepare-layout.sh" "$build" "$demo"
sim=$(bash "$root/scripts/start-plcsim.sh" "$build" "$demo" "$@")
trap 'kill "$sim" 2>/dev/null || true' EXIT
echo "PLC simulator running (its log: $demo/plcsim.log)"
cd "$demo"
"$build/tolvar"
