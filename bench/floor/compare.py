#!/usr/bin/env python3
"""The station against the renderer's floor (floor_window), started in turn in the same run,
under the same X server, renderer and cores, so that whatever else loads the machine falls
on both sides alike. Run by run.sh under Xvfb with DISPLAY, HOME and the layout set.

compare.py STATION LAYOUT FLOOR PICTURE OUT_DIR PAIRS SECONDS

For each renderer (the default, OpenGL; QT_QUICK_BACKEND=software) and each set of cores
(two, TOLVAR_BENCH_TWO_CORES or the first two given; all given), PAIRS pairs of starts of
each side, the side that starts first alternating from pair to pair. Each start runs twice:
  "stalls": the UI probe's 1 ms timer runs: the first frame's stall, the longest UI-thread
            gap after it until the start-up has settled, the time to the screen's first
            frame, the longest gap while ten digits are typed into the focused text field
  "cost":   no timer: CPU per second and frames drawn while idle, resident memory and its
            anonymous part
Prints each start, then per renderer and cores the ranges of both sides and the ratio of
their medians, and the closing table's rows. With TOLVAR_BENCH_BEFORE naming the station
binary of an earlier build, that one is started in turn as a third side ("before"), so
that a change is measured against the same floor in the same run.
"""
import os
import statistics
import subprocess
import sys
import time

station, layout, floor, picture, out_dir = sys.argv[1:6]
pairs, seconds = int(sys.argv[6]), float(sys.argv[7])
before = os.environ.get("TOLVAR_BENCH_BEFORE")
clock_tick = os.sysconf("SC_CLK_TCK")
settle_s = 4.0  # after the screens' mark: the catalogue's reads, the first polls


def two_cores():
    chosen = os.environ.get("TOLVAR_BENCH_TWO_CORES")
    if chosen:
        return chosen
    return ",".join(str(c) for c in sorted(os.sched_getaffinity(0))[:2])


def now_ms():
    return time.clock_gettime(time.CLOCK_MONOTONIC) * 1000


class Start:
    """One start of one side, measured through its probe and /proc."""

    def __init__(self, side, renderer, cores, mode, n):
        self.side, self.mode = side, mode
        self.probe = os.path.join(out_dir, f"{side}-{renderer}-{cores}-{mode}-{n}.probe")
        open(self.probe, "w").close()
        env = dict(os.environ, TOLVAR_UI_PROBE=self.probe,
                   TOLVAR_UI_PROBE_TICK="1" if mode == "stalls" else "0")
        env.pop("QT_QUICK_BACKEND", None)
        if renderer == "software":
            env["QT_QUICK_BACKEND"] = "software"
        if side == "station":
            command = [station]
        elif side == "before":
            command = [before]
        else:
            command = [floor, picture] + (["--still"] if mode == "cost" else [])
        if cores == "two":
            command = ["taskset", "-c", two_cores()] + command
        self.started = now_ms()
        self.proc = subprocess.Popen(command, cwd=layout, env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)

    def lines(self):
        with open(self.probe, encoding="utf-8") as f:
            return [line.split() for line in f if line.strip()]

    def wait_ready(self):
        deadline = time.monotonic() + 60
        while not self.marks():
            if time.monotonic() > deadline or self.proc.poll() is not None:
                raise RuntimeError(f"{self.side} made no screens")
            time.sleep(0.05)
        time.sleep(settle_s)

    def marks(self):
        return [float(p[1]) for p in self.lines() if p[0] == "mark" and p[2] == "screens"]

    def frames(self):
        return [float(p[1]) for p in self.lines() if p[0] == "frame"]

    def gaps(self):
        return [(float(p[1]) - float(p[2]), float(p[1])) for p in self.lines() if p[0] == "gap"]

    def cpu_seconds(self):
        with open(f"/proc/{self.proc.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / clock_tick

    def memory(self):
        figures = {}
        with open(f"/proc/{self.proc.pid}/smaps_rollup") as f:
            for line in f:
                key = line.split(":")[0]
                if key in ("Rss", "Anonymous"):
                    figures[key.lower()] = int(line.split()[1]) / 1024
        return figures

    def window(self):
        name = "floor_window" if self.side == "floor" else "Tolvar_v"
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                               capture_output=True, text=True).stdout.split()
        return found[0] if found else None

    def close(self):
        window = self.window()
        if window:
            subprocess.run(["xdotool", "windowclose", window], check=False)
        try:
            self.proc.wait(20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def longest(gaps):
    return max(gaps, default=0.0)


def measure_stalls(start):
    start.wait_ready()
    frames = start.frames()
    first = frames[0] if frames else start.started
    mark = start.marks()[0]
    gaps = start.gaps()
    figures = {
        "first_frame_stall": longest([e - s for s, e in gaps if s <= first <= e]),
        "after_first_frame_longest": longest([e - s for s, e in gaps if s > first]),
        "after_first_frame_over16": sum(1 for s, e in gaps if s > first and e - s > 16),
        "screen_shown_ms": min((f for f in frames if f >= mark), default=mark) - start.started,
    }
    window = start.window()
    if window:
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=False)
    begun = now_ms()
    subprocess.run(["xdotool", "type", "--delay", "120", "5120512051"], check=True)
    time.sleep(1.0)  # the station's search waits half a second after the last digit
    typed = [e - s for s, e in start.gaps() if s >= begun]
    figures["typing_longest"] = longest(typed)
    figures["typing_over16"] = sum(1 for g in typed if g > 16)
    return figures


