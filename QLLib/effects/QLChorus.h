#pragma once
// The stereo chorus: per channel a 512-sample ring written every frame and read at
// a fractional position (linear interpolation) that one LFO moves; the right
// channel leads by up to half a cycle. The LFO shape is one of four functions; a
// shape change solves the phase anew so the LFO's value does not jump. The wet
// share follows wetGain over one control period (its own ramp, not the base's
// equal-power mix); while it stays 0 the rings receive silence and the audio is
// untouched. No control tick; the rings live inside the object, nothing is
// allocated after construction.
#include "QLLib/effects/QLEffect.h"

class QLChorus : public QLEffect {
public:
    typedef float (*Shape)(float);

    QLChorus(int id, QLSystemInfo& info);
    ~QLChorus() override;

    void process(float*, float*) override {}
    void blockprocess(float* left, float* right, int n) override;
    void blockprocessWet(float* left, float* right, int n) override;
    void setParameter(unsigned int index, float value) override;
    void setAttribute(int attribute, int value) override;
    void update(bool keepState) override;
    bool prepare() override;
    void reset() override;
    void clock() override {}
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;

    // The four LFO shapes, one cycle over 0..2 pi, values -1..1.
    static Shape sineShape();
    static Shape triShape();
    static Shape cubicShape();
    static Shape cubic2Shape();

    float ringL[512];
    float ringR[512];
    float phase = 0.0f;
    float phaseInc = 0.0f;
    float depth = 0.0f;
    float width = 0.0f;
    float wetLevel = 0.0f;
    Shape lfoShape;
    int syncAttribute = 0;
    int writePos = 0;
    float rateScale = 0.0f;

private:
    // The block's output guard (no sample that is not finite is handed out).
    void handOut(float* left, float* right, int n);
    // Runs body with the current shape as a directly callable function.
    template <class Body>
    void withShape(Body body);
};
