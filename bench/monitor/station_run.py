#!/usr/bin/env python3
"""One start of the real station, as a user starts it, measured from outside and through its
UI probe (TOLVAR_UI_PROBE): run by run.sh under Xvfb, with DISPLAY, HOME and the layout set.

station_run.py STATION LAYOUT OUT_PREFIX MODE SECONDS
  MODE "stalls": the probe's 1 ms timer runs; prints the UI thread's longest gaps during the
                 start-up, while idle, and during a program call and a run
  MODE "cost":   no timer; prints the CPU time per second while idle, the resident memory
                 and the frames drawn while idle
Each figure is one line "NAME VALUE", read by run.sh.
"""
import os
import subprocess
import sys
import time

station, layout, prefix, mode, seconds = sys.argv[1:6]
seconds = float(seconds)
probe = prefix + ".probe"
out = prefix + ".out"
clock_tick = os.sysconf("SC_CLK_TCK")


def now_ms():
    return time.clock_gettime(time.CLOCK_MONOTONIC) * 1000


def wait_for_line(text, limit):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            sys.exit(f"the station ended early with status {proc.returncode}")
        with open(out, encoding="utf-8", errors="replace") as f:
            if text in f.read():
                return
        time.sleep(0.05)
    sys.exit(f"no '{text}' from the station within {limit} s")


def probe_lines():
    with open(probe, encoding="utf-8") as f:
        return [line.split() for line in f]


def gaps_between(start, end):
    return [float(p[2]) for p in probe_lines() if p[0] == "gap" and start <= float(p[1]) <= end]


def frames_between(start, end):
    return sum(1 for p in probe_lines() if p[0] == "frame" and start <= float(p[1]) <= end)


def cpu_seconds():
    with open(f"/proc/{proc.pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / clock_tick  # utime, stime of every thread


def status_kb(key):
    with open(f"/proc/{proc.pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return -1


def report_mappings():
    """The resident memory by mapping, as lines "map RSS_MB ANONYMOUS_MB NAME", largest first:
    the files mapped, summed over their mappings, and the anonymous ones as "[heap]",
    "[stack]" or "[anonymous]"."""
    totals = {}
    name = None
    with open(f"/proc/{proc.pid}/smaps") as f:
        for line in f:
            fields = line.split()
            if "-" in fields[0] and ":" not in fields[0]:
                name = fields[5] if len(fields) > 5 else "[anonymous]"
                if name.startswith("[stack"):
                    name = "[stack]"
                totals.setdefault(name, [0, 0])
            elif fields[0] == "Rss:":
                totals[name][0] += int(fields[1])
            elif fields[0] == "Anonymous:":
                totals[name][1] += int(fields[1])
    for name, (rss, anonymous) in sorted(totals.items(), key=lambda item: -item[1][0]):
        if rss >= 1024:
            print(f"map {rss / 1024:.1f} {anonymous / 1024:.1f} {name}")


def report_gaps(name, gaps):
    longest = max(gaps, default=0.0)
    print(f"{name}_longest {longest:.1f}")
    print(f"{name}_over16 {sum(1 for g in gaps if g > 16)}")


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def find_window():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Tolvar_v1.7"],
                           capture_output=True, text=True).stdout.split()
    return found[0] if found else None


env = dict(os.environ, TOLVAR_UI_PROBE=probe, TOLVAR_UI_PROBE_TICK="1" if mode == "stalls" else "0")
open(probe, "w").close()
started = now_ms()
with open(out, "w") as stdout:
    proc = subprocess.Popen([station], cwd=layout, env=env, stdout=stdout, stderr=subprocess.STDOUT)
try:
    wait_for_line("Application started", 60)
    deadline = time.monotonic() + 60
    while not any(p[0] == "mark" and p[2] == "screens" for p in probe_lines()):
        if time.monotonic() > deadline or proc.poll() is not None:
            sys.exit("the station made no screens")
        time.sleep(0.05)
    # The start-up ends once the catalogue is in place, every start-up step has run and
    # the first polls are applied.
    time.sleep(4)
    settled = now_ms()
    if mode == "stalls":
        report_gaps("startup", gaps_between(started, settled))
        marks = [float(p[1]) for p in probe_lines() if p[0] == "mark" and p[2] == "screens"]
        frames = [float(p[1]) for p in probe_lines() if p[0] == "frame"]
        gaps = [(float(p[1]) - float(p[2]), float(p[1])) for p in probe_lines() if p[0] == "gap"]
        first = frames[0] if frames else started
        # The gap that holds the first frame's swap: the window's first expose.
        report_gaps("first_frame", [end - start for start, end in gaps if start <= first <= end])
        if marks:
            # After that gap: the warm-up, then the screens' creation and first frames.
            report_gaps("warm_up", [end - start for start, end in gaps
                                    if start > first and end < marks[0] - 100])
            report_gaps("screens", [end - start for start, end in gaps
                                    if start > first and marks[0] - 100 <= end <= marks[0] + 1000])
    cpu_before = cpu_seconds()
    time.sleep(seconds)
    idle_end = now_ms()
    cpu = cpu_seconds() - cpu_before
    if mode == "stalls":
        report_gaps("idle", gaps_between(settled, idle_end))
        # A program call, then a start and the run of the simulated machine.
        window = find_window()
        if window:
            xdotool("windowfocus", "--sync", window)
        begun = now_ms()
        xdotool("key", "--clearmodifiers", "Escape")
        xdotool("type", "--delay", "60", "512")
        xdotool("key", "--clearmodifiers", "Return")
        # The machine may hold 512 from an earlier start: then the station prepares it.
        wait_for_line("Updating state to: calling", 30)
        time.sleep(3)
        xdotool("key", "--clearmodifiers", "ctrl+Return")
        time.sleep(8)
        report_gaps("run", gaps_between(begun, now_ms()))
    else:
        elapsed = (idle_end - settled) / 1000
        print(f"idle_cpu_percent {cpu * 100 / elapsed:.2f}")
        print(f"idle_frames_per_s {frames_between(settled, idle_end) / elapsed:.2f}")
        print(f"rss_mb {status_kb('VmRSS') / 1024:.1f}")
        print(f"hwm_mb {status_kb('VmHWM') / 1024:.1f}")
        with open(f"/proc/{proc.pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith(("Rss:", "Anonymous:")):
                    print(f"smaps_{line.split(':')[0].lower()}_mb {int(line.split()[1]) / 1024:.1f}")
        report_mappings()
    sys.stdout.flush()
finally:
    window = find_window()
    if window:
        subprocess.run(["xdotool", "windowclose", window], check=False)
    try:
        proc.wait(20)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
