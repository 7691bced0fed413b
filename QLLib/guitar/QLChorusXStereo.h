#pragma once
// The true-stereo sibling of QLChorusX: each input channel, pre-emphasised, runs into
// two delay rings of its own (identical contents, one per tap); the left channel is read
// by the two taps of the first LFO, the right by the two of the second. Each output is
// its own input cross-faded with the input and its two taps by the mix ("setdrywet").
// No width control. While the mix rests at 0 a block passes untouched and nothing moves.
// One buffer handed over as both channels (a mono insert) is both inputs and takes the
// right output: it and every state come out as from the same call given two copies.
// Parameters "F" (LFO rate) and "depth" (centre delays and swing).
// The rings are registered with the time base's reset registry. When a delay block or a
// ring cannot be allocated the status is 1 and blocks pass unchanged. After a change of
// the sample rate the delays follow once "depth" is set again.
// clock() ramps the mix and the four delays over one control period (a longer call holds
// them at their targets). Values outside 0..1 follow the same laws: the tap goals are
// held inside the rings, whatever the depth, and a negative rate runs the LFO phases
// below 0, where the sine reads its first point; the mix extrapolates its cross-fade,
// within +-1e30. One that is not a number takes the default (the mix its starting 1).
// clock, blockprocess and setParameter allocate nothing and lock nothing; update may
// allocate.
#include "QLLib/effects/QLDSPBuffer.h"
#include "QLLib/effects/QLEffect.h"

class QLChorusXStereo : public QLEffect {
public:
    QLChorusXStereo(long id, QLSystemInfo& info, QLPowerSyncList* lists);
    ~QLChorusXStereo() override;

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    void reset() override {}
    void clock() override;
    void update(bool keepState) override;
    bool needsClock() const override { return true; }
    void setdrywet(float f) override;
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;

    float rate = 1.0f;
    float depth = 1.0f;
    float dryWetTarget = 1.0f;
    float dryWetLevel = 0.0f, dryWetStep = 0.0f;
    int rampFramesLeft = 0;  // frames of the current control period the ramps still move
    float inputGain = 0.0f;
    float rateOffset = 0.0f, lfoRate = 0.0f;
    float depthOffset = 0.0f, depthMs = 0.0f;
    float samplesPerMs = 0.0f;
    float centerDelay = 0.0f, sweep = 0.0f;
    float lfoValue = 0.0f, lfoPhase = 0.0f, lfoOffset = 0.0f;
    float lfo2Rate = 0.0f;
    float depthMs2 = 0.0f, centerDelay2 = 0.0f, sweep2 = 0.0f;
    float lfo2Value = 0.0f, lfo2Phase = 0.0f, lfo2Offset = 0.0f;
    float tapTargets[4] = {};
    float* tapLengths = nullptr;  // four floats each, 16-byte aligned, owned
    float* tapSteps = nullptr;
    float preEmphasisLeft = 0.0f, preEmphasisRight = 0.0f;
    float tapValues[4] = {};
    int writeIndex = 0;
    int ringLength = 0;
    QLResetBuffer rings[4];  // 0 and 1 hold the left channel, 2 and 3 the right

private:
    // The frames of a ready block; with kOneBuffer the one buffer is right (left unused)
    // and the left outputs are only checked. Returns whether they were all finite.
    template <bool kOneBuffer>
    bool playFrames(float* left, float* right, int frames);
    void updateStatus();
    void releaseBlocks();
};
