#!/usr/bin/env bash
# Times the guarded library classes (bench/lib_guards.cpp: values steady, one value swept
# every period, every value flipped every period on the clock or between clocks, and the
# classic filter's jump next to the edge on long calls) against the tree before any guard, side
# by side in one run, and prints each class's new/old ratio under each load, with
# callgrind's count of the instructions one second of each load takes in either build.
# Beside a ratio stands the ceiling measured for that class and load where there is one:
# the cost the guards were found to have against 397a4e5 (one core of a busy machine, five
# runs), which a change to the guards is not to pass: the classic filter 0.50 steady,
# 0.90 swept and 1.42 jumped (every value flipped between clocks), the echo reverbs 1.19
# steady, 1.24 swept and 2.0 flipped, the spring reverb 1.20 steady, the 3-state filter
# 1.5 swept. The echo reverbs' Room Size swept, which costs about 1.5 times, has none.
# Every value swept is held to its class's ceiling, and the row of a load shows the value
# that costs the most.
#
# The base tree is a git worktree of BASE_COMMIT (an existing one is only read); its
# libraries are built in a folder of the current build, configured as the test command's
# plain build, and the current tree's benchmark source is compiled once against each tree's
# headers and libraries with the same compiler and flags, so that the two programs differ
# only in the library code. The timings are bench/lib_compare.sh's: each benchmark of the
# two programs in turns on one core, the first to run alternating, the median of the
# rounds' paired ratios, which is what keeps a machine busy with other builds from weighing
# on one side; by default each process's CPU time is compared, which leaves out the turns
# other work takes on the core (but not what it does to the caches). The instruction counts
# do not depend on the machine's load at all. Beside them stands whether one second of each
# load's output has the same bits in both builds.
#
#   bench/guard_compare.sh [options] [BUILD_DIR]
#     --base DIR           the base tree's checkout, kept (added there when missing); by
#                          default a temporary worktree, removed when done
#     --commit C           the base commit (default 397a4e5, the tree before any guard)
#     --rounds N           rounds of the timings (default 9)
#     --core C             the core both programs run on (default the last one)
#     --min-time T         google-benchmark's minimum time per run (default 0.1)
#     --wall-time          time by the wall clock rather than by each process's CPU time
#     --filter REGEX       only the benchmarks matching (e.g. 'RevPelkarEco/')
#     --no-instructions    leave out the callgrind counts
#     --only-instructions  leave out the timings
# BUILD_DIR (default build) is the current tree's plain build, configured if needed; the
# base build, the two programs and the raw results go to BUILD_DIR/guard-compare.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
commit=397a4e5
base=""
rounds=9 core=$(( $(nproc) - 1 )) min_time=0.1 filter=.
timings=1 instructions=1 clock=--cpu-time
build="$here/build"
while [ $# -gt 0 ]; do
    case $1 in
    --base) base=$2; shift 2 ;;
    --commit) commit=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --core) core=$2; shift 2 ;;
    --min-time) min_time=$2; shift 2 ;;
    --filter) filter=$2; shift 2 ;;
    --wall-time) clock=""; shift ;;
    --no-instructions) instructions=0; shift ;;
    --only-instructions) timings=0; shift ;;
    -h | --help) sed -n '2,38p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) build=$1; shift ;;
    esac
done
build="$(mkdir -p "$build" && cd "$build" && pwd)"
work="$build/guard-compare"
mkdir -p "$work"
extra=(lld util-linux)
[ $instructions = 1 ] && extra+=(valgrind)
bash scripts/deps.sh "${extra[@]}"

full=$(git rev-parse --verify "$commit^{commit}")
temporary=""
if [ -z "$base" ]; then
    base="$(mktemp -d)/base"; temporary=$base
fi
cleanup() {
    if [ -n "$temporary" ]; then
        git worktree remove --force "$temporary" >/dev/null 2>&1 || true
        rm -rf "$(dirname "$temporary")"
    fi
}
trap cleanup EXIT
if [ -e "$base" ]; then
    # Someone else's checkout, perhaps: read it, never write into it.
    have=$(git -C "$base" rev-parse HEAD 2>/dev/null || echo none)
    if [ "$have" != "$full" ]; then
        echo "$base holds $have, not $commit: name another with --base" >&2
        exit 1
    fi
else
    git worktree add --detach "$base" "$full" >/dev/null
fi