def measure_cost(start):
    start.wait_ready()
    frames_before = len(start.frames())
    cpu_before = start.cpu_seconds()
    begun = time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - begun
    figures = {
        "idle_cpu_percent": (start.cpu_seconds() - cpu_before) * 100 / elapsed,
        "idle_frames_per_s": (len(start.frames()) - frames_before) / elapsed,
    }
    memory = start.memory()
    figures["rss_mb"] = memory["rss"]
    figures["anonymous_mb"] = memory["anonymous"]
    return figures


def one_start(side, renderer, cores, mode, n):
    start = Start(side, renderer, cores, mode, n)
    try:
        return (measure_stalls if mode == "stalls" else measure_cost)(start)
    finally:
        start.close()


def spread(values, places=1):
    return f"{min(values):.{places}f}-{max(values):.{places}f}" if values else "-"


results = {}  # (renderer, cores, side) -> name -> [values]
for renderer in ("opengl", "software"):
    for cores in ("two", "all"):
        for n in range(pairs):
            sides = ("floor", "station") + (("before",) if before else ())
            sides = sides[n % len(sides):] + sides[:n % len(sides)]
            for mode in ("stalls", "cost"):
                for side in sides:
                    try:
                        figures = one_start(side, renderer, cores, mode, n)
                    except (RuntimeError, subprocess.CalledProcessError) as e:
                        print(f"{renderer} {cores} {side} {mode} {n + 1}: failed: {e}", flush=True)
                        continue
                    print(f"{renderer} {cores} {side} {mode} {n + 1}: " +
                          " ".join(f"{k} {v:.2f}" for k, v in figures.items()), flush=True)
                    bucket = results.setdefault((renderer, cores, side), {})
                    for k, v in figures.items():
                        bucket.setdefault(k, []).append(v)

def result_row(work, s, f, unit, goal):
    ms, mf = statistics.median(s), statistics.median(f)
    places = 2 if unit in ("%", "/s") else 1
    ratio = f"{ms / mf:.2f}x" if mf > 0 else f"floor 0, station {ms:.{places}f}"
    own = f", station's own {ms - mf:+.1f} {unit}" if unit == "MB" else ""
    print(f"RESULT   {work}: station {spread(s, places)} {unit}, floor "
          f"{spread(f, places)} {unit}, median ratio {ratio}{own}")
    print(f"@row\t{work}\t{spread(s, places)} {unit}\t-\t"
          f"{spread(f, places)} {unit}\t{ratio}{own}\t{goal}")


# Rows of the closing table: (work, figure, unit, goal), station against floor.
rows = [
    ("idle CPU", "idle_cpu_percent", "%", "<= floor + the poll's cost"),
    ("idle frames", "idle_frames_per_s", "/s", "0 while nothing changes"),
    ("resident memory, idle", "rss_mb", "MB", "station's own <= 25 MB"),
    ("anonymous memory, idle", "anonymous_mb", "MB", "-"),
    ("first frame's stall", "first_frame_stall", "ms", "-"),
    ("longest UI stall after the first frame", "after_first_frame_longest", "ms", "<= 16 ms"),
    ("screen shown after start", "screen_shown_ms", "ms", "no later than before"),
    ("longest UI stall while typing digits", "typing_longest", "ms", "<= 16 ms"),
]
for renderer in ("opengl", "software"):
    for cores in ("two", "all"):
        floor_figures = results.get((renderer, cores, "floor"), {})
        print(f"RESULT {renderer}, {cores} cores:")
        for work, key, unit, goal in rows:
            for side in ("before", "station") if before else ("station",):
                s = results.get((renderer, cores, side), {}).get(key, [])
                f = floor_figures.get(key, [])
                if s and f:
                    result_row(f"{work} ({renderer}, {cores} cores"
                               f"{', before' if side == 'before' else ''})", s, f, unit, goal)
