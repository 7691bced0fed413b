#pragma once
// The tempo-synchronised chorus of the Tamo family: a sine LFO runs at one of 27
// note lengths of the tempo; per channel the input, scaled by the mix, is
// high-passed and sent through two modulated delay lines in series, each fed back
// into itself; the two taps are summed and cross-faded with the input. "width"
// blends the right channel's LFO towards the inverted one and delays its first
// line by up to 16 samples. While the mix rests at 0 blocks pass untouched. The
// control tick runs inside blockprocess (no clock() needed). Processing allocates
// nothing; update() grows the lines, keeping their content. No locks.
#include "QLLib/effects/QLDSPBuffer.h"
#include "QLLib/effects/QLEffect.h"
#include "QLLib/foundation/QLBPMChangeManager.h"

class QLChorusTamo2 : public QLEffect, public QLBPMChangeInterface {
public:
    QLChorusTamo2(int id, QLSystemInfo& info, QLPowerSyncList* syncList);
    ~QLChorusTamo2() override;

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    void reset() override {}
    void update(bool keepState) override;
    bool needsClock() const override { return false; }
    // The wet share is 0.99 x the value.
    void setdrywet(float value) override;
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;
    void onBPMChange() override;

    // One control tick: mix, depth and width glides, LFO, feedback and delay ramps.
    void internalclock();

    float rateBeats[27] = {16.0f, 12.0f, 8.0f, 6.0f, 4.0f, 3.0f, 2.666664f, 2.0f, 1.5f,
                           1.333333f, 1.0f, 0.75f, 0.666667f, 0.5f, 0.375f, 0.333333f, 0.25f, 0.1875f,
                           0.166667f, 0.125f, 0.09375f, 0.083333f, 0.0625f, 0.046875f, 0.041667f, 0.03125f,
                           0.020833f};
    unsigned int clockCounter = 0;
    float* mixDryL = &inputL;
    float* mixDryR = &inputR;
    float* mixWetL = &wetL;
    float* mixWetR = &wetR;
    float width = 0.07f;
    float mixTarget = 0.0f;
    float mixCurrent = 0.0f, mixStep = 0.0f;
    float srScale = 1.0f;
    float centerTarget = 0.0f;
    float center = 0.0f, centerStep = 0.0f, centerGoal = 0.0f, centerCount = 0.0f;
    float lfoHz = 0.0f;
    float lfoValue = 0.0f;
    float lfoPhase = 0.0f;
    float delayL1Target = 0.0f, delayL1 = 0.0f, delayL1Step = 0.0f;
    float feedTarget = 0.0f, feedCurrent = 0.0f, feedStep = 0.0f;
    float inHighL = 0.0f, inBandL = 0.0f, inLowL = 0.0f;
    float tapL1 = 0.0f;
    float lineLengthF = 0.0f;
    unsigned int lineLength = 0;
    QLDSPBuffer lineL1;
    float delayL2Target = 0.0f, delayL2 = 0.0f, delayL2Step = 0.0f;
    float tapL2 = 0.0f;
    QLDSPBuffer lineL2;
    float wetL = 0.0f;
    unsigned int writePos = 0;
    float widthCurrent = 0.0f, widthStep = 0.0f, widthGoal = 0.0f, widthCount = 0.0f;
    float lfoInverted = 0.0f;
    float lfoRight = 0.0f;
    float* lfoSources[3] = {&lfoValue, &lfoInverted, &lfoInverted};
    float rightBase = 0.0f;
    float widthOffset = 0.0f;
    float delayR1Target = 0.0f, delayR1 = 0.0f, delayR1Step = 0.0f;
    float inHighR = 0.0f, inBandR = 0.0f, inLowR = 0.0f;
    float tapR1 = 0.0f;
    float lineLengthR1F = 0.0f;
    QLDSPBuffer lineR1;
    float delayR2Target = 0.0f, delayR2 = 0.0f, delayR2Step = 0.0f;
    float tapR2 = 0.0f;
    float lineLengthR2F = 0.0f;
    QLDSPBuffer lineR2;
    float wetR = 0.0f;
    float inputL = 0.0f, inputR = 0.0f;
};
