#pragma once
// A delay-line pitch shifter with feedback: per channel a line of one 32nd note,
// two read heads half a cycle apart whose distance behind the write position
// drifts by a set rate every sample (the read signal is transposed by 1 - rate),
// each weighted by a window over its distance. The weighted sum is the wet signal
// and, band-limited (70 Hz .. 5 kHz) and softly saturated, the feedback. The wet
// share glides per control period (clock() is needed). Follows tempo changes as a
// listener. Processing and clock() allocate nothing; update() may grow the lines.
#include "QLLib/effects/QLDSPBuffer.h"
#include "QLLib/effects/QLDSPWindow.h"
#include "QLLib/effects/QLEffect.h"
#include "QLLib/foundation/QLBPMChangeManager.h"

// A one-pole low-pass stepped with a denormal guard in its state.
struct QLOnePoleLowpass {
    float coefficient = 0.0f;
    float offsetState = 0.0f;
    float state = 0.0f;
    QLSystemInfo* systemInfo = nullptr;

    // The coefficient for a cutoff in Hz at the time base's sample rate.
    void tune(float hz);
    float step(float x)
    {
        offsetState = state + 1e-18f;
        state = offsetState + (x - offsetState) * coefficient;
        return state;
    }
};

class QLPitchDelay : public QLEffect, public QLBPMChangeInterface {
public:
    QLPitchDelay(int id, QLSystemInfo& info, QLPowerSyncList* list);
    ~QLPitchDelay() override;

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

    double pitchRate = 0.0;
    float feedbackGain = 0.0f;
    float mixTarget = 0.0f;
    unsigned int writePos = 0;
    unsigned int lineLength = 0;
    float lastWetL = 0.0f;
    float lastWetR = 0.0f;
    double mix = 0.0;
    double mixStep = 0.0;
    // Frames the per-sample ramp steps still apply for (one control period from the tick).
    int rampFramesLeft = 0;
    float headA = 0.0f;
    float headB = 0.0f;
    QLDSPBuffer lineL;
    QLDSPBuffer lineR;
    QLDSPWindow window{32};
    QLOnePoleLowpass highCutL, lowCutL, highCutR, lowCutR;
    // 4 x "Delay_Right" and ramped copies of it and of the rate; processing reads none.
    float windowParam = 0.0f;
    double rateRamp = 0.0, rateRampStep = 0.0;
    float windowRamp = 0.0f, windowRampStep = 0.0f;

private:
    void doUpdate();
};
