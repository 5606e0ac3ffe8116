#!/usr/bin/env python3
"""A panel's shift replayed against the real station, and the renderer's floor window typed
into the same way, in turn in one run, under the same X server (1366 x 768), renderer and
cores. Run by run.sh under Xvfb with DISPLAY, HOME and the layout set.

shift.py STATION LAYOUT FLOOR PICTURE OUT_DIR PROGRAMS REPS STEP_MS TOTAL

PROGRAMS is a file of the shift's program numbers, one a line; each product of it gets, as
an operator gives it: its number typed and Enter (the lookup, the "Calling PLC program..."
popup until the call is done and a poll has closed it), Ctrl+Enter (the start popup), the
machine's run of TOTAL checkpoints STEP_MS apart (each turning green on the screen), its
verdict with the celebration. Every tenth product, the second, is chosen instead through the
line selection and the product list (its number typed into the list's search, the first
row clicked); after the third of every ten the history view is opened and closed. The
floor window gets the same digits and Enter for each product, a second apart.

The station's UI probe (TOLVAR_UI_PROBE, the 1 ms timer) reports every gap of the UI thread;
each gap over 16 ms is given the cause of the step of the shift it began in. For each
renderer (OpenGL; QT_QUICK_BACKEND=software) and each set of cores (two: TOLVAR_BENCH_TWO_CORES
or the first two given; all given), REPS repetitions, the side that starts first
alternating. Memory (resident and anonymous) is sampled after each product's lookup.
"""
import os
import statistics
import subprocess
import sys
import time

station, layout, floor, picture, out_dir, programs_file = sys.argv[1:7]
reps, step_ms, total = int(sys.argv[7]), int(sys.argv[8]), int(sys.argv[9])
with open(programs_file) as f:
    programs = [line.strip() for line in f if line.strip()]
settle_s = 4.0  # after the screens' mark: the catalogue's reads, the first polls
LIMIT = 16.0
# Where the controls are at 1366 x 768: the toolbar's history and lines buttons, the line
# buttons of the selection grid (three a row), the product list's first row.
HISTORY_BUTTON, LINES_BUTTON, FIRST_ROW = (1270, 32), (1331, 32), (400, 282)
LINE_BUTTONS = [(216, 316), (684, 316), (1151, 316), (216, 632), (684, 632), (1151, 632)]
CAUSES = ["typing digits", "lookup, 'Calling PLC program...' popup", "start popup",
          "run: checkpoints turning green", "verdict, celebration", "history view",
          "line selection, product list", "between steps"]


def two_cores():
    chosen = os.environ.get("TOLVAR_BENCH_TWO_CORES")
    if chosen:
        return chosen
    return ",".join(str(c) for c in sorted(os.sched_getaffinity(0))[:2])


def now_ms():
    return time.clock_gettime(time.CLOCK_MONOTONIC) * 1000


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


