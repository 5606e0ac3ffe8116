#!/usr/bin/env python3
"""Loads product workbooks the way a Python tool would, on request: openpyxl_load.py
Reads one workbook path per line on standard input, loads it once and answers with one line
"WALL_MS CPU_MS" (wall time and this process's CPU time of that load; interpreter start and
import excluded), so that the caller can interleave its own loads with these."""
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
    print("ready", flush=True)
    for line in sys.stdin:
        path = line.rstrip("\n")
        wall, cpu = time.perf_counter(), time.process_time()
        load(path)
        wall, cpu = time.perf_counter() - wall, time.process_time() - cpu
        print(f"{wall * 1000:.3f} {cpu * 1000:.3f}", flush=True)


if __name__ == "__main__":
    main()
