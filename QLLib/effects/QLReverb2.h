#pragma once
// The second stereo reverb: the same tank as QLReverb, with a "Dry" parameter
// that sets the dry gain directly (setdrywet sets the wet gain only), linear ramps
// of wet gain, width and dry gain over each control period, the wet gain applied
// both to what enters the tank and to what leaves it, and a silence gate that
// clears the tank at once. The wet-only path does nothing. Needs clock(); the
// lines are allocated once at construction, processing allocates nothing.
#include "QLLib/effects/QLEffect.h"
#include "QLLib/effects/QLReverbTank.h"

class QLReverb2 : public QLEffect, public QLReverbTank {
public:
    QLReverb2(int id, QLSystemInfo& info);
    ~QLReverb2() override;

    void process(float* left, float* right) override;
    void blockprocess(float* left, float* right, int n) override;
    // Indices 0..5; a larger one stores nothing and reports the programming error.
    void setParameter(unsigned int index, float value) override;
    void reset() override;
    void clock() override;
    bool prepare() override { return true; }
    bool needsClock() const override { return true; }
    void setdrywet(float f) override;
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;
    void mute() { muteTank(); }

    float smoothWet = 0.0f;
    float wetStep = 0.0f;
    float smoothWidth = 0.0f;
    float widthStep = 0.0f;
    float smoothDry = 1.0f;
    float dryStep = 0.0f;
    int isSilent = 0;
    int rampFramesLeft = 0;  // frames of the current control period the ramps still move

private:
    // n frames with the given per-frame steps of width, wet and dry gain.
    void run(float* left, float* right, int n, float wideStep, float wetMove, float dryMove);
};
