#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing the station need.
# Idempotent: only what is missing is installed; nothing is asked.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache lld clang-format clang-tidy lintian
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools qt6-tools-dev-tools
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-dialogs qml6-module-qtquick-window qml6-module-qtquick-templates
  qml6-module-qtqml-workerscript qml6-module-qtqml qml6-module-qtquick-shapes
  qml6-module-qttest qml6-module-qtquick-particles qt6-gtk-platformtheme qt6-qpa-plugins
  qml6-module-qt-labs-folderlistmodel
  libqt6svg6 libqt6sql6-sqlite libgl-dev
  libasio-dev libzip-dev libpugixml-dev libqrcodegencpp-dev nlohmann-json3-dev
  libbenchmark-dev
  g++-mingw-w64-x86-64
  clang libfuzzer-14-dev libclang-rt-14-dev
  fonts-materialdesignicons-webfont fonts-noto-cjk
  xvfb xauth xdotool zbar-tools imagemagick x11-utils procps desktop-file-utils
  dbus-daemon dbus-bin at-spi2-core gir1.2-atspi-2.0 python3-gi
  python3 python3-openpyxl python3-pil python3-segno libjpeg62-turbo-dev libpng-dev
)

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
