#!/usr/bin/env bash
# End-to-end commissioning check: the real binary, run as `tolvar --check [--json]` in a
# development layout with the PLC simulator and no display at all. Every check holds (exit
# 0, a line per check, its warnings, what it cannot check and the summary; the JSON document,
# format 1, says the same); with the simulator stopped the PLC check fails (exit 1); a
# command line it does not know gives 2 (the whole table: tests/e2e/command_line).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/station.sh"

make_station_tmp e2e-check
start_station_simulator --program 512
layout=$tmp/layout
cd "$layout"
# No display: the check needs no window system.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

status=0
"$station" --check >"$tmp/check.txt" 2>"$tmp/check.err" || status=$?
[ "$status" = "0" ] || fail "--check ended with $status: $(cat "$tmp/check.txt" "$tmp/check.err")"
[ "$(grep -cE '^(OK  |WARN|FAIL) [a-z.]+: ' "$tmp/check.txt")" = "8" ] \
  || fail "not one line per check: $(cat "$tmp/check.txt")"
[ "$(grep -c '^NOTE not checked: ' "$tmp/check.txt")" -ge 1 ] || fail "nothing said of what it cannot check"
# The demo workbook has programs without a picture and a program twice: warnings.
[ "$(tail -n1 "$tmp/check.txt")" = "8 of 8 checks hold; with warnings: workbook" ] \
  || fail "summary: $(tail -n1 "$tmp/check.txt")"
# Diagnostics go to standard error, and a sound station has none to say.
[ ! -s "$tmp/check.err" ] || fail "diagnostic lines on standard error: $(cat "$tmp/check.err")"
grep -q '^OK   plc: PLC 127.0.0.1:[0-9]* answers in [0-9]* ms; state normal; program_data=512 ' "$tmp/check.txt" \
  || fail "no PLC line: $(cat "$tmp/check.txt")"

# True when the JSON document FILE says `ok` is OK (a Python boolean) and the PLC check
# has `plc_ok`.
json_says() {
  /usr/bin/python3 - "$1" "$2" "$3" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1], encoding="utf-8"))
plc = next(c for c in doc["checks"] if c["name"] == "plc")
want_ok, want_plc = sys.argv[2] == "true", sys.argv[3] == "true"
assert doc["format"] == 1, doc
assert [c["name"] for c in doc["checks"]] == ["layout", "config.ini", "workbook", "pictures", "plc.ini", "plc", "drawings.json", "history"], doc
assert all(c["status"] in ("ok", "warn", "fail") and (c["status"] == "fail") != c["ok"] for c in doc["checks"]), doc
assert all(set(n) == {"what", "how"} for n in doc["not_checked"]), doc
assert doc["ok"] is want_ok, doc["summary"]
assert plc["ok"] is want_plc, plc
if want_plc:
    assert plc["details"]["values"]["program_data"] == 512, plc
    assert len(plc["details"]["values"]) == 27, plc
PY
}

status=0
"$station" --check --json >"$tmp/check.json" 2>"$tmp/check.err" || status=$?
[ "$status" = "0" ] || fail "--check --json ended with $status: $(cat "$tmp/check.json" "$tmp/check.err")"
json_says "$tmp/check.json" true true || fail "the JSON document: $(cat "$tmp/check.json")"

stop_process "$sim"
sim=""
status=0
"$station" --json --check >"$tmp/down.json" 2>"$tmp/down.err" || status=$?
[ "$status" = "1" ] || fail "with the PLC down --check ended with $status"
json_says "$tmp/down.json" false false || fail "the JSON document: $(cat "$tmp/down.json")"

status=0
"$station" --check --verbose >/dev/null 2>"$tmp/usage.err" || status=$?
[ "$status" = "2" ] || fail "an unknown option gave status $status"
grep -q "tolvar --check \[--json\]" "$tmp/usage.err" || fail "no usage line: $(cat "$tmp/usage.err")"
# The check leaves no log or crash report behind.
[ ! -e "$HOME/.config/Brenvik/Tolvar/debug.log" ] || fail "the check wrote debug.log"
[ ! -e "$layout/_internal/error.log" ] || fail "the check wrote a crash report"
[ -z "$(ls -A "$layout/_internal" | grep -i history)" ] || fail "the check left a history file"
echo "PASS"
