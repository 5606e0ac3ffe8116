#!/usr/bin/env bash
# End-to-end browsing: the real station with the demo workbook in a development layout of
# its own, under Xvfb, its window at the smallest size it allows (1024 x 640). From the
# operator screen: the line selection button, the line P300, "bra" typed into the search
# field, the first (and only) row left, Bracket, program 512. The operator screen must then
# show the setup picture of 512 and a QR code that decodes to "512", without a PLC call.
# The clicks land where the layouts put the controls at 1024 x 640.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/station.sh"

# True when the dominant colour of the picture REFERENCE covers at least an eighth of the
# part of the window's screenshot SHOT left of the QR column: the setup picture is shown.
picture_shown() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import sys
from PIL import Image
shot = Image.open(sys.argv[1]).convert("RGB")
ref = Image.open(sys.argv[2]).convert("RGB")
dominant = max(ref.getcolors(ref.width * ref.height))[1]
area = shot.crop((0, 0, shot.width - 400, shot.height))
near = sum(n for n, c in area.getcolors(area.width * area.height)
           if all(abs(a - b) <= 4 for a, b in zip(c, dominant)))
sys.exit(0 if near * 8 >= area.width * area.height else 1)
PY
}

inside() {
  local tmp=$1
  local layout=$tmp/layout out=$tmp/station.out shot=$tmp/shot.png
  local pid="" window=""
  kill_station_on_exit
  start_station station
  wait_running station
  # The screens are built and the entry takes focus shortly after the window appears.
  sleep 1.5
  xdotool windowsize "$window" 1024 640
  smallest() {
    local WIDTH=0 HEIGHT=0
    eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(WIDTH|HEIGHT)=')"
    [ "$WIDTH" = 1024 ] && [ "$HEIGHT" = 640 ]
  }
  wait_for 10 smallest || fail "the window did not take the size 1024 x 640"
  sleep 0.5
  # Clicks at X Y of the window, then waits for the screen switch (0.2 s) to end.
  click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.6; }

  xdotool key --clearmodifiers Escape
  sleep 0.3
  click 1000 24 # the operator screen's line selection button, right in its toolbar
  wait_for 10 grep -q "Products in the catalogue: 28" "$out" \
    || fail "the line selection was not entered with the demo catalogue's 28 products"
  click 512 316 # P300, the middle button of the grid's first row, under the status strip
  click 512 186 # the search field under the status strip
  xdotool type --delay 80 bra
  sleep 1 # the search runs once the text has been still for half a second
  click 512 282 # the first row of the list: only Bracket (512) matches "bra" on P300
  wait_for 10 grep -q "Program chosen on the product list: 512" "$out" \
    || fail "no product was chosen; screenshot kept in $tmp: $(import -window "$window" "$shot")"

  local decoded=""
  shows_512() {
    import -window "$window" "$shot" 2>/dev/null || return 1
    decoded=$(zbarimg -q --raw "$shot" 2>/dev/null || true)
    [ "$decoded" = "512" ] && picture_shown "$shot" "$layout/images/512.png"
  }
  wait_for 20 shows_512 \
    || fail "the operator screen did not show 512 (QR code: '$decoded'); screenshot kept in $tmp"
  echo "the operator screen shows the setup picture of 512 and its QR code"
  if grep -q "Updating state to: calling" "$out"; then
    fail "choosing a product had the PLC call it"
  fi

  close_station station
  trap - EXIT
  check_no_crash_report
  echo "PASS"
}

run_inside_if_asked "$@"

make_station_tmp e2e-browsing
if ! run_inside_under_xvfb; then
  echo "station output:" >&2
  cat "$tmp/station.out" "$tmp/station.err" >&2 2>/dev/null || true
  exit 1
fi
