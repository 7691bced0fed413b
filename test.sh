#!/usr/bin/env bash
# Builds everything and runs every test twice: a plain build, then one under
# AddressSanitizer and UndefinedBehaviorSanitizer. The sanitized build compiles the audio
# callback once, for the baseline instruction set: both builds come from the same source,
# and the plain build already holds them to the same bits.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"
bash scripts/deps.sh clang
jobs="$(nproc)"

run() {
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600)
}

run build -DVYR2_SANITIZE=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run build-asan -DVYR2_SANITIZE=ON -DVYR2_BENCH=OFF -DVYR2_AUDIO_CLONES=OFF
