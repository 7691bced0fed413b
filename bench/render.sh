#!/usr/bin/env bash
# Speed of the main job: 60 s of 44.1 kHz stereo (24-bit WAV) rendered with the default
# settings through the whole host path (file read, bundle loaded through its entry, blocks
# of 512 frames, file written), reported in times real time (best of several runs).
#
#   bench/render.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
runs="${2:-5}"
bash "$here/scripts/deps.sh"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target vyr2-host >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Program material: a bass line of saw tones under pink noise, full length.
sox -n -r 44100 -c 2 -b 24 "$work/in.wav" synth 60 sawtooth 55 sawtooth 82.5 pinknoise \
  remix 1,3 2,3 gain -8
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
