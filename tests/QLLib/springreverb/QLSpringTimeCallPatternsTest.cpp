// Whatever the call length (1 to 4096 frames, a clock() per call or one a control period),
// the rate and however often an owner changes its values (each alone and all at once, the
// mix among them, every few calls and every few control periods), the spring reverb stays
// near the level its steady values give: a switch of its lines' lengths, its loop gain or
// its low cut pumps nothing into the loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "QLLib/springreverb/QLSpringTime.h"
#include "tests/QLLib/effects/CallPatterns.h"
#include "tests/QLLib/effects/CallSearch.h"
#include "tests/QLLib/effects/HeldLevel.h"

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
        // Between the shorter trip and the longer one the flips still clear.
        {"to and fro 3,500 frames apart", {{0, 0.5f}, {3500, 0.0f}, {3500, 0.5f}}, true},
        // A small rise clears where it comes back faster than the fall's swing in a trip
        // (about 1,641 frames of distance in 2,777 frames): 260 by Len 0.08 after 64
        // frames does, after 2,000 frames (a sawtooth's ramp after its snap back) it does not.
        {"a small rise soon after the fall", {{0, 0.5f}, {64, 0.0f}, {64, 0.08f}}, true},
        {"a small rise long after the fall", {{0, 0.5f}, {64, 0.0f}, {2000, 0.08f}}, false},
        // The slots cleared run across the lines' first slot.
        {"to and fro across the lines' start", {{0, 0.5f}, {64, 0.0f}, {1300, 0.5f}}, true},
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
        int writePos[3] = {};
        for (const Move& m : c.moves) {
            fxtest::run(*fx, l.data(), r.data(), m.frames);
            was = {fx->delay1Offset, fx->delay2Offset, fx->delay3Offset, fx->delay4Offset};
            writePos[0] = fx->delay1WritePos, writePos[1] = fx->delay2WritePos, writePos[2] = fx->delay3WritePos;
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
            if (k == 3)
                continue;
            // A lattice line: exactly the slots written (int)was + 1 to (int)now + 1 samples
            // before the next write are cleared, wherever they lie in the ring.
            const int length = (int)after[(size_t)k].size();
            std::vector<bool> inGrowth((size_t)length, false);
            for (int age = (int)was[(size_t)k] + 1; age <= (int)now[(size_t)k] + 1; ++age)
                inGrowth[(size_t)((writePos[k] - age + length) % length)] = true;
            int wrong = 0;
            for (int i = 0; i < length; ++i)
                wrong += after[(size_t)k][(size_t)i] != (inGrowth[(size_t)i] ? 0.0f : before[(size_t)k][(size_t)i]);
            EXPECT_EQ(wrong, 0) << c.name << ", line " << k + 1 << ": slots not cleared as the growth asks";
        }
    }
}

