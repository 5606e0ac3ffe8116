"""The peer of bench_qr: segno writing the same QR codes as PNG into memory.

Reads lines "INDEX COUNT" on standard input, makes COUNT PNGs of text INDEX (the texts
are given as arguments, UTF-8) and answers with one line of the COUNT times in ms.
Error correction L, no larger level, no Micro QR; a text outside ASCII as UTF-8 after
an ECI, as the station encodes it; 10 pixels per module and a 4-module border.
"""
import io
import sys
import time

import segno


def maker(text):
    options = dict(error="l", micro=False, boost_error=False)
    if not text.isascii():
        options.update(encoding="utf-8", eci=True)

    def make():
        out = io.BytesIO()
        segno.make(text, **options).save(out, kind="png", scale=10, border=4)
        return out

    return make


def main():
    makers = [maker(text) for text in sys.argv[1:]]
    for make in makers:
        make()
    print("ready", flush=True)
    for line in sys.stdin:
        index, count = (int(word) for word in line.split())
        times = []
        for _ in range(count):
            start = time.perf_counter()
            make = makers[index]
            make()
            times.append((time.perf_counter() - start) * 1000)
        print(" ".join(f"{t:.5f}" for t in times), flush=True)


if __name__ == "__main__":
    main()
