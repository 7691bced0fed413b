#pragma once
// A one-knob tilt tone control: a one-pole low-pass at 1160 Hz splits the left input
// into a low part and its complement, the high part; "tone" cross-fades from the low
// part (0) to the high part (1) with a fixed gain of 1.6, so 0.5 gives 0.8 x the input.
// One result goes to both channels; the right input is not read and the dry/wet
// amount is ignored.
// A tone past either end of the parts plays that end; one that is not a number takes
// the default.
// clock() does nothing; blockprocess and setParameter allocate nothing and lock nothing.
#include "QLLib/effects/QLEffect.h"

class QLTone : public QLEffect {
public:
    QLTone(int id, QLSystemInfo& info, QLPowerSyncList* lists);
    ~QLTone() override;

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    void reset() override {}
    void clock() override {}
    void update(bool keepState) override;
    bool needsClock() const override { return true; }
    void setdrywet(float) override {}
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;

    float toneValue = 1.0f;
    float lowCoefficient = 0.0f;
    float low = 0.0f;
    float high = 0.0f;
    float output = 0.0f;
    float* parts[3];  // the cross-fade sources: low, high, high (the third serves values above 1)
    float fraction = 0.0f;
    float* firstPart;
    float* secondPart;
};
