#pragma once
// The lo-fi effect: per channel added white noise, a sample-and-hold, amplitude
// quantisation, and a blend with a distorted copy (high-pass stage, soft clipper,
// low-pass stage). No control-rate work; the four stages are allocated at
// construction, processing allocates nothing. blockprocess draws from the
// library's shared generator, blockprocessWet from the C library's rand().
#include "QLLib/effects/QLEffect.h"

class QLSvfStage;

class QLLofi : public QLEffect {
public:
    QLLofi(int id, QLSystemInfo& info);
    ~QLLofi() override;

    void process(float*, float*) override {}
    void blockprocess(float* left, float* right, int count) override;
    void blockprocessWet(float* left, float* right, int count) override;
    void setParameter(unsigned int index, float value) override;
    void reset() override;
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;

    QLSvfStage* highPassLeft = nullptr;
    QLSvfStage* highPassRight = nullptr;
    QLSvfStage* lowPassLeft = nullptr;
    QLSvfStage* lowPassRight = nullptr;
    float heldLeft = 0.0f;
    float heldRight = 0.0f;
    int holdCounter = 0;
    int holdLength = 0;
    float quantStep = 1.0f;
    float noiseAmount = 0.0f;
    float distortionAmount = 0.5f;

private:
    bool ready() const;
    struct SharedDraws;
    struct SystemDraws;
    template <bool kWetOnly, class Draws>
    void run(float* left, float* right, int count, Draws& draws);
};
