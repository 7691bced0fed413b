#!/usr/bin/env bash
# Counts the instructions (callgrind, the same count whatever else the machine does) of the
# direct filter's band-pass loads of bench/direct_moved_loops.cpp in this tree and in another,
# each compiled against its own tree's headers and plain-build libraries with the plain
# build's flags, and prints each load's count in both and their ratio, new/old.
#
#   bench/direct_cost_compare.sh [--base COMMIT] [--worktree DIR] [--build DIR]
#
# --base: the tree compared with (fc362fd unless given); --worktree: where that tree is
# checked out (added there, detached, when missing; by default a temporary one, removed when
# done); --build: this tree's plain build (build/ unless given; its libraries are built when
# missing). The loads: both values moved every period at the lowest cutoffs (low) on calls
# of 16 and 1 frames and on calls of 1 and 2 frames in turn (whose debts' payments run on
# calls that change length) at 48 and 192 kHz, with both channels fed alike and apart;
# Cutoff 0 held (zero); and the loads first counted at 44.1 kHz (both, resonance) on calls
# of 1, 4 and 8.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
base=fc362fd worktree="" build="$here/build"
while [ $# -gt 0 ]; do
  case "$1" in
    --base) base="$2"; shift 2 ;;
    --worktree) worktree="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "direct_cost_compare.sh: unknown argument '$1' (--help lists them)" >&2; exit 2 ;;
  esac
done
command -v valgrind >/dev/null || { echo "direct_cost_compare.sh: valgrind is needed" >&2; exit 2; }
script=direct_cost_compare.sh
# shellcheck source=bench/base_tree.sh
. "$here/bench/base_tree.sh"
libs "$here" "$build"
libs "$worktree" "$tmp/base-build"
compile() {  # tree, build, output
  g++ -std=c++17 $flags -ffp-contract=off -I"$1" "$here/bench/direct_moved_loops.cpp" -o "$3" \
    "$2/libql_filters.a" "$2/libql_effects.a" "$2/libql_foundation.a" "$2/libplatform_macos.a" -lpthread
}
compile "$here" "$build" "$tmp/new"
compile "$worktree" "$tmp/base-build" "$tmp/old"
count() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 | awk '/Collected/ {print $NF}'; }
printf '%-26s %12s %12s %7s\n' "load" "new" "old ($base)" "ratio"
for channels in alike apart; do
  for row in "low 16 48000" "low 1 48000" "low 1,2 48000" "low 16 192000" "low 1 192000" "low 1,2 192000" \
             "zero 16 48000" "zero 16 192000"; do
    new=$(count "$tmp/new" $row $channels) old=$(count "$tmp/old" $row $channels)
    printf '%-26s %12s %12s %7.3f\n' "$row $channels" "$new" "$old" "$(awk -v a="$new" -v b="$old" 'BEGIN {print a / b}')"
  done
done
for row in "both 1" "both 4" "both 8" "resonance 1" "resonance 4" "resonance 8"; do
  new=$(count "$tmp/new" $row) old=$(count "$tmp/old" $row)
  printf '%-26s %12s %12s %7.3f\n' "$row 44100 alike" "$new" "$old" "$(awk -v a="$new" -v b="$old" 'BEGIN {print a / b}')"
done
