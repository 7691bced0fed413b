#pragma once
// A three-band stereo equaliser with fixed crossovers: per channel two cascaded
// state-variable stages (525 Hz and 1050 Hz) split their input into low, band and
// high outputs and mix them again with the band gains; all parameters at 0.5 pass
// the signal unchanged. No control-rate work; allocates nothing.
#include "QLLib/effects/QLEffect.h"

class QLEQ : public QLEffect {
public:
    QLEQ(int id, QLSystemInfo& info);

    void setParameter(unsigned int index, float value) override;
    void update(bool keepState) override;
    bool prepare() override;
    void reset() override;
    void blockprocess(float* left, float* right, int frames) override;
    void blockprocessWet(float* left, float* right, int frames) override;
    void clock() override {}
    bool getBipolarDisplay(unsigned int) override { return true; }
    // The equaliser has no display texts: a valid index raises an assertion notice.
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;

    float coeffLow;
    float coeffHigh;
    float gainLow = 1.0f;
    float gainMid = 2.0f;
    float gainHigh = 1.0f;
    float stateLeft[4] = {0, 0, 0, 0};
    float stateRight[4] = {0, 0, 0, 0};

private:
    template <bool kWetOnly>
    void run(float* left, float* right, int frames);
};