# Configured as the test command's plain build, so that ccache finds what it compiled.
export GLIBC_TUNABLES="${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1"
ld="-fuse-ld=lld"
flags="-O2 -g1 -DNDEBUG"
libraries="ql_foundation ql_effects ql_filters ql_delays ql_guitar ql_springreverb"
jobs=${VYR2_JOBS:-4}
configure() {
    local src=$1 dir=$2
    # A build left from another checkout of the base is made anew.
    if [ -f "$dir/CMakeCache.txt" ] && [ "$(cached CMAKE_HOME_DIRECTORY "$dir")" != "$(cd "$src" && pwd)" ]; then
        rm -rf "$dir"
    fi
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$src" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" \
            -DCMAKE_EXE_LINKER_FLAGS="$ld" -DCMAKE_SHARED_LINKER_FLAGS="$ld" -DCMAKE_MODULE_LINKER_FLAGS="$ld" \
            -DVYR2_SANITIZE=OFF >/dev/null
    fi
    # shellcheck disable=SC2086
    cmake --build "$dir" -j "$jobs" --target $libraries >/dev/null
}
cached() { sed -n "s/^$1:[A-Z]*=//p" "$2/CMakeCache.txt"; }
echo "building the libraries of the current tree ($build) and of $commit ($work/base-build)"
configure "$here" "$build"
configure "$base" "$work/base-build"
# Both libraries must come from the same configuration, or the ratios measure that.
for key in CMAKE_CXX_COMPILER CMAKE_BUILD_TYPE CMAKE_CXX_FLAGS CMAKE_CXX_FLAGS_RELWITHDEBINFO VYR2_SANITIZE; do
    if [ "$(cached $key "$build")" != "$(cached $key "$work/base-build")" ]; then
        echo "$build is not configured as the test command's plain build ($key: '$(cached $key "$build")'," \
            "'$(cached $key "$work/base-build")' in the base build): name a plain build as BUILD_DIR" >&2
        exit 1
    fi
done

