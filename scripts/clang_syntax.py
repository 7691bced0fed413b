#!/usr/bin/env python3
"""Checks that every source the build compiles is accepted by clang: each entry of a
build's compile_commands.json is run again through clang++ -fsyntax-only with the same
include paths, definitions and language flags (GCC-only flags left out), several at a
time. Exits 1 and prints clang's errors when any source is rejected.

    clang_syntax.py BUILD_DIR [JOBS]
"""
import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

# Flags that only steer GCC's code generation or warnings; clang's syntax pass needs none.
GCC_ONLY = ("-Wno-subobject-linkage", "-falign-loops=")


def clang_command(entry):
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    out = ["clang++", "-fsyntax-only", "-Wno-unknown-warning-option", "-Wno-pragma-once-outside-header"]
    skip = False
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD") or a.startswith("-O") or a.startswith("-g") or a.startswith(GCC_ONLY):
            continue
        out.append(a)
    return out


def check(entry):
    cmd = clang_command(entry)
    r = subprocess.run(cmd, cwd=entry["directory"], capture_output=True, text=True)
    return entry["file"], r.returncode, r.stderr


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    with open(os.path.join(sys.argv[1], "compile_commands.json")) as f:
        entries = json.load(f)
    # A source compiled by several targets with the same flags is checked once.
    unique = {}
    for e in entries:
        unique.setdefault((e["file"], " ".join(clang_command(e))), e)
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else (os.cpu_count() or 2)
    failed = 0
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for name, rc, err in pool.map(check, unique.values()):
            if rc != 0:
                failed += 1
                sys.stdout.write("clang rejects %s:\n%s\n" % (name, err))
    print("%d sources checked with clang, %d rejected" % (len(unique), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
