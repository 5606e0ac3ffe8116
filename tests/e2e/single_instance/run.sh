#!/usr/bin/env bash
# Single instance per user, with the real station under Xvfb and a HOME of its own:
# 1. the first start runs; 2. a second start with the same HOME prints "App is already
# running", ends with status 0 and opens no window, the first keeps running; 3. after the
# first has closed in order, a third start runs again.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/station.sh"

inside() {
  tmp=$1
  layout=$tmp/layout
  pid=""
  window=""
  kill_station_on_exit

  start_station first
  local first=$pid
  wait_running first
  sleep 1  # the screens' start-up, so the second start meets a station fully running

  # Second start, same HOME: bounded by `timeout` so that a start that runs is caught.
  local status=0
  (cd "$layout" && exec timeout 60 "$station" >"$tmp/second.out" 2>"$tmp/second.err") || status=$?
  [ "$status" != "124" ] || fail "second start: kept running while the first runs"
  [ "$status" = "0" ] || fail "second start: ended with status $status: $(cat "$tmp/second.err")"
  grep -qx "App is already running" "$tmp/second.out" \
    || fail "second start: no 'App is already running': $(cat "$tmp/second.out")"
  if grep -q "Application started" "$tmp/second.out"; then
    fail "second start: it started an application object"
  fi
  [ "$(station_windows | wc -l)" = "1" ] || fail "second start: there is more than one station window"
  kill -0 "$first" 2>/dev/null || fail "the first station ended when the second started"
  echo "second start refused: App is already running"

  close_station first
  echo "first station closed"

  start_station third
  wait_running third
  if grep -q "App is already running" "$tmp/third.out"; then
    fail "third start: refused after the first had ended"
  fi
  echo "third start runs"
  close_station third
  trap - EXIT
  echo "PASS"
}

run_inside_if_asked "$@"

make_station_tmp e2e-single
if ! run_inside_under_xvfb; then
  echo "kept $tmp for inspection" >&2
  exit 1
fi
