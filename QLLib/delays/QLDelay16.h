#pragma once
// A stereo feedback delay whose left and right times are whole sixteenth notes
// (1..16) of the current tempo. Delay times and the wet share glide over one
// control period (clock() is needed); the lines saturate softly as they are
// written and are read with a fractional position whose later sample takes the
// weight 1 - f. Follows tempo changes as a listener. Processing and clock()
// allocate nothing; update() (also from onBPMChange) may grow the lines. No locks.
#include "QLLib/effects/QLDSPBuffer.h"
#include "QLLib/effects/QLEffect.h"
#include "QLLib/foundation/QLBPMChangeManager.h"

class QLDelay16 : public QLEffect, public QLBPMChangeInterface {
public:
    QLDelay16(int id, QLSystemInfo& info, QLPowerSyncList* list);
    ~QLDelay16() override;

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    void reset() override {}
    void clock() override;
    void update(bool keepState) override;
    bool needsClock() const override { return true; }
    void setdrywet(float value) override;
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;
    void onBPMChange() override { update(true); }

    double delayTimeTargetL = 0.0;
    double delayTimeTargetR = 0.0;
    float feedbackGain = 0.0f;
    float mixTarget = 0.0f;
    unsigned int writePos = 0;
    unsigned int lineLength = 0;
    float lastDelayedL = 0.0f;
    float lastDelayedR = 0.0f;
    // [0] wet share, [1] left delay, [2] right delay in samples, [3] scratch.
    alignas(16) float glideValue[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    alignas(16) float glideStep[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Frames the per-sample ramp steps still apply for (one control period from the tick).
    int rampFramesLeft = 0;
    QLDSPBuffer lineL;
    QLDSPBuffer lineR;

private:
    void doUpdate();
    double sixteenths(float value) const;
};
