#pragma once
// A stereo delay on one tempo-synced note value for both lines (the right one up
// to 64 samples longer), each line fed back into itself and across into the other
// through a soft saturation, with separately gliding wet and dry levels. Times
// move in 32 ms ramps per control tick followed by per-sample glides (clock() is
// needed). Starts silent: the dry level glides to the "dry" value 0 and the wet
// level waits for setdrywet. Processing and clock() allocate nothing; update()
// (also from onBPMChange) grows the lines when a slower tempo needs it. No locks.
#include "QLLib/effects/QLDSPBuffer.h"
#include "QLLib/effects/QLEffect.h"
#include "QLLib/foundation/QLBPMChangeManager.h"

class QLLevelDelay : public QLEffect, public QLBPMChangeInterface {
public:
    QLLevelDelay(int id, QLSystemInfo& info, QLPowerSyncList* list);
    ~QLLevelDelay() override;

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    void reset() override {}
    void clock() override;
    void update(bool keepState) override;
    bool needsClock() const override { return true; }
    void setdrywet(float value) override;
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;
    void onBPMChange() override;

    float mixTarget = 0.0f;
    float divisions[16];
    int divisionCount = 16;
    // Ramp A: the left line's time.
    float timeTargetA = 0.0f, timeA = 0.0f, timeStepA = 0.0f, timeGoalA = 0.0f, timeTicksA = 0.0f;
    float delayA = 0.0f, delayStepA = 0.0f;
    float feedbackGain = 0.0f;
    float crossGain = 0.0f;
    float widthParam = 0.7198f;
    float widthScale = 1.0f;
    float widthOffset = 0.0f;
    // Ramp B: the right line's time (A plus the width offset).
    float timeTargetB = 0.0f, timeB = 0.0f, timeStepB = 0.0f, timeGoalB = 0.0f, timeTicksB = 0.0f;
    float delayB = 0.0f, delayStepB = 0.0f;
    float lastDelayedR = 0.0f;
    unsigned int writePos = 0;
    unsigned int lineLength = 0;
    QLDSPBuffer lineR;
    float lastDelayedL = 0.0f;
    QLDSPBuffer lineL;
    float mix = 0.0f, mixStep = 0.0f;
    float dryLevelTarget = 0.0f;
    float dryLevel = 1.0f, dryLevelStep = 0.0f;
    // Frames the per-sample ramp steps still apply for (one control period from the tick).
    int rampFramesLeft = 0;

private:
    void setLength();
    // Glides without a number go to their targets.
    void settleGlides();
    // The same, and a loop that lost its numbers starts from silence (lines included).
    void clearBrokenStates();
};
