#!/usr/bin/env bash
# Regenerates the README's pictures of the editor (docs/editor/*.png) with
#     vyr2-host editor --png FILE ...
# from the artwork the build draws: installs what is missing, builds the host program and
# the bundle, and photographs the main panel, the four pages, both menus open, a modulation
# pop-up, the about screen and the preset browser with a few example folders.
#
#   scripts/editor-pictures.sh [BUILD_FOLDER]       default: build/
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/deps.sh"
build="${1:-$here/build}"
if [ ! -f "$build/build.ninja" ]; then
  echo "configuring $build (the first build takes a few minutes)" >&2
  cmake -S "$here" -B "$build" -G Ninja >/dev/null
fi
log="$build/editor-pictures-build.log"
if ! cmake --build "$build" -j "$(nproc)" --target vyr2-host >"$log" 2>&1; then
  cat "$log" >&2
  echo "editor-pictures.sh: the build failed (log: $log)" >&2
  exit 1
fi

# A home of its own, so that no stored setting of the user's shows, with example preset
# folders for the browser.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
presets="$home/Documents/Quarnelight/VYR2/Presets"
mkdir -p "$presets/Basses" "$presets/Leads" "$presets/Pads" "$presets/Rhythmic"
for name in "Deep Sweep" "Growl 16th" "Rubber Low" "Sub Wobble"; do : >"$presets/Basses/$name.vyr"; done
for name in "Acid Line" "Squelch" "Vowel Talk"; do : >"$presets/Leads/$name.vyr"; done

out="$here/docs/editor"
mkdir -p "$out"
# The values the pictures show.
values=(--set Cutoff=0.62 --set Resonance=0.45 --set Overdrive=0.3 --set Mix_Dry_Wet=0.8 --set Volume=0.6
        --set Vowel_A=0.2 --set Vowel_B=0.7 --set EF_Attack=0.3 --set EF_Release=0.6 --set LFO_Wave=0.35)
shot() {
  local name="$1"
  shift
  env -u VYR2_RESOURCES -u XDG_CONFIG_HOME HOME="$home" \
    "$build/vyr2-host" editor --png "$out/$name.png" "${values[@]}" "$@" >/dev/null
  echo "$out/$name.png"
}
# The main panel in a state of its own: the filter menu's Lp 24 and the drive menu's Sine chosen
# (a click beside the window closes each menu), vowel mode on, the dials elsewhere, and the
# sequencer modulating the wobble knob: the SEQ page's second step raised to 0.8, the WBL tab
# clicked again, so the ring shows the modulation's span above the knob.
shot main-panel --audio --page 2 --click 257,389 --click 405,349 --click 360,100 --click 295,271 --click 5,540 \
  --click 260,232 --click 222,151 --click 5,540 --click 360,300 \
  --set Cutoff=0.38 --set Resonance=0.72 --set Overdrive=0.55 --set Wobble_Knob=0.3 --set WBL_Knob_SEQ_Amt_=0.8
shot page-ef --page 0
shot page-lfo --page 1
shot page-seq --page 2 --audio
shot page-wbl --page 3
shot filter-menu --click 360,100
shot drive-menu --click 260,232
shot modulation-popup --right-click 360,200
shot about --click 100,60
shot browser --click 60,156 --click 60,270
# The host writes its pictures uncompressed; the committed copies are packed.
/usr/bin/python3 - "$out"/*.png <<'PY'
import sys
from PIL import Image
for path in sys.argv[1:]:
    Image.open(path).save(path, optimize=True)
PY
