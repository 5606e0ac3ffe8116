#!/usr/bin/env python3
"""Writes the demo's product workbook: make_workbook.py OUT.xlsx

Worksheet "プログレス": a header row, then program number, product name and machine line.
The programs 7, 12, 57, 512, 513, 1001 and 2040 have setup images in the demo; 513 is
listed twice. The last row's program is a formula with its cached result, as a
spreadsheet program stores it; openpyxl cannot store cached results, so the cell is
patched into the written package.
"""
import re
import sys
import zipfile

import openpyxl

ROWS = [
    (7, "ブラケット A", "P300"),
    (12, "Cover plate", "P400"),
    (57, "取付金具", "P750"),
    (512, "Bracket", "P300"),
    (513, "ベースプレート", "P1000"),
    (513, "ベースプレート", "P1000"),
    (1001, "Housing", "P1300"),
    (2040, "フランジ 大", "P2500"),
    (101, "Spacer", "P110"),
    (102, "スペーサー 2mm", "P110"),
    (205, "Gear wheel", "P2800"),
    (206, "ギア 小", "P2800"),
    (310, "シャフト", "BL300"),
    (311, "Shaft long", "BL300"),
    (420, "パネル 右", "BL600"),
    (421, "パネル 左", "BL600"),
    (530, "Hinge", "P400"),
    (640, "ステー", "P750"),
    (641, "Stay bracket", "P750"),
    (750, "カバー 上", "P1000"),
    (751, "Lid", "P1300"),
    (860, "プレート 穴あき", "P2500"),
    (861, "Rail", "P2800"),
    (970, "ガイド", "BL300"),
    (971, "Guide block", "BL600"),
    (1205, "ホルダー", "P300"),
    (1206, "Holder", "P400"),
]
FORMULA_PROGRAM = 3000  # written as =1000*3, cached 3000


def main():
    out = sys.argv[1]
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "プログレス"
    ws.append(["プログラム", "品名", "ライン"])
    for row in ROWS:
        ws.append(list(row))
    ws.append(["=1000*3", "Formula part", "P110"])
    formula_row = ws.max_row
    wb.save(out)

    # Give the formula cell its cached value, as a spreadsheet program would have saved it.
    with zipfile.ZipFile(out) as z:
        parts = {info.filename: z.read(info.filename) for info in z.infolist()}
    sheet = "xl/worksheets/sheet1.xml"
    xml = parts[sheet].decode("utf-8")
    pattern = re.compile(rf'(<c r="A{formula_row}"[^>]*>)<f>([^<]*)</f>(<v\s*/>|<v></v>)?(</c>)')
    xml, count = pattern.subn(rf"\g<1><f>\g<2></f><v>{FORMULA_PROGRAM}</v>\g<4>", xml)
    if count != 1:
        sys.exit("make_workbook.py: formula cell not found in the written sheet")
    parts[sheet] = xml.encode("utf-8")
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in parts.items():
            z.writestr(name, data)


if __name__ == "__main__":
    main()
