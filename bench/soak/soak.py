"""Samples a running station and switches the simulator's faults; prints the growth.

Usage: soak.py STATION_PID SIMULATOR_PID CONTROL_FILE PEER MINUTES WARMUP_S SAMPLE_S
               IMAGE_FOLDER TYPING_S SEED STARTING_S SWITCH_LOG

Every SAMPLE_S seconds it reads the station's resident memory (and its anonymous part:
the heap, which is what grows when memory is kept; the file-backed part follows the
machine's page cache), threads, open descriptors and glibc heap arenas from /proc. With PEER "simulator" it writes a random set of the
simulator's fault options into CONTROL_FILE every 5 to 15 s and sends the simulator SIGHUP;
with "hostile" the simulator stays in its hostile mode. Every TYPING_S seconds (0: never)
it types a program number of IMAGE_FOLDER as an operator does (a lookup and a program
call); during the warm-up every program is typed once first, one every 3 s, so that the
measured part sees no picture for the first time. Every STARTING_S seconds after the
warm-up (0: never) it closes any message and starts a run (Escape, Ctrl+Enter). Each fault
switch is written to SWITCH_LOG with its monotonic time, for bits.py. After WARMUP_S
it compares the first and last samples and fits a slope per minute; prints the samples,
the summary and one @row line for the closing table of `make bench`.
"""
import os
import random
import signal
import subprocess
import sys
import time

ARENA = 64 << 20  # glibc's heap size for a thread arena on 64-bit systems


def sample(pid):
    fields = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            fields[key] = value.split()
    rss = int(fields["VmRSS"][0]) / 1024.0
    anon = int(fields["RssAnon"][0]) / 1024.0
    threads = int(fields["Threads"][0])
    fds = len(os.listdir(f"/proc/{pid}/fd"))
    return rss, anon, threads, fds, arenas(pid)


def arenas(pid):
    """Counts the 64 MiB-aligned anonymous reservations that glibc makes per arena."""
    regions = []
    with open(f"/proc/{pid}/maps") as f:
        for line in f:
            parts = line.split()
            if len(parts) > 5:
                continue  # a file or a named region
            start, end = (int(x, 16) for x in parts[0].split("-"))
            regions.append((start, end))
    count, i = 0, 0
    while i < len(regions):
        start, end = regions[i]
        j = i
        while j + 1 < len(regions) and regions[j + 1][0] == end and end - start < ARENA:
            j += 1
            end = regions[j][1]
        if start % ARENA == 0 and end - start == ARENA:
            count += 1
            i = j + 1
        else:
            i += 1
    return count


SWITCHES = [
    [], [], [],  # no fault: the polls succeed between the faults
    ["--refuse"],
    ["--delay-ms", "DELAY"],
    ["--close-mid-frame"],
    ["--byte-at-a-time"],
    ["--wrong-serial"],
    ["--no-online-write"],
    ["--end-code", "C059"],
    ["--end-code", "4031"],
]


def fault_set(rng):
    options = []
    for switch in rng.sample(SWITCHES, rng.choice([1, 1, 2])):
        if options and switch and switch[0] in options:
            continue
        options += [str(rng.randint(100, 6000)) if w == "DELAY" else w for w in switch]
    return options


def switch_faults(control, simulator, options, switch_log):
    with open(control + ".new", "w") as f:
        f.write(" ".join(options) + "\n")
    os.replace(control + ".new", control)
    os.kill(simulator, signal.SIGHUP)
    with open(switch_log, "a") as f:
        f.write(f"{time.monotonic():.3f} {' '.join(options)}\n")


