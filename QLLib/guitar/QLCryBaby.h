#pragma once
// A pedal wah: one parameter, "wah", the pedal position, tunes a two-pole resonator
// fed with the differentiated left input: a narrow peak at 450 Hz with input gain
// 0.08 at the heel, a wider one near 2216 Hz with gain 0.32 at the toe. The output is
// the resonator alone, one sample late, on both channels; the right input is not read
// and the dry/wet amount is ignored. After a sample-rate change the tuning follows
// only when "wah" is set again.
// A pedal outside 0..1 follows the same law as far as the resonator stays stable: past
// about 2.41 (at 44.1 kHz) its pole radius would fall below -1, past about -5.2 it
// would round to 1; such a pedal is held at the last position inside (not a number:
// the default). A pedal rocked between two positions could pump the resonator up, each
// switch reading its states as a larger ring than the last position did: a switch may
// raise the ring by no more than a quarter of what it has decayed since the switch
// before (see QLSwitchEnergy.h), so steady pedals and sweeps at a player's pace play as
// their law says and a rocked pedal stays near its usual level. A resonator state that
// is no longer finite is cleared after the block, so the wah sounds again.
// clock() does nothing; blockprocess and setParameter allocate nothing and lock nothing.
#include "QLLib/effects/QLEffect.h"

class QLCryBaby : public QLEffect {
public:
    QLCryBaby(long id, QLSystemInfo& info, QLPowerSyncList* lists);
    ~QLCryBaby() override;

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    void reset() override {}
    void clock() override {}
    void update(bool keepState) override;
    bool needsClock() const override { return true; }
    void setdrywet(float) override {}
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;

    // The pole radius r = 1 - w / 2^(2 - v) of pedal v, and its half-angle w, at the
    // tuning rate of the last update.
    float poleRadius(float v, float& w) const;
    // v, or the nearest pedal to it whose pole radius lies strictly between -1 and 1.
    float stablePedal(float v) const;

    float piOverRate = 0.0f;
    float inputGain = 0.0f;
    float feedback2 = 0.0f;
    float feedback1 = 0.0f;
    float previousInput = 0.0f;
    float feedbackOutput = 0.0f;
    float delayedOutput = 0.0f;
    float newestOutput = 0.0f;
    int framesSinceTuning = 0;  // frames the resonator has run with its coefficients
};
