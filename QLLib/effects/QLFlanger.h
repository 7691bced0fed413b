#pragma once
// The stereo flanger: per channel a 256-sample ring written with the input plus a
// feedback tap whose distance a sine-shaped LFO sweeps; the wet signal is the far
// end of the ring (the slots written 255 and 256 samples earlier, averaged). The
// LFO and tap distances are recomputed every 16 frames inside the block loop with
// a polynomial sine (no clock needed). Rate free (0..16 Hz) or, with attribute 0
// set to 1, one of 16 fixed note lengths. The rings live inside the object;
// nothing is allocated after construction.
#include "QLLib/effects/QLEffect.h"

class QLFlanger : public QLEffect {
public:
    QLFlanger(int id, QLSystemInfo& info);
    ~QLFlanger() override;

    void process(float*, float*) override {}
    void blockprocess(float* left, float* right, int n) override;
    void blockprocessWet(float* left, float* right, int n) override;
    void setParameter(unsigned int index, float value) override;
    void setAttribute(int attribute, int value) override;
    void update(bool keepState) override;
    bool prepare() override;
    void reset() override;
    bool needsClock() const override { return false; }
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;

    // One control tick: new tap distances from the LFO, then the LFO advances.
    void internalUpdate();

    float phaseL = 0.0f;
    float phaseR = 0.0f;
    float phaseIncL = 0.0f;
    float phaseIncR = 0.0f;
    float lastTapL = 0.0f;
    float lastTapR = 0.0f;
    float ringL[256];
    float ringR[256];
    int delayL = 0;
    int delayR = 0;
    int tickCountdown = 16;
    float depth = 0.7f;
    float feedback = 0.693f;
    int writePos = 0;
    int offset = 180;
    int syncAttribute = 0;
    float rateScale = 0.0f;

private:
    template <bool kWetOnly>
    void run(float* left, float* right, int n);
};
