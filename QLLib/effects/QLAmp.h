#pragma once
// A stereo gain stage with equal-power panning and a level-controlled gate. Its
// three parameters act per call, like modulation targets set once per control
// period: the amplitude ramps over one control period toward the value set and holds
// there until the next setting (however long the calls in between), the
// pan moves halfway toward the value on each call, and each Gate call runs one
// step of the gate detector on an external level. Needs clock(); allocates nothing.
#include "QLLib/effects/QLEffect.h"

class QLAmp : public QLEffect {
public:
    // The gate reads a library float that holds 1.0.
    QLAmp(int id, QLSystemInfo& info);
    // The gate reads the caller's level, which outlives the effect.
    QLAmp(int id, float& level, QLSystemInfo& info);

    void setParameter(unsigned int index, float value) override;
    void clock() override;
    bool needsClock() const override { return true; }
    void blockprocess(float* left, float* right, int frames) override;
    void reset() override;
    bool getBipolarDisplay(unsigned int index) override { return index == 1; }
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;

    float gainLeft = 0.0f;
    float gainRight = 0.0f;
    float ampLevel = 0.0f;
    float ampStep = 0.0f;
    int ampFramesLeft = 0;   // frames the amplitude still steps towards the value last set
    float pan = 0.5f;
    float gateLevel = 1.0f;
    int gateOpen = 1;
    int gateHold = 0;
    float levelSmoothed = 1.0f;
    float* levelSource;  // not owned

private:
    void init();
    void gateStep(float v);
};

// The level an amp without its own level source reads.
extern float _eflevel;
