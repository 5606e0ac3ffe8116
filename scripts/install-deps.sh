#!/usr/bin/env bash
# Installs the Debian 12 packages that a step of the work needs. Idempotent: only what is
# missing is installed; nothing is asked.
#   install-deps.sh build     building the station, its tests and benchmarks, and running it
#   install-deps.sh test      the above, and what the tests, fuzzing and the linters run
#                             (MinGW-w64 among them: the Windows sources' syntax check)
#   install-deps.sh windows   the above, and Wine for the `windows` label
# (no argument: test)
set -euo pipefail

BUILD=(
  build-essential cmake ninja-build pkg-config ccache lld
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools qt6-tools-dev-tools
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-dialogs qml6-module-qtquick-window qml6-module-qtquick-templates
  qml6-module-qtqml-workerscript qml6-module-qtqml qml6-module-qtquick-shapes
  qml6-module-qttest qml6-module-qtquick-particles qt6-gtk-platformtheme qt6-qpa-plugins
  qml6-module-qt-labs-folderlistmodel
  libqt6svg6 libqt6sql6-sqlite libgl-dev
  libasio-dev libzip-dev libpugixml-dev libqrcodegencpp-dev nlohmann-json3-dev libxlsxwriter-dev
  libpq-dev libmosquitto-dev
  libbenchmark-dev libjpeg62-turbo-dev libpng-dev
  fonts-materialdesignicons-webfont fonts-noto-cjk
  python3 python3-openpyxl python3-pil
)
TEST=(
  clang-format clang-tidy lintian
  clang libfuzzer-14-dev libclang-rt-14-dev
  xvfb xauth xdotool zbar-tools imagemagick x11-utils procps desktop-file-utils
  dbus-daemon dbus-bin at-spi2-core gir1.2-atspi-2.0 python3-gi python3-segno
  g++-mingw-w64-x86-64 libreoffice-calc-nogui util-linux
  postgresql-15 mosquitto mosquitto-clients openssl
)
WINDOWS=(wine64)

case "${1:-test}" in
  build) PACKAGES=("${BUILD[@]}") ;;
  test) PACKAGES=("${BUILD[@]}" "${TEST[@]}") ;;
  windows) PACKAGES=("${BUILD[@]}" "${TEST[@]}" "${WINDOWS[@]}") ;;
  *) echo "usage: install-deps.sh [build|test|windows]" >&2; exit 2 ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