// A fall of "LoCut" reads more in the low cut's state (V = (1 - c) / c p^2 for the one-pole's
// coefficient c and state p) and may raise that by what the frames since the last fall earned:
// a sixteenth of what the one-pole's free decay takes out of V, -2 ln(1 - c) a frame in the
// logarithm. Each case first spends what was earned (falls and rises with no frame between),
// then runs a share of the frames a full fall needs, in calls of 7, and falls from 1 to 0:
// past the frames needed the state plays as the law has it, short of them it is scaled to
// what they earned. A rise spends and restores nothing: a fall right after the rise that
// follows the first fall finds only what was left, and however long the frames ran, no more
// than what the full fall asks was ever kept (the cap), so nothing is left.
TEST(QLSpringTimeCallPatterns, LoCutFallsLiveOnWhatTheirFramesEarned)
{
    const std::vector<float> noise = fxtest::noise(44100, 5);
    for (const double share : {0.9, 1.1, 2.0}) {
        fxtest::TimeBase tb;
        auto fx = std::make_unique<QLSpringTime>(1, tb.info, nullptr);
        fx->setdrywet(0.5f);
        fx->setParameter(2, 1.0f);
        const double high = fx->loCutCoefficient;
        std::vector<float> l = noise, r(l.size(), 0.0f);
        fxtest::run(*fx, l.data(), r.data(), 44100);
        for (int k = 0; k < 6; ++k) {
            fx->setParameter(2, 0.0f);
            fx->setParameter(2, 1.0f);
        }
        fx->setParameter(2, 0.0f);
        const double low = fx->loCutCoefficient;
        fx->setParameter(2, 1.0f);
        const double growth = std::log((1.0 - low) / low * high / (1.0 - high));
        const double perFrame = -2.0 * std::log1p(-high) / 16.0;
        const int frames = (int)std::ceil(share * growth / perFrame);
        l = noise;
        fxtest::run(*fx, l.data(), r.data(), frames, false, 7);
        const float before = fx->loCutLowpass;
        ASSERT_GT(std::fabs(before), 1e-3f);
        fx->setParameter(2, 0.0f);
        const double kept = (double)fx->loCutLowpass / before;
        const double earned = std::min(1.0, std::exp(0.5 * (perFrame * frames - growth)));
        EXPECT_NEAR(kept, earned, 1e-4) << share << " of the frames a fall needs";
        EXPECT_EQ(kept == 1.0, share > 1.0) << share << " of the frames a fall needs";
        // What is left after the fall, and no more, for a fall right after a rise.
        fx->setParameter(2, 1.0f);
        const float again = fx->loCutLowpass;
        fx->setParameter(2, 0.0f);
        EXPECT_NEAR(fx->loCutCreditCap, growth, 1e-9);
        const double left = std::max(0.0, std::min(perFrame * frames, fx->loCutCreditCap) - growth);
        EXPECT_NEAR((double)fx->loCutLowpass / again, std::min(1.0, std::exp(0.5 * (left - growth))), 1e-4)
            << share << " of the frames a fall needs, a fall after the rise";
    }
}

