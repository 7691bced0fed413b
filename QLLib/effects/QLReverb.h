#pragma once
// The stereo room reverb: the comb/all-pass tank with a high-pass stage on the wet
// signal and the effect's own linear dry/wet gains. While fully dry the block path
// leaves the audio alone and clears the tank piecewise over a few blocks. Needs
// clock(); the lines are allocated once at construction, processing allocates
// nothing. After a failed allocation (status 1) the audio passes untouched.
#include "QLLib/effects/QLEffect.h"
#include "QLLib/effects/QLReverbTank.h"

class QLReverb : public QLEffect, public QLReverbTank {
public:
    QLReverb(int id, QLSystemInfo& info);
    ~QLReverb() override;

    void process(float* left, float* right) override;
    void blockprocess(float* left, float* right, int n) override;
    void blockprocessWet(float* left, float* right, int n) override;
    // Indices 0..4; a larger one stores nothing and reports the programming error.
    void setParameter(unsigned int index, float value) override;
    void reset() override;
    void clock() override { tankClock(); }
    bool prepare() override { return true; }
    bool needsClock() const override { return true; }
    // Linear: wetGain = f, dryGain = 1 - f, drywet = f cubed.
    void setdrywet(float f) override;
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;
    void mute() { muteTank(); }

    int flushCount = 0;
};
