#!/usr/bin/env bash
# Renders audio through the plug-in: installs what is missing, builds the stand-in host
# program and the plug-in bundle (nothing else), and runs
#     vyr2-host render [IN] OUT [options]
# With no arguments it renders the built-in test signal to out/render.wav.
#
#   scripts/render.sh                               built-in signal -> out/render.wav
#   scripts/render.sh in.wav out.wav --set Cutoff=0.2 --tempo 128 --play
#   scripts/render.sh out.wav --preset my.vyr       built-in signal through a preset
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/deps.sh"
build="$here/build"
# The build folder is shared with the test command: configure it with its defaults once,
# then build only the two targets the render needs.
if [ ! -f "$build/build.ninja" ]; then
  echo "configuring $build (the first build takes a few minutes)" >&2
  cmake -S "$here" -B "$build" -G Ninja >/dev/null
fi
log="$build/render-build.log"
if ! cmake --build "$build" -j "$(nproc)" --target vyr2-host >"$log" 2>&1; then
  cat "$log" >&2
  echo "render.sh: the build failed (log: $log)" >&2
  exit 1
fi
if [ $# -eq 0 ]; then
  mkdir -p out
  set -- out/render.wav
fi
exec "$build/vyr2-host" render "$@"
