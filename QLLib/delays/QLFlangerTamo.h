#pragma once
// The stereo flanger of the Tamo family: per channel a one-second line written
// with the input plus the fed-back previous read, read at a fractional delay that
// a triangle LFO sweeps around a base delay of 0.4 to 4.4 ms; the right channel
// reads up to 0.5 ms later. The read is cross-faded linearly with the input. The
// LFO rate is a table factor times half the beat length (a slower tempo, a faster
// LFO); tempo and sample rate reach it through update(). clock() is needed.
// Processing and clock() allocate nothing; update() grows the lines when the
// sample rate rises. No locks.
#include "QLLib/delays/QLCrossfadeSelector.h"
#include "QLLib/effects/QLDSPBuffer.h"
#include "QLLib/effects/QLEffect.h"

class QLFlangerTamo : public QLEffect {
public:
    QLFlangerTamo(int id, QLSystemInfo& info);
    ~QLFlangerTamo() override;

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    void reset() override {}
    void clock() override;
    void update(bool keepState) override;
    bool needsClock() const override { return true; }
    void setdrywet(float value) override;
    // Leaves the caller's text as it was.
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;

    float depthParam = 0.7798f, feedbackParam = 0.5198f, rateParam = 0.5198f, offsetParam = 0.32f,
          widthParam = 0.4899f;
    float mixParam = 1.0f;
    float offsetBase = 0.0f;
    float offsetSamples = 0.0f;
    float rateTable[16] = {0.25f, 0.3f, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 6.0f,
                           8.0f, 12.0f, 16.0f, 24.0f, 32.0f, 48.0f, 64.0f, 128.0f};
    int rateTableSize = 16;
    float msPerBeat = 0.0f;
    float rateScale = 0.0f;
    float lfoHz = 0.0f;
    float depthSamples = 0.0f;
    float lfoValue = 0.0f;
    float lfoPhase = 0.0f;
    float delayLTarget = 0.0f, delayL = 0.0f, delayLStep = 0.0f;
    float feedTarget = 0.0f, feedCurrent = 0.0f, feedStep = 0.0f;
    float lastDelayedL = 0.0f;
    unsigned int writePosL = 0;
    float lineLengthL = 44100.0f;
    QLDSPBuffer lineL;
    float outputL = 0.0f;
    CrossfadeSelector mixSelectorL;
    float samplesPerMs = 0.0f;
    float widthSamples = 0.0f;
    float delayRTarget = 0.0f, delayR = 0.0f, delayRStep = 0.0f;
    // Frames the per-sample ramp steps still apply for (one control period from the tick).
    int rampFramesLeft = 0;
    float lastDelayedR = 0.0f;
    unsigned int writePosR = 0;
    float lineLengthR = 44100.0f;
    QLDSPBuffer lineR;
    float outputR = 0.0f;
    CrossfadeSelector mixSelectorR;
    float inputL = 0.0f, inputR = 0.0f;
    // The slots each line's write position runs through: its length rounded up.
    unsigned int lineSlots = 44100;

private:
    // Glides without a number go to their targets; a loop that lost its numbers starts
    // from silence (lines included).
    void clearBrokenStates();
};
