#!/usr/bin/env python3
"""Checks that every source the build compiles is accepted by clang: each entry of a
build's compile_commands.json is compiled again by clang++ with the same include paths,
definitions and language flags (GCC-only flags left out), several at a time, as far as
clang's code generation at -O0 (assembly written to nowhere). A syntax pass alone is not
enough: a target feature an intrinsic needs but its function lacks, and inline assembly
clang cannot assemble, are reported only when code is generated. Exits 1 and prints
clang's errors when any source is rejected.

Most of a source's time in clang is reading the headers it shares with its neighbours, so
sources compiled with the same flags are checked several at a time, as one unit that
includes them in turn (the test programs' units, which the build already makes of eight
sources each, stay alone). A unit clang accepts accepts each of its sources; when a unit is
rejected, each of its sources is checked again alone, and only a source clang rejects
alone is reported, so that two sources that may not share a unit (a name both define) never
fail the check. GCC compiles every source alone, so no source leans on a neighbour's
includes.

    clang_syntax.py [--syntax-only] BUILD_DIR|compile_commands.json [JOBS]

--syntax-only stops after the syntax pass (quicker, and blind to the errors above).
"""
import json
import os
import shlex
import subprocess
import sys
import tempfile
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

# Sources in one unit: eight library sources cost clang about what two cost alone.
UNIT_SIZE = 8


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


def source_of(entry):
    return os.path.normpath(os.path.join(entry["directory"], entry["file"]))


def without_source(entry, cmd):
    # The flags of a command, its source left out: sources whose flags are equal share units.
    src = source_of(entry)
    return [a for a in cmd if os.path.normpath(os.path.join(entry["directory"], a)) != src]


def compile_alone(entry, cmd):
    r = subprocess.run(cmd, cwd=entry["directory"], capture_output=True, text=True)
    return entry["file"], r.returncode, r.stderr


def check(unit):
    """Checks a unit's sources: all at once, then each alone if clang rejects the unit."""
    flags, jobs, folder = unit
    if len(jobs) == 1:
        return [compile_alone(*jobs[0])]
    fd, path = tempfile.mkstemp(suffix=".cpp", dir=folder)
    with os.fdopen(fd, "w") as f:
        for entry, _ in jobs:
            f.write('#include "%s"\n' % source_of(entry))
    r = subprocess.run(flags + [path], cwd=jobs[0][0]["directory"], capture_output=True, text=True)
    if r.returncode == 0:
        return [(entry["file"], 0, "") for entry, _ in jobs]
    return [compile_alone(entry, cmd) for entry, cmd in jobs]


def units(jobs, size):
    """Sources with equal flags in groups of at most size, in the order the build lists
    them (neighbours share headers). The build's own units of test sources each stay alone:
    their own code is most of their time, and one clang process over several of them would
    be the last to finish."""
    groups = {}
    out = []
    for entry, cmd in jobs:
        flags = without_source(entry, cmd)
        if "/Unity/" in source_of(entry):
            out.append((flags, [(entry, cmd)]))
            continue
        groups.setdefault((entry["directory"], " ".join(flags)), (flags, []))[1].append((entry, cmd))
    for flags, members in groups.values():
        for i in range(0, len(members), size):
            out.append((flags, members[i:i + size]))
    return out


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
    # As many clang processes as the cores this process may run on (a taskset or a CI
    # runner's share), not as the machine has.
    workers = int(argv[1]) if len(argv) > 1 else max(1, len(os.sched_getaffinity(0)))
    failed = 0
    # The units are written to a folder of the check's own, never into the build's.
    with tempfile.TemporaryDirectory() as folder, ThreadPoolExecutor(max_workers=workers) as pool:
        todo = [(flags, members, folder) for flags, members in units(unique.values(), UNIT_SIZE)]
        for results in pool.map(check, todo):
            for name, rc, err in results:
                if rc != 0:
                    failed += 1
                    sys.stdout.write("clang rejects %s:\n%s\n" % (name, err))
    print("%d sources compiled with clang, %d rejected" % (len(unique), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
