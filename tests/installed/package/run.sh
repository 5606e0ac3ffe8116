#!/usr/bin/env bash
# The Debian package (`make package`): CPack builds it from this build into a folder of
# its own; its control fields, its exact file list (fonts as links to the Debian fonts it
# depends on), lintian without errors; then the package is unpacked into a throw-away
# root, with the fonts it depends on linked in from this system, and the unpacked
# station starts offscreen with a HOME of its own, builds its screens and ends in order
# on SIGTERM.
# Usage: run.sh CPACK
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../e2e/lib/station.sh"
cpack=$1

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tolvar-package.XXXXXX")
keep=0
trap remove_station_tmp EXIT

version=$("$binary_dir/tolvar" --version | sed -n 's/^Tolvar //p')
arch=$(dpkg --print-architecture)
"$cpack" -G DEB --config "$binary_dir/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 \
  || { keep=1; fail "cpack failed: $(tail -n 30 "$tmp/cpack.log")"; }
deb=$tmp/out/tolvar_${version}_${arch}.deb
[ -f "$deb" ] || fail "no $deb: $(ls "$tmp/out")"
echo "built $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB)"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tolvar ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), the station tells $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[[ $(field Description) == "operator station for a MELSEC iQ-R production line"* ]] \
  || fail "Description: $(field Description)"
depends=$(field Depends)
# dpkg-shlibdeps found the libraries; the QML modules, the SQLite driver and fonts are
# declared.
for package in libqt6core6 libqt6quick6 libzip4 libxlsxwriter4 libc6 libstdc++6 \
  qml6-module-qtquick-controls qml6-module-qtquick-dialogs libqt6sql6-sqlite fonts-noto-cjk \
  fonts-materialdesignicons-webfont; do
  [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package: $depends"
done
echo "control fields: tolvar $version $arch, Depends: $depends"

# The file list, exactly: no stray build products, the fonts as links only.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' \
  | sort >"$tmp/files"
cat >"$tmp/expected" <<'LIST'
./usr/bin/tolvar -> ../lib/tolvar/tolvar
./usr/bin/tolvar-plcsim -> ../lib/tolvar/tolvar-plcsim
./usr/lib/tolvar/static/icon.ico
./usr/lib/tolvar/static/materialdesignicons.ttf -> ../../../share/fonts/truetype/materialdesignicons-webfont/materialdesignicons-webfont.ttf
./usr/lib/tolvar/static/noto.ttf -> ../../../share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
./usr/lib/tolvar/tolvar
./usr/lib/tolvar/tolvar-plcsim
./usr/share/applications/tolvar.desktop
./usr/share/doc/tolvar/changelog.gz
./usr/share/doc/tolvar/check-json.md
./usr/share/doc/tolvar/commissioning.md
./usr/share/doc/tolvar/copyright
./usr/share/doc/tolvar/examples/config.ini
./usr/share/doc/tolvar/examples/plc.ini
./usr/share/doc/tolvar/history.md
./usr/share/doc/tolvar/operating.md
./usr/share/doc/tolvar/plcsim/README.md
./usr/share/icons/hicolor/64x64/apps/tolvar.png
./usr/share/man/man1/tolvar-plcsim.1.gz
./usr/share/man/man1/tolvar.1.gz
LIST
diff "$tmp/expected" "$tmp/files" >"$tmp/files.diff" \
  || fail "the package's files differ from the expected list (< expected, > package): $(cat "$tmp/files.diff")"
echo "file list as expected"

# lintian: no errors; what it warns about is printed for the record.
lintian --fail-on error --tag-display-limit 0 "$deb" >"$tmp/lintian.log" 2>&1 || status=$?
cat "$tmp/lintian.log"
[ "${status:-0}" = "0" ] || fail "lintian reports errors"
echo "lintian: no errors"

# Unpacked into a throw-away root; the fonts the package depends on come from this system.
root=$tmp/root
dpkg-deb -x "$deb" "$root"
for font in opentype/noto truetype/materialdesignicons-webfont; do
  mkdir -p "$root/usr/share/fonts/$(dirname "$font")"
  ln -s "/usr/share/fonts/$font" "$root/usr/share/fonts/$font"
done
for font in noto.ttf materialdesignicons.ttf; do
  [ -s "$root/usr/lib/tolvar/static/$font" ] || fail "static/$font of the unpacked package leads nowhere"
done
[ "$("$root/usr/bin/tolvar" --version)" = "Tolvar $version" ] || fail "the unpacked station's --version"

export HOME=$tmp/home QT_QPA_PLATFORM=offscreen
unset XDG_CONFIG_HOME
# No config folder: the first start makes it, with the plc.ini template.
mkdir -p "$HOME" "$tmp/elsewhere"
(cd "$tmp/elsewhere" && exec "$root/usr/bin/tolvar" >"$tmp/station.out" 2>"$tmp/station.err") &
pid=$!
trap 'kill -KILL $pid 2>/dev/null || true; remove_station_tmp' EXIT
wait_for 60 grep -q "Application started" "$tmp/station.out" \
  || { keep=1; fail "the unpacked station never started: $(cat "$tmp/station.out" "$tmp/station.err")"; }
# Without a plc.ini the operator screen's monitor says so once its screen is built.
wait_for 30 grep -q "no plc setting" "$tmp/station.out" \
  || { keep=1; fail "the unpacked station never built its operator screen: $(cat "$tmp/station.out" "$tmp/station.err")"; }
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" = "0" ] || fail "the unpacked station ended with status $status: $(cat "$tmp/station.err")"
[ ! -e "$HOME/.config/Brenvik/Tolvar/error.log" ] \
  || fail "the unpacked station wrote a crash report: $(cat "$HOME/.config/Brenvik/Tolvar/error.log")"
template=$HOME/.config/Brenvik/Tolvar/config/plc.ini
grep -q "Made $template from the template" "$tmp/station.out" \
  || fail "the first start made no plc.ini template: $(cat "$tmp/station.out")"
! grep -qv '^\(#.*\)\?$' "$template" || fail "the template holds a setting in force: $(cat "$template")"
# The commented samples are the ones of the documentation, and read as the station reads.
cmp -s "$root/usr/share/doc/tolvar/examples/plc.ini" "$source_dir/packaging/examples/plc.ini" \
  || fail "the packaged plc.ini sample differs from packaging/examples"
echo "the first start made the config folder and a commented plc.ini template"
echo "the unpacked station started offscreen, built its screens and ended in order"
echo "PASS"
