#!/usr/bin/env bash
# The installed build, as an integrator makes it: `cmake --install` into a temporary
# prefix; the station, the simulator and static/ in <prefix>/lib/tolvar, the links in
# bin/, the desktop entry and the icon where the freedesktop menus look, no path of the
# build or source tree in the binaries. Then the installed `tolvar` runs under Xvfb from an
# empty working directory with a HOME of its own whose ~/.config/Brenvik/Tolvar/config was
# prepared as an installation would: it shows the operator screen, and program 512 typed
# there brings the QR code of "512" and the setup image named by that config.
# Usage: run.sh [DESKTOP_FILE_VALIDATE]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../e2e/lib/station.sh"

inside() {
  local tmp=$1
  local shot=$tmp/shot.png pid="" window=""
  kill_station_on_exit
  start_station station
  wait_running station
  sleep 1.5 # the screens are built and the entry takes focus
  enter_program 512
  local decoded=""
  decodes_512() {
    import -window root "$shot" 2>/dev/null || return 1
    decoded=$(zbarimg -q --raw "$shot" 2>/dev/null || true)
    [ "$decoded" = "512" ]
  }
  wait_for 20 decodes_512 \
    || fail "the installed station never showed the QR code of '512' (last: '$decoded')"
  echo "the installed station's operator screen shows the QR code of 512"
  close_station station
  trap - EXIT
  echo "PASS"
}

if [ "${1:-}" = "--inside" ]; then
  tmp=$2
  prefix=$tmp/prefix
  station=$prefix/bin/tolvar
  layout=$tmp/elsewhere
  inside "$tmp"
  exit 0
fi

validate=${1:-}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tolvar-installed.XXXXXX")
keep=0
trap remove_station_tmp EXIT
prefix=$tmp/prefix

cmake --install "$binary_dir" --prefix "$prefix" >"$tmp/install.log" \
  || fail "cmake --install failed: $(cat "$tmp/install.log")"

# The layout.
app=$prefix/lib/tolvar
for file in "$app/tolvar" "$app/tolvar-plcsim"; do
  [ -x "$file" ] && [ ! -L "$file" ] || fail "no executable $file"
done
for file in static/noto.ttf static/materialdesignicons.ttf static/icon.ico; do
  [ -s "$app/$file" ] || fail "no readable $app/$file"
done
for name in tolvar tolvar-plcsim; do
  [ "$(readlink -f "$prefix/bin/$name")" = "$(readlink -f "$app/$name")" ] \
    || fail "$prefix/bin/$name does not lead to $app/$name"
done
[ "$("$prefix/bin/tolvar" --version)" = "$("$binary_dir/tolvar" --version)" ] \
  || fail "the installed station tells another version"
desktop=$prefix/share/applications/tolvar.desktop
[ -f "$desktop" ] || fail "no desktop entry $desktop"
grep -qx 'Exec=tolvar' "$desktop" && grep -qx 'Icon=tolvar' "$desktop" \
  || fail "the desktop entry does not start tolvar with its icon: $(cat "$desktop")"
/usr/bin/python3 -c 'import sys; from PIL import Image; i = Image.open(sys.argv[1]); sys.exit(i.format != "PNG" or i.size != (64, 64))' \
  "$prefix/share/icons/hicolor/64x64/apps/tolvar.png" || fail "no 64x64 PNG icon in the hicolor theme"
if [ -n "$validate" ]; then
  "$validate" "$desktop" || fail "desktop-file-validate refuses $desktop"
  echo "desktop-file-validate accepts the desktop entry"
fi
# The build links its products with a run path into the build tree; installing drops it.
for file in "$app/tolvar" "$app/tolvar-plcsim"; do
  if readelf -d "$file" | grep -E 'R(UN)?PATH' | grep -qF -e "$binary_dir" -e "$source_dir"; then
    fail "$file looks for libraries in the build or source tree: $(readelf -d "$file" | grep PATH)"
  fi
done
for file in examples/config.ini examples/plc.ini plcsim/README.md; do
  [ -s "$prefix/share/doc/tolvar/$file" ] || fail "no $prefix/share/doc/tolvar/$file"
done
echo "installed layout in $prefix is complete"

# The per-user files, as an installation puts them: the config folder and its settings.
export HOME=$tmp/home
unset XDG_CONFIG_HOME
config=$HOME/.config/Brenvik/Tolvar/config
mkdir -p "$config" "$tmp/data/images" "$tmp/elsewhere"
/usr/bin/python3 "$source_dir/demo/make_images.py" "$tmp/data/images" >/dev/null
cat >"$config/config.ini" <<INI
[Settings]
img_directory = $tmp/data/images
language = English
qr_type = program
INI

if ! run_under_xvfb --inside "$tmp"; then
  keep=1
  echo "station output:" >&2
  cat "$tmp/station.out" "$tmp/station.err" >&2 2>/dev/null || true
  exit 1
fi
[ ! -e "$HOME/.config/Brenvik/Tolvar/error.log" ] \
  || fail "the station wrote a crash report: $(cat "$HOME/.config/Brenvik/Tolvar/error.log")"
[ -z "$(ls -A "$tmp/elsewhere")" ] || fail "the station wrote into its working directory"
echo "PASS"
