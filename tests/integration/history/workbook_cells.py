"""Prints the cells of a workbook's first sheet as JSON, for the export tests: one list per
row, each cell as [type, value] with openpyxl's type letter (n number, s text, d date,
f formula, b boolean) and dates in ISO 8601; empty cells as null."""
import datetime
import json
import sys

import openpyxl


def cell(c):
    if c.value is None:
        return None
    value = c.value
    if isinstance(value, (datetime.datetime, datetime.date, datetime.time)):
        value = value.isoformat()
    return [c.data_type, value]


book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
print(json.dumps({"sheet": sheet.title,
                  "rows": [[cell(c) for c in row] for row in sheet.iter_rows()]},
                 ensure_ascii=False))
