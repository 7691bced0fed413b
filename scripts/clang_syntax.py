#!/usr/bin/env python3
"""Checks that every source the build compiles is accepted by clang: each entry of a
build's compile_commands.json is compiled again by clang++ with the same include paths,
definitions and language flags (GCC-only flags left out), several at a time, as far as
clang's code generation at -O0 (assembly written to nowhere). A syntax pass alone is not
enough: a target feature an intrinsic needs but its function lacks, and inline assembly
clang cannot assemble, are reported only when code is generated. Exits 1 and prints
clang's errors when any source is rejected.

    clang_syntax.py [--syntax-only] BUILD_DIR|compile_commands.json [JOBS]

--syntax-only stops after the syntax pass (quicker, and blind to the errors above).
"""
import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

# Flags that only steer GCC's code generation or warnings; clang needs none of them.
GCC_ONLY = ("-Wno-subobject-linkage", "-falign-loops=")
# Flags of the build that clang's check replaces with its own: output, dependency files,
# optimisation and debug information (code generation at -O0 without debug information
# reports the same errors at the least cost).
DROP_WITH_VALUE = ("-o", "-MF", "-MT", "-MQ")
DROP = ("-c", "-S", "-E", "-MD", "-MMD", "-fsyntax-only")

SYNTAX = ["-fsyntax-only"]
CODEGEN = ["-S", "-O0", "-o", os.devnull]


def clang_command(entry, mode):
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    out = ["clang++"] + mode + ["-Wno-unknown-warning-option", "-Wno-pragma-once-outside-header"]
    skip = False
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a in DROP_WITH_VALUE:
            skip = True
            continue
        if a in DROP or a.startswith("-O") or a.startswith("-g") or a.startswith(GCC_ONLY):
            continue
        out.append(a)
    return out


def check(job):
    entry, cmd = job
    r = subprocess.run(cmd, cwd=entry["directory"], capture_output=True, text=True)
    return entry["file"], r.returncode, r.stderr


def main(argv):
    mode = CODEGEN
    if argv and argv[0] == "--syntax-only":
        mode = SYNTAX
        argv = argv[1:]
    if not argv or argv[0].startswith("-") or len(argv) > 2:
        print(__doc__)
        return 2
    path = argv[0]
    if os.path.isdir(path):
        path = os.path.join(path, "compile_commands.json")
    with open(path) as f:
        entries = json.load(f)
    # A source compiled by several targets with the same flags is checked once.
    unique = {}
    for e in entries:
        cmd = clang_command(e, mode)
        unique.setdefault((e["file"], " ".join(cmd)), (e, cmd))
    workers = int(argv[1]) if len(argv) > 1 else (os.cpu_count() or 2)
    failed = 0
    with ThreadPoolExecutor(max_workers=workers) as pool:
        for name, rc, err in pool.map(check, unique.values()):
            if rc != 0:
                failed += 1
                sys.stdout.write("clang rejects %s:\n%s\n" % (name, err))
    print("%d sources compiled with clang, %d rejected" % (len(unique), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
