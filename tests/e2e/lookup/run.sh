#!/usr/bin/env bash
# End-to-end lookup: the real station in a development layout of its own, under Xvfb.
# Escape, "512", Enter; the screen must then show a QR code that decodes to exactly "512".
# With TOLVAR_WRITE_DOCS=1 the final screenshot is copied to docs/screenshot.png.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/station.sh"

# True when the dominant colour of the picture REFERENCE covers at least an eighth of the
# part of the screenshot SHOT left of the QR column: the setup picture is on the screen.
picture_shown() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import sys
from PIL import Image
shot = Image.open(sys.argv[1]).convert("RGB")
ref = Image.open(sys.argv[2]).convert("RGB")
colours = ref.getcolors(ref.width * ref.height)
dominant = max(colours)[1]
area = shot.crop((0, 0, shot.width - 400, shot.height))
near = sum(n for n, c in area.getcolors(area.width * area.height)
           if all(abs(a - b) <= 4 for a, b in zip(c, dominant)))
sys.exit(0 if near * 8 >= area.width * area.height else 1)
PY
}

inside() {
  local tmp=$1
  local layout=$tmp/layout shot=$tmp/shot.png
  local pid="" window=""
  kill_station_on_exit
  start_station station
  wait_running station
  # The screens are built and the entry takes focus shortly after the window appears.
  sleep 1.5

  # Before the lookup: neither the setup picture nor a QR code is on the screen.
  import -window root "$shot" || fail "cannot take a screenshot"
  if zbarimg -q --raw "$shot" >/dev/null 2>&1; then fail "a QR code is on the screen before any lookup"; fi
  if picture_shown "$shot" "$layout/images/512.png"; then fail "the setup picture is on the screen before any lookup"; fi

  xdotool key --clearmodifiers Escape
  sleep 0.3
  xdotool type --delay 60 512
  sleep 0.3
  xdotool key --clearmodifiers Return

  local decoded=""
  decodes_512() {
    import -window root "$shot" 2>/dev/null || return 1
    decoded=$(zbarimg -q --raw "$shot" 2>/dev/null || true)
    [ "$decoded" = "512" ]
  }
  if ! wait_for 20 decodes_512; then
    fail "the screen never showed a QR code of '512' (last decoded: '${decoded}'); screenshot kept in $tmp"
  fi
  echo "QR code on the screen decodes to '$decoded'"
  # Enter also asks the PLC to call the program, which opens a modal "Calling PLC program..."
  # popup that dims the screen; Escape closes it (and does nothing when none is open).
  shown() {
    xdotool key --clearmodifiers Escape
    sleep 0.3
    import -window root "$shot" 2>/dev/null && picture_shown "$shot" "$layout/images/512.png"
  }
  wait_for 20 shown || fail "the setup picture of 512 never appeared on the screen; screenshot kept in $tmp"
  echo "setup picture of 512 is on the screen"

  # One symbol only: the QR of the program, not a stale one beside it.
  local symbols
  symbols=$(zbarimg -q "$shot" 2>/dev/null | grep -c '^QR-Code:' || true)
  [ "$symbols" = "1" ] || fail "expected one QR code on the screen, found $symbols"

  if [ "${TOLVAR_WRITE_DOCS:-0}" = "1" ]; then
    mkdir -p "$source_dir/docs"
    cp "$shot" "$source_dir/docs/screenshot.png"
    echo "wrote $source_dir/docs/screenshot.png"
  fi

  close_station station
  trap - EXIT
  check_no_crash_report
  echo "PASS"
}

run_inside_if_asked "$@"

make_station_tmp e2e-lookup
if ! run_inside_under_xvfb; then
  echo "station output:" >&2
  cat "$tmp/station.out" "$tmp/station.err" >&2 2>/dev/null || true
  exit 1
fi
