// The call-pattern judge itself: a small gain whose ramp runs on past its target in a long
// call, or whose every value change kicks its output up, must fail it; the same gain that
// holds its ramp passes, and a kick just inside the bound passes too.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/QLLib/effects/CallPatterns.h"

namespace callpatterntest {

enum class Fault {
    None,
    RampRunsOn,   // the ramp's step runs on for the whole call, past its target
    Kick,         // the first sample after each change while running is `kick` times half scale
    Pump,         // each value change adds a little to a state that never decays
};

// A gain ramped to its value over 16 samples, the step taken anew at each call (as a
// control tick would), fully wet.
class RampedGain : public QLEffect {
public:
    RampedGain(QLSystemInfo& info, Fault f, float k) : QLEffect(9002, 1, info, nullptr), fault(f), kick(k)
    {
        values[0] = 0.5f;
    }

    void setParameter(unsigned int index, float value) override
    {
        storeValue(index, value);
        changed = running;
        if (fault == Fault::Pump)
            pumped = pumped * 1.02f + 0.001f;
    }

    void blockprocess(float* l, float* r, int frames) override
    {
        const float step = (values[0] - gain) / 16.0f;
        for (int i = 0; i < frames; ++i) {
            if (i < 16 || fault == Fault::RampRunsOn)
                gain += step;
            const float g = gain + pumped;
            l[i] *= g;
            r[i] *= g;
        }
        if (changed && fault == Fault::Kick)
            l[0] = kick * 0.5f;
        changed = false;
        running = true;
    }

private:
    Fault fault;
    float kick;
    float gain = 0.0f, pumped = 0.0f;
    bool changed = false, running = false;
};

struct Row {
    const char* name;
    Fault fault;
    float kick;
    bool passes;
};

TEST(CallPatternJudge, SeesARampRunningOnOrAKickPastTheBoundAndPassesTheRest)
{
    // The held peak is just below 0.5 (gain 1 on half-scale noise): the bound is about
    // 4 x 0.5 + 0.05, so a kick to 2.0 stays inside and one to 2.15 is past it.
    const Row rows[] = {
        {"clean", Fault::None, 1.0f, true},
        {"ramp runs on in long calls", Fault::RampRunsOn, 1.0f, false},
        {"kick of 4 at each change (inside)", Fault::Kick, 4.0f, true},
        {"kick of 4.3 at each change (past)", Fault::Kick, 4.3f, false},
        {"each change pumps a state", Fault::Pump, 1.0f, false},
    };
    for (const Row& row : rows) {
        fxtest::Subject s{"RampedGain", -1000,
                          [&row](QLSystemInfo& info) { return (QLEffect*)new RampedGain(info, row.fault, row.kick); },
                          {}, false};
        fxtest::CallPatternPlan plan;
        plan.lengths = {1, 16, 4096};
        plan.frames = 8192;
        const ::testing::AssertionResult r = fxtest::staysBoundedUnderCallPatterns(s, plan);
        EXPECT_EQ((bool)r, row.passes) << row.name << ": " << r.message();
    }
}

}  // namespace callpatterntest
