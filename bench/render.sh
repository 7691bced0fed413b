#!/usr/bin/env bash
# Speed of the whole host path against peer plug-ins: 60 s of 44.1 kHz stereo float WAV
# rendered file to file
#   - by VYR2 through the stand-in host (bundle loaded through its entry, blocks of 512) at
#     its default settings and at the heaviest setting (vowel bank, "Lp 24S", Diabolic
#     drive, full resonance and drive, from a preset written by bench_render_preset);
#   - by Calf's envelope filter and Calf's plain filter (LV2, installed from Debian and run
#     by lv2file), at their own defaults;
# every program pinned to one core (taskset; BENCH_CORE names it, else the last core this
# script may use), so that the scheduler neither moves it nor lends it a second core. The
# ratios come from pairs: the two programs of a pair run back to back, in alternating order
# from round to round, so both meet the same load; each ratio printed is the median of its
# pair's RUNS ratios, which the machine's load moves far less than a ratio of medians.
# Prints the median times, the ratios to the envelope filter and to the plain filter, the
# machine's load, the part of the host path besides the audio callback (processor time
# inside and outside the render calls of one process, bench_hostpath), and the peak memory
# of a VYR2 render of 60 s and of 10 minutes.
#
#   bench/render.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
runs="${2:-9}"
bash "$here/scripts/deps.sh" lv2file calf-plugins time util-linux
core="${BENCH_CORE:-$(awk '/^Cpus_allowed_list/ { n = split($2, c, /[-,]/); print c[n] }' /proc/self/status)}"
pin=(taskset -c "$core")
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target vyr2-host bench_render_preset bench_hostpath >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
host="$build/vyr2-host"
envelope=http://calf.sourceforge.net/plugins/EnvelopeFilter
plain=http://calf.sourceforge.net/plugins/Filter

# Program material: a bass line of saw tones under pink noise, full length, float samples.
sox -n -r 44100 -c 2 -b 32 -e floating-point "$work/in.wav" synth 60 sawtooth 55 sawtooth 82.5 pinknoise \
  remix 1,3 2,3 gain -8
"$build/bench_render_preset" "$work/heaviest.vyr"

# name and command of every contender; each writes its own output file.
names=(vyr2-default vyr2-heaviest calf-envelope calf-filter)
run() {
  case "$1" in
    vyr2-default) "${pin[@]}" "$host" render "$work/in.wav" "$work/out-$1.wav" ;;
    vyr2-heaviest) "${pin[@]}" "$host" render "$work/in.wav" "$work/out-$1.wav" --preset "$work/heaviest.vyr" ;;
    calf-envelope) "${pin[@]}" lv2file -b 512 --ignore-clipping -c 1:in_l -c 2:in_r -i "$work/in.wav" -o "$work/out-$1.wav" "$envelope" ;;
    calf-filter) "${pin[@]}" lv2file -b 512 --ignore-clipping -c 1:in_l -c 2:in_r -i "$work/in.wav" -o "$work/out-$1.wav" "$plain" ;;
  esac
}
for name in "${names[@]}"; do
  run "$name" >/dev/null 2>&1 || { echo "$name failed:"; run "$name"; exit 1; }
  : >"$work/times-$name"
done

# One timed run; its time goes to the program's list and to $last.
timed() {
  local start end
  start=$(date +%s.%N)
  run "$1" >/dev/null 2>&1
  end=$(date +%s.%N)
  last=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }')
  echo "$last" >>"$work/times-$1"
}

# The pairs, each program over the one it is compared with.
pairs=("vyr2-default calf-envelope" "vyr2-heaviest calf-envelope" "calf-filter calf-envelope"
       "vyr2-default calf-filter" "vyr2-heaviest calf-filter")
for pair in "${pairs[@]}"; do : >"$work/ratios-${pair/ /-}"; done

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for r in $(seq "$runs"); do
  for pair in "${pairs[@]}"; do
    read -r a b <<<"$pair"
    if [ $((r % 2)) -eq 1 ]; then
      timed "$a"; ta=$last; timed "$b"; tb=$last
    else
      timed "$b"; tb=$last; timed "$a"; ta=$last
    fi
    awk -v a="$ta" -v b="$tb" 'BEGIN { printf "%.6f\n", a / b }' >>"$work/ratios-${pair/ /-}"
  done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

median() { sort -g "$1" | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
declare -A med
for name in "${names[@]}"; do med[$name]=$(median "$work/times-$name"); done
# The median of a pair's ratios; a program over itself is 1.
ratio() {
  if [ "$1" = "$2" ]; then echo 1; else median "$work/ratios-$1-$2"; fi
}

echo "60 s of 44.1 kHz stereo float WAV, file to file, every program pinned to core $core"
echo "times: medians of all runs; ratios: medians of $runs ratios of a pair run back to back, in alternating order"
echo "load average (1, 5, 15 min): before $load_before, after $load_after; $(nproc) processors"
printf '%-16s %10s %12s %14s %12s\n' program "time (s)" "x real time" "/ envelope" "/ filter"
for name in "${names[@]}"; do
  t=${med[$name]}
  if [ "$name" = calf-envelope ]; then
    over_filter=$(awk -v r="$(ratio calf-filter calf-envelope)" 'BEGIN { print 1 / r }')
  else
    over_filter=$(ratio "$name" calf-filter)
  fi
  printf '%-16s %10.3f %12.1f %14.3f %12.3f\n' "$name" "$t" "$(awk -v t="$t" 'BEGIN { print 60 / t }')" \
    "$(ratio "$name" calf-envelope)" "$over_filter"
done

# The host path besides the callback, measured inside one process (bench_hostpath): the
# thread's processor time outside the bundle's render calls over the time inside them, for
# a 60 s file-to-file render at default settings, over the previous round's file and into
# a new file; the median of five.
bench_csv=$("${pin[@]}" "$build/bench_hostpath" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null)
hostpath() {
  awk -F, -v name="$1" -v row="newFile:$2" 'NR == 1 { gsub(/"/, ""); for (i = 1; i <= NF; i++) if ($i == name) c = i }
    index($1, row) && $1 ~ /_median"?$/ { print $c }' <<<"$bench_csv"
}
for new in 0 1; do
  printf 'host path besides the callback (bench_hostpath, processor time), %s: callback %.3f s, the rest %.3f s (%.3f of the callback)\n' \
    "$([ "$new" = 1 ] && echo "into a new file" || echo "over the last file")" \
    "$(hostpath callbackSeconds $new)" "$(hostpath restSeconds $new)" "$(hostpath restPerCallback $new)"
done

# Peak memory of a render, measured from outside: 60 s and 10 minutes.
/usr/bin/time -f %M -o "$work/mem60" "$host" render "$work/in.wav" "$work/out-mem.wav" >/dev/null 2>&1
sox -n -r 44100 -c 2 -b 32 -e floating-point "$work/long.wav" synth 600 sawtooth 55 sawtooth 82.5 pinknoise \
  remix 1,3 2,3 gain -8
/usr/bin/time -f %M -o "$work/mem600" "$host" render "$work/long.wav" "$work/out-mem.wav" >/dev/null 2>&1
printf 'peak memory of a VYR2 render: 60 s %.1f MB, 10 min %.1f MB\n' \
  "$(awk '{ print $1 / 1024 }' "$work/mem60")" "$(awk '{ print $1 / 1024 }' "$work/mem600")"
