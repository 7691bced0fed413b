// Whatever the call length (1 to 4096 frames, a clock() per call) and however often an
// owner changes its values (each alone and all at once, the mix among them, on every call
// and every control period), the spring reverb stays near the level its steady values
// give: a switch of its lines' lengths or its loop gain pumps nothing into the loop.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "QLLib/springreverb/QLSpringTime.h"
#include "tests/QLLib/effects/CallPatterns.h"

namespace springcallpatterns {

TEST(QLSpringTimeCallPatterns, PeakStaysNearTheHeldLevel)
{
    struct Row {
        const char* name;
        std::vector<fxtest::Setting> base;
        std::vector<int> indices;  // empty: the mix and every index
        float low, high;
        int frames;
    } const rows[] = {
        // A second and a half: the loop's own decay takes seconds, so a pump shows only
        // after many trips round it.
        {"every value at its middle", {}, {}, 0.0f, 1.0f, 65536},
        // The longest decay and the cuts open: "Len" switched between two lengths on every
        // period once read the lines' content again at every switch and grew about 20
        // times a second, to 1e26 in 20 seconds.
        {"Len switched at the longest decay", {{0, 1.0f}, {2, 1.0f}, {3, 1.0f}}, {1}, 0.0f, 0.5f, 88200},
    };
    for (const Row& row : rows) {
        fxtest::Subject s{"QLSpringTime", -1000, [](QLSystemInfo& i) { return new QLSpringTime(1, i, nullptr); },
                          {}, true, row.base};
        fxtest::CallPatternPlan plan;
        plan.frames = row.frames;
        plan.indices = row.indices;
        plan.low = row.low;
        plan.high = row.high;
        EXPECT_TRUE(fxtest::staysBoundedUnderCallPatterns(s, plan)) << row.name;
    }
}

// A single change of "Len" reads the lines as they are (a longer spring repeats what it has
// passed on, by its law); only a change that follows another within the loop's trips clears
// what each line would read again, at least the slots by which its distance grew.
TEST(QLSpringTimeCallPatterns, OnlyASwitchSoonAfterAnotherClearsWhatWouldBeReadAgain)
{
    fxtest::TimeBase tb;
    auto fx = std::make_unique<QLSpringTime>(1, tb.info, nullptr);
    fx->setParameter(1, 0.0f);
    fx->setdrywet(0.5f);
    std::vector<float> l = fxtest::noise(2 * 44100, 3), r(l.size(), 0.0f);
    fxtest::run(*fx, l.data(), r.data(), (int)l.size());
    QLResetBuffer* lines[4] = {&fx->delay1Buffer, &fx->delay2Buffer, &fx->delay3Buffer, &fx->delay4Buffer};
    const auto snapshot = [&] {
        std::vector<std::vector<float>> v;
        for (QLResetBuffer* b : lines)
            v.emplace_back(b->data, b->data + fx->delay1Length);
        return v;
    };
    const auto offsets = [&] {
        return std::vector<float>{fx->delay1Offset, fx->delay2Offset, fx->delay3Offset, fx->delay4Offset};
    };
    std::vector<std::vector<float>> before = snapshot();
    fx->setParameter(1, 0.5f);
    EXPECT_EQ(snapshot(), before) << "a single change cleared the lines";

    fxtest::run(*fx, l.data(), r.data(), 64);
    fx->setParameter(1, 0.0f);
    fxtest::run(*fx, l.data(), r.data(), 64);
    const std::vector<float> was = offsets();
    before = snapshot();
    fx->setParameter(1, 0.5f);
    const std::vector<float> now = offsets();
    const std::vector<std::vector<float>> after = snapshot();
    for (int k = 0; k < 4; ++k) {
        int cleared = 0;
        for (size_t i = 0; i < after[(size_t)k].size(); ++i)
            cleared += after[(size_t)k][i] == 0.0f && before[(size_t)k][i] != 0.0f;
        EXPECT_GE(cleared, (int)now[(size_t)k] - (int)was[(size_t)k]) << "line " << k + 1;
        EXPECT_LE(cleared, (int)now[(size_t)k] - (int)was[(size_t)k] + 2) << "line " << k + 1;
    }
}

fxtest::Subject middleSubject()
{
    return {"QLSpringTime", -1000, [](QLSystemInfo& i) { return new QLSpringTime(1, i, nullptr); }, {}, true};
}

// Every rate and flip interval, and slow growth over three seconds, with all values flipped
// together (the plain build), and with each alone (scripts/call-patterns.sh).
#if !defined(__SANITIZE_ADDRESS__)
TEST(QLSpringTimeCallPatterns, KeepsToTheWholeContract)
{
    EXPECT_TRUE(fxtest::keepsToTheWholeContract(middleSubject(), {}, false));
}
#endif

TEST(QLSpringTimeCallPatterns, DISABLED_KeepsToTheWholeContractEachValueAlone)
{
    EXPECT_TRUE(fxtest::keepsToTheWholeContract(middleSubject(), {}, true));
}

}  // namespace springcallpatterns
