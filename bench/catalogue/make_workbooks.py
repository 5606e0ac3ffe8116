#!/usr/bin/env python3
"""Writes product workbooks of 1,000, 10,000 and 100,000 rows for the catalogue benchmark
(or of the given numbers of rows), as OUT_DIR/products_ROWS.xlsx:
make_workbooks.py OUT_DIR [ROWS...]

Laid out as spreadsheet programs store them: program numbers as numbers, names and lines
in the shared-string table (names mostly distinct, Japanese and Latin), with cell
references and styles. Written directly with zipfile: openpyxl takes minutes for the
largest one.
"""
import os
import sys
import zipfile

SIZES = (1000, 10000, 100000)
LINES = ["P110", "P300", "P400", "P750", "P1000", "P1300", "P2500", "P2800", "BL300", "BL600"]
NAMES = ["ブラケット", "取付金具", "カバー", "ベースプレート", "シャフト", "フランジ", "Bracket",
         "Cover plate", "Housing", "Gear wheel", "Spacer", "ステー", "パネル 右", "パネル 左"]
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def write(path, rows):
    strings, index = [], {}

    def sst(text):
        if text not in index:
            index[text] = len(strings)
            strings.append(text)
        return index[text]

    out = [DECL, f'<worksheet xmlns="{MAIN}" xmlns:r="{REL}"><dimension ref="A1:C{rows + 1}"/>',
           '<sheetViews><sheetView workbookViewId="0"/></sheetViews><sheetData>']
    header = [sst(t) for t in ("プログラム", "品名", "ライン")]
    out.append('<row r="1" spans="1:3">' + "".join(
        f'<c r="{c}1" s="1" t="s"><v>{i}</v></c>' for c, i in zip("ABC", header)) + "</row>")
    for r in range(2, rows + 2):
        n = r - 2
        name = f"{NAMES[n % len(NAMES)]} {n // len(NAMES) + 1:04d}"
        out.append(f'<row r="{r}" spans="1:3"><c r="A{r}"><v>{1000 + n}</v></c>'
                   f'<c r="B{r}" t="s"><v>{sst(name)}</v></c>'
                   f'<c r="C{r}" t="s"><v>{sst(LINES[n % 7 % len(LINES)])}</v></c></row>')
    out.append("</sheetData></worksheet>")
    items = "".join(f"<si><t>{esc(s)}</t></si>" for s in strings)
    parts = {
        "[Content_Types].xml": DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
        '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
        '</Types>',
        "_rels/.rels": DECL + f'<Relationships xmlns="{PKG}"><Relationship Id="rId1" '
        f'Type="{REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml": DECL + f'<workbook xmlns="{MAIN}" xmlns:r="{REL}"><sheets>'
        '<sheet name="プログレス" sheetId="1" r:id="rId1"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels": DECL + f'<Relationships xmlns="{PKG}">'
        f'<Relationship Id="rId1" Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/>'
        f'<Relationship Id="rId2" Type="{REL}/sharedStrings" Target="sharedStrings.xml"/>'
        '</Relationships>',
        "xl/worksheets/sheet1.xml": "".join(out),
        "xl/sharedStrings.xml": DECL + f'<sst xmlns="{MAIN}" count="{2 * rows + 3}" '
        f'uniqueCount="{len(strings)}">{items}</sst>',
    }
    tmp = path + ".tmp"
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            z.writestr(name, text.encode("utf-8"))
    os.replace(tmp, path)


def main():
    os.makedirs(sys.argv[1], exist_ok=True)
    for rows in [int(a) for a in sys.argv[2:]] or SIZES:
        write(os.path.join(sys.argv[1], f"products_{rows}.xlsx"), rows)


if __name__ == "__main__":
    main()
