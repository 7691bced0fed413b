#!/usr/bin/env python3
"""Runs the clang check (scripts/clang_syntax.py) on compile databases of its own, one
source each, written as the build writes them (GCC's command line, GCC-only flags
included), and checks its verdict: a clean source passes, and a source clang rejects
fails the check with clang's error, whether clang rejects it in its syntax pass or only
as it generates code (a target feature an intrinsic lacks, inline assembly it cannot
assemble). The check writes no file where the build keeps its own. The last two sources
pass a syntax pass alone, which this also checks, so that they keep showing what a syntax
pass cannot see. The check compiles sources with equal flags several at a time; one
database of all the sources checks that it still names exactly the sources clang rejects
alone, and passes two clean sources that cannot share a unit.

    clang_check_test.py SCRIPT
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# source, what clang says when it rejects it (None: accepted), rejected by a syntax pass
CASES = [
    ("clean.cpp", None, False),
    ("syntax_error.cpp", "expected ';'", True),
    ("target_feature.cpp", "requires target feature 'avx", False),
    ("inline_asm.cpp", "invalid instruction mnemonic 'minimumss'", False),
]


def database(folder, *sources):
    # The shape of the entries CMake writes for GCC, with the flags the check leaves out.
    entries = []
    for i, source in enumerate(sources):
        command = ("/usr/bin/c++ -I%s -O2 -g -DNDEBUG -fPIC -Wall -Wextra -ffp-contract=off -funsigned-char "
                   "-fno-fast-math -std=c++17 -Wno-subobject-linkage -falign-loops=32 -MD -MT out%d.o "
                   "-MF out%d.o.d -o out%d.o -c %s" % (HERE, i, i, i, os.path.join(HERE, source)))
        entries.append({"directory": folder, "command": command, "file": os.path.join(HERE, source)})
    with open(os.path.join(folder, "compile_commands.json"), "w") as f:
        json.dump(entries, f)


def run(script, folder, *options):
    r = subprocess.run([sys.executable, script, *options, folder], capture_output=True, text=True)
    return r.returncode, r.stdout + r.stderr


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    script = sys.argv[1]
    faults = []
    for source, error, syntax in CASES:
        with tempfile.TemporaryDirectory() as folder:
            database(folder, source)
            rc, out = run(script, folder)
            # The check writes nothing where the build keeps its objects and dependency files.
            written = sorted(set(os.listdir(folder)) - {"compile_commands.json"})
            if written:
                faults.append("%s: the check wrote %s into the build's folder" % (source, ", ".join(written)))
            if error is None:
                if rc != 0:
                    faults.append("%s: the check fails a clean source (exit %d):\n%s" % (source, rc, out))
                elif "1 sources compiled with clang, 0 rejected" not in out:
                    faults.append("%s: the check did not compile it:\n%s" % (source, out))
                continue
            if rc != 1:
                faults.append("%s: the check exits %d, not 1, on a source clang rejects:\n%s" % (source, rc, out))
            elif ("clang rejects %s" % os.path.join(HERE, source)) not in out or error not in out:
                faults.append("%s: the check does not show clang's error \"%s\":\n%s" % (source, error, out))
            # What the fixture shows: a syntax pass alone sees this error or misses it.
            rc, out = run(script, folder, "--syntax-only")
            if rc != (1 if syntax else 0):
                faults.append("%s: a syntax pass exits %d; the fixture no longer shows what it is for:\n%s"
                              % (source, rc, out))
    # All the sources in one database, as a build lists them: each rejected source is named
    # with its error, and no clean one, though clean sources define names they share.
    sources = ["clean.cpp", "clean_twin.cpp"] + [source for source, error, _ in CASES if error]
    with tempfile.TemporaryDirectory() as folder:
        database(folder, *sources)
        rc, out = run(script, folder)
        written = sorted(set(os.listdir(folder)) - {"compile_commands.json"})
        if written:
            faults.append("all sources: the check wrote %s into the build's folder" % ", ".join(written))
        rejected = len(sources) - 2
        if rc != 1 or ("%d sources compiled with clang, %d rejected" % (len(sources), rejected)) not in out:
            faults.append("all sources: exit %d, not 1 with %d rejected:\n%s" % (rc, rejected, out))
        for source, error, _ in CASES:
            named = ("clang rejects %s:" % os.path.join(HERE, source)) in out
            if named != (error is not None) or (error and error not in out):
                faults.append("all sources: %s %s:\n%s" % (source, "named wrongly" if named else "not named", out))
        if ("clang rejects %s:" % os.path.join(HERE, "clean_twin.cpp")) in out:
            faults.append("all sources: clean_twin.cpp named:\n%s" % out)
    with tempfile.TemporaryDirectory() as folder:
        database(folder, "clean.cpp", "clean_twin.cpp")
        rc, out = run(script, folder)
        if rc != 0 or "2 sources compiled with clang, 0 rejected" not in out:
            faults.append("two clean sources sharing names: exit %d:\n%s" % (rc, out))
    for f in faults:
        print(f)
    print("%d cases, %d faults" % (len(CASES) + 2, len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
