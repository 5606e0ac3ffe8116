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
# A local PostgreSQL and Mosquitto as the plant, when installed (TOLVAR_DEMO_PLANT=0: none).
plant=""
[ "${TOLVAR_DEMO_PLANT:-1}" = 0 ] || plant=$(bash "$root/scripts/start-plant.sh" "$demo")
station=""
stop_all() {
  [ -z "$station" ] || kill "$station" 2>/dev/null || true
  kill "$sim" 2>/dev/null || true
  # shellcheck disable=SC2086
  [ -z "$plant" ] || kill -INT $plant 2>/dev/null || true
}
trap stop_all EXIT
trap 'exit 130' INT TERM HUP
echo "PLC simulator running (its log: $demo/plcsim.log)"
cd "$demo"
# In the background, so that a signal to this script reaches both at once.
"$build/tolvar" &
station=$!
wait "$station"
