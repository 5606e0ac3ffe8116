#!/usr/bin/env bash
# The station's command line on the real binary, in a development layout with the PLC
# simulator logging every request, and no display: a line that would open a window fails
# to (the xcb platform without DISPLAY ends the process), so the exit status shows it.
# Each row gives the exit status, what standard output and standard error must hold, and
# the arguments. After each line: no window was made, no request reached the PLC (but the
# check's reads), no file was written (but the export's), no single-instance lock was taken.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/station.sh"

make_station_tmp e2e-command-line
start_station_simulator --log
layout=$tmp/layout
cd "$layout"
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
simlog=$layout/plcsim.log
data=$HOME/.config/Brenvik/Tolvar

# Every file below HOME and the layout with its checksum, but the simulator's log.
files() { find "$HOME" "$layout" -type f ! -path "$simlog" -exec md5sum {} + | sort; }
# Whether FILE is empty (pattern ^$), or a line of it matches the pattern.
says() { if [ "$2" = '^$' ]; then [ ! -s "$1" ]; else grep -Eq -- "$2" "$1"; fi; }
# The simulator's requests so far: one log line each.
requests() { grep -c ' cmd ' "$simlog" || true; }

# status|stdout pattern|stderr pattern|arguments: a line of each stream matches its pattern
# (an extended regular expression; ^$: the stream is empty). The usage follows a refusal.
rows=(
  '0|^usage: tolvar +the operator station|^$|--help'
  '0|^usage: tolvar |^$|-h'
  '0|^usage: tolvar |^$|--checks --help'
  '0|^Tolvar [0-9]+\.[0-9]+$|^$|--version'
  '2|^$|^tolvar: unknown option "--checks"$|--checks'
  '2|^$|^tolvar: unknown option "-platform"$|-platform offscreen'
  '2|^$|^tolvar: unknown option "512"$|512'
  '2|^$|^tolvar: --json goes with --check$|--json'
  '2|^$|^tolvar: --check takes only --json, not "--verbose"$|--check --verbose'
  '2|^$|^tolvar: --check given twice$|--check --check'
  '2|^$|^tolvar: --version takes no other option$|--version --json'
  '2|^$|^tolvar: --check and --export-history are two commands|--check --export-history out.csv'
  '2|^$|--export-history|--export-history'
  '2|^$|--since: not a date|--export-history out.csv --since yesterday'
  '1|^$|No run history|--export-history out.csv'
  '0|^8 of 8 checks hold|^$|--check'
  '0|"format": 1|^$|--check --json'
)

for row in "${rows[@]}"; do
  IFS='|' read -r want out_pattern err_pattern args <<<"$row"
  read -ra argv <<<"$args"
  before_files=$(files)
  before_requests=$(requests)
  status=0
  "$station" "${argv[@]}" >"$tmp/out" 2>"$tmp/err" || status=$?
  label="tolvar $args"
  [ "$status" = "$want" ] || fail "$label: exit status $status, not $want: $(cat "$tmp/out" "$tmp/err")"
  says "$tmp/out" "$out_pattern" || fail "$label: standard output: $(cat "$tmp/out")"
  says "$tmp/err" "$err_pattern" || fail "$label: standard error: $(cat "$tmp/err")"
  if [ "$want" = "2" ] && [[ $args != --export-history* ]]; then
    grep -q '^usage: tolvar ' "$tmp/err" || fail "$label: no usage after the refusal: $(cat "$tmp/err")"
  fi
  ! grep -q "Application started" "$tmp/out" "$tmp/err" || fail "$label: the station started"
  [ ! -e "$data/my_unique_app_mutex.lock" ] || fail "$label: the single-instance lock was taken"
  [ "$(files)" = "$before_files" ] || fail "$label: files changed: $(diff <(echo "$before_files") <(files) || true)"
  # Give the simulator's log a moment: a request would be logged when it is served.
  sleep 0.1
  after=$(requests)
  if [ "$args" = "--check" ] || [ "$args" = "--check --json" ]; then
    # The check reads, one device per request, and writes nothing.
    [ "$after" -gt "$before_requests" ] || fail "$label: the check read nothing"
    ! tail -n "$((after - before_requests))" "$simlog" | grep -q ' cmd 1401 ' \
      || fail "$label: the check wrote to the PLC"
  else
    [ "$after" = "$before_requests" ] || fail "$label: $((after - before_requests)) requests reached the PLC"
  fi
done

# The man page lists every mode and option the usage names.
for option in --help --version --check --json --export-history --since; do
  grep -q -- "${option//-/\\\\-}" "$source_dir/packaging/tolvar.1" || fail "tolvar(1) does not list $option"
done
echo "PASS"
