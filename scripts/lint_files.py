#!/usr/bin/env python3
"""clang-tidy over the sources of a compile database, JOBS at a time, with a cache of clean
results.

A source is linted again only when what clang-tidy would read has changed: the cache key
is the source after preprocessing with comments kept (so every header it includes and
every NOLINT comment count), its compile command, the repository's .clang-tidy files and
clang-tidy's version. Only clean results are kept; a source with findings is linted
every time. The checkout's own path is taken out of the key, so clones in other folders
share the cache.

Usage: lint_files.py DATABASE_DIR ROOT TIDY JOBS CACHE_DIR FOLDER_REGEX
Prints each source's clang-tidy output; exits 1 if any source had findings or failed.
"""
import concurrent.futures
import hashlib
import json
import os
import pathlib
import re
import shlex
import subprocess
import sys


def tidy_configs(root):
    base = pathlib.Path(root)
    files = [base / ".clang-tidy"]
    for folder in ("src", "tools", "tests", "bench", "fuzz"):
        files += sorted((base / folder).rglob(".clang-tidy"))
    return b"".join(p.read_bytes() for p in files if p.is_file())


def preprocessed(entry):
    """The source as the compiler sees it, comments kept; None when it cannot be made."""
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    out, skip = [], False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD"):
            continue
        out.append(a)
    run = subprocess.run(out + ["-E", "-C", "-P"], cwd=entry["directory"],
                         capture_output=True)
    return run.stdout if run.returncode == 0 else None


def main():
    database, root, tidy, jobs, cache, folders = sys.argv[1:7]
    entries = {}
    for entry in json.load(open(os.path.join(database, "compile_commands.json"))):
        if re.match(folders, entry["file"]):
            entries.setdefault(entry["file"], entry)  # clang-tidy takes the first entry too
    version = subprocess.run([tidy, "--version"], capture_output=True).stdout
    common = hashlib.sha256(version + tidy_configs(root)).digest()
    os.makedirs(cache, exist_ok=True)
    root_bytes = root.encode()

    def key(entry):
        text = preprocessed(entry)
        if text is None:
            return None
        h = hashlib.sha256(common)
        h.update(entry.get("command", " ".join(entry.get("arguments", []))).replace(
            root, "").encode())
        h.update(text.replace(root_bytes, b""))
        return h.hexdigest()

    def lint(path):
        entry = entries[path]
        k = key(entry)
        if k and os.path.exists(os.path.join(cache, k)):
            return path, True, "", True
        # The build's GCC-only warning options are not clang's to judge.
        run = subprocess.run([tidy, "-p", database, "--quiet",
                              "--extra-arg=-Wno-unknown-warning-option", path],
                             capture_output=True)
        output = (run.stdout + run.stderr).decode(errors="replace")
        clean = run.returncode == 0 and not re.search(r": (warning|error): ", output)
        if clean and k:
            pathlib.Path(cache, k).touch()
        return path, clean, output, False

    failed, cached = 0, 0
    with concurrent.futures.ThreadPoolExecutor(int(jobs)) as pool:
        for path, clean, output, from_cache in pool.map(lint, sorted(entries)):
            cached += from_cache
            failed += not clean
            if output.strip():
                print(output, end="" if output.endswith("\n") else "\n")
    print(f"clang-tidy: {len(entries)} sources, {cached} unchanged since a clean run, "
          f"{failed} with findings or failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
