#pragma once
// The stereo phaser: per channel a chain of 1..7 first-order all-pass stages with
// feedback, their shared coefficient swept once per control tick by a parabolic
// sine LFO between the values of 440 Hz and 1600 Hz; the right LFO leads by up to
// a quarter cycle. Wet = 0.75 x input + Depth x chain output. It fades linearly
// between input and wet with a wet level of its own that follows setdrywet over one
// control period and switches the processing off at 0. Rate free or one LFO cycle
// per entry of the selected sync list (attribute 0 = 1); a tempo listener.
// Needs clock(); allocates nothing after construction.
#include "QLLib/effects/QLEffect.h"
#include "QLLib/foundation/QLBPMChangeManager.h"

class QLPhaser : public QLEffect, public QLBPMChangeInterface {
public:
    // A null list set takes the library's default power sync list.
    QLPhaser(int id, QLSystemInfo& info, QLPowerSyncList* lists);
    ~QLPhaser() override;

    void process(float*, float*) override {}
    void blockprocess(float* left, float* right, int n) override;
    void blockprocessWet(float* left, float* right, int n) override;
    void setParameter(unsigned int index, float value) override;
    void setAttribute(int attribute, int value) override;
    void setdrywet(float f) override;
    void clock() override;
    bool needsClock() const override { return true; }
    void update(bool keepState) override;
    bool prepare() override;
    void reset() override;
    float getNumSteps(unsigned int index) const override;
    void fillParamMenu(unsigned int index, std::vector<std::string>& list) const override;
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;
    void onBPMChange() override;

    float coefL[8];
    float stateL[8];
    float coefR[8];
    float stateR[8];
    float sweepLow = 0.0f;
    float sweepHigh = 0.0f;
    float feedback = 0.0f;
    float phase = 0.0f;
    float phaseInc = 0.0f;
    float depth = 0.0f;
    float width = 0.0f;
    float lastOutL = 0.0f;
    float lastOutR = 0.0f;
    int syncAttribute = 0;
    int numStages = 1;
    float wetLevel = 0.0f;
    float wetStep = 0.0f;
    int rampFramesLeft = 0;  // frames of the current control period the wet level still moves
    // Frames run since the last clock: an owner that clocks more often than once a control
    // period moves the sweep by the share of a period that has passed.
    int framesSinceClock = 0;

private:
    const QLSyncList* currentList() const;
    // The entry a value picks on a non-empty list: trunc(v x (count - 1) + 0.5).
    static unsigned int syncEntry(const QLSyncList& list, float v);
    template <bool kMix>
    void run(float* left, float* right, int n);
    template <bool kMix, int kStages>
    void runStages(float* left, float* right, int n);
};
