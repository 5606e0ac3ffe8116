"""Reads the simulator's request log of a soak and says how the station treated the
machine's bits: how often a pulse began with its bit already away from rest, and how long
each bit stayed away from rest beyond its pulse, apart for the times when the simulator
answered and when one of its faults was on.

Usage: bits.py SIMULATOR_LOG FAULT_SWITCHES PLC_INI PEER

FAULT_SWITCHES holds one line per switch, "SECONDS OPTIONS", on the same monotonic clock as
the log's time stamps. Prints a summary and @row lines for the closing table of `make bench`.
"""
import re
import sys

# The bits the station writes: their resting value and how long the station's own sequence
# keeps them away from rest (the start pulse 1 s, the call and servo-on pulses 50 ms, manual
# mode from the call's first write to its auto mode, 2.05 s).
BITS = {"sw": (0, 1.0), "call_btn": (0, 0.05), "servo_on": (0, 0.05), "manual_mode": (1, 2.05)}
# Faults under which the simulator still answers every request right.
ANSWERING = {"", "--byte-at-a-time"}

LINE = re.compile(r"^(\d+\.\d+) conn (\d+) cmd 1401 sub 0003 (\S+) x1 \[(\d)\] end ([0-9A-F]{4})$")


def devices(plc_ini):
    names = {}
    with open(plc_ini) as f:
        for line in f:
            key, sep, value = line.partition("=")
            if sep and key.strip() in BITS:
                names[value.strip().upper()] = key.strip()
    return names


def fault_spans(path, end):
    switches = []
    with open(path) as f:
        for line in f:
            at, _, options = line.rstrip("\n").partition(" ")
            switches.append((float(at), options.strip()))
    spans = []
    for i, (at, options) in enumerate(switches):
        until = switches[i + 1][0] if i + 1 < len(switches) else end
        spans.append((at, until, options))
    return spans


def answering(spans, a, b):
    """True when every fault in force between a and b lets the simulator answer."""
    for start, until, options in spans:
        if start < b and until > a and options not in ANSWERING:
            return False
    return True


def main():
    log, switches, plc_ini, peer = sys.argv[1:5]
    names = devices(plc_ini)
    writes = []
    with open(log) as f:
        for line in f:
            m = LINE.match(line.strip())
            if m and m.group(3).upper() in names:
                writes.append((float(m.group(1)), names[m.group(3).upper()], int(m.group(4)),
                               m.group(5) == "0000"))
    if not writes:
        sys.exit("bits: the simulator's log holds no bit writes")
    end = writes[-1][0]
    spans = fault_spans(switches, end) if peer == "simulator" else [(0, end + 1, "--hostile")]
    value, away_since = {}, {}
    found_away, pulses = 0, 0
    longest = {True: (0.0, ""), False: (0.0, "")}
    for at, key, v, applied in writes:
        rest, width = BITS[key]
        if v != rest:
            pulses += 1
            if value.get(key) == v:
                found_away += 1
        if not applied:
            continue
        if v != rest and value.get(key) != v:
            away_since[key] = at
        elif v == rest and key in away_since:
            since = away_since.pop(key)
            beyond = at - since - width
            calm = answering(spans, since, at)
            if beyond > longest[calm][0]:
                longest[calm] = (beyond, f"{key} at {since:.1f}")
        value[key] = v
    left = ", ".join(f"{k} since {t:.1f}" for k, t in away_since.items()) or "none"
    print(f"bits {peer}: {pulses} writes away from rest, {found_away} found the bit already there")
    for calm, label in ((True, "while the simulator answered"), (False, "during a fault")):
        beyond, where = longest[calm]
        print(f"bits {peer}: longest away beyond its pulse {label}: {beyond:.2f} s ({where or '-'})")
    print(f"bits {peer}: left away from rest at the end: {left}")
    print("\t".join(["@row", f"soak, {peer}: pulses that found their bit away from rest",
                     str(found_away), "-", "-", f"of {pulses}", "0"]))
    print("\t".join(["@row", f"soak, {peer}: longest time a bit stayed away beyond its pulse",
                     f"{longest[True][0]:.2f} s answering", "-", "-",
                     f"{longest[False][0]:.2f} s during faults", "<= 3 s while answering"]))
    if away_since:
        sys.exit("bits: a bit was left away from rest after the station closed")


if __name__ == "__main__":
    main()
