#!/usr/bin/env python3
"""Writes the workbooks the xlsx reader tests read: make_fixtures.py OUT_DIR

openpyxl writes the ordinary cases. What it cannot write (cached formula results, rich
text with phonetic runs, inline strings, rows and cells without a reference, numbers in
other stored forms, absolute relationship targets, namespace prefixes, broken parts) is
put together here from the XML of the package.
"""
import os
import sys
import zipfile

import openpyxl

CATALOGUE = "プログレス"
MAIN_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG_REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships"
DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'


def package(path, sheets, shared=None, absolute=False, prefix="", extra=None, dimension="A1"):
    """sheets: [(name, sheetData inner XML)]; shared: list of <si> inner XML; dimension:
    the range each worksheet says it spans (a hint to the reader, never checked)."""
    p = prefix + ":" if prefix else ""
    xmlns = f'xmlns:{prefix}="{MAIN_NS}"' if prefix else f'xmlns="{MAIN_NS}"'
    base = "/xl/" if absolute else ""
    parts = {
        "[Content_Types].xml": DECL
        + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/></Types>',
        "_rels/.rels": DECL + f'<Relationships xmlns="{PKG_REL_NS}">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
        'relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
    }
    sheet_list = "".join(
        f'<{p}sheet name="{name}" sheetId="{i + 1}" rel:id="rIdS{i + 1}"/>'
        for i, (name, _) in enumerate(sheets))
    parts["xl/workbook.xml"] = (
        DECL + f'<{p}workbook {xmlns} xmlns:rel="{REL_NS}"><{p}sheets>{sheet_list}'
        f'</{p}sheets></{p}workbook>')
    rels = "".join(
        f'<Relationship Id="rIdS{i + 1}" Type="{REL_NS}/worksheet" '
        f'Target="{base}worksheets/sheet{i + 1}.xml"/>' for i in range(len(sheets)))
    if shared is not None:
        rels += (f'<Relationship Id="rIdSST" Type="{REL_NS}/sharedStrings" '
                 f'Target="{base}strings.xml"/>')
        items = "".join(f"<{p}si>{s}</{p}si>" for s in shared)
        parts["xl/strings.xml"] = (DECL + f'<{p}sst {xmlns} uniqueCount="{len(shared)}">'
                                   f'{items}</{p}sst>')
    parts["xl/_rels/workbook.xml.rels"] = DECL + f'<Relationships xmlns="{PKG_REL_NS}">{rels}</Relationships>'
    for i, (_, data) in enumerate(sheets):
        parts[f"xl/worksheets/sheet{i + 1}.xml"] = (
            DECL + f'<{p}worksheet {xmlns}><{p}dimension ref="{dimension}"/>'
            f'<{p}sheetData>{data}</{p}sheetData></{p}worksheet>')
    parts.update(extra or {})
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            z.writestr(name, text.encode("utf-8") if isinstance(text, str) else text)


def openpyxl_book(path, sheets):
    """sheets: [(name, rows)]"""
    wb = openpyxl.Workbook()
    wb.remove(wb.active)
    for name, rows in sheets:
        ws = wb.create_sheet(name)
        for row in rows:
            ws.append(row)
    wb.save(path)


def write_openpyxl_cases(out):
    openpyxl_book(os.path.join(out, "ordinary.xlsx"), [
        ("Notes", [["not", "the", "catalogue"], [1, 2, 3]]),
        (CATALOGUE, [
            ["番号", "品名", "ライン", "備考"],
            [1234, "Widget", "P300", "ignored column"],
            ["007", "  Gear  ", "P400"],
            [12.5, "ブラケット（大）", "BL600"],
            [57, None, None],
            [None, "no program: skipped", "P750"],
            [],
            [513, "Duplicate", "P1000"],
            [513, "Duplicate", "P1000"],
            [True, "boolean program", "P110"],
        ]),
    ])
    openpyxl_book(os.path.join(out, "header_only.xlsx"), [(CATALOGUE, [["番号", "品名", "ライン"]])])
    openpyxl_book(os.path.join(out, "missing_sheet.xlsx"), [("Sheet1", [["a"], [1]])])


def cell(ref, value, t=None, extra=""):
    ta = f' t="{t}"' if t else ""
    ra = f' r="{ref}"' if ref else ""
    return f"<c{ra}{ta}{extra}>{value}</c>"


