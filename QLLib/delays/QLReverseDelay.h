#pragma once
// Plays its input backwards in cycles of up to four beats (the one parameter, 0..1
// of four beats). Per channel two tapes take turns: one records the cycle forwards
// while the other plays the previous cycle backwards. The two are cross-faded by
// the toggle that picks them, smoothed at 24 Hz, and ducked by a 32-sample dip just
// before each cycle end; a second 24 Hz smoother brings in the reversed signal in
// place of the input over about 13 ms, and the base's equal-power gains mix the
// result with the input. A tempo listener keeps the cycle's length in beats. The
// tapes are allocated in the constructor and by update(); reset() refills them in
// place; processing allocates nothing. No locks of its own.
#include "QLLib/effects/QLEffect.h"
#include "QLLib/foundation/QLBPMChangeManager.h"
#include "QLLib/models/QLTable.h"

class QLReverseDelay : public QLEffect, public QLBPMChangeInterface {
public:
    QLReverseDelay(int id, QLSystemInfo& info);
    ~QLReverseDelay() override;

    void blockprocess(float* left, float* right, int frames) override;
    // The wet entry makes no sound of its own: the block keeps what came in, but for
    // samples that are no number, which leave as silence as they do through blockprocess.
    void blockprocessWet(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    // The equal-power mix of the base, its value kept to 0..1 (not a number: half).
    void setdrywet(float f) override;
    // Clears every state and derived value and refills the tapes; update() must follow.
    void reset() override;
    void clock() override {}
    void update(bool keepState) override;
    bool prepare() override { return true; }
    bool needsClock() const override { return false; }
    void onBPMChange() override;

    float inputL = 0.0f, inputR = 0.0f;
    // Constants.
    float unity = 1.0f;
    float smoothFreq = 24.0f;
    float maxFreqDivisor = 2.156f;
    float minFreqDivisor = 24576.0f;
    float piApprox = 3.1415901f;
    float seriesC5 = 0.133333f;
    float seriesC3 = 0.33333299f;
    float cycleBeatsUnit = 4.0f;
    float toggleLimit = 2.0f;
    float declickLength = 32.0f;
    // Derived by update() and setParameter().
    float selectPole = 0.0f, selectGain = 0.0f;
    float fadePole = 0.0f, fadeGain = 0.0f;
    float timeParam = 1.0f;
    float cycleSamples = 0.0f;
    float cycleLength = 0.0f;
    float declickStart = 0.0f;
    // The output-selection smoother: output two frames back (plus 1e-16) and its copy.
    float selectState[2] = {0.0f, 0.0f};
    float selectPos = 0.0f;
    float counter = 0.0f, counterRestart = 0.0f;
    float toggle = 0.0f, toggleRestart = 0.0f;
    float writeEnable = 0.0f;
    // The tape-fade smoother: delayed output and input (plus 1e-16) with their copies.
    float fadeState[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float fade = 0.0f;
    float routedPos0 = 0.0f, routedPos1 = 0.0f;
    float reverseIndex0 = 0.0f, reverseIndex1 = 0.0f;
    float routedInL0 = 0.0f, routedInL1 = 0.0f, routedInR0 = 0.0f, routedInR1 = 0.0f;
    QLTable tapeL1, tapeL0, tapeR1, tapeR0;
    float tapeOutL1 = 0.0f, tapeOutL0 = 0.0f, tapeOutR1 = 0.0f, tapeOutR0 = 0.0f;
    float fadedL = 0.0f, fadedR = 0.0f;
    float dipCounter = 0.0f, dipTrigger = 0.0f;
    float dipShape[32];
    int dipShapeCount = 32;
    float dipValue = 0.0f, dipGain = 0.0f;
    float duckedL = 0.0f, duckedR = 0.0f;
    float selectedL = 0.0f, selectedR = 0.0f;
};
