#pragma once
// A four-tap chorus with a mono input and a stereo output. The left input, pre-
// emphasised, runs into one delay ring; two taps swing against each other with a first
// sine LFO around a first centre delay, two with a slower LFO around a longer one. The
// left side sums the input and the taps that move with the LFOs, the right side the
// input and the taps that move against them; a mix cross-fade against the dry left
// input ("setdrywet") and a width cross-fade against the mono sum ("ster") give the
// outputs. Parameters "F" (LFO rate) and "depth" (centre delays and swing).
// The ring is registered with the time base's reset registry. When a tap block or the
// ring cannot be allocated the status is 1 and blocks pass unchanged. After a change
// of the sample rate the delays follow once "depth" is set again.
// clock() ramps the width, the mix and the four delays over one control period (a longer
// call holds them at their targets). Values outside 0..1 follow the same laws: the tap
// goals are held inside the ring, whatever the depth, and a negative rate runs the LFO
// phases below 0, where the sine reads its first point; the width and the mix
// extrapolate their cross-fades, within +-1e30. One that is not a number takes the
// default (the mix its starting 1). clock, blockprocess and setParameter allocate
// nothing and lock nothing; update may allocate.
#include "QLLib/effects/QLDSPBuffer.h"
#include "QLLib/effects/QLEffect.h"

class QLChorusX : public QLEffect {
public:
    QLChorusX(int id, QLSystemInfo& info, QLPowerSyncList* lists);
    ~QLChorusX() override;

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    void reset() override {}
    void clock() override;
    void update(bool keepState) override;
    bool needsClock() const override { return true; }
    void setdrywet(float f) override;
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;

    float* tapTargets = nullptr;  // four floats each, 16-byte aligned, owned
    float* tapLengths = nullptr;
    float* tapSteps = nullptr;
    float* tapValues = nullptr;
    float rate = 1.0f;
    float depth = 1.0f;
    float stereoTarget = 1.0f;
    float dryWetTarget = 1.0f;
    float stereoLevel = 0.0f, stereoStep = 0.0f;
    float dryWetLevel = 0.0f, dryWetStep = 0.0f;
    int rampFramesLeft = 0;  // frames of the current control period the ramps still move
    float rateOffset = 0.0f, lfoRate = 0.0f;
    float depthOffset = 0.0f, depthMs = 0.0f;
    float samplesPerMs = 0.0f;
    float centerDelay = 0.0f, sweep = 0.0f;
    float lfoValue = 0.0f, lfoPhase = 0.0f;
    float lfoOffset = 0.0f, tapUp = 0.0f, tapDown = 0.0f;
    float lfo2Rate = 0.0f;
    float depthMs2 = 0.0f, centerDelay2 = 0.0f, sweep2 = 0.0f;
    float lfo2Value = 0.0f, lfo2Phase = 0.0f;
    float lfo2Offset = 0.0f, tapUp2 = 0.0f, tapDown2 = 0.0f;
    float inputGain = 0.0f;
    float dryVoice = 0.0f;
    float preEmphasisState = 0.0f;
    int writeIndex = 0;
    int ringLength = 0;
    QLResetBuffer ring;
    // The mixing stages of the current frame.
    float leftSum = 0.0f, leftWet = 0.0f, rightSum = 0.0f, rightWet = 0.0f, monoSum = 0.0f;
    float leftOut = 0.0f, rightOut = 0.0f;
    float leftInput = 0.0f;

private:
    void updateStatus();
};