class Side:
    """One start of the station or of the floor window, with its probe and its output."""

    def __init__(self, side, renderer, cores, n):
        self.side = side
        name = f"{side}-{renderer}-{cores}-{n}"
        self.probe = os.path.join(out_dir, name + ".probe")
        self.out = os.path.join(out_dir, name + ".out")
        open(self.probe, "w").close()
        env = dict(os.environ, TOLVAR_UI_PROBE=self.probe, TOLVAR_UI_PROBE_TICK="1")
        env.pop("QT_QUICK_BACKEND", None)
        if renderer == "software":
            env["QT_QUICK_BACKEND"] = "software"
        command = [station] if side == "station" else [floor, picture]
        if cores == "two":
            command = ["taskset", "-c", two_cores()] + command
        self.phases = []  # (cause, from ms, to ms)
        self.memory = []  # (rss MB, anonymous MB)
        with open(self.out, "w") as out:
            self.proc = subprocess.Popen(command, cwd=layout, env=env, stdout=out,
                                         stderr=subprocess.STDOUT)

    def lines(self):
        with open(self.probe, encoding="utf-8") as f:
            return [line.split() for line in f if line.strip()]

    def said(self, text):
        with open(self.out, encoding="utf-8", errors="replace") as f:
            return f.read().count(text)

    def wait_ready(self):
        deadline = time.monotonic() + 60
        while not any(p[0] == "mark" and p[2] == "screens" for p in self.lines()):
            if time.monotonic() > deadline or self.proc.poll() is not None:
                raise RuntimeError(f"{self.side} made no screens")
            time.sleep(0.05)
        time.sleep(settle_s)
        name = "floor_window" if self.side == "floor" else "Tolvar_v"
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                               capture_output=True, text=True).stdout.split()
        if not found:
            raise RuntimeError(f"{self.side} shows no window")
        self.window = found[0]
        xdotool("windowfocus", "--sync", self.window)

    def phase(self, cause, action):
        begun = now_ms()
        action()
        self.phases.append((cause, begun, now_ms()))

    def sample_memory(self):
        figures = {}
        with open(f"/proc/{self.proc.pid}/smaps_rollup") as f:
            for line in f:
                key = line.split(":")[0]
                if key in ("Rss", "Anonymous"):
                    figures[key] = int(line.split()[1]) / 1024
        self.memory.append((figures["Rss"], figures["Anonymous"]))

    def click(self, point):
        xdotool("mousemove", "--window", self.window, str(point[0]), str(point[1]), "click", "1")

    def wait_said(self, text, count, seconds):
        deadline = time.monotonic() + seconds
        while self.said(text) < count:
            if time.monotonic() > deadline or self.proc.poll() is not None:
                raise RuntimeError(f"the station never said '{text}'")
            time.sleep(0.02)

    def stalls(self, since):
        """(cause, ms) of every gap over the limit that began after `since`."""
        found = []
        for p in self.lines():
            if p[0] != "gap" or float(p[2]) <= LIMIT:
                continue
            end, length = float(p[1]), float(p[2])
            start = end - length
            if start < since:
                continue
            cause = next((c for c, a, b in self.phases if a <= start <= b), "between steps")
            found.append((cause, length))
        return found

    def close(self):
        if getattr(self, "window", None):
            subprocess.run(["xdotool", "windowclose", self.window], check=False)
        try:
            self.proc.wait(20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def type_number(side, program):
    xdotool("type", "--delay", "60", program)


def browse(side, program):
    """The product chosen through the line selection and the product list."""
    line = (int(program) - 1000) % 7  # the catalogue's line of the program
    side.click(LINES_BUTTON)
    time.sleep(1.0)
    side.click(LINE_BUTTONS[line])
    time.sleep(1.0)
    xdotool("type", "--delay", "60", program)
    time.sleep(1.2)  # the list's search waits half a second after the last digit
    chosen = side.said(f"Program chosen on the product list: {program}")
    side.click(FIRST_ROW)
    side.wait_said(f"Program chosen on the product list: {program}", chosen + 1, 10)
    time.sleep(0.5)


def one_product(side, i, program):
    if i % 10 == 1 and (int(program) - 1000) % 7 < len(LINE_BUTTONS):
        side.phase("line selection, product list", lambda: browse(side, program))
    else:
        xdotool("key", "--clearmodifiers", "Escape")
        time.sleep(0.3)
        side.phase("typing digits", lambda: type_number(side, program))
        time.sleep(0.3)
    called = side.said(f"Called prg: {program}")

    def lookup():
        xdotool("key", "--clearmodifiers", "Return")
        side.wait_said(f"Called prg: {program}", called + 1, 20)
        time.sleep(1.5)  # the poll that closes the popup and shows the machine ready
    side.phase("lookup, 'Calling PLC program...' popup", lookup)
    side.sample_memory()
    side.phase("start popup", lambda: (xdotool("key", "--clearmodifiers", "ctrl+Return"),
                                       time.sleep(2.2)))
    side.phase("run: checkpoints turning green",
               lambda: time.sleep((total + 1) * step_ms / 1000 + 1.0))
    side.phase("verdict, celebration", lambda: time.sleep(4.0))
    if i % 10 == 2:
        def history():
            side.click(HISTORY_BUTTON)
            time.sleep(2.5)
            xdotool("key", "--clearmodifiers", "Escape")
            time.sleep(1.0)
        side.phase("history view", history)


def shift(side):
    side.wait_ready()
    begun = now_ms()
    for i, program in enumerate(programs):
        one_product(side, i, program)
    side.sample_memory()
    return begun


def floor_shift(side):
    side.wait_ready()
    begun = now_ms()
    for program in programs:
        side.phase("typing digits", lambda: (type_number(side, program),
                                             xdotool("key", "Return")))
        side.sample_memory()
        time.sleep(1.0)
    side.sample_memory()
    return begun


def one_start(name, renderer, cores, n):
    side = Side(name, renderer, cores, n)
    try:
        begun = (shift if name == "station" else floor_shift)(side)
        gaps = [float(p[2]) for p in side.lines() if p[0] == "gap" and float(p[1]) >= begun]
        return side.stalls(begun), max(gaps, default=0.0), side.memory
    finally:
        side.close()


def report_start(label, stalls, longest, memory):
    by_cause = {}
    for cause, ms in stalls:
        by_cause.setdefault(cause, []).append(ms)
    print(f"{label}: {len(stalls)} stalls over {LIMIT:g} ms, longest gap {longest:.1f} ms, "
          f"memory {memory[0][0]:.0f} -> {memory[-1][0]:.0f} MB resident, "
          f"{memory[0][1]:.0f} -> {memory[-1][1]:.0f} MB anonymous", flush=True)
    for cause in CAUSES:
        if cause in by_cause:
            ms = by_cause[cause]
            print(f"  {cause}: {len(ms)}, median {statistics.median(ms):.1f} ms, "
                  f"largest {max(ms):.1f} ms", flush=True)


def rows(results):
    for (renderer, cores), sides in results.items():
        station_runs, floor_runs = sides.get("station", []), sides.get("floor", [])
        if not station_runs or not floor_runs:
            continue
        stalls = [ms for run in station_runs for _, ms in run[0]]
        counts = "/".join(str(len(run[0])) for run in station_runs)
        causes = {}
        for run in station_runs:
            for cause, _ in run[0]:
                causes[cause] = causes.get(cause, 0) + 1
        spread = ", ".join(f"{c} {causes[c]}" for c in CAUSES if c in causes) or "none"
        largest = max(stalls, default=0.0)
        median = statistics.median(stalls) if stalls else 0.0
        floor_longest = max(run[1] for run in floor_runs)
        floor_over = sum(len(run[0]) for run in floor_runs)
        memory = "; ".join(f"{run[2][0][0]:.0f} -> {run[2][-1][0]:.0f}" for run in station_runs)
        floor_memory = "; ".join(f"{run[2][0][0]:.0f} -> {run[2][-1][0]:.0f}" for run in floor_runs)
        work = f"shift of {len(programs)} products ({renderer}, {cores} cores)"
        print(f"RESULT {work}: stalls over 16 ms {counts} (median {median:.1f}, largest "
              f"{largest:.1f} ms; {spread}); memory {memory} MB; floor typed into: "
              f"{floor_over} over 16 ms, longest gap {floor_longest:.1f} ms, {floor_memory} MB")
        print(f"@row\t{work}: UI stalls over 16 ms\t{counts} (median {median:.1f}, largest "
              f"{largest:.1f} ms)\t-\t{floor_over} (longest gap {floor_longest:.1f} ms)\t"
              f"{spread}\t0 over 16 ms")
        print(f"@row\t{work}: resident memory, first product -> last\t{memory} MB\t-\t"
              f"{floor_memory} MB\t-\tflat from the first product")


def main():
    results = {}
    for renderer in ("opengl", "software"):
        for cores in ("two", "all"):
            for n in range(reps):
                sides = ("floor", "station") if n % 2 == 0 else ("station", "floor")
                for name in sides:
                    label = f"{renderer} {cores} {name} {n + 1}"
                    try:
                        outcome = one_start(name, renderer, cores, n)
                    except (RuntimeError, subprocess.CalledProcessError) as e:
                        print(f"{label}: failed: {e}", flush=True)
                        continue
                    report_start(label, *outcome)
                    results.setdefault((renderer, cores), {}).setdefault(name, []).append(outcome)
    rows(results)


if __name__ == "__main__":
    main()
