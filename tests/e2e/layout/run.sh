#!/usr/bin/env bash
# End-to-end layout check: the real station fills a virtual screen of SIZE (WIDTHxHEIGHT),
# in LANGUAGE (English by default), and talks to the PLC simulator. Its accessibility tree,
# read over AT-SPI on a D-Bus session of its own, is checked (check_layout.py) on every
# screen as the operator brings it up: the operator screen before any lookup (the drawing
# tools told disabled) and after program 512 was looked up and called (Escape, "512",
# Enter), the line selection, the product list of P300, the run history, the settings
# dialog and the language menu. On each, every control it must show is there by its name
# in the language, every named control lies wholly inside the window, shown from the first
# time it is shown, clear of every other control except those it holds, the images hold
# nothing, and every button tells its enabled state as it is. The screenshots and the trees
# are kept in $TOLVAR_BINARY_DIR/e2e-screenshots/layout-SIZE[-LANGUAGE]-SCREEN.png and .txt;
# with TOLVAR_WRITE_DOCS=1 those at 1024x640 go to docs/screens/ as well.
# Usage: run.sh WIDTHxHEIGHT [LANGUAGE]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/station.sh"

size=${1:-}
[[ $size =~ ^[0-9]+x[0-9]+$ ]] || fail "usage: run.sh WIDTHxHEIGHT [LANGUAGE]"
language=${2:-English}
case $language in
  English) tag="" short=en ;;
  日本語) tag="-ja" short=ja ;;
  "Tiếng Việt") tag="-vi" short=vi ;;
  *) fail "unknown language: $language" ;;
esac
shots=$binary_dir/e2e-screenshots

# A session bus from a config of our own: it starts no service on demand, so every process
# on it is one this script started. Exports DBUS_SESSION_BUS_ADDRESS; sets `bus_pid`.
start_session_bus() {
  cat >"$tmp/session.conf" <<CONF
<busconfig>
  <type>session</type>
  <listen>unix:dir=$tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  dbus-daemon --config-file="$tmp/session.conf" --nofork --nopidfile --print-address=3 \
    3>"$tmp/bus.address" 2>"$tmp/bus.err" &
  bus_pid=$!
  bus_up() { [ -s "$tmp/bus.address" ]; }
  wait_for 10 bus_up || fail "the D-Bus session did not start: $(cat "$tmp/bus.err")"
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$tmp/bus.address")
  export DBUS_SESSION_BUS_ADDRESS
}

# True once NAME has an owner on the bus BUS (an address), without starting anything.
owned() {
  dbus-send --bus="$1" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$2" 2>/dev/null | grep -q 'boolean true'
}

# The accessibility bus (at-spi-bus-launcher, which runs its own dbus-daemon and ends it
# with itself) and its registry, before the station starts: Qt never starts the bus, it
# joins the one it finds. Sets `launcher_pid` and `registry_pid`.
start_accessibility_bus() {
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$tmp/launcher.out" 2>&1 &
  launcher_pid=$!
  wait_for 10 owned "$DBUS_SESSION_BUS_ADDRESS" org.a11y.Bus \
    || fail "the accessibility bus did not start: $(cat "$tmp/launcher.out")"
  local a11y
  a11y=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress | tr -d ' ') || true
  [ -n "$a11y" ] || fail "the accessibility bus has no address"
  # Given the bus, the registry does not look for it on the X display (which, with the
  # machine loaded by other test runs, it once failed to open and then was not seen on the
  # bus within the wait).
  AT_SPI_BUS_ADDRESS=$a11y /usr/libexec/at-spi2-registryd >"$tmp/registry.out" 2>&1 &
  registry_pid=$!
  wait_for 20 owned "$a11y" org.a11y.atspi.Registry \
    || fail "the accessibility registry did not start: $(cat "$tmp/registry.out")"
}

# True once the screenshot SHOT shows a QR code of exactly "512".
qr_shows_512() {
  import -window root "$1" 2>/dev/null || return 1
  [ "$(zbarimg -q --raw "$1" 2>/dev/null || true)" = "512" ]
}

# Everything this script started, last started first; `tmp` too unless `keep` is 1 (a
# failure of the harness: the station's output is printed, `tmp` kept to look into).
cleanup() {
  if [ "$keep" = "1" ] && [ -f "$tmp/station.out" ]; then
    echo "station output (kept in $tmp):" >&2
    cat "$tmp/station.out" "$tmp/station.err" >&2 || true
  fi
  stop_process "${checker:-}"
  stop_process "${pid:-}"
  stop_process "${registry_pid:-}"
  stop_process "${launcher_pid:-}"
  stop_process "${bus_pid:-}"
  stop_process "${xvfb_pid:-}"
  stop_process "${sim:-}"
  remove_station_tmp
}

