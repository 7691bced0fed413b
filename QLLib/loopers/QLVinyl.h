#pragma once
// The record-warp effect ("vinyl"). It writes its input into two short rings and reads
// them back through a delay that a tempo-synchronised sine oscillator sweeps between one
// sample and up to 175 ms, so that the pitch bends down and back up once per cycle, as
// on a warped record. "speed" picks the cycle from the sync list, "size" the largest
// delay, "slope" the exponent that shapes the sweep into a narrow bump, "g" restarts the
// oscillator at its peak. The delayed signal mixes linearly with the input (at most 99 %).
//
// Real time: blockprocess, clock and setParameter allocate nothing and take no lock; the
// block computes one double-precision power per frame. update() grows the rings only
// when the sample rate rises, and re-derives the largest delay for the new rate; the
// delay never reaches the ring's length. Status: 1 after a failed growth; the audio
// passes unchanged while it is not 0.
//
// Each clock() moves the mix, the exponent and the depth over one control period's
// frames, counted across calls: a call that runs longer leaves them where the period
// took them, and one that is not finite starts again there.
//
// Values outside 0..1 go through the same laws ("speed" picks an end of the list,
// "size" and "slope" extrapolate, the delay staying within 1 sample and the ring; the
// mix extrapolates linearly, carried at most to +-1e30). NaN takes a parameter's default
// (the mix's start, dry).
#include "QLLib/effects/QLDSPBuffer.h"
#include "QLLib/effects/QLEffect.h"
#include "QLLib/foundation/QLBPMChangeManager.h"

class QLVinyl : public QLEffect, public QLBPMChangeInterface {
public:
    QLVinyl(int id, QLSystemInfo& info, QLPowerSyncList* list);
    ~QLVinyl() override;

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    void reset() override {}
    void clock() override;
    void update(bool keep) override;
    bool needsClock() const override { return true; }
    void setdrywet(float f) override;
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;
    void onBPMChange() override;

    float depthLatch = 0.0f;
    float depthTickStep = 0.0f;
    float depthRamp = 0.0f;
    int depthTicksLeft = 0;
    float exponentLatch = 0.0f;
    float exponentTickStep = 0.0f;
    float exponentRamp = 0.0f;
    int exponentTicksLeft = 0;
    float speedValue = 0.8499f;
    float sizeValue = 1.0f;
    float slopeValue = 0.9799f;
    float gateValue = 1.0f;
    float wetLevel = 0.0f;
    float wetStep = 0.0f;
    float lfoRate = 0.0f;
    float gateState = 0.0f;
    float lfoPhase = 0.0f;
    float exponentTarget = 0.0f;
    float exponent = 0.0f;
    float exponentStep = 0.0f;
    float maxDepth = 0.0f;
    float depthTarget = 0.0f;
    float depth = 0.0f;
    float depthStep = 0.0f;
    float delayedLeft = 0.0f;
    float delayedRight = 0.0f;
    unsigned int writeIndex = 0;
    unsigned int ringLength = 8000;
    QLDSPBuffer bufferLeft;
    QLDSPBuffer bufferRight;
    float inputLeft = 0.0f;
    float inputRight = 0.0f;
    int rampFramesLeft = 0;  // frames of the current control period the ramps still move

private:
    void sizeRings(bool keep);
};
