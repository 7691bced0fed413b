#pragma once
// How soon a switch of a stage's coefficients follows the one before, for the two filters
// whose switches take another guard when they come faster than the control period: the
// classic filter and the direct filter's state-variable modes (0 and 2).
//
// This is a window of timing, and it decides output: a switch within a control period of the
// one before (values flipped on short calls) is kept from adding any energy at all, while a
// slower one plays on the credit its stages earned (the classic filter) or glides unguarded
// (the direct filter). It is no part of the switch rule (QLLib/effects/QLSwitchEnergy.h),
// which counts frames and keys nothing to a window; it stays because these filters' played
// output, pinned as it is, rests on it (without it the classic's flips on 1-frame calls ring
// 4 to 9 times their level held, and a direct filter's cutoff moved within a period plays
// other bits). Plain integers: safe on the audio thread.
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
