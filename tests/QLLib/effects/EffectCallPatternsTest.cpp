// Every basic effect under the call lengths and automation an owner may use: calls of 1 to
// 4096 frames (a clock() per call where the effect asks for one), each value and the mix
// alone and all together flipped between 0 and 1 on every call and every control period.
// Its peak stays within a few times that of the same values held steady in 16-frame calls.
// The named rows are the runaways these patterns found, each on the pattern that showed it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/QLLib/effects/CallPatterns.h"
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

class EffectCallPatterns : public ::testing::TestWithParam<Subject> {};

TEST_P(EffectCallPatterns, StaysNearItsSteadyLevelWhateverTheCallsAndFlips)
{
    EXPECT_TRUE(fxtest::staysBoundedUnderCallPatterns(GetParam(), planFor(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Library, EffectCallPatterns, ::testing::ValuesIn(fxtest::effects::subjects()),
                         [](const ::testing::TestParamInfo<Subject>& info) { return info.param.name; });

}  // namespace effectcallpatterns
