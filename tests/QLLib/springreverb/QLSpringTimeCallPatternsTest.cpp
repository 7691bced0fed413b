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

// A change of "Len" reads the lines as they are (a longer spring repeats what it has passed
// on, by its law), in ramps, at a sweep's turn and after a change now and then alike; only
// Len to and fro faster than the sound goes round the loop (a rise within a trip of a fall
// that came within a trip of a rise) clears what each line would read again, the slots by
// which its distance grew. Each case runs from a steady Len of 0 (a trip of 2,777 frames;
// 4,418 at 0.5): the frames run before each move, then the move.
TEST(QLSpringTimeCallPatterns, OnlyLenToAndFroClearsWhatWouldBeReadAgain)
{
    struct Move {
        int frames;
        float len;
    };
    struct Case {
        const char* name;
        std::vector<Move> moves;
        bool clears;  // whether the last move clears
    } const cases[] = {
        {"a single rise", {{0, 0.5f}}, false},
        {"to and fro", {{0, 0.5f}, {64, 0.0f}, {64, 0.5f}}, true},
        {"to and fro in 1-frame steps", {{0, 0.5f}, {1, 0.0f}, {1, 0.5f}}, true},
        {"rises in a row (a fast ramp)", {{0, 0.2f}, {16, 0.3f}, {16, 0.5f}}, false},
        {"a fall, then a rise (a sweep's turn)", {{0, 0.0f}, {0, -0.01f}, {64, 0.5f}}, false},
        {"a fall a trip after the rise", {{0, 0.5f}, {8192, 0.0f}, {64, 0.5f}}, false},
        {"a rise a trip after the fall", {{0, 0.5f}, {64, 0.0f}, {8192, 0.5f}}, false},
        {"a fall that amends the rise before any frame", {{0, 0.5f}, {0, 0.0f}, {64, 0.5f}}, false},
    };
    const std::vector<float> noise = fxtest::noise(2 * 44100, 3);
    for (const Case& c : cases) {
        fxtest::TimeBase tb;
        auto fx = std::make_unique<QLSpringTime>(1, tb.info, nullptr);
        fx->setParameter(1, 0.0f);
        fx->setdrywet(0.5f);
        std::vector<float> l = noise, r(l.size(), 0.0f);
        fxtest::run(*fx, l.data(), r.data(), (int)l.size());
        QLResetBuffer* lines[4] = {&fx->delay1Buffer, &fx->delay2Buffer, &fx->delay3Buffer, &fx->delay4Buffer};
        const auto snapshot = [&] {
            std::vector<std::vector<float>> v;
            for (QLResetBuffer* b : lines)
                v.emplace_back(b->data, b->data + fx->delay1Length);
            return v;
        };
        std::vector<float> was, now;
        std::vector<std::vector<float>> before, after;
        for (const Move& m : c.moves) {
            fxtest::run(*fx, l.data(), r.data(), m.frames);
            was = {fx->delay1Offset, fx->delay2Offset, fx->delay3Offset, fx->delay4Offset};
            before = snapshot();
            fx->setParameter(1, m.len);
            now = {fx->delay1Offset, fx->delay2Offset, fx->delay3Offset, fx->delay4Offset};
            after = snapshot();
        }
        if (!c.clears) {
            EXPECT_EQ(after, before) << c.name << ": the move cleared the lines";
            continue;
        }
        for (int k = 0; k < 4; ++k) {
            int cleared = 0;
            for (size_t i = 0; i < after[(size_t)k].size(); ++i)
                cleared += after[(size_t)k][i] == 0.0f && before[(size_t)k][i] != 0.0f;
            const int grew = (int)now[(size_t)k] - (int)was[(size_t)k];
            EXPECT_GE(cleared, grew) << c.name << ", line " << k + 1;
            EXPECT_LE(cleared, grew + 2) << c.name << ", line " << k + 1;
        }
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
