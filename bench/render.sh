#!/usr/bin/env bash
# The main job's cost, through the whole host path (file read, bundle loaded through its
# entry, blocks of 512 frames, file written), with the default settings:
#  - speed: 60 s of 44.1 kHz stereo (24-bit WAV), in times real time (best of several runs);
#  - memory: the peak resident set size of a 10-minute 44.1 kHz stereo render, measured from
#    outside by /usr/bin/time -v. The render streams, so this stays the same for any length.
#
#   bench/render.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
runs="${2:-5}"
bash "$here/scripts/deps.sh" time
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target vyr2-host >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Program material: a bass line of saw tones under pink noise.
material() {
  sox -n -r 44100 -c 2 -b 24 "$2" synth "$1" sawtooth 55 sawtooth 82.5 pinknoise remix 1,3 2,3 gain -8
}
material 60 "$work/in.wav"
best=""
for _ in $(seq "$runs"); do
  start=$(date +%s.%N)
  "$build/vyr2-host" render "$work/in.wav" "$work/out.wav" >/dev/null
  end=$(date +%s.%N)
  t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
  if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
done
printf 'render 60 s of 44.1 kHz stereo, default settings: %.3f s, %.1f x real time (best of %d)\n' \
  "$best" "$(awk -v t="$best" 'BEGIN { printf "%.6f", 60 / t }')" "$runs"

rm -f "$work/in.wav" "$work/out.wav"
material 600 "$work/long.wav"
/usr/bin/time -v "$build/vyr2-host" render "$work/long.wav" "$work/out.wav" >/dev/null 2>"$work/time.txt"
peak_kb=$(awk -F': *' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
printf 'render 10 min of 44.1 kHz stereo (input %d MB): peak memory %.1f MB\n' \
  "$(( $(stat -c %s "$work/long.wav") / 1000000 ))" "$(awk -v k="$peak_kb" 'BEGIN { printf "%.6f", k / 1024 }')"
