#pragma once
// The plain bit crusher of the Tamo family: each channel holds its input for a
// while (the hold rate is a multiple of 1/80 of 44.1 kHz at any sample rate),
// truncates the held value toward zero to a multiple of a step and mixes it with
// the input by a plain share. No history, no tempo, no clock; fully wet from
// construction. Nothing is allocated after construction; no locks.
#include "QLLib/effects/QLEffect.h"

class QLBitCrushTamo : public QLEffect {
public:
    QLBitCrushTamo(int id, QLSystemInfo& systemInfo);
    ~QLBitCrushTamo() override;

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    void reset() override {}
    void clock() override {}
    void update(bool keepState) override;
    bool needsClock() const override { return false; }
    void setdrywet(float f) override;
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;

    float mix = 1.0f;
    double quantStep = (double)1e-6f;
    float rateRatio = 1.0f;
    float phaseStep = 0.2125f;
    float holdPhase = 0.0f;
    float holdIndex = 0.0f;
    float quantLeft = 0.0f;
    float quantRight = 0.0f;
    double quantInverse = 1.0 / (double)1e-6f;
};
