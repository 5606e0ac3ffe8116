#!/usr/bin/env python3
"""The inputs of a shift in a development layout: a photo of 12 megapixels (4000 x 3000
JPEG, camera-like noise over a gradient, so that it decodes as a photo does) for each of
the shift's products, and marks for the first MARKED of them in the marks file.
make_inputs.py LAYOUT PRODUCTS MARKED

Prints the shift's program numbers, one a line: spread over the catalogue's programs
1000 ... 10999. A few distinct photos are written and copied under each program's name:
a decode costs the same, and writing sixty takes minutes.
"""
import json
import os
import shutil
import sys

from PIL import Image, ImageDraw

layout, products, marked = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
images = os.path.join(layout, "images")
programs = [1000 + (i * 163) % 10000 for i in range(products)]
DISTINCT = 4


def photo(path, seed):
    size = (4000, 3000)
    base = Image.linear_gradient("L").resize(size).convert("RGB")
    noise = Image.effect_noise(size, 40 + seed * 5).convert("RGB")
    picture = Image.blend(base, noise, 0.35)
    draw = ImageDraw.Draw(picture)
    for k in range(12):
        x, y = 300 + k * 290, 400 + (k * 733 + seed * 97) % 2000
        draw.rectangle((x, y, x + 220, y + 400), outline=(200, 60 + k * 10, 40), width=12)
    picture.save(path, "JPEG", quality=90)


written = []
for i, program in enumerate(programs):
    path = os.path.join(images, f"{program}.jpg")
    if i < DISTINCT:
        photo(path, i)
        written.append(path)
    else:
        shutil.copyfile(written[i % DISTINCT], path)

marks = {}
for i, program in enumerate(programs[:marked]):
    marks[str(program)] = {str(cp): [{"x": 60 + (cp * 67 + i * 13) % 700 + d * 9,
                                      "y": 60 + (cp * 41 + i * 29) % 480}
                                     for d in range(1 + cp % 3)]
                           for cp in range(1, 11)}
config = os.path.join(layout, "_internal", "config")
os.makedirs(config, exist_ok=True)
with open(os.path.join(config, "drawings.json"), "w", encoding="utf-8") as f:
    json.dump(marks, f, indent=4)
print("\n".join(str(p) for p in programs))