make_station_tmp "e2e-layout-$size$tag"
# Until the layout itself is judged, a failure is the harness's.
keep=1
pid="" window="" checker="" registry_pid="" launcher_pid="" bus_pid="" xvfb_pid="" sim=""
trap cleanup EXIT
trap 'keep=0; exit 143' TERM
trap 'keep=0; exit 130' INT
layout=$tmp/layout out=$tmp/station.out
export XDG_RUNTIME_DIR=$tmp/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset AT_SPI_BUS_ADDRESS

sed -i "s/^language = .*/language = $language/" "$layout/_internal/config/config.ini"
# Twenty checkpoints: the whole row is shown.
sim=$(bash "$source_dir/scripts/start-plcsim.sh" "$binary_dir" "$layout" --total 20) \
  || fail "the PLC simulator did not start"
start_xvfb "$size"
start_session_bus
start_accessibility_bus
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# Runs Debian's interpreter, which has python3-gi.
accessible() { /usr/bin/python3 "$source_dir/tests/e2e/language/accessible.py" "$@"; }
text() { /usr/bin/python3 "$source_dir/tests/e2e/lib/texts.py" "$@"; }

# Clicks the shown control NAME of the role ROLE at its centre.
click_control() {
  local centre
  wait_for 10 accessible shown "$1" "$2" || fail "no control '$1' ($2) on the screen"
  centre=$(accessible centre "$1" "$2") || fail "no control '$1' ($2) on the screen"
  # shellcheck disable=SC2086 # "X Y"
  xdotool mousemove $centre click 1
  sleep 0.8
}

verdict=0
mkdir -p "$shots"
# Checks the screen NAME and keeps its tree and screenshot; a failing check fails the test
# at its end, after every screen was looked at.
check_screen() {
  local name=$1 status=0 base="$shots/layout-$size$tag-$1"
  # In the background, so that a TERM or an interrupt reaches the trap at once.
  timeout 60 /usr/bin/python3 "$here/check_layout.py" "$size" "$base.txt" "$name" "$language" &
  checker=$!
  wait "$checker" || status=$?
  checker=""
  import -window root "$base.png" || fail "cannot take a screenshot"
  echo "$name: screenshot $base.png, accessible tree $base.txt"
  [ "$status" -le 1 ] || fail "the station's accessible tree could not be read on '$name' (status $status)"
  [ "$status" = "0" ] || verdict=1
  if [ "${TOLVAR_WRITE_DOCS:-0}" = "1" ] && [ "$size" = "1024x640" ]; then
    mkdir -p "$source_dir/docs/screens"
    cp "$base.png" "$source_dir/docs/screens/$name-$short.png"
  fi
}

start_station station
wait_started station
wait_for 30 grep -q "Updating state to: normal" "$out" \
  || fail "the station never applied a status poll ('Updating state to: normal')"
check_running station
# The entry takes focus shortly after the window appears; the take-over of the PLC's
# program 0, which has no picture, leaves its message to close.
sleep 1
xdotool key --clearmodifiers Escape
check_screen operator_start
xdotool type --delay 60 512
sleep 0.3
xdotool key --clearmodifiers Return
wait_for 30 grep -q "Called prg: 512" "$out" || fail "the program call of 512 never ended ('Called prg: 512')"
# Closes a message, if one is still open.
xdotool key --clearmodifiers Escape
wait_for 20 qr_shows_512 "$tmp/shot.png" || fail "the screen never showed the QR code of 512; screenshot kept in $tmp"
check_screen operator

click_control "$(text browse_lines "$language")" "push button"
check_screen lines
click_control P300 "push button"
check_screen products
xdotool key --clearmodifiers Escape
sleep 0.8
click_control "$(text history "$language")" "push button"
check_screen history
xdotool key --clearmodifiers Escape
sleep 0.5
click_control "$(text settings "$language")" "push button"
check_screen settings
xdotool key --clearmodifiers Escape
sleep 0.5
click_control "$(text language "$language")" "push button"
check_screen menu
xdotool key --clearmodifiers Escape
sleep 0.5

close_station station
check_no_crash_report
keep=0
[ "$verdict" = "0" ] || fail "the layout fails at $size in $language (see above)"
echo "PASS"
