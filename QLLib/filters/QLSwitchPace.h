#pragma once
// How soon a switch of a stage's coefficients follows the one before, for the two filters
// whose switches take another guard when they come faster than the control period: the
// classic filter and the direct filter's state-variable modes (0 and 2).
//
// This is a window of timing, and it decides output: a switch within a control period of the
// one before (values set on calls shorter than a period) is kept from adding any energy at
// all, while a later one plays on the credit its stages earned (the classic filter) or glides
// unguarded (the direct filter, which keeps a switch in a call shorter than a period too).
// It is no part of the switch rule: the rule (QLLib/effects/QLSwitchEnergy.h) names it among
// its windows, with what it decides in each filter and why it stays. The direct filter's
// pinned output rests on it (96 of its 720 pinned renders), and without it the direct
// filter fails no test's bound; without it a fast walk of the classic's f at full resonance
// rings past its bound. Plain integers: safe on the audio thread.
#include "QLLib/effects/QLSwitchEnergy.h"

struct QLSwitchPace {
    static constexpr int kLongAgo = qlswitch::kLongAgo;
    int framesSince = kLongAgo;

    // A switch now: whether it follows the one before within `period` frames (none yet counts
    // as long ago).
    bool switched(int period)
    {
        const bool fast = framesSince < period;
        framesSince = 0;
        return fast;
    }
    void ran(int frames) { qlswitch::countFrames(framesSince, frames); }
};
