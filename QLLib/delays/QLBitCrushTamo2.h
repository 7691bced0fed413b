#pragma once
// The bit crusher with distortion of the Tamo family: before each hold the input is
// blended with a band-limited, soft-clipped copy of itself (high-pass, clipper,
// low-pass, in four state-variable stages entered in the reset registry); the held
// blend is truncated toward zero to a multiple of a step. The wet share and the
// blend glide per control period (clock() is needed). Starts dry: the block is left
// untouched until setdrywet gives a wet share. Processing allocates nothing; the
// stages are made in the constructor. No locks.
#include "QLLib/effects/QLEffect.h"

class QLSvfStage;

class QLBitCrushTamo2 : public QLEffect {
public:
    QLBitCrushTamo2(int id, QLSystemInfo& systemInfo);
    ~QLBitCrushTamo2() override;

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    // Clears the stages' states and restores their tunings; glides and holds stay.
    void reset() override;
    void clock() override;
    void update(bool keepState) override;
    bool needsClock() const override { return true; }
    void setdrywet(float f) override;
    // Leaves the caller's text as it was.
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;

    float mix = 0.0f;
    float mixStep = 0.0f;
    float distAmount = 0.0f;
    float distStep = 0.0f;
    // Frames the per-sample ramp steps still apply for (one control period from the tick).
    int rampFramesLeft = 0;
    QLSvfStage* highPassLeft = nullptr;
    QLSvfStage* highPassRight = nullptr;
    QLSvfStage* lowPassLeft = nullptr;
    QLSvfStage* lowPassRight = nullptr;
    float distTarget = 0.22f;
    float quantStep = 1e-6f;
    float rateRatio = 1.0f;
    float phaseStep = 0.2125f;
    float holdPhase = 0.0f;
    float heldLeft = 0.0f;
    float holdIndex = 0.0f;
    float quantLeft = 0.0f;
    float heldRight = 0.0f;
    float quantRight = 0.0f;

private:
    void tuneStages();
    void releaseStages();
    // Glides without a number go to their targets; stages and held samples that lost their
    // numbers are cleared (all of them when `all` is set).
    void clearBrokenStates(bool all = false);
};
