#!/usr/bin/env bash
# Runs the call-pattern tests that the test suite leaves out for their cost: every library
# effect under the whole calling contract (every call length and clocking, every rate, every
# flip interval, three-second runs for slow growth) with each of its values flipped alone.
# The plain build's suite already runs the same contract with all values flipped together.
# The classic filter's grid of a player's patterns judged against its law runs whole here
# too (the suite plays a seeded draw of it).
#
#   scripts/call-patterns.sh [BUILD_DIR]   (default: build; built first if needed)
#
# The suite's whole-contract tests run here with VYR2_CALL_PATTERNS=alone, each in a process
# of its own, as many at once as there are cores (VYR2_JOBS); any failure makes the script
# fail, its output kept in BUILD_DIR/call-patterns/.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
build="${1:-$here/build}"
jobs="${VYR2_JOBS:-$(nproc)}"
programs="test_QLLib_effects test_QLLib_delays test_QLLib_filters test_QLLib_guitar test_QLLib_loopers test_QLLib_springreverb"
if [ ! -f "$build/build.ninja" ]; then
    bash scripts/deps.sh
    cmake -S . -B "$build" -G Ninja -DVYR2_SANITIZE=OFF >/dev/null
fi
# shellcheck disable=SC2086
cmake --build "$build" -j "$jobs" --target $programs
out="$build/call-patterns"
rm -rf "$out"
mkdir -p "$out"
filter='*WholeContract*'
list="$out/tests"
for p in $programs; do
    "$build/$p" --gtest_filter="$filter" --gtest_list_tests |
        awk -v p="$p" '/^[^ ]/ { suite = $1; next } /^  / { print p " " suite $1 }'
done >"$list"
echo "$(wc -l <"$list") tests, $jobs at a time"
# One line per test: PROGRAM TEST. Each writes its log and, when it fails, a .failed mark.
export build out VYR2_CALL_PATTERNS=alone
xargs -P "$jobs" -L 1 bash -c '
    log="$out/$(printf "%s" "$1" | tr "/" "_").log"
    if "$build/$0" --gtest_filter="$1" >"$log" 2>&1; then
        echo "passed $1"
    else
        echo "FAILED $1"
        touch "$log.failed"
    fi
' <"$list"
failed=$(find "$out" -name "*.failed" | wc -l)
if [ "$failed" -gt 0 ]; then
    echo "$failed tests failed; their logs:"
    find "$out" -name "*.failed" | sed "s/\.failed$//"
    exit 1
fi
echo "every test passed"
