#!/usr/bin/env bash
# End-to-end language menu: the real station in a development layout of its own, under
# Xvfb, with an accessibility bus of its own so that its controls are found by their
# accessible names. After a lookup of 512, the control "Language" (named in the language in
# use) opens the menu, and each
# language is chosen in turn: the load button and the program entry's hint must then read
# that language's texts, the settings file must hold it, and the QR code of 512 must stay
# on the screen.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/station.sh"

# Runs accessible.py (Debian's interpreter, which has python3-gi).
accessible() { /usr/bin/python3 "$here/accessible.py" "$@"; }
# The station's text KEY in LANGUAGE, from its text table.
text() { /usr/bin/python3 "$here/../lib/texts.py" "$@"; }

# Clicks the shown control NAME of the role ROLE at its centre.
click_control() {
  local centre
  centre=$(accessible centre "$1" "$2") || fail "no control '$1' ($2) on the screen"
  # shellcheck disable=SC2086 # "X Y"
  xdotool mousemove $centre click 1
}

# True when the screenshot SHOT shows a QR code that decodes to 512.
qr_512_shown() {
  import -window root "$1" 2>/dev/null || return 1
  [ "$(zbarimg -q --raw "$1" 2>/dev/null || true)" = "512" ]
}

# Closes whatever message is open (Escape does nothing when none is).
close_messages() { xdotool key --clearmodifiers Escape; sleep 0.3; }

# The load button's text and the entry's hint in each language, in menu order after English.
languages=("日本語" "Tiếng Việt" "English")
declare -A button_text=(["English"]="Run PLC" ["日本語"]="PLCプログラム呼出" ["Tiếng Việt"]="Chạy PLC")
declare -A hint_text=(["English"]="Enter Program number" ["日本語"]="プログラム番号を入力"
  ["Tiếng Việt"]="Nhập mã số chương trình")

inside() {
  local tmp=$1
  # The accessibility bus lives on a session bus of this run's own.
  if [ "${TOLVAR_E2E_SESSION_BUS:-}" != "1" ]; then
    TOLVAR_E2E_SESSION_BUS=1 exec dbus-run-session -- bash "$0" --inside "$@"
  fi
  local layout=$tmp/layout shot=$tmp/shot.png
  local pid="" window=""
  accessible wake || fail "no accessibility bus"
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  kill_station_on_exit
  start_station station
  wait_running station
  wait_for 30 accessible shown "Run PLC" "push button" \
    || fail "the load button never appeared on the accessibility bus"
  close_messages

  xdotool type --delay 60 512
  xdotool key --clearmodifiers Return
  wait_for 20 qr_512_shown "$shot" || fail "no QR code of 512 after the lookup; screenshot kept in $tmp"
  # The call fails without PLC settings and says so; its message is closed once it is open.
  wait_for 10 grep -q "Lỗi khi giao tiếp với PLC" "$tmp/station.out" \
    || fail "the program call without PLC settings did not fail"
  sleep 0.5
  close_messages
  close_messages

  local language current=English
  for language in "${languages[@]}"; do
    click_control "$(text language "$current")" "push button"
    wait_for 10 accessible shown "$language" "menu item" \
      || fail "the language menu never showed '$language'"
    click_control "$language" "menu item"
    wait_for 10 accessible shown "${button_text[$language]}" "push button" \
      || fail "$language: the load button does not read '${button_text[$language]}'"
    accessible shown "${hint_text[$language]}" "text" \
      || fail "$language: the program entry's hint does not read '${hint_text[$language]}'"
    if accessible shown "$language" "menu item"; then fail "$language: the menu stayed open"; fi
    grep -qxF "language = $language" "$layout/_internal/config/config.ini" \
      || fail "$language: not stored in the settings file: $(cat "$layout/_internal/config/config.ini")"
    wait_for 10 qr_512_shown "$shot" \
      || fail "$language: the QR code of 512 left the screen; screenshot kept in $tmp"
    cp "$shot" "$tmp/$language.png"
    current=$language
    echo "$language: load button '${button_text[$language]}', hint '${hint_text[$language]}', stored, QR code kept"
  done

  close_station station
  trap - EXIT
  check_no_crash_report
  echo "PASS"
}

run_inside_if_asked "$@"

make_station_tmp e2e-language
if ! run_inside_under_xvfb; then
  echo "station output:" >&2
  cat "$tmp/station.out" "$tmp/station.err" >&2 2>/dev/null || true
  exit 1
fi
