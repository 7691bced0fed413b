#pragma once
// A stereo resonant filter whose response morphs from low-pass through band-pass
// to high-pass: per channel a double-precision state-variable filter (high first,
// then band, then low) whose three outputs are mixed by "Filter type". Attribute 0
// set to 2 gives a note-based cutoff curve over the time base's note table.
// No control-rate work; allocates nothing after construction. A switch of the stage's
// coefficients between blocks may not pump the stage (QLSwitchEnergy.h).
#include "QLLib/effects/QLEffect.h"
#include "QLLib/effects/QLSwitchEnergy.h"

#include <cmath>

class QL3StateFilter : public QLEffect {
public:
    QL3StateFilter(int id, QLSystemInfo& info);
    ~QL3StateFilter() override;

    void process(float*, float*) override {}
    void blockprocess(float* left, float* right, int count) override;
    void blockprocessWet(float* left, float* right, int count) override;
    void setParameter(unsigned int index, float value) override;
    void setAttribute(int attribute, int value) override;
    void reset() override;
    void clock() override {}
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;

    double lowLeft = 0.0;
    double highLeft = 0.0;
    double bandLeft = 0.0;
    double lowRight = 0.0;
    double highRight = 0.0;
    double bandRight = 0.0;
    double frequency = 0.0;
    double damping = 0.0;
    double reserved = 0.0;
    double highWeight = 0.0;
    double lowWeight = 0.0;
    double bandWeight = 0.0;
    int cutoffMode = 0;

private:
    template <bool kWetOnly>
    void run(float* left, float* right, int count);
    template <bool kWetOnly>
    void runBody(float* left, float* right, int count);
    double* registered(int i);
    void keepStageEnergy(double f, double q);

    // The pair the stage's last sample ran with and the form a switch reads it by, the
    // frames run since it was switched, and what each channel's switches have earned.
    double ranF = 0.0;
    double ranQ = 0.0;
    QLStageSwitchForm ranForm{0.0, 0.0};
    int framesSinceSwitch = qlswitch::kLongAgo;
    // The last two switches' runs, by their pairs and frames: a value flipped to and fro on
    // calls of one length switches between the same two pairs again and again.
    struct SwitchMemo {
        double key[4];
        int frames;
        QLStageSwitchRun run;
    };
    SwitchMemo memo[2] = {{{NAN, NAN, NAN, NAN}, -1, QLStageSwitchRun(0.0, 0.0, 0.0, 0.0, 0)},
                          {{NAN, NAN, NAN, NAN}, -1, QLStageSwitchRun(0.0, 0.0, 0.0, 0.0, 0)}};
    int memoNext = 0;
    QLStageEarnings earnedLeft;
    QLStageEarnings earnedRight;
};
