#pragma once
// The high-gain guitar amp: "DrvdB" (drive, which also sets the output level), "L"
// (a two-octave peak at 240 Hz, which lowers the output by 0.4 dB per dB), "M" (a
// one-octave peak at 750 Hz) and "T" (a treble shelf before the clipper and a cut at
// 3600 Hz after it). The left input runs through the ramped drive, a fixed bass-cutting
// shelf, the mid peak, the treble shelf, the soft clipper u / (1 + |u|^2.5)^0.4, the
// treble cut, the low peak, the ramped output level and a 4500 Hz low-pass; one result
// goes to both channels. The dry/wet amount is ignored. A sample-rate change reaches the
// gain-dependent band and shelf coefficients only when their parameter is set again.
// clock() sets the two per-sample ramps once per control period; they move for that
// period's frames only, so a longer call holds them at their targets. Values outside
// 0..1 extend the lines (far out, the peaks reach their limits of Q), up to where a gain
// would pass 600 dB; one that is not a number takes the default. clock, blockprocess
// and setParameter allocate nothing and lock nothing.
#include "QLLib/effects/QLEffect.h"

class QLMetalAmp : public QLEffect {
public:
    QLMetalAmp(long id, QLSystemInfo& info, QLPowerSyncList* lists);
    ~QLMetalAmp() override;

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    void reset() override {}
    void clock() override;
    void update(bool keepState) override;
    bool needsClock() const override { return true; }
    void setdrywet(float) override {}
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;

    float drive = 1.0f, low = 0.1799f, mid = 0.5999f, treble = 1.0f;
    float lowDb = 0.0f;
    float midScaled = 0.0f;
    float midDb = 0.0f;
    float trebleDb = 0.0f;
    float trebleCutDb = 0.0f;
    float driveScaled = 0.0f;
    float driveDb = 0.0f;
    float driveTarget = 0.0f;
    float driveNow = 0.0f;
    float driveStep = 0.0f;

    float inShelfGain = 0.0f;
    float inShelfFreq = 0.0f;
    float inShelfMix = 0.0f;
    float piOverRate = 0.0f;
    float inShelfW = 0.0f, inShelfW2 = 0.0f, inShelfW3 = 0.0f;
    float inShelfT = 0.0f;
    float inShelfNorm = 0.0f;
    float inShelfFb = 0.0f;
    float lowShelfState = 0.0f;

    float midIn1 = 0.0f, midIn2 = 0.0f;
    float midW = 0.0f, midW2 = 0.0f, midW3 = 0.0f;
    float midT = 0.0f;
    float midBw = 0.0f, midBwDenom = 0.0f, midBwSq = 0.0f, midQNum = 0.0f;
    float midGain = 0.0f, midGainBw = 0.0f, midQRaw = 0.0f, midQ = 0.0f;
    float midGainSq = 0.0f, midGainSqMinus1 = 0.0f, midTQ = 0.0f;
    float midT2 = 0.0f, midT2Plus1 = 0.0f, midDenom = 0.0f, midNorm = 0.0f, midT2Minus1 = 0.0f;
    float midFb1 = 0.0f, midFb2 = 0.0f;
    float midOut2 = 0.0f, midOut1 = 0.0f;
    float midMix = 0.0f;

    float trebleGain = 0.0f, trebleFreqRaw = 0.0f, trebleFreq = 0.0f, trebleGainSq = 0.0f, trebleMix = 0.0f;
    float trebleW = 0.0f, trebleW2 = 0.0f, trebleW3 = 0.0f, trebleW5 = 0.0f;
    float trebleTerm5 = 0.0f, trebleTerm3 = 0.0f, trebleTermSum = 0.0f;
    float trebleT = 0.0f, trebleTPlus1 = 0.0f, trebleNorm = 0.0f, trebleFb = 0.0f;
    float trebleShelfState = 0.0f;
    float shaperExponent = 0.0f;

    float trebleCutIn1 = 0.0f, trebleCutIn2 = 0.0f;
    float trebleCutW = 0.0f, trebleCutW2 = 0.0f, trebleCutW3 = 0.0f;
    float trebleCutT = 0.0f;
    float trebleCutGain = 0.0f, trebleCutGainBw = 0.0f, trebleCutQRaw = 0.0f, trebleCutQ = 0.0f;
    float trebleCutGainSq = 0.0f, trebleCutGainSqMinus1 = 0.0f, trebleCutTQ = 0.0f;
    float trebleCutT2 = 0.0f, trebleCutT2Plus1 = 0.0f, trebleCutDenom = 0.0f, trebleCutNorm = 0.0f;
    float trebleCutT2Minus1 = 0.0f;
    float trebleCutFb1 = 0.0f, trebleCutFb2 = 0.0f;
    float trebleCutOut2 = 0.0f, trebleCutOut1 = 0.0f;
    float trebleCutMix = 0.0f;

    float lowBandIn1 = 0.0f, lowBandIn2 = 0.0f;
    float lowW = 0.0f, lowW2 = 0.0f, lowW3 = 0.0f;
    float lowT = 0.0f;
    float lowBw = 0.0f, lowBwSq = 0.0f, lowQNum = 0.0f;
    float lowGain = 0.0f, lowGainBw = 0.0f, lowQRaw = 0.0f, lowQ = 0.0f;
    float lowGainSq = 0.0f, lowGainSqMinus1 = 0.0f, lowTQ = 0.0f;
    float lowT2 = 0.0f, lowT2Plus1 = 0.0f, lowDenom = 0.0f, lowNorm = 0.0f, lowT2Minus1 = 0.0f;
    float lowFb1 = 0.0f, lowFb2 = 0.0f;
    float lowBandOut2 = 0.0f, lowBandOut1 = 0.0f;
    float lowMix = 0.0f;

    float levelDbRaw = 0.0f;
    float levelDbDrive = 0.0f;
    float levelLowComp = 0.0f;
    float levelDb = 0.0f;
    float levelGain = 0.0f;
    float levelTarget = 0.0f;
    float levelNow = 0.0f;
    float levelStep = 0.0f;
    int rampFramesLeft = 0;  // frames of the current control period the two ramps still move

    float lowpassW = 0.0f, lowpassW2 = 0.0f, lowpassW3 = 0.0f;
    float lowpassT = 0.0f;
    float lowpassNorm = 0.0f;
    float lowpassFb = 0.0f;
    float outLowpassState = 0.0f;

private:
    void levelStepUpdate();
};
