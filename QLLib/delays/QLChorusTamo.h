#pragma once
// The four-line stereo chorus of the Tamo family: per channel a low-cut copy of
// the input plus feedback feeds two lines, the first read at a triangle-swept
// delay and the second at that delay plus a depth-dependent offset; the two taps
// are summed, clamped to +-3 and cross-faded with the input by the square of the
// dry/wet value. The right channel sweeps against the left. The LFO rate is a
// table factor times half the beat length, so a slower tempo gives a faster LFO.
// The control tick runs inside blockprocess (no clock() needed). Processing
// allocates nothing; update() grows the lines when the sample rate rises. No locks.
#include "QLLib/effects/QLDSPBuffer.h"
#include "QLLib/effects/QLEffect.h"
#include "QLLib/foundation/QLBPMChangeManager.h"

class QLChorusTamo : public QLEffect, public QLBPMChangeInterface {
public:
    QLChorusTamo(int id, QLSystemInfo& info);
    ~QLChorusTamo() override;

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    void reset() override {}
    void update(bool keepState) override;
    bool needsClock() const override { return false; }
    // The wet share is the square of the value.
    void setdrywet(float value) override;
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;
    void onBPMChange() override;

    // One control tick: mix ramp, LFO, the two 240 ms glides and the delay ramps.
    void internalclock();
    // A tap glide standing outside its line goes to `target` at once.
    void settleFarGlide(float& value, float& step, float& goal, float& ticks, float target) const;

    unsigned int clockCounter = 0;
    float rateParam = 0.0f, depthParam = 1.0f, feedbackParam = 0.16f, widthParam = 1.0f;
    float mixTarget = 0.0f;
    float mixCurrent = 0.0f, mixStep = 0.0f;
    float lfoAmplitude = 0.0f;
    float rateTable[16] = {0.25f, 0.3f, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 6.0f,
                           8.0f, 12.0f, 16.0f, 24.0f, 32.0f, 48.0f, 64.0f, 128.0f};
    int rateTableSize = 16;
    float msPerBeat = 0.0f;
    float rateScale = 0.0f;
    float lfoHz = 0.0f;
    float lfoValue = 0.0f, lfoPhase = 0.0f;
    float samplesPerMs = 0.0f;
    float glideL = 0.0f, glideLStep = 0.0f, glideLGoal = 0.0f, glideLCount = 0.0f;
    float delayL = 0.0f, delayLStep = 0.0f;
    float feedbackGain = 0.072f;
    float tapL1 = 0.0f;
    int writePosL1 = 0, lineLengthL1 = 0;
    QLDSPBuffer lineL1;
    float secondTapOffset = 128.0f;
    float tapL2 = 0.0f;
    int writePosL2 = 0, lineLengthL2 = 0;
    QLDSPBuffer lineL2;
    float widthSamples = 0.0f;
    float glideR = 0.0f, glideRStep = 0.0f, glideRGoal = 0.0f, glideRCount = 0.0f;
    float delayR = 0.0f, delayRStep = 0.0f;
    float tapR1 = 0.0f;
    int writePosR1 = 0, lineLengthR1 = 0;
    QLDSPBuffer lineR1;
    float tapR2 = 0.0f;
    int writePosR2 = 0, lineLengthR2 = 0;
    QLDSPBuffer lineR2;
    // The input low-cut (a one-pole low-pass taken off the input), its coefficients
    // and each channel's previous input and low-pass output.
    float lowCutA = 0.0f, lowCutB = 0.0f;
    float lowCutInL = 0.0f, lowCutOutL = 0.0f, lowCutInR = 0.0f, lowCutOutR = 0.0f;
    float wetL = 0.0f, wetR = 0.0f;
};
