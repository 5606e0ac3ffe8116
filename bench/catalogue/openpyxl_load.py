#!/usr/bin/env python3
"""Loads a product workbook the way a Python tool would: openpyxl_load.py PATH RUNS
Prints the best time in milliseconds of RUNS loads, interpreter start and import excluded."""
import sys
import time

import openpyxl


def load(path):
    wb = openpyxl.load_workbook(path, read_only=True, data_only=True)
    records = []
    for row in wb["プログレス"].iter_rows(min_row=2, max_col=3, values_only=True):
        if row[0] is not None:
            records.append(tuple("" if v is None else str(v) for v in row))
    wb.close()
    return records


def main():
    best = None
    for _ in range(int(sys.argv[2])):
        start = time.perf_counter()
        load(sys.argv[1])
        elapsed = (time.perf_counter() - start) * 1000
        best = elapsed if best is None else min(best, elapsed)
    print(f"{best:.3f}")


if __name__ == "__main__":
    main()
