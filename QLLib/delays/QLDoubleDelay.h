#pragma once
// A stereo delay with one line per channel at fixed length (about 5.67 s at any
// rate), each line's time one of sixteen straight and dotted note values of the
// tempo ("Time_Left" sets the right channel's line, "Time_Right" plus up to 32
// samples of "Width" the left one's), with feedback and a linear cross-fade that
// never reaches fully wet. Times move in 32 ms ramps per control tick followed by
// per-sample glides (clock() is needed). While the mix rests at 0 the lines empty
// one slot a frame and the input passes dry. Processing and clock() allocate
// nothing; update() allocates when the sample rate grows the lines. No locks.
#include "QLLib/effects/QLDSPBuffer.h"
#include "QLLib/effects/QLEffect.h"
#include "QLLib/foundation/QLBPMChangeManager.h"

class QLDoubleDelay : public QLEffect, public QLBPMChangeInterface {
public:
    QLDoubleDelay(int id, QLSystemInfo& info, QLPowerSyncList* list);
    ~QLDoubleDelay() override;

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    void reset() override {}
    void clock() override;
    // Line length from the sample rate; false also clears both lines.
    void update(bool keepContents) override;
    bool needsClock() const override { return true; }
    void setdrywet(float value) override;
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;
    void onBPMChange() override;

    float mixTarget = 0.48f;
    float mix = 0.0f;
    float mixStep = 0.0f;
    float divisions[16];
    int divisionCount = 16;
    // Ramp A: the right channel's line ("Time_Left").
    float timeTargetA = 0.0f, timeA = 0.0f, timeStepA = 0.0f, timeGoalA = 0.0f, timeTicksA = 0.0f;
    float delayA = 0.0f, delayStepA = 0.0f;
    float feedbackGain = 0.0f;
    // Ramp B: the left channel's line ("Time_Right" plus "Width").
    float baseTimeB = 0.0f, widthOffset = 0.0f;
    float timeTargetB = 0.0f, timeB = 0.0f, timeStepB = 0.0f, timeGoalB = 0.0f, timeTicksB = 0.0f;
    double delayB = 0.0, delayStepB = 0.0;
    // Frames the steps above still apply for (one control period from the tick).
    int rampFramesLeft = 0;
    float lastDelayedL = 0.0f;
    QLDSPBuffer lineL;
    float lastDelayedR = 0.0f;
    unsigned int writePos = 0;
    unsigned int lineLength = 0;
    QLDSPBuffer lineR;

private:
    bool timeOf(float value, float& samples) const;
};
