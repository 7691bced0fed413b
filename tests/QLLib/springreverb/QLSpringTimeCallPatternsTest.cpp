// Whatever the call length (1 to 4096 frames, a clock() per call) and however often an
// owner changes its values (each alone and all at once, the mix among them, on every call
// and every control period), the spring reverb stays near the level its steady values
// give: a switch of its lines' lengths or its loop gain pumps nothing into the loop.
#include <gtest/gtest.h>

#include "QLLib/springreverb/QLSpringTime.h"
#include "tests/QLLib/effects/CallPatterns.h"

namespace springcallpatterns {

TEST(QLSpringTimeCallPatterns, PeakStaysNearTheHeldLevel)
{
    const fxtest::Subject s{"QLSpringTime", -1000, [](QLSystemInfo& i) { return new QLSpringTime(1, i, nullptr); },
                            {}, true};
    fxtest::CallPatternPlan plan;
    // A second and a half: the loop's own decay takes seconds, so a pump shows only
    // after many trips round it.
    plan.frames = 65536;
    EXPECT_TRUE(fxtest::staysBoundedUnderCallPatterns(s, plan));
}

}  // namespace springcallpatterns