def write_handmade_cases(out):
    shared = [
        "<t>番号</t>", "<t>品名</t>", "<t>ライン</t>",
        # Rich text whose phonetic guide must not show up in the name.
        '<r><rPr><b/></rPr><t>取付</t></r><r><t xml:space="preserve"> 金具</t></r>'
        "<rPh sb=\"0\" eb=\"2\"><t>トリツケ</t></rPh><phoneticPr fontId=\"1\"/>",
        "<t>P300</t>",
        '<t xml:space="preserve">  spaced &amp; &lt;kept&gt;  </t>',
        "<t>line_x000D_break</t>",
    ]
    v = lambda x: f"<v>{x}</v>"
    catalogue = "".join([
        '<row r="1">' + cell("A1", v(0), "s") + cell("B1", v(1), "s") + cell("C1", v(2), "s") + "</row>",
        '<row r="2">' + cell("A2", v(7)) + cell("B2", v(3), "s") + cell("C2", v(4), "s") + "</row>",
        # No row reference (row 3), no cell references (columns 1, 2, 3).
        "<row>" + cell(None, v("1234.0")) + cell(None, "<is><t>Inline</t></is>", "inlineStr")
        + cell(None, "<f>\"P\"&amp;400</f>" + v("P400"), "str") + "</row>",
        # Cell references that skip columns; a formula with a cached number.
        '<row r="5" spans="1:9">' + cell("A5", "<f>1000+234</f>" + v("1.234E3"))
        + cell("C5", v(4), "s") + cell("E5", v("ignored"), "str") + "</row>",
        # A formula without a cached result reads as empty: no record.
        '<row r="6">' + cell("A6", "<f>A5*2</f>") + cell("B6", v(5), "s") + "</row>",
        # After a cell with a reference, one without continues from it (B7, C7).
        '<row r="7">' + cell("A7", v(512)) + cell(None, v(5), "s") + cell(None, v(6), "s") + "</row>",
        '<row r="9"><c r="A9" s="1"/></row>',
        '<row r="12">' + cell("A12", "<is><r><t>00</t></r><r><t>8</t></r><rPh><t>ゼロ</t></rPh></is>",
                              "inlineStr") + cell("B12", v("#N/A"), "e") + cell("C12", v(1), "b") + "</row>",
    ])
    forms = "".join([
        "<row>" + "".join(cell(None, v(x)) for x in
                          ["1234", "1234.0", "1.234E3", "12.5", "0.1", "-3", "1E-7", "1E+22",
                           "123456789012345680000", "0.30000000000000004", "-0", "0012"]) + "</row>",
        "<row>" + cell(None, v(1), "b") + cell(None, v(0), "b") + cell(None, v("#DIV/0!"), "e")
        + cell(None, v("2024-03-01T08:30:00"), "d") + cell(None, v("text"), "str")
        + cell(None, "<f>1/0</f>" + v("#DIV/0!"), "e") + cell(None, v(" 007 "), "str") + "</row>",
        "<row r=\"4\">" + cell("B4", v(6), "s") + cell("C4", "<is><t>a&#x3042;&#12356;</t></is>", "inlineStr")
        + cell("D4", "<is><t><![CDATA[<raw> & ]]></t></is>", "inlineStr") + "</row>",
    ])
    package(os.path.join(out, "handmade.xlsx"),
            [("Other", '<row r="1"><c r="A1"><v>1</v></c></row>'), (CATALOGUE, catalogue),
             ("Forms", forms)],
            shared=shared, absolute=True)

    package(os.path.join(out, "prefixed.xlsx"),
            [(CATALOGUE, '<x:row r="1"><x:c r="A1" t="s"><x:v>0</x:v></x:c></x:row>'
                         '<x:row r="2"><x:c r="A2"><x:v>2040</x:v></x:c><x:c r="B2" t="s"><x:v>1</x:v>'
                         '</x:c><x:c r="C2" t="s"><x:v>2</x:v></x:c></x:row>')],
            shared=["<x:t>番号</x:t>", "<x:t>Plate</x:t>", "<x:t>P2800</x:t>"], prefix="x")

    # Dimensions that do not tell the rows the worksheet holds: far more, none readable.
    small = ('<row r="1"><c r="A1" t="s"><v>0</v></c></row>'
             '<row r="2"><c r="A2"><v>31</v></c><c r="B2" t="s"><v>1</v></c>'
             '<c r="C2" t="s"><v>2</v></c></row>')
    for name, dimension in (("wide_dimension.xlsx", "A1:C1048576"),
                            ("odd_dimension.xlsx", "C:A0")):
        package(os.path.join(out, name), [(CATALOGUE, small)],
                shared=["<t>番号</t>", "<t>Plate</t>", "<t>P750</t>"], dimension=dimension)


# The worksheet reader holds 256 KiB of a part at a time.
READER_WINDOW = 256 * 1024


