#pragma once
// QLSliceSampleReader: one voice of the slice sampler. Plays one slice once, forwards
// or backwards, at a ratio from the system's semitone table, with linear interpolation
// and an attack-hold-release envelope sized relative to the slice, adding into two
// output blocks. Audio thread: no allocation, lock or division per frame.
#include <cstdint>

class QLSystemInfo;

class QLSliceSampleReader {
public:
    // pitch in semitones (-128 <= pitch < 128), attack/hold/release 0..1, length >= 1;
    // left and right point at the slice's first frame, and one frame after the slice
    // must be readable. false (the voice stays idle) for a length of 0 or a pitch
    // outside the table.
    bool start(float pitch, float attack, float release, float gain, float hold, bool reverse, float* left,
               float* right, unsigned int length, QLSystemInfo& info);
    // Adds up to count frames; 1 while the voice still plays, 0 when it ended.
    int process(float* outLeft, float* outRight, unsigned int count);

    float* left = nullptr;
    float* right = nullptr;
    double position = 0.0;
    float step = 0.0f;
    float attackStep = 0.0f;
    float releaseStep = 0.0f;
    float gain = 0.0f;
    float envelope = 0.0f;
    int envelopeState = 3;  // 0 attack, 1 hold, 2 release, 3 finished
    uint32_t holdCount = 0;
    int samplesLeft = 0;
    uint32_t length = 0;
    int active = 0;
};
