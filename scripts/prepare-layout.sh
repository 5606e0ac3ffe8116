#!/usr/bin/env bash
# Prepares a development layout in FOLDER: _internal/static (fonts, icon),
# _internal/config/config.ini naming FOLDER/images, and the sample setup images.
# Usage: prepare-layout.sh BUILD_DIR FOLDER
set -euo pipefail
build=$(cd "$1" && pwd)
folder=$2
root=$(cd "$(dirname "$0")/.." && pwd)
# Debian's interpreter, which has the python3-pil and python3-openpyxl packages.
PYTHON=${PYTHON:-/usr/bin/python3}
mkdir -p "$folder/_internal/static" "$folder/_internal/config" "$folder/images"
folder=$(cd "$folder" && pwd)
cp -f "$build/static/"* "$folder/_internal/static/"
"$PYTHON" "$root/demo/make_images.py" "$folder/images"
if [ -f "$root/demo/make_workbook.py" ]; then
  "$PYTHON" "$root/demo/make_workbook.py" "$folder/products.xlsx"
fi
if [ ! -f "$folder/_internal/config/config.ini" ]; then
  cat > "$folder/_internal/config/config.ini" <<INI
[Settings]
img_directory = $folder/images
product_file_path = $folder/products.xlsx
language = English
qr_type = program

INI
fi
