#!/usr/bin/env bash
# Plays the band-pass's automation that follows its output (bench/pump_seeds.cpp: Cutoffs 0 to
# 0.1, a pick every 1 to 16 frames, 4 s over a 5 kHz tone or noise) from many seeds in this
# tree and in another, each built against its own tree's headers and plain-build libraries with
# the plain build's flags, and prints, for each rate and for both together, the two trees'
# average peaks and the per-seed ratio new/old (its mean and its geometric mean, each with its
# standard error, its range, and how many seeds play louder here).
#
#   bench/pump_compare.sh [--base COMMIT] [--worktree DIR] [--build DIR] [--seeds FIRST COUNT]
#                         [--input tone|noise] [--jobs N]
#
# --base: the tree compared with (d19f5a4 unless given); --worktree: where that tree is checked
# out (added there, detached, when missing; by default a temporary one, removed when done);
# --build: this tree's plain build (build/ unless given; its libraries are built when missing);
# --seeds: 9601 and 120 unless given; --input: tone unless given; --jobs: processes run at once
# (2 unless given). The rates: 96 and 192 kHz. About 4 minutes of CPU for 120 seeds.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
base=d19f5a4 worktree="" build="$here/build" first=9601 count=120 input=tone jobs=2
while [ $# -gt 0 ]; do
  case "$1" in
    --base) base="$2"; shift 2 ;;
    --worktree) worktree="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --seeds) first="$2" count="$3"; shift 3 ;;
    --input) input="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "pump_compare.sh: unknown argument '$1' (--help lists them)" >&2; exit 2 ;;
  esac
done
case "$input" in tone|noise) ;; *) echo "pump_compare.sh: --input is tone or noise" >&2; exit 2 ;; esac
[[ "$first" =~ ^[0-9]+$ && "$count" =~ ^[0-9]+$ && "$count" -ge 2 && "$jobs" =~ ^[0-9]+$ && "$jobs" -ge 1 ]] ||
  { echo "pump_compare.sh: --seeds takes a first seed and a count of at least 2, --jobs a count" >&2; exit 2; }
script=pump_compare.sh
# shellcheck source=bench/base_tree.sh
. "$here/bench/base_tree.sh"
libs "$here" "$build"
libs "$worktree" "$tmp/base-build"
compile() {  # tree, build, output: the library's headers of the tree, the program's own of this one
  local inc="$3.include"
  mkdir -p "$inc"
  ln -s "$1/QLLib" "$inc/QLLib"
  ln -s "$1/platform" "$inc/platform"
  ln -s "$here/bench" "$inc/bench"
  ln -s "$here/tests" "$inc/tests"
  g++ -std=c++17 $flags -ffp-contract=off -funsigned-char -I"$inc" "$here/bench/pump_seeds.cpp" -o "$3" \
    "$2/libql_filters.a" "$2/libql_effects.a" "$2/libql_models.a" "$2/libql_foundation.a" "$2/libplatform_macos.a" \
    -lpthread
}
compile "$here" "$build" "$tmp/new"
compile "$worktree" "$tmp/base-build" "$tmp/old"
# Each rate's seeds in parts, at most $jobs processes at once.
parts=$(( (count + 9) / 10 ))
run() {  # program, rate, output
  local k
  for ((k = 0; k < parts; ++k)); do
    local from=$(( first + k * 10 )) n=$(( count - k * 10 < 10 ? count - k * 10 : 10 ))
    echo "$1 $2 $input $from $n $3.$k"
  done
}
{ for rate in 96000 192000; do run "$tmp/new" $rate "$tmp/new.$rate"; run "$tmp/old" $rate "$tmp/old.$rate"; done; } |
  xargs -P "$jobs" -L 1 sh -c '"$0" "$1" "$2" "$3" "$4" > "$5"'
echo "the band-pass under the automation following its output, Cutoffs 0 to 0.1, over $input, seeds $first to $(( first + count - 1 )): this tree against $base"
for rate in 96000 192000; do
  cat "$tmp"/new.$rate.* | sort -n > "$tmp/new.$rate"
  cat "$tmp"/old.$rate.* | sort -n > "$tmp/old.$rate"
  join "$tmp/new.$rate" "$tmp/old.$rate" | sed "s/^/$rate /"
done | awk -v base="$base" '
  function add(k, a, b) { r = a / b; n[k]++; s[k] += r; ss[k] += r * r; l[k] += log(r); ll[k] += log(r) * log(r)
    sa[k] += a; sb[k] += b; louder[k] += a > b; lo[k] = n[k] == 1 || r < lo[k] ? r : lo[k]; hi[k] = n[k] == 1 || r > hi[k] ? r : hi[k] }
  function say(k, name) {
    m = s[k] / n[k]; se = sqrt((ss[k] - n[k] * m * m) / (n[k] - 1) / n[k])
    g = l[k] / n[k]; gse = sqrt((ll[k] - n[k] * g * g) / (n[k] - 1) / n[k])
    printf "%s: %d seeds, on average %.4f here and %.4f on %s (%.3f times); per seed %.3f times (standard error %.3f), its geometric mean %.3f (the standard error of its log %.3f), from %.3f to %.3f; louder here on %d\n",
      name, n[k], sa[k] / n[k], sb[k] / n[k], base, sa[k] / sb[k], m, se, exp(g), gse, lo[k], hi[k], louder[k]
  }
  { add($1, $3, $4); add("both", $3, $4) }
  END { say(96000, "96 kHz"); say(192000, "192 kHz"); say("both", "both rates") }'
