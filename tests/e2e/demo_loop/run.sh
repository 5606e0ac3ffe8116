#!/usr/bin/env bash
# End-to-end demo loop: the real station in a development layout of its own, under Xvfb,
# against the PLC simulator. Escape, "512", Enter calls the program; once the run button
# shows "Ready to Run", Ctrl+Enter starts the machine; the start switch must be pulsed
# (written 1, then 0 about a second later), the button must turn orange while the machine
# runs and end green "OK!" (argument "ok", the default) or red "NG!" (argument "ng": the
# simulator ends runs bad).
# With TOLVAR_WRITE_DOCS=1 the final screenshot of the "ok" run is copied to docs/ok-run.png.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/station.sh"

# The run state as the screenshot SHOT shows it: "COLOUR-LENGTH", COLOUR one of green,
# orange, red (the theme's fills for the colours the station names) and LENGTH "short" for
# a verdict ("OK!", "NG!") or "long" for a word or sentence ("ERROR!", "Ready to Run",
# "On Running..."), followed by the width of the lettering;
# "none" when no box of those colours is on the screen (grey, or under a popup's shade).
# The box is the tallest band of one of those colours across the left of the window (the
# 300 px inside a 12 px margin, which it covers in every language); the length is the width
# of its black lettering.
run_button() {
  /usr/bin/python3 - "$1" <<'PY'
import sys
from PIL import Image
colours = {"green": (0, 160, 0), "orange": (255, 165, 0), "red": (255, 0, 0)}
shot = Image.open(sys.argv[1]).convert("RGB")
w, h = shot.size
x0, x1 = 12, min(w - 12, 12 + 300)
px = shot.load()
def near(c, ref):
    return all(abs(a - b) <= 8 for a, b in zip(c, ref))
best = None
for name, ref in colours.items():
    start = prev = None
    for y in range(h):
        hits = sum(near(px[x, y], ref) for x in range(x0, x1, 2))
        if hits * 2 >= 0.6 * (x1 - x0):
            if prev is None or y != prev + 1:
                start = y
            prev = y
            if y - start + 1 >= 40 and (best is None or y - start > best[2] - best[1]):
                best = (name, start, y)
if not best:
    print("none")
    sys.exit()
name, top, bottom = best
xs = [x for y in range(top, bottom + 1) for x in range(x0, x1) if max(px[x, y]) <= 60]
width = max(xs) - min(xs) + 1 if xs else 0
print("%s-%s" % (name, "short" if 0 < width < 160 else "long"), "(%d px of lettering)" % width)
PY
}

inside() {
  local tmp=$1 verdict=$2
  local layout=$tmp/layout out=$tmp/station.out shot=$tmp/shot.png simlog=$tmp/layout/plcsim.log
  local pid="" window=""
  kill_station_on_exit
  start_station station
  wait_started station
  # The first poll of the PLC has been applied: the screen is built and reads the machine.
  wait_for 30 grep -q "Updating state to: normal" "$out" \
    || fail "the station never applied a status poll ('Updating state to: normal')"
  check_running station
  # The entry takes focus shortly after the window appears.
  sleep 1

  local state=""
  shows() {
    import -window root "$shot" 2>/dev/null || return 1
    state=$(run_button "$shot" 2>/dev/null) || return 1
    [ "${state%% *}" = "$1" ]
  }

  xdotool key --clearmodifiers Escape
  sleep 0.3
  xdotool type --delay 60 512
  sleep 0.3
  xdotool key --clearmodifiers Return
  wait_for 20 grep -q "Updating state to: calling" "$out" \
    || fail "Escape, '512', Enter did not start a program call"
  wait_for 60 grep -q "Called prg: 512" "$out" \
    || fail "the program call of 512 never ended ('Called prg: 512')"
  echo "program 512 called"
  # What the machine received, in order: manual mode, program word, call pulse, auto mode,
  # servo-on pulse.
  local writes
  writes=$(sed -n 's/^[0-9.]* conn [0-9]* cmd 1401 sub [0-9A-F]* \([A-Z]*[0-9]* x1 \[[0-9]*\]\) end 0000$/\1/p' "$simlog" | tr '\n' ',')
  case "$writes" in
    "M100 x1 [0],D100 x1 [512],M101 x1 [1],M101 x1 [0],M100 x1 [1],M103 x1 [1],M103 x1 [0],")
      ;;
    *) fail "the machine received an unexpected program call: $writes" ;;
  esac

  wait_for 30 shows green-long \
    || fail "the run button never showed green 'Ready to Run' after the call (last: $state); screenshot kept in $tmp"
  echo "run button: Ready to Run, $state"

  xdotool key --clearmodifiers ctrl+Return
  wait_for 10 grep -q "Ctrl+Enter triggered" "$out" || fail "Ctrl+Enter did not reach the station"

  # The start switch (sw = M104 in demo/plc.ini): 1, then 0 about a second later.
  pulse_done() { grep -q ' M104 x1 \[0\] end 0000$' "$simlog"; }
  wait_for 30 pulse_done || fail "the start switch M104 was never written 0 after Ctrl+Enter: $(grep M104 "$simlog" || true)"
  local on off
  on=$(awk '$8 == "M104" && $10 == "[1]" { print $1; exit }' "$simlog")
  off=$(awk '$8 == "M104" && $10 == "[0]" { print $1; exit }' "$simlog")
  [ -n "$on" ] && [ -n "$off" ] || fail "the start switch M104 was written 0 but never 1"
  local width
  width=$(awk -v a="$on" -v b="$off" 'BEGIN { printf "%.3f", b - a }')
  awk -v d="$width" 'BEGIN { exit !(d >= 0.95 && d <= 10) }' \
    || fail "the start pulse on M104 lasted ${width} s, not about 1 s: $(grep M104 "$simlog")"
  [ "$(grep -c ' M104 x1 ' "$simlog")" = "2" ] || fail "M104 written other than once 1, once 0: $(grep M104 "$simlog")"
  echo "start pulse on M104: 1, then 0 after ${width} s"

  wait_for 30 shows orange-long \
    || fail "the run button never showed orange 'On Running...' (last: $state); screenshot kept in $tmp"
  echo "run button: On Running..., $state"

  local expected=green-short text="OK!"
  if [ "$verdict" = "ng" ]; then expected=red-short text="NG!"; fi
  wait_for 30 shows "$expected" \
    || fail "the run button never showed '$text' ($expected; last: $state); screenshot kept in $tmp"
  echo "run button: $text, $state"

  if [ "$verdict" = "ok" ] && [ "${TOLVAR_WRITE_DOCS:-0}" = "1" ]; then
    mkdir -p "$source_dir/docs"
    cp "$shot" "$source_dir/docs/ok-run.png"
    echo "wrote $source_dir/docs/ok-run.png"
  fi

  close_station station
  trap - EXIT
  check_no_crash_report
  echo "PASS"
}

run_inside_if_asked "$@"

verdict=${1:-ok}
case "$verdict" in
  ok) sim_options=() ;;
  ng) sim_options=(--ng) ;;
  *) fail "usage: run.sh [ok|ng]" ;;
esac

make_station_tmp e2e-loop
# Ten checkpoints 400 ms apart: a run of about 4 s, long enough to be seen running.
start_station_simulator --log --total 10 --step-ms 400 "${sim_options[@]}"
if ! run_inside_under_xvfb "$verdict"; then
  echo "station output:" >&2
  cat "$tmp/station.out" "$tmp/station.err" >&2 2>/dev/null || true
  echo "simulator log (writes): " >&2
  grep ' cmd 1401 ' "$tmp/layout/plcsim.log" >&2 || true
  exit 1
fi
