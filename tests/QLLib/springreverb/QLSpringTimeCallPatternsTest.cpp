// Whatever the call length (1 to 4096 frames, a clock() per call or one a control period),
// the rate and however often an owner changes its values (each alone and all at once, the
// mix among them, every few calls and every few control periods), the spring reverb stays
// near the level its steady values give: a switch of its lines' lengths, its loop gain or
// its low cut pumps nothing into the loop.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "QLLib/springreverb/QLSpringTime.h"
#include "tests/QLLib/effects/CallPatterns.h"
#include "tests/QLLib/effects/CallSearch.h"

namespace springcallpatterns {

fxtest::Subject springAt(const std::vector<fxtest::Setting>& base)
{
    return {"QLSpringTime", -1000, [](QLSystemInfo& i) { return new QLSpringTime(1, i, nullptr); }, {}, true, base};
}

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
        fxtest::CallPatternPlan plan;
        plan.frames = row.frames;
        plan.indices = row.indices;
        plan.low = row.low;
        plan.high = row.high;
        EXPECT_TRUE(fxtest::staysBoundedUnderCallPatterns(springAt(row.base), plan)) << row.name;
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

// Every rate and flip interval, and slow growth over three seconds, with all values flipped
// together (the plain build), or with each alone (scripts/call-patterns.sh).
#if !defined(__SANITIZE_ADDRESS__)
TEST(QLSpringTimeCallPatterns, KeepsToTheWholeContract)
{
    EXPECT_TRUE(fxtest::keepsToTheWholeContract(springAt({}), {}));
}
#endif

// Seeded draws of the whole contract: call lengths fixed, in turn and random, a clock a
// period or a call, the owner's periods out of phase with a class's own tick, values on
// their own paces and duties, stepped ramps, at every rate (CallSearch.h).
TEST(QLSpringTimeCallPatterns, SearchedPatternsStayNearTheHeldLevel)
{
    EXPECT_TRUE(fxtest::search::searchesClean(springAt({}), {}));
}

// The patterns that once ran away: "LoCut" flipped between 0 and 1 every few control
// periods in 16-frame calls, at each rate where it did, at the longest decay with the loop
// length and high cut where it grew fastest (from 1.5 to 7 times a second; the cut's
// one-pole read its state as more each time the cut fell). Each run is long enough for the
// growth to pass the judge's bound or its second-to-second check; held steady, each stays
// near its level. The sanitized build runs every other row.
TEST(QLSpringTimeCallPatternsKnown, LoCutRockedEveryFewPeriodsPumpsNoLoop)
{
#if defined(__SANITIZE_ADDRESS__)
    constexpr size_t kStride = 2;
#else
    constexpr size_t kStride = 1;
#endif
    const struct {
        float rate;
        int everyPeriods;
        float len, hiCut;
        int seconds;
    } rows[] = {
        {44100.0f, 2, 0.1f, 1.0f, 5},  {44100.0f, 5, 0.0f, 1.0f, 4}, {22050.0f, 1, 0.1f, 1.0f, 4},
        {22050.0f, 2, 0.05f, 1.0f, 3}, {22050.0f, 3, 0.1f, 1.0f, 3}, {48000.0f, 3, 0.0f, 0.0f, 4},
        {48000.0f, 5, 0.0f, 0.0f, 3},  {96000.0f, 5, 0.0f, 1.0f, 5},
    };
    for (size_t k = 0; k < sizeof rows / sizeof rows[0]; k += kStride) {
        const auto& row = rows[k];
        fxtest::CallPatternPlan plan;
        plan.indices = {2};
        plan.lengths = {16};
        plan.clockings = {fxtest::Clocking::EveryCall};
        plan.everyCalls = {};
        plan.everyPeriods = {row.everyPeriods};
        plan.rates = {row.rate};
        plan.frames = row.seconds * 44100;
        EXPECT_TRUE(fxtest::staysBoundedUnderCallPatterns(springAt({{0, 1.0f}, {1, row.len}, {3, row.hiCut}}), plan))
            << row.rate << " Hz, every " << row.everyPeriods << " period(s)";
    }
}

// "Len" flipped to and fro every 16 to 16,384 frames at the longest decay with the cuts
// open, at every rate (fewer flips at two rates in the sanitized build): without a guard,
// flips up to about 0.05 s apart pumped the loop (to 1e10 and beyond in ten seconds); each
// stays near its held level.
TEST(QLSpringTimeCallPatternsKnown, LenToAndFroStaysNearItsLevelAtEveryRate)
{
    for (const float high : {0.5f, 1.0f}) {
        fxtest::CallPatternPlan plan;
        plan.indices = {1};
        plan.clockings = {fxtest::Clocking::EveryCall};
        plan.everyPeriods = {};
#if defined(__SANITIZE_ADDRESS__)
        plan.lengths = {16, 4096};
        plan.everyCalls = {1, 2};
        plan.rates = {44100.0f, 96000.0f};
#else
        plan.lengths = {16, 256, 4096};
        plan.everyCalls = {1, 2, 4};
        plan.rates = {22050.0f, 44100.0f, 48000.0f, 96000.0f};
#endif
        plan.high = high;
        plan.frames = 2 * 44100;
        EXPECT_TRUE(fxtest::staysBoundedUnderCallPatterns(springAt({{0, 1.0f}, {2, 1.0f}, {3, 1.0f}}), plan))
            << "Len 0 <-> " << high;
    }
}

}  // namespace springcallpatterns
