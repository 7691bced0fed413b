#pragma once
// A two-tap delay-line pitch shifter, one octave down to one octave up: the input
// runs through a 1025-entry ring per channel read by two taps half a span apart
// whose distance to the write position changes by a constant step per frame; the
// taps are cross-faded with equal-power weights so that each tap jumps while its
// weight is zero. The rings live inside the object; nothing is allocated after
// construction and no clock is needed.
#include "QLLib/effects/QLEffect.h"

class QLPitcher : public QLEffect {
public:
    QLPitcher(int id, QLSystemInfo& info);
    ~QLPitcher() override;

    void setParameter(unsigned int index, float value) override;
    void setAttribute(int, int) override {}
    void reset() override;
    void blockprocess(float* left, float* right, int frames) override;
    bool getBipolarDisplay(unsigned int index) override { return index == 0; }
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;

    float ringLeft[1025];
    float ringRight[1025];
    int spanLength = 512;
    float pitchStep = 0.0f;
    float readOffset = 0.0f;
    int writeIndex = 512;

private:
#if defined(__GNUC__)
    __attribute__((noinline, cold))
#endif
    static void scrubRings(float* ringL, float* ringR);
};
