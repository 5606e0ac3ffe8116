#!/usr/bin/env python3
"""Writes the demo's setup images: one picture per program number, in the formats and
extension spellings that image folders on the line hold."""
import sys
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

IMAGES = {
    "512.png": ("Bracket", (52, 73, 94)),
    "513.PNG": ("Cover plate", (39, 96, 72)),
    "7.jpg": ("Housing", (120, 66, 18)),
    "12.JPG": ("Shaft", (90, 40, 110)),
    "57.jpeg": ("Flange", (30, 90, 130)),
    "1001.png": ("Gear", (110, 30, 40)),
    "2040.JPEG": ("Spacer", (60, 60, 60)),
}


def font(size):
    for path in ("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",):
        try:
            return ImageFont.truetype(path, size)
        except OSError:
            pass
    return ImageFont.load_default()


def make(folder: Path, name: str, label: str, colour):
    image = Image.new("RGB", (1600, 1000), colour)
    draw = ImageDraw.Draw(image)
    for x in range(0, 1600, 100):
        draw.line([(x, 0), (x, 1000)], fill=(255, 255, 255, 40), width=1)
    for y in range(0, 1000, 100):
        draw.line([(0, y), (1600, y)], fill=(255, 255, 255, 40), width=1)
    draw.rounded_rectangle([400, 250, 1200, 750], radius=40, outline="white", width=8)
    program = name.split(".")[0]
    draw.text((800, 430), f"Program {program}", fill="white", anchor="mm", font=font(96))
    draw.text((800, 570), label, fill="white", anchor="mm", font=font(64))
    fmt = "PNG" if name.lower().endswith(".png") else "JPEG"
    image.save(folder / name, fmt)


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for name, (label, colour) in IMAGES.items():
        make(folder, name, label, colour)


if __name__ == "__main__":
    main()