def start_run():
    for keys in ("Escape", "ctrl+Return"):
        subprocess.run(["xdotool", "key", "--clearmodifiers", keys], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        time.sleep(0.3)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rpartition(")")[2].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def type_program(program):
    for args in (["key", "--clearmodifiers", "Escape"], ["type", "--delay", "60", program],
                 ["key", "--clearmodifiers", "Return"]):
        subprocess.run(["xdotool"] + args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.3)


def slope_per_minute(points):
    n = len(points)
    mt = sum(t for t, _ in points) / n
    mv = sum(v for _, v in points) / n
    var = sum((t - mt) ** 2 for t, _ in points)
    return 60.0 * sum((t - mt) * (v - mv) for t, v in points) / var if var else 0.0


def main():
    pid, simulator, control, peer = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
    minutes, warmup, every = float(sys.argv[5]), float(sys.argv[6]), float(sys.argv[7])
    images, typing, seed = sys.argv[8], float(sys.argv[9]), int(sys.argv[10])
    starting, switch_log = float(sys.argv[11]), sys.argv[12]
    open(switch_log, "w").close()
    rng = random.Random(seed)
    programs = sorted(stem for stem, _, ext in (n.partition(".") for n in os.listdir(images))
                      if stem.isdigit() and ext.lower() in ("png", "jpg", "jpeg"))
    if typing <= 0:
        programs = []
    start = time.monotonic()
    end = start + warmup + minutes * 60
    next_switch = start + rng.uniform(5, 15)
    next_program = start + 3
    next_start = start + warmup if starting > 0 else float("inf")
    cpu_at_warmup = None
    first_round = list(programs)
    next_sample = start
    samples = []
    switches = 0
    while time.monotonic() < end:
        now = time.monotonic()
        if peer == "simulator" and now >= next_switch:
            switch_faults(control, simulator, fault_set(rng), switch_log)
            switches += 1
            next_switch = now + rng.uniform(5, 15)
        if programs and now >= next_program:
            type_program(first_round.pop(0) if first_round else rng.choice(programs))
            next_program = now + (3 if first_round else typing)
        if now >= next_start:
            start_run()
            next_start = now + starting
        if cpu_at_warmup is None and now >= start + warmup:
            cpu_at_warmup = (now, cpu_seconds(pid))
        if now >= next_sample:
            try:
                rss, anon, threads, fds, heaps = sample(pid)
            except (FileNotFoundError, ProcessLookupError):
                sys.exit(f"soak: the station ended after {now - start:.0f} s")
            t = now - start
            samples.append((t, rss, anon, threads, fds, heaps))
            print(f"sample {t:7.1f} s  rss {rss:7.1f} MB  anon {anon:7.1f} MB  threads {threads:3d}"
                  f"  fds {fds:3d}  arenas {heaps:2d}", flush=True)
            next_sample += every
        time.sleep(0.05)
    cpu = None
    if cpu_at_warmup:
        at, used = cpu_at_warmup
        cpu = 100.0 * (cpu_seconds(pid) - used) / (time.monotonic() - at)
    if peer == "simulator":
        switch_faults(control, simulator, [], switch_log)
    report(peer, minutes, warmup, samples, switches, cpu)


def growth(kept, column):
    first, last = kept[0][column], kept[-1][column]
    values = [s[column] for s in kept]
    slope = slope_per_minute([(s[0], s[column]) for s in kept])
    return first, last, slope, max(values) - min(values), max(values)


def report(peer, minutes, warmup, samples, switches, cpu):
    kept = [s for s in samples if s[0] >= warmup]
    if len(kept) < 3:
        sys.exit("soak: too few samples after the warm-up")
    first, last = kept[0], kept[-1]
    name = "simulator with fault switches" if peer == "simulator" else "hostile server"
    print(f"soak {peer}: {minutes:g} min after a {warmup:g} s warm-up, {len(kept)} samples"
          + (f", {switches} fault switches" if peer == "simulator" else ""))
    for label, column in (("resident", 1), ("anonymous", 2)):
        a, b, slope, spread, peak = growth(kept, column)
        print(f"soak {peer}: {label} {a:.1f} -> {b:.1f} MB ({b - a:+.1f}), slope {slope:+.2f} MB/min,"
              f" spread {spread:.1f} MB, peak {peak:.1f} MB")
    print(f"soak {peer}: threads {first[3]} -> {last[3]} (max {max(s[3] for s in kept)}),"
          f" descriptors {first[4]} -> {last[4]} (max {max(s[4] for s in kept)}),"
          f" heap arenas {first[5]} -> {last[5]} (max {max(s[5] for s in kept)})")
    if cpu is not None:
        print(f"soak {peer}: CPU {cpu:.2f} % of a core after the warm-up")
    a, b, slope, _, _ = growth(kept, 2)
    print("\t".join([
        "@row", f"soak {minutes:g} min, {name}: anonymous resident MB (first -> last, slope)",
        f"{a:.1f} -> {b:.1f} ({b - a:+.1f}; {slope:+.2f}/min)", "-", "-",
        f"resident {first[1]:.0f} -> {last[1]:.0f} MB, threads {first[3]} -> {last[3]},"
        f" fds {first[4]} -> {last[4]}, arenas {first[5]} -> {last[5]}",
        "no growth beyond noise"]))


if __name__ == "__main__":
    main()
