#pragma once
// The stereo delay: two lines four beats long, the time free (a fraction of the
// line), one of 15 fixed note lengths, or one period of a note (a comb tuned to
// it); feedback, a width that cross-mixes the echoes, and a high-pass SVF stage on
// what is heard. A time change is applied at once or smoothed: free and note
// times move the read position at a changed speed until the new distance is
// reached (the echo bends), synchronised times time-stretch the stored echoes into
// the new length. A tempo listener: a tempo change resizes the lines.
//
// Needs clock(). The block calls allocate nothing; update() (and so a tempo change
// arriving on the audio thread) reallocates only when four beats exceed every
// length allocated before, and never beyond four beats at QLEffect::kLowestTempo. After a failed allocation (status 1) the delay leaves
// the audio untouched until a rebuild succeeds.
#include "QLLib/effects/QLEffect.h"
#include "QLLib/foundation/QLBPMChangeManager.h"

class QLSvfStage;

class QLDelay : public QLEffect, public QLBPMChangeInterface {
public:
    QLDelay(int id, QLSystemInfo& info);
    ~QLDelay() override;

    void process(float*, float*) override {}
    void blockprocess(float* left, float* right, int frames) override;
    void blockprocessWet(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    // Attribute 0: time mode (0 free, 1 synchronised, 2 note); -1: smoothing on/off.
    void setAttribute(int attribute, int value) override;
    void reset() override;
    void clock() override;
    void update(bool keepState) override;
    bool prepare() override;
    bool needsClock() const override { return true; }
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;
    float getNumSteps(unsigned int index) const override;
    void onBPMChange() override { update(true); }

    int bufferSize = 0;
    int delaySamples = 0;
    int writePos = 0;
    int smoothChange = 1;
    int timeMode = 0;
    float crossGain = 0.0f;
    float directGain = 1.0f;
    float feedback = 0.5f;
    float readPos = 0.0f;
    float readStep = 1.0f;
    float* bufferL = nullptr;
    float* bufferR = nullptr;
    QLSvfStage* filterL = nullptr;
    QLSvfStage* filterR = nullptr;
    int capacity = 0;

private:
    bool ready() const;
    int targetDelay(float v);
    void applyDelay(int newDelay);
    void stretch(int oldDelay, int newDelay, float oldRead);
    void clearStages();
    void freeLines();
    void wrapPositions();
    template <bool kWetOnly>
    void run(float* left, float* right, int frames);
};