// A stay fills the low cut's credit and a burst spends it: values held for two seconds of
// noise, then flipped between their ends on every control period or every second one for a
// second, at the four rates and in calls of 1 to 64 frames. The burst stays within four times
// the louder of its two sets held (measured at 1.03 at most over three seconds of each, with
// LoCut flipped from 0 to 1 at 22.05 kHz).
TEST(QLSpringTimeCallPatterns, AStayThenABurstStaysWithinItsValuesHeld)
{
    heldlevel::expectBurstsWithinHeld(
        [](QLSystemInfo& i) { return new QLSpringTime(1, i, nullptr); }, "QLSpringTime",
        {{"every value from 1 to 0", {{-1, 1.0f}, {0, 1.0f}, {1, 1.0f}, {2, 1.0f}, {3, 1.0f}},
          {{-1, 1.0f}, {0, 0.0f}, {1, 0.0f}, {2, 0.0f}, {3, 0.0f}}},
         {"LoCut from 1 to 0", {{-1, 1.0f}, {0, 1.0f}, {2, 1.0f}}, {{-1, 1.0f}, {0, 1.0f}, {2, 0.0f}}},
         {"Len from 0 to 1", {{-1, 1.0f}, {0, 1.0f}, {1, 0.0f}}, {{-1, 1.0f}, {0, 1.0f}, {1, 1.0f}}}});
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

// The peak of each second of the reverb over half-scale noise in 16-frame calls with a clock
// each, `set` called before each call with its first frame: the longest decay, the high cut
// open, fully wet but for the values given.
std::vector<double> secondPeaks(float rate, std::vector<fxtest::Setting> base, int seconds,
                                const std::function<void(QLSpringTime&, int)>& set)
{
    fxtest::TimeBase tb(rate);
    auto fx = std::make_unique<QLSpringTime>(1, tb.info, nullptr);
    fx->prepare();
    fx->setdrywet(1.0f);
    base.insert(base.begin(), {{0, 1.0f}, {3, 1.0f}});
    for (const fxtest::Setting& b : base)
        fx->setParameter((unsigned int)b.index, b.value);
    const int frames = seconds * (int)rate;
    std::vector<float> l = fxtest::noise((size_t)frames, 0xca11u), r(l.size(), 0.0f);
    std::vector<double> peaks((size_t)seconds, 0.0);
    for (int at = 0; at < frames; at += 16) {
        set(*fx, at);
        fx->clock();
        const int n = std::min(16, frames - at);
        fx->blockprocess(l.data() + at, r.data() + at, n);
        for (int i = at; i < at + n; ++i) {
            const double a = std::fabs((double)l[(size_t)i]);
            double& p = peaks[(size_t)(i / (int)rate)];
            p = a <= p ? p : (std::isnan(a) ? HUGE_VAL : a);
        }
    }
    return peaks;
}

// Whether a run whose values move as `set` says stays within four times (plus 0.05) the
// larger peak of the two values it moves between held steady, and its last second within
// 1.5 times the one before (as the call-pattern judge has it).
::testing::AssertionResult staysNearHeld(float rate, const std::vector<fxtest::Setting>& base, int index, float low,
                                         float high, const std::function<void(QLSpringTime&, int)>& set)
{
    constexpr int kSeconds = 4;
    double held = 0.0;
    for (float v : {low, high}) {
        std::vector<fxtest::Setting> steady = base;
        steady.push_back({index, v});
        for (double p : secondPeaks(rate, steady, kSeconds, [](QLSpringTime&, int) {}))
            held = std::max(held, p);
    }
    const std::vector<double> p = secondPeaks(rate, base, kSeconds, set);
    const double peak = *std::max_element(p.begin(), p.end());
    const double grew = p[kSeconds - 1] / (std::max(p[kSeconds - 2], held) + 0.05);
    if (peak <= 4.0 * held + 0.05 && grew <= 1.5)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "peak " << peak << " (held " << held << "), the last second " << grew
                                         << " times the one before";
}

// "LoCut" held high for a few control periods and low for more (or the other way round),
// each fall coming when the cut had earned too little to give back what it reads: 4.5e6 in
// five seconds at 96 kHz, 12 periods high and 20 low; 1,000 times the held level at
// 22.05 kHz, 3 high and 20 low. Each stays near its held level.
TEST(QLSpringTimeCallPatternsKnown, LoCutWithAnUnequalDutyPumpsNoLoop)
{
    const struct {
        float rate;
        int high, low;  // control periods at LoCut 1 and at 0
        float len;
    } rows[] = {
        {96000.0f, 12, 20, 0.0f}, {96000.0f, 5, 20, 0.1f}, {22050.0f, 3, 20, 0.0f},
        {22050.0f, 1, 2, 0.1f},   {44100.0f, 3, 5, 0.0f},
    };
    for (const auto& row : rows) {
        const int cycle = 16 * (row.high + row.low), high = 16 * row.high;
        EXPECT_TRUE(staysNearHeld(row.rate, {{1, row.len}}, 2, 0.0f, 1.0f, [cycle, high](QLSpringTime& fx, int at) {
            fx.setParameter(2, at % cycle < high ? 1.0f : 0.0f);
        })) << row.rate << " Hz, " << row.high << " periods high, " << row.low << " low";
    }
}

// "Len" ramped back up in steps after each fall, faster than the fall's swing in a trip
// round the loop: 0.5 to 1/6 and up again in thirds every 256 frames at 48 kHz grew about
// four times a second where only the rises past half the swing cleared. It stays near its
// held level.
TEST(QLSpringTimeCallPatternsKnown, LenSteppedBackUpFastStaysNearItsLevel)
{
    EXPECT_TRUE(staysNearHeld(48000.0f, {{2, 1.0f}}, 1, 0.0f, 0.5f, [](QLSpringTime& fx, int at) {
        const int step = at % 784 / 256;
        fx.setParameter(1, 0.5f * (float)(step < 3 ? step + 1 : 3) / 3.0f);
    }));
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