def write_window_edge_case(out):
    """A comment after the root element whose '<' is the last byte of the reader's first
    window: well-formed, so read like any other."""
    rows = ('<row r="1"><c r="A1" t="inlineStr"><is><t>番号</t></is></c></row>'
            '<row r="2"><c r="A2"><v>42</v></c><c r="B2" t="inlineStr"><is><t>Edge</t></is></c>'
            '<c r="C2" t="inlineStr"><is><t>P300</t></is></c></row>')
    head = (DECL + f'<worksheet xmlns="{MAIN_NS}"><dimension ref="A1"/>'
            f'<sheetData>{rows}</sheetData>').encode("utf-8")
    tail = b"</worksheet>"
    padding = b" " * (READER_WINDOW - 1 - len(head) - len(tail))
    sheet = head + padding + tail + b"<!-- after the root -->"
    assert sheet.index(b"<!--") == READER_WINDOW - 1
    package(os.path.join(out, "comment_at_window_end.xlsx"), [(CATALOGUE, "")],
            extra={"xl/worksheets/sheet1.xml": sheet})


def write_broken_cases(out):
    with open(os.path.join(out, "not_a_zip.xlsx"), "w") as f:
        f.write("program,name,line\n7,Widget,P300\n")
    with zipfile.ZipFile(os.path.join(out, "no_workbook.xlsx"), "w") as z:
        z.writestr("readme.txt", "just a zip")
    row = '<row r="2"><c r="A2"><v>7</v></c></row>'
    package(os.path.join(out, "malformed_sheet.xlsx"), [(CATALOGUE, row + '<row r="3"><c r="A3"><v>8</c>')])
    package(os.path.join(out, "malformed_workbook.xlsx"), [(CATALOGUE, row)],
            extra={"xl/workbook.xml": DECL + f'<workbook xmlns="{MAIN_NS}"><sheets><sheet name="x"'})
    package(os.path.join(out, "bad_shared_index.xlsx"),
            [(CATALOGUE, '<row r="2"><c r="A2" t="s"><v>5</v></c></row>')], shared=["<t>only</t>"])
    # A real zip bomb: a few hundred kilobytes inflating to 300 MiB.
    path = os.path.join(out, "zip_bomb.xlsx")
    package(path, [(CATALOGUE, row)], shared=[])
    with zipfile.ZipFile(path) as src:
        members = {n: src.read(n) for n in src.namelist() if n != "xl/strings.xml"}
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
        for name, data in members.items():
            z.writestr(name, data)
        with z.open("xl/strings.xml", "w", force_zip64=True) as member:
            chunk = b"\0" * (1 << 20)
            for _ in range(300):
                member.write(chunk)


LARGE_ROWS = 40000
LARGE_LINES = ["P110", "P300", "P400", "P750", "P1000", "P1300", "P2500"]


def write_large_cases(out):
    """Many times the reader's window, and a shared-string table large enough to be still
    in reading when the worksheet's first rows are; the test computes the same records."""
    lines = len(LARGE_LINES)
    shared = ["<t>番号</t>", "<t>品名</t>", "<t>ライン</t>"] + [f"<t>{x}</t>" for x in LARGE_LINES]
    rows = ['<row r="1">' + cell("A1", "<v>0</v>", "s") + cell("B1", "<v>1</v>", "s")
            + cell("C1", "<v>2</v>", "s") + "</row>"]
    for i in range(LARGE_ROWS):
        r = i + 2
        shared.append(f"<t>Name {i:05d} ブラケット</t>")
        rows.append(f'<row r="{r}" spans="1:3">' + cell(f"A{r}", f"<v>{1000 + i}</v>")
                    + cell(f"B{r}", f"<v>{len(shared) - 1}</v>", "s")
                    + cell(f"C{r}", f"<v>{3 + i % lines}</v>", "s") + "</row>")
    package(os.path.join(out, "large.xlsx"), [(CATALOGUE, "".join(rows))], shared=shared,
            dimension=f"A1:C{LARGE_ROWS + 1}")
    # The same, but for an index beyond the table near the end.
    rows[-2] = rows[-2].replace(f"<v>{len(shared) - 2}</v>", "<v>99999</v>")
    package(os.path.join(out, "large_bad_index.xlsx"), [(CATALOGUE, "".join(rows))], shared=shared)
    # A small catalogue behind 140 MB of elements it skips: a read that takes a while.
    slow_rows = ['<row r="1">' + cell("A1", "<v>0</v>", "s") + "</row>"]
    slow_rows += [f'<row r="{r}">' + cell(f"A{r}", f"<v>{r}</v>") + "</row>" for r in (2, 3, 4)]
    package(os.path.join(out, "slow.xlsx"),
            [(CATALOGUE, "<x/>" * 35_000_000 + "".join(slow_rows))], shared=shared[:1])


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_openpyxl_cases(out)
    write_handmade_cases(out)
    write_window_edge_case(out)
    write_broken_cases(out)
    write_large_cases(out)


if __name__ == "__main__":
    main()
