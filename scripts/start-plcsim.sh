#!/usr/bin/env bash
# Starts the PLC simulator for a development layout and points the layout's plc.ini at it.
# Usage: start-plcsim.sh BUILD_DIR FOLDER [simulator options...]
# Prints the simulator's process id; the simulator's own output goes to FOLDER/plcsim.log.
set -euo pipefail
build=$(cd "$1" && pwd)
folder=$(cd "$2" && pwd)
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
ini="$folder/_internal/config/plc.ini"
cp "$root/demo/plc.ini" "$ini"
log="$folder/plcsim.log"
: > "$log"
# One client at a time, as a CPU port configured for one SLMP connection serves.
setsid "$build/tools/plcsim/tolvar-plcsim" --config "$ini" --port 0 --max-clients 1 "$@" > "$log" 2>&1 < /dev/null &
pid=$!
for _ in $(seq 1 100); do
  port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$log" | head -n 1)
  if [ -n "$port" ]; then
    sed -i "s/^port = .*/port = $port/" "$ini"
    echo "$pid"
    exit 0
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
echo "the PLC simulator did not start; see $log" >&2
kill "$pid" 2>/dev/null || true
exit 1
