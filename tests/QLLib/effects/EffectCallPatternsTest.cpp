// Every basic effect under the call lengths and automation an owner may use: calls of 1 to
// 4096 frames (a clock() per call, or one per control period, where the effect asks for
// one), each value and the mix alone and all together flipped between 0 and 1 every call or
// two and every 1 or 5 control periods (every rate and flip interval below).
// Its peak stays within a few times that of the same values held steady in 16-frame calls.
// The named rows are the runaways these patterns found, each on the pattern that showed it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QLLib/effects/QLAmp.h"
#include "QLLib/effects/QLPhaser.h"
#include "QLLib/effects/QLReverb2.h"
#include "tests/QLLib/effects/CallPatterns.h"
#include "tests/QLLib/effects/CallSearch.h"
#include "tests/QLLib/effects/EffectSubjects.h"

namespace effectcallpatterns {

using fxtest::CallPatternPlan;
using fxtest::Subject;

// The subject's own per-period duty (the amp's owner sets its values every control
// period, the lo-fi's seeds its noise) at the first call of each period.
CallPatternPlan planFor(const Subject& s)
{
    CallPatternPlan plan;
#if defined(__SANITIZE_ADDRESS__)
    plan.frames = 8192;
#endif
    // The delay's Delay and Feedback flipped together give a short echo with the top
    // feedback, whose loop rings up by its law (up to 1 / (1 - 0.98) times the input, a
    // time-stretch or glide on every flip bringing the echo back within the run); held
    // steady, that echo is the reference. It rings up over the whole run, so the delays
    // keep their full length in the sanitized build too.
    if (s.name.rfind("Delay", 0) == 0) {
        plan.alsoHeld = {{{-1, 1.0f}, {1, 1.0f}}};
        plan.frames = CallPatternPlan{}.frames;
    }
    if (s.plan.onPeriod) {
        std::function<void(QLEffect&, int)> duty = s.plan.onPeriod;
        auto seen = std::make_shared<int>(-1);
        plan.onCall = [duty, seen](QLEffect& fx, int at) {
            if (at == 0)
                *seen = -1;
            if (at / 16 == *seen)
                return;
            *seen = at / 16;
            duty(fx, at);
        };
    }
    return plan;
}

// The plan of the whole-contract test and the search. The synchronised delay stretches its
// whole line to each new time, by its law, at the cost of a line's length per change: a
// change on every frame at every rate would take minutes here, so its 1-frame calls are
// left to the test of every call length below and to the scripts.
CallPatternPlan contractPlanFor(const Subject& s)
{
    CallPatternPlan plan = planFor(s);
    if (s.name == "Delay1")
        plan.lengths = {7, 16, 17, 64, 512, 4096};
    return plan;
}

class EffectCallPatterns : public ::testing::TestWithParam<Subject> {};

TEST_P(EffectCallPatterns, StaysNearItsSteadyLevelWhateverTheCallsAndFlips)
{
    EXPECT_TRUE(fxtest::staysBoundedUnderCallPatterns(GetParam(), planFor(GetParam())));
}

// Every rate and flip interval, and slow growth over three seconds, with all values flipped
// together (the plain build), or with each alone (scripts/call-patterns.sh).
#if !defined(__SANITIZE_ADDRESS__)
TEST_P(EffectCallPatterns, KeepsToTheWholeContract)
{
    EXPECT_TRUE(fxtest::keepsToTheWholeContract(GetParam(), contractPlanFor(GetParam())));
}
#endif

// Seeded draws of the whole contract: call lengths fixed, in turn and random, a clock a
// period or a call, the owner's periods out of phase with a class's own tick, values on
// their own paces and duties, stepped ramps, at every rate (CallSearch.h).
TEST_P(EffectCallPatterns, SearchedPatternsStayNearTheirSteadyLevel)
{
    EXPECT_TRUE(fxtest::search::searchesClean(GetParam(), contractPlanFor(GetParam())));
}

// A call with a negative frame count processes nothing and leaves the ramps' countdown as
// it was: the next long call still holds each ramp at its target after one control period.
TEST(EffectCallPatternsRamps, ACallOfNegativeLengthLeavesTheCountdown)
{
    struct Row {
        const char* name;
        std::function<QLEffect*(QLSystemInfo&)> make;
        std::function<void(QLEffect&)> set;    // before the clock: the ramp's new target (1)
        std::function<float(QLEffect&)> level;  // where the ramp stands
    };
    const Row rows[] = {
        {"Amp", [](QLSystemInfo& i) { return (QLEffect*)new QLAmp(1, i); },
         [](QLEffect& fx) { fx.setParameter(0, 1.0f); }, [](QLEffect& fx) { return ((QLAmp&)fx).ampLevel; }},
        {"Phaser", [](QLSystemInfo& i) { return (QLEffect*)new QLPhaser(1, i, nullptr); },
         [](QLEffect& fx) { fx.setdrywet(1.0f); }, [](QLEffect& fx) { return ((QLPhaser&)fx).wetLevel; }},
        {"Reverb2", [](QLSystemInfo& i) { return (QLEffect*)new QLReverb2(1, i); },
         [](QLEffect& fx) { fx.setdrywet(1.0f); }, [](QLEffect& fx) { return ((QLReverb2&)fx).smoothWet; }},
    };
    for (const Row& row : rows) {
        fxtest::TimeBase tb;
        std::unique_ptr<QLEffect> fx(row.make(tb.info));
        fx->prepare();
        std::vector<float> l = fxtest::noise(64, 1u), r = fxtest::noise(64, 2u);
        row.set(*fx);
        fx->clock();
        fx->blockprocess(l.data(), r.data(), -100000);
        fx->blockprocess(l.data(), r.data(), 64);
        // 16 steps of 1/16 from 0 land exactly on 1.
        EXPECT_EQ(row.level(*fx), 1.0f) << row.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Library, EffectCallPatterns, ::testing::ValuesIn(fxtest::effects::subjects()),
                         [](const ::testing::TestParamInfo<Subject>& info) { return info.param.name; });

}  // namespace effectcallpatterns
