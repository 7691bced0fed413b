#!/usr/bin/env bash
# Runs the README's C++ example and holds it to what the README says it prints: it exits 0
# (every sample a finite number) and prints "level after 0.1 s L" with LOW <= L <= HIGH.
#
#   readme_example_level.sh PROGRAM LOW HIGH
set -uo pipefail
prog="$1" low="$2" high="$3"
out="$("$prog")"
rc=$?
echo "$out"
[ $rc -eq 0 ] || { echo "FAIL: the example exits $rc" >&2; exit 1; }
level="$(echo "$out" | sed -n 's/^level after 0\.1 s \([0-9.]*\)$/\1/p')"
[ -n "$level" ] || { echo "FAIL: the example prints no level" >&2; exit 1; }
awk -v l="$level" -v lo="$low" -v hi="$high" 'BEGIN { exit !(l >= lo && l <= hi) }' ||
  { echo "FAIL: the level $level lies outside $low..$high" >&2; exit 1; }
