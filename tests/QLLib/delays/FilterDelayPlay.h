#pragma once
// The filter delay as its tests play it: fully wet at 480 bpm (the tempo-sized lines stay
// short), with its Size and Feedback (and a sync list where one is given), and Tone and
// Resonance set together.
#include "QLLib/delays/QLFilterDelayTamo.h"
#include "tests/QLLib/effects/EffectTestSupport.h"

namespace delaytest {

struct FilterDelayPlay {
    fxtest::TimeBase tb;
    QLFilterDelayTamo fx;

    explicit FilterDelayPlay(float rate, float size = 0.9f, float feedback = 0.6f, QLPowerSyncList* list = nullptr)
        : tb(rate, 480.0), fx(1, tb.info, list)
    {
        fx.prepare();
        fx.setdrywet(1.0f);
        fx.setParameter(0, size);
        fx.setParameter(1, feedback);
    }

    void set(float tone, float resonance)
    {
        fx.setParameter(2, tone);
        fx.setParameter(3, resonance);
    }
};

}  // namespace delaytest