# The benchmark's own compile: the flags the current build gives it, against each tree.
cxx=$(cached CMAKE_CXX_COMPILER "$build")
read -r -a cxxflags < <(awk '/^build CMakeFiles\/bench_lib_guards\.dir\/bench\/lib_guards\.cpp\.o:/ { on = 1; next }
    on && /^  FLAGS = / { sub(/^  FLAGS = /, ""); print; exit }' "$build/build.ninja")
[ ${#cxxflags[@]} -gt 0 ] || cxxflags=($flags -Wall -Wextra -ffp-contract=off -funsigned-char -fno-fast-math -std=c++17)
program() {
    local tree=$1 libs=$2 out=$3
    mkdir -p "$out"
    "$cxx" "${cxxflags[@]}" -I"$tree" "$here/bench/lib_guards.cpp" -o "$out/bench_lib_guards" $ld \
        -Wl,--start-group "$libs"/lib*.a -Wl,--end-group -lbenchmark -lpthread
}
echo "compiling bench/lib_guards.cpp against both"
program "$base" "$work/base-build" "$work/old" &
program "$here" "$build" "$work/new"
wait $!

results="$work/results"
rm -rf "$results"
mkdir -p "$results"
if [ $timings = 1 ]; then
    # One comparison a load, its ratios unmarked (the summary below holds them to the
    # ceilings); the comparer is read from a copy, so that the tree may change while this runs.
    cp "$here/bench/lib_compare.sh" "$work/lib_compare.sh"
    for name in steady swept flipped jumped edge; do
        case $name in swept | edge) pattern="$name/" ;; *) pattern="$name\$" ;; esac
        echo "timing: $name (rounds $rounds, core $core)"
        bash "$work/lib_compare.sh" "$work/old" "$work/new" --programs bench_lib_guards --rounds "$rounds" \
            --core "$core" --min-time "$min_time" --threshold none $clock \
            --filter "$(printf '(%s).*%s' "$filter" "$pattern")" | tee "$results/time.$name.txt"
    done
fi

if [ $instructions = 1 ]; then
    echo "counting instructions (callgrind, one second of each load)"
    mapfile -t names < <("$work/new/bench_lib_guards" --benchmark_list_tests --benchmark_filter="$filter" | grep -v '^BM_Copy$')
    count() {
        local side=$1 name=$2 file
        file="$results/callgrind.$side.$(echo "$name" | tr '/' '.')"
        valgrind --tool=callgrind --toggle-collect=vyr2_guard_second --callgrind-out-file="$file" \
            "$work/$side/bench_lib_guards" --second "$name" >/dev/null 2>&1
        printf '%s %s %s %s\n' "$side" "$name" "$(sed -n 's/^\(totals\|summary\): *//p' "$file" | awk 'NR == 1 {print $1}')" \
            "$("$work/$side/bench_lib_guards" --hash "$name")"
    }
    for name in "${names[@]}"; do
        count old "$name" &
        count new "$name"
        wait $!
    done >"$results/instructions.txt"
fi

python3 - "$results" <<'EOF'
import os, re, sys
from collections import defaultdict

results = sys.argv[1]
loads = ["steady", "swept", "flipped", "jumped", "edge"]
# The cost measured against 397a4e5 that a change to the guards is not to pass (time ratios).
echo = {"steady": 1.19, "swept": 1.24, "flipped": 2.0}
ceilings = {("QLVYRClassic", "steady"): 0.50, ("QLVYRClassic", "swept"): 0.90, ("QLVYRClassic", "jumped"): 1.42,
            ("QLSpringTime", "steady"): 1.20, ("QL3StateFilter", "swept"): 1.5}
for cls in ("RevPelkarEco", "RevPelkarEcoShot"):
    ceilings.update({(cls, load): c for load, c in echo.items()})
    ceilings[(cls, "swept", "RoomSize")] = None


def ceiling_of(k):
    """The ceiling of a (class, load, value), if it has one."""
    return ceilings[k] if k in ceilings else ceilings.get(k[:2])



time = {}   # (class, load, value) -> (median ratio, best ratio)
for load in loads:
    path = os.path.join(results, f"time.{load}.txt")
    if not os.path.exists(path):
        continue
    for line in open(path):
        m = re.match(r"guards/(\w+)/(steady|swept|flipped|jumped|edge)(?:/(\w+))?\s+\S+\s+\S+\s+(\S+)\s+(\S+)", line)
        if m:
            time[(m[1], m[2], m[3] or "")] = (float(m[4]), float(m[5]))
instr = defaultdict(dict)   # (class, load, value) -> {side: count, side bits: hash}
path = os.path.join(results, "instructions.txt")
if os.path.exists(path):
    for line in open(path):
        side, name, n, bits = (line.split() + ["", "", "", ""])[:4]
        m = re.match(r"BM_(\w+)/(steady|swept|flipped|jumped|edge)(?:/(\w+))?$", name)
        if m and n:
            instr[(m[1], m[2], m[3] or "")][side] = int(n)
            instr[(m[1], m[2], m[3] or "")][side + " bits"] = bits
ratios = {k: v["new"] / v["old"] for k, v in instr.items() if "new" in v and "old" in v}
classes = list(dict.fromkeys(k[0] for k in list(time) + list(ratios)))

def dearest(cls, load):
    """The value of a load that costs the most: by the median time, else by instructions."""
    keys = [k for k in set(time) | set(ratios) if k[0] == cls and k[1] == load]
    return max(keys, key=lambda k: (time.get(k, (0, 0))[0], ratios.get(k, 0)), default=None)

print()
print("new/old per class and load (swept: the value that costs the most): the median of the paired")
print("rounds' time ratios and their fastest rounds' ratio, and the ratio of the instructions one")
print("second takes; beside them the ceiling measured for the class and load, where there is one")
print("(* marks a median time past it)")
print(f"{'class':18} {'load':8} {'ceiling':>7} {'time':>6} {'best':>6} {'instr':>6}  value")
failed = []
for cls in classes:
    for load in loads:
        k = dearest(cls, load)
        if k is None:
            continue
        med, best = time.get(k, (None, None))
        ins = ratios.get(k)
        ceiling = ceiling_of(k)
        show = lambda x, w=6: f"{x:{w}.2f}" if x is not None else f"{'-':>{w}}"
        past = med is not None and ceiling is not None and med > ceiling
        print(f"{cls:18} {load:8} {show(ceiling, 7)} {show(med)} {show(best)} {show(ins)}  {k[2]:12}{' *' if past else ''}")
# Every value timed, not only the dearest of a load's row.
for k, (med, best) in time.items():
    ceiling = ceiling_of(k)
    if ceiling is not None and med > ceiling:
        failed.append("/".join(x for x in k if x))
if ratios:
    print()
    print(f"{'instructions per second of audio':42} {'old':>12} {'new':>12} {'new/old':>8}  output")
    for k in sorted(instr, key=lambda k: (classes.index(k[0]), loads.index(k[1]), k[2])):
        v = instr[k]
        if "old" in v and "new" in v:
            label = "/".join(x for x in k if x)
            same = "same bits" if v["old bits"] == v["new bits"] else "differs"
            print(f"{label:42} {v['old']:12,d} {v['new']:12,d} {v['new'] / v['old']:8.3f}  {same} ({v['new bits']})")
print()
if time:
    print("past the ceiling (time): " + (", ".join(failed) if failed else "none"))
EOF
