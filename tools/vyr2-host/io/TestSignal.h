#pragma once
// The built-in test signal of the stand-in host: a short groove of kick, snare, hi-hat
// and a saw bass line, synthesised on the spot so that a render needs no input file.
// Deterministic: the same arguments give the same samples on every machine. Allocates
// the buffer it fills; not for the audio path.
#include "tools/vyr2-host/io/AudioFileIO.h"

namespace vyr2host {

class TestSignal {
public:
    static constexpr int kDefaultSampleRate = 44100;
    static constexpr double kDefaultSeconds = 8.0;
    static constexpr double kDefaultTempo = 120.0;

    // Fills out with `channels` channels (1 or 2; a mono signal is the sum's half) of
    // `seconds` length at `sampleRate` and `bpm` beats per minute. Peaks stay below 1.
    static void make(AudioBuffer& out, int sampleRate = kDefaultSampleRate, double seconds = kDefaultSeconds,
                     double bpm = kDefaultTempo, int channels = 2);
};

}  // namespace vyr2host
