#!/usr/bin/env bash
# Writes the seed inputs of every fuzz target into fuzz/corpus/<name>/ (files "seed-*"):
# valid inputs made by the system itself (each target's --seeds mode of the replay
# driver) and, for the MIDI file reader, Standard MIDI Files written by mido.
#
#   scripts/fuzz-seeds.sh [BUILD_DIR]     (default build-seeds, removed afterwards)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
bash scripts/deps.sh
build="${1:-$here/build-seeds}"
keep="${1:+yes}"
cmake -S . -B "$build" -G Ninja -DVYR2_BENCH=OFF >/dev/null
targets=()
for f in fuzz/*_fuzz.cpp; do
  n="$(basename "$f" .cpp)"
  targets+=("${n%_fuzz}")
done
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

for t in "${targets[@]}"; do
  mkdir -p "fuzz/corpus/$t"
  rm -f "fuzz/corpus/$t"/seed-*
  "$build/fuzz_$t" --seeds "fuzz/corpus/$t"
done

/usr/bin/python3 - fuzz/corpus/midifile <<'PY'
import sys, mido
out = sys.argv[1]

def save(name, mid):
    mid.save(f"{out}/seed-{name}.mid")

# Format 0: notes, a controller, pitch bend, pressure, a program change, a tempo change.
mid = mido.MidiFile(type=0, ticks_per_beat=96)
t = mido.MidiTrack()
mid.tracks.append(t)
t.append(mido.MetaMessage('set_tempo', tempo=500000, time=0))
t.append(mido.Message('program_change', program=5, time=0))
t.append(mido.Message('note_on', note=60, velocity=100, time=0))
t.append(mido.Message('control_change', control=7, value=90, time=24))
t.append(mido.Message('pitchwheel', pitch=2000, time=24))
t.append(mido.MetaMessage('set_tempo', tempo=400000, time=24))
t.append(mido.Message('aftertouch', value=70, time=12))
t.append(mido.Message('note_off', note=60, velocity=0, time=12))
t.append(mido.MetaMessage('end_of_track', time=0))
save("format0", mid)

# Format 1: a tempo track and two note tracks, with running status and a sysex.
mid = mido.MidiFile(type=1, ticks_per_beat=480)
tempo = mido.MidiTrack()
tempo.append(mido.MetaMessage('track_name', name='tempo', time=0))
tempo.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(137), time=0))
tempo.append(mido.MetaMessage('time_signature', numerator=3, denominator=4, time=0))
tempo.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(90), time=960))
mid.tracks.append(tempo)
for ch, base in ((0, 48), (9, 36)):
    tr = mido.MidiTrack()
    tr.append(mido.Message('sysex', data=[0x7E, 0x7F, 0x09, 0x01], time=0))
    for i in range(4):
        tr.append(mido.Message('note_on', channel=ch, note=base + i, velocity=80, time=120))
        tr.append(mido.Message('note_on', channel=ch, note=base + i, velocity=0, time=120))
    tr.append(mido.Message('polytouch', channel=ch, note=base, value=10, time=0))
    mid.tracks.append(tr)
save("format1", mid)

# SMPTE time base: 25 frames per second, 40 ticks per frame (division 0xE728).
mid = mido.MidiFile(type=0, ticks_per_beat=96)
t = mido.MidiTrack()
mid.tracks.append(t)
t.append(mido.Message('note_on', note=64, velocity=64, time=0))
t.append(mido.Message('note_off', note=64, velocity=0, time=1000))
path = f"{out}/seed-smpte.mid"
mid.save(path)
data = bytearray(open(path, 'rb').read())
data[12:14] = bytes([0xE7, 0x28])
open(path, 'wb').write(bytes(data))
PY

if [ -z "$keep" ]; then rm -rf "$build"; fi
for t in "${targets[@]}"; do echo "$t: $(ls fuzz/corpus/$t | wc -l) files"; done
