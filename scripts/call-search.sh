#!/usr/bin/env bash
# Searches the calling contract on from any seed for as long as it is given: the families'
# search tests (CallSearch.h) run with VYR2_SEARCH_SEED and VYR2_SEARCH_SECONDS, one test
# at a time in one process (one core), each drawing patterns until its share of the time
# is up. Every failure is printed as it is found: the time it took, the class, the seed
# and draw number, the pattern in words and as a literal a test can paste.
#
#   scripts/call-search.sh [--seed S] [--minutes M] [--family F] [--class NAME] [--draw N] [BUILD_DIR]
#
# S: the seed (default 1; the test command's own draws use 1); M: minutes in all (default
# 10), shared evenly among the tests chosen; F: effects, filters, delays, guitar, loopers or
# springreverb (default all); NAME: one class as its tests name it (VYRClassic,
# FilterDelay, RevPelkarEco, SVFFilter0, QLSpringTime, ...); N: play only draw N of seed S
# again (the row's "seed S draw N"). BUILD_DIR defaults to build (built first if needed).
# The script fails when any draw fails; its output is also kept in BUILD_DIR/call-search/.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
seed=1
minutes=10
families="effects filters delays guitar loopers springreverb"
class=""
draw=""
build="$here/build"
while [ $# -gt 0 ]; do
    case "$1" in
    --seed) seed="$2"; shift 2 ;;
    --minutes) minutes="$2"; shift 2 ;;
    --family) families="$2"; shift 2 ;;
    --class) class="$2"; shift 2 ;;
    --draw) draw="$2"; shift 2 ;;
    -h | --help) sed -n '2,16p' "$0"; exit 0 ;;
    *) build="$1"; shift ;;
    esac
done
programs=""
for f in $families; do
    programs="$programs test_QLLib_$f"
done
if [ ! -f "$build/build.ninja" ]; then
    bash scripts/deps.sh
    cmake -S . -B "$build" -G Ninja -DVYR2_SANITIZE=OFF >/dev/null
fi
# shellcheck disable=SC2086
cmake --build "$build" -j "${VYR2_JOBS:-$(nproc)}" --target $programs >/dev/null
out="$build/call-search"
mkdir -p "$out"
# Each run keeps its own list and log, so that searches of several classes or seeds may run
# side by side, one core each.
list="$(mktemp "$out/tests.XXXXXX")"
trap 'rm -f "$list"' EXIT
# One line per search test: PROGRAM TEST, the class named by the test's last part (or, for a
# test of one class, by its suite). The known rows' suites (...Known) draw nothing: the
# minutes go to the tests that draw.
for p in $programs; do
    "$build/$p" --gtest_filter='*Searched*' --gtest_list_tests |
        awk -v p="$p" -v c="$class" '
            /^[^ ]/ { suite = $1; next }
            /^  / {
                if (suite ~ /Known\.$/) next
                name = suite $1
                n = split(name, part, "/")
                if (c == "" || (n > 1 && part[n] == c) || (n == 1 && index(suite, c) == 1))
                    print p " " name
            }'
done >"$list"
count=$(wc -l <"$list")
if [ "$count" -eq 0 ]; then
    echo "no search test matches" >&2
    exit 2
fi
export VYR2_SEARCH_SEED="$seed"
if [ -n "$draw" ]; then
    export VYR2_SEARCH_DRAW="$draw"
else
    VYR2_SEARCH_SECONDS=$(awk -v m="$minutes" -v n="$count" 'BEGIN { printf "%.3f", m * 60 / n }')
    export VYR2_SEARCH_SECONDS
fi
echo "$count tests from seed $seed, ${VYR2_SEARCH_SECONDS:-one draw} s each"
failed=0
log="$out/seed-$seed${class:+-$class}${draw:+-draw-$draw}.log"
: >"$log"
while read -r program test; do
    status=0
    "$build/$program" --gtest_filter="$test" --gtest_brief=1 </dev/null 2>&1 | tee -a "$log" || status=$?
    if [ "$status" -ne 0 ]; then
        failed=$((failed + 1))
    fi
done <"$list"
if [ "$failed" -gt 0 ]; then
    echo "$failed of $count tests found patterns that run away (log: $log)"
    exit 1
fi
echo "no draw ran away (log: $log)"
