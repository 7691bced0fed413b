// Whatever the call length (1 to 4096 frames, a clock() per call or per control period where
// the class asks for one), the rate and however often an owner changes its values (each
// alone and all at once, the mix among them, every few calls and control periods), every delay and Tamo effect stays
// near the level its steady values give: no ramp runs on past its target in a long call
// and no coefficient switch pumps a loop or a filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/QLLib/delays/DelaySubjects.h"
#include "tests/QLLib/delays/DelayTestSupport.h"
#include "tests/QLLib/effects/CallPatterns.h"
#include "tests/QLLib/effects/CallSearch.h"

namespace delaycallpatterns {

using delaytest::callSubjects;

class DelayCallPatterns : public ::testing::TestWithParam<fxtest::Subject> {};

fxtest::CallPatternPlan plan()
{
    fxtest::CallPatternPlan plan;
    // The sanitized build runs half the frames (the 4096-frame calls still come twice).
    plan.frames = fxtest::kGridStride > 1 ? 8192 : 16384;
    return plan;
}

TEST_P(DelayCallPatterns, PeakStaysNearTheHeldLevel)
{
    EXPECT_TRUE(fxtest::staysBoundedUnderCallPatterns(GetParam(), plan()));
}

// Every rate and flip interval, and slow growth over three seconds, with all values flipped
// together (the plain build), or with each alone (scripts/call-patterns.sh).
#if !defined(__SANITIZE_ADDRESS__)
TEST_P(DelayCallPatterns, KeepsToTheWholeContract)
{
    EXPECT_TRUE(fxtest::keepsToTheWholeContract(GetParam(), plan()));
}
#endif

// The patterns that rang past the held level, each on the rate and flip interval that
// showed it: the filter delay's values and mix flipped together between 0 and 1 on every
// 1-frame call or every second one. The tick then always reads the same values, and the
// stages ran each flip's frequency with the damping of the values before it, a pair near
// the edge that rang at 3 to 5 times the held level once the 16-beat echo came back. The
// class runs its own tick, so a clock() per call and one per period play alike: one
// clocking stands for both.
TEST(DelayCallPatternsKnownRows, FilterDelayFlippedOnEveryShortCall)
{
    struct Row {
        const char* subject;
        float rate;
        int everyCalls;
    };
    const Row rows[] = {
        {"FilterDelay", 22050.0f, 1}, {"FilterDelay", 22050.0f, 2}, {"FilterDelay", 44100.0f, 1},
        {"FilterDelay", 44100.0f, 2}, {"FilterDelay", 48000.0f, 1}, {"FilterDelay", 48000.0f, 2},
        {"FilterDelaySynced", 22050.0f, 1}, {"FilterDelaySynced", 22050.0f, 2},
    };
    const std::vector<fxtest::Subject> all = callSubjects();
    for (const Row& row : rows) {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitized build runs the rows of the lowest rate, the cheapest to run.
        if (row.rate != 22050.0f)
            continue;
#endif
        const auto s = std::find_if(all.begin(), all.end(),
                                    [&row](const fxtest::Subject& x) { return x.name == row.subject; });
        ASSERT_NE(s, all.end()) << row.subject;
        fxtest::CallPatternPlan plan;
        // Three seconds: the longest echo (16 beats at the subject's tempo) comes back after two.
        plan.frames = 3 * 44100;
        plan.rates = {row.rate};
        plan.lengths = {1};
        plan.clockings = {fxtest::Clocking::EveryPeriod};
        plan.everyCalls = {row.everyCalls};
        plan.everyPeriods = {};
        plan.singles = false;
        EXPECT_TRUE(fxtest::staysBoundedUnderCallPatterns(*s, plan)) << row.rate << " Hz, every " << row.everyCalls;
    }
}

// The free-running filter delay (or the synchronised one, or another subject by its name),
// as the rows below play it.
fxtest::Subject filterDelay(const std::string& name = "FilterDelay")
{
    for (const fxtest::Subject& s : callSubjects())
        if (s.name == name)
            return s;
    throw std::runtime_error("no " + name + " subject");
}

using delaytest::searchPlanFor;

// The lanes of a search's draw whose values (`order`, the mix as -1) flip together.
std::vector<fxtest::search::Lane> flipped(std::vector<int> order, fxtest::search::Pace pace, float low, float high,
                                          int first, int second)
{
    std::vector<fxtest::search::Lane> v;
    for (int i : order)
        v.push_back({i, fxtest::search::Move::Flip, pace, low, high, first, second});
    return v;
}

// Seeded draws of the whole contract: call lengths fixed, in turn and random, a clock a
// period or a call, the owner's periods out of phase with a class's own tick, values on
// their own paces and duties, stepped ramps, at every rate (CallSearch.h).
TEST_P(DelayCallPatterns, SearchedPatternsStayNearTheHeldLevel)
{
    EXPECT_TRUE(fxtest::search::searchesClean(GetParam(), searchPlanFor(GetParam())));
}

// The search's rows of that read, each within the search's bound. Every value and the mix 0
// for four calls and 1 for two, calls of random length at 48 kHz, run for 20 s: its peak
// crests at 9.1 times the held level in the 15th second and swings below half of that
// after, with no trend. A draw of seed 11102 (draw 14), every value and the mix flipped once
// a period on calls of random length, whose run on to 12 s ended on a crest 1.65 times the
// loudest second before it: 60 s of it swing from second to second with no trend, and the
// judge's run on, whose seconds do not rise along a line, passes it.
TEST(DelayCallPatternsKnownRows, FilterDelayAllFlippedRingsWithoutGrowing)
{
    using namespace fxtest::search;
    const Draw rows[] = {
        {48000.0f, Lengths::Random4096, 1, 4, 0, true, 20 * 44100, 189781556u, flipped({3, 1, 2, -1, 0}, Pace::Calls, 0.0f, 1.0f, 4, 2)},
        {44100.0f, Lengths::Random4096, 17, 18, 0, true, 132300, 1809498910u, flipped({3, 2, 0, -1, 1}, Pace::Periods, 1.0f, 0.0f, 1, 1)},
    };
    const fxtest::Subject s = filterDelay();
    for (const Draw& w : rows) {
        const Verdict v = verdictOf(s, w, searchPlanFor(s));
        EXPECT_TRUE(v.passes) << describeDraw(w) << " " << v.why;
    }
}

// Draws of the search with "Size" moved among other values while a tone plays: the glides
// read across what the line holds of the tone and ring the filter's peak, up to 48 times the
// held level on the tone after a stay at the top (the last row), within `few` of the sets
// held on noise. The filter delay's own row: every value flipped on calls of random length
// after a stay, 15 times the sets held on the tone.
TEST(DelayCallPatternsKnownRows, FilterDelaysPlayATonesLineAcrossTheirBand)
{
    using namespace fxtest::search;
    auto lanes = [](std::vector<int> order, Move move, Pace pace, float low, float high, int first, int second) {
        std::vector<Lane> v;
        for (int i : order)
            v.push_back({i, move, pace, low, high, first, second});
        return v;
    };
    const Draw rows[] = {
        {44100.0f, Lengths::InTurn, 43, 3, 4, true, 44100, 4282411617u,
         lanes({1, 0, 3, 2, -1}, Move::Flip, Pace::Periods, 0.25f, 0.984375f, 8, 4), Input::Tone, 7494},
        {48000.0f, Lengths::Random4096, 3, 1, 0, false, 132300, 3937666875u,
         lanes({1, -1, 0, 3, 2}, Move::Flip, Pace::Calls, 0.0f, 1.0f, 7, 6), Input::Tone, 6462},
        {44100.0f, Lengths::InTurn, 17, 2, 0, false, 44100, 956697343u,
         lanes({3, 1, -1, 0, 2}, Move::Walk, Pace::Periods, 1.0f, 0.0f, 6, 1), Input::Tone, 3273},
        {96000.0f, Lengths::Random4096, 16, 16, 2, true, 44100, 4136944998u,
         {{3, Move::Flip, Pace::Periods, 0.234375f, 0.53125f, 1, 5}, {-1, Move::Flip, Pace::Periods, 0.96875f, 0.78125f, 1, 5},
          {2, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 5}, {1, Move::Flip, Pace::Periods, 0.0f, 1.0f, 1, 5},
          {0, Move::Flip, Pace::Periods, 0.625f, 0.921875f, 1, 5}},
         Input::Tone, 3146},
        {48000.0f, Lengths::Random64, 64, 56, 0, false, 132300, 4088004721u,
         lanes({2, 0, 1, -1, 3}, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1), Input::Tone, 5881, 96907, 5824},
    };
    const fxtest::Subject s = filterDelay("FilterDelaySynced");
    for (const Draw& w : rows) {
        const Verdict v = verdictOf(s, w, searchPlanFor(s));
        EXPECT_TRUE(v.passes) << describeDraw(w) << " " << v.why;
    }
    const Draw own{48000.0f, Lengths::Random64, 1, 64, 0, false, 132300, 2056025855u,
                   {{-1, Move::Flip, Pace::Calls, 0.921875f, 0.34375f, 1, 1}, {2, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1},
                    {3, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 1}, {0, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1},
                    {1, Move::Flip, Pace::Calls, 1.0f, 0.203125f, 1, 1}},
                   Input::Tone, 1028, 86480, 0};
    const fxtest::Subject plain = filterDelay();
    const Verdict v = verdictOf(plain, own, searchPlanFor(plain));
    EXPECT_TRUE(v.passes) << describeDraw(own) << " " << v.why;
}

// A stay at the top on a tone the line fits, then every value and the mix ramped 1 -> 0 and
// back in steps on 7-frame calls (seed 71 draw 7542, 959 Hz): the glides of "Size" shift the
// tone the line filled onto the filter's peak, 29.5 where the loudest set held on noise plays
// 4.62 (6.4 times); on a 512 Hz tone 36.75, 7.95 times, against the 8.5 the plan allows a
// tone. Both pass the plan and fail `few` alone (the loop's reference left out as well).
TEST(DelayCallPatternsKnownRows, FilterDelaySyncedGlidesALineFullOfToneOntoItsPeak)
{
    using namespace fxtest::search;
    auto ramped = [](int hz) {
        std::vector<Lane> v;
        for (int i : {0, 2, 1, 3, -1})
            v.push_back({i, Move::Ramp, Pace::Calls, 1.0f, 0.0f, 4, 1});
        return Draw{44100.0f, Lengths::Fixed, 7, 0, 2, false, 44100, 3885945876u, v, Input::Tone, hz, 31932, 0};
    };
    const fxtest::Subject s = filterDelay("FilterDelaySynced");
    const fxtest::CallPatternPlan plan = searchPlanFor(s);
    fxtest::CallPatternPlan noToneAllowance = plan;
    noToneAllowance.fewOnTone = 0.0;
    noToneAllowance.loop.clear();
    for (int hz : {959, 512}) {
        const Draw w = ramped(hz);
        const Verdict v = verdictOf(s, w, plan);
        EXPECT_TRUE(v.passes) << describeDraw(w) << " " << v.why;
        EXPECT_FALSE(verdictOf(s, w, noToneAllowance).passes) << describeDraw(w);
    }
}

// A draw of the search that ramps the flanger's feedback and sweep in steps while a tone
// plays: the comb's teeth cross the tone, 8 times the sets held on it, within `few` of the
// same sets held on noise and on the tone swept over the band.
TEST(DelayCallPatternsKnownRows, FlangerRampedPlaysATonesCombAcrossTheBand)
{
    using namespace fxtest::search;
    const Draw w{48000.0f, Lengths::Fixed, 3, 0, 0, true, 44100, 1118729331u,
                 {{2, Move::Ramp, Pace::Periods, 0.0608987547f, 0.10310521f, 8, 1},
                  {4, Move::Ramp, Pace::Periods, 0.278019369f, 0.316487372f, 8, 1},
                  {0, Move::Ramp, Pace::Periods, 0.832410157f, 0.859662771f, 8, 1},
                  {3, Move::Ramp, Pace::Periods, 0.989394963f, 0.990905583f, 8, 1},
                  {1, Move::Ramp, Pace::Periods, 0.228030831f, 0.997924745f, 8, 1},
                  {-1, Move::Ramp, Pace::Periods, 0.940032065f, 0.989578128f, 8, 1}},
                 Input::Tone, 754};
    fxtest::Subject s;
    for (const fxtest::Subject& c : callSubjects())
        if (c.name == "Flanger")
            s = c;
    ASSERT_EQ(s.name, "Flanger");
    const fxtest::CallPatternPlan plan = searchPlanFor(s);
    ASSERT_TRUE(plan.spreadsItsInput);
    const Verdict v = verdictOf(s, w, plan);
    EXPECT_TRUE(v.passes) << describeDraw(w) << " " << v.why;
    fxtest::CallPatternPlan narrow = plan;
    narrow.spreadsItsInput = false;
    EXPECT_FALSE(verdictOf(s, w, narrow).passes) << describeDraw(w);
}

// Draws of the search that flip the double delay's "Width" and "Feedback" (and "Diff")
// together, 2 periods at 0 and 8 at 1, while a tone plays: the left line's time glides
// toward each new target and settles between the two, a comb whose tooth the tone sits on
// (2,275 Hz: 2.12 where the sets held on the tone play 0.51; 2,864 Hz: 2.18 against 0.49).
// Within `few` of the sets on the way between, and not of the sets held alone.
TEST(DelayCallPatternsKnownRows, DoubleDelayFlippedSettlesItsGlideOnATonesTooth)
{
    using namespace fxtest::search;
    const std::vector<Lane> flipped = {{2, Move::Flip, Pace::Periods, 0.71875f, 0.765625f, 2, 8},
                                       {3, Move::Flip, Pace::Periods, 0.0f, 1.0f, 2, 8},
                                       {4, Move::Flip, Pace::Periods, 0.0f, 1.0f, 2, 8}};
    const fxtest::Subject s = filterDelay("DoubleDelay");
    const fxtest::CallPatternPlan plan = searchPlanFor(s);
    ASSERT_TRUE(plan.glides);
    fxtest::CallPatternPlan held = plan;
    held.glides = false;
    for (int hz : {2275, 2864}) {
        const Draw w{44100.0f, Lengths::Random64, 57, 17, 1, false, 44100, 1130120861u, flipped, Input::Tone, hz};
        const Verdict v = verdictOf(s, w, plan);
        EXPECT_TRUE(v.passes) << describeDraw(w) << " " << v.why;
        EXPECT_FALSE(verdictOf(s, w, held).passes) << describeDraw(w);
    }
}

// A draw of the search that rang at 6 times the held level and stayed there: all values
// flipped once a period, the owner's periods nine frames after the delay's tick, in calls
// of 4 and 1 frames with a clock each. Every move came a period after the last and ran its
// new frequency with the old damping, a pair by the edge, for seven frames of every
// sixteen.
TEST(DelayCallPatternsKnownRows, FilterDelayFlippedEveryPeriodOffItsTick)
{
    using namespace fxtest::search;
    const Draw w{48000.0f, Lengths::InTurn, 4, 1, 9, true, 3 * 44100, 1784847568u,
                 {{2, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1}, {3, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1},
                  {-1, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1}, {0, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1},
                  {1, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1}}};
    const Verdict v = verdictOf(filterDelay(), w, plan());
    EXPECT_TRUE(v.passes) << describeDraw(w) << " " << v.why;
}

// An owner whose calls run out of phase with the filter delay's own tick: a first call of
// `first` frames, then calls of the lengths in `cycle` in turn, "Tone" and "Resonance" (or
// all four values) set before every call, at `low` for `a` of the delay's control periods
// and at `high` for the next `b`, again and again. The peak of a run of `seconds` against
// the larger one of both ends held in 16-frame calls, and its last second against the one
// before.
struct OffTheTick {
    const char* subject;
    float rate;
    int first;
    std::vector<int> cycle;
    int a, b;
    bool allFour;
    double seconds;
};

struct OffTheTickRun {
    double peak = 0.0;
    std::vector<double> seconds;
};

OffTheTickRun runOffTheTick(const fxtest::Subject& s, const OffTheTick& row, int held)
{
    fxtest::TimeBase tb(row.rate, s.bpm);
    std::unique_ptr<QLEffect> fx = fxtest::readied(s, tb.info);
    for (const fxtest::Setting& b : fxtest::middleSettings(*fx, s.mix))
        fxtest::apply(*fx, b);
    const int frames = (int)(row.seconds * row.rate), second = (int)row.rate;
    std::vector<float> l = fxtest::noise((size_t)frames, 0xca11u), r = fxtest::noise((size_t)frames, 0xca12u);
    OffTheTickRun o;
    double inSecond = 0.0;
    for (int at = 0, k = 0; at < frames; ++k) {
        const int n = std::min(k == 0 ? row.first : row.cycle[(size_t)(k - 1) % row.cycle.size()], frames - at);
        const int period = at / 16;  // the delay ticks on every 16th frame from the first
        const float v = held >= 0 ? (held ? 1.0f : 0.0f) : period % (row.a + row.b) < row.a ? 0.0f : 1.0f;
        for (int index = row.allFour ? 0 : 2; index < 4; ++index)
            fxtest::apply(*fx, {index, v});
        for (int i = at; i < at + n; ++i) {
            l[(size_t)i] *= 0.5f;
            r[(size_t)i] *= 0.5f;
        }
        fx->blockprocess(&l[(size_t)at], &r[(size_t)at], n);
        for (int i = at; i < at + n; ++i) {
            const double m = std::max(std::fabs((double)l[(size_t)i]), std::fabs((double)r[(size_t)i]));
            inSecond = m == m ? std::max(inSecond, m) : HUGE_VAL;
            if ((i + 1) % second == 0) {
                o.seconds.push_back(inSecond);
                inSecond = 0.0;
            }
        }
        o.peak = std::max(o.peak, inSecond);
        at += n;
    }
    return o;
}

::testing::AssertionResult staysNearTheHeldLevel(const OffTheTick& row)
{
    const std::vector<fxtest::Subject> all = callSubjects();
    const auto s = std::find_if(all.begin(), all.end(), [&row](const fxtest::Subject& x) { return x.name == row.subject; });
    if (s == all.end())
        return ::testing::AssertionFailure() << "no subject " << row.subject;
    const double held = std::max(runOffTheTick(*s, row, 0).peak, runOffTheTick(*s, row, 1).peak);
    const OffTheTickRun o = runOffTheTick(*s, row, -1);
    const fxtest::CallPatternPlan plan;
    const size_t n = o.seconds.size();
    const double grew = n >= 2 ? o.seconds[n - 1] / (std::max(o.seconds[n - 2], held) + plan.slack) : 0.0;
    if (o.peak <= plan.few * held + plan.slack && grew <= plan.growth)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << row.subject << " at " << row.rate << " Hz, first call " << row.first
                                         << " and calls of " << ::testing::PrintToString(row.cycle) << ", duty " << row.a
                                         << "/" << row.b << (row.allFour ? ", all four" : "")
                                         << ": peak " << o.peak << ", last second " << grew
                                         << " times the one before, held " << held;
}

// The rows that pumped the filter delay's stages to the float limit within a second or two
// (held 1.4 to 3), and those that rang up to 6 times the held level: the owner's calls one
// or two frames after the delay's tick, so that every move ran the new frequency with the
// last tick's damping, a pair by the edge, for all but a frame or two of each period, and
// the tick's switch back read the states as more than they held. Even and unequal duties,
// calls of 16 frames and calls of 9 and 7 or 28 and 4 in turn.
TEST(DelayCallPatternsKnownRows, FilterDelayMovedOffItsTick)
{
    const OffTheTick rows[] = {
        {"FilterDelay", 22050.0f, 1, {16}, 1, 1, false, 1.0},
        {"FilterDelay", 22050.0f, 1, {28, 4}, 1, 1, false, 1.0},
        {"FilterDelay", 22050.0f, 1, {16}, 2, 1, false, 1.0},
        {"FilterDelay", 44100.0f, 2, {16}, 1, 1, false, 1.0},
        {"FilterDelay", 44100.0f, 1, {16}, 2, 1, false, 3.0},
        {"FilterDelay", 44100.0f, 2, {28, 4}, 1, 1, false, 3.0},
        {"FilterDelay", 48000.0f, 1, {16}, 1, 1, false, 3.0},
        {"FilterDelay", 48000.0f, 2, {9, 7}, 1, 1, false, 3.0},
    };
    for (const OffTheTick& row : rows) {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitized build runs the rows of the lowest rate, the cheapest to run.
        if (row.rate != 22050.0f)
            continue;
#endif
        EXPECT_TRUE(staysNearTheHeldLevel(row));
    }
}

// Draws of the search that bring the longest line (4 bars, 2 s at 48 kHz) and the top
// feedback back in step with the line, in different sets: what the line writes while the
// feedback is up reads what it wrote 2 s before at the same point of the pattern (96,000
// frames are 1,200 cycles of five periods, 3,000 of two), a 2 s loop at 0.9 that neither
// set holds. It fills for about 40 s and stays: each of the first two rows (every value
// and the mix 0 for four periods and 1 for one; then 0 and 1 in turn in bursts after
// rests) peaks at 14.9 and 5.2 over 60 s, against 7.86 for the longest line at the top
// feedback held 60 s, and rises over the judge's run on. The last two play a tone into
// the shortest echo filled at the top feedback, and "Size" moved glides the read across
// it onto the filter's peak: 21.5 and 27.5 over 60 s (2.7 and 3.2 times the line filled,
// 8.55 at 44.1 kHz), falling after the stay. Each passes the plan, and each but the second
// fails without the loop's reference (the third at 13 times, the fourth at 11 times the sets
// held); the second crests on the run on's last second alone, which the judge runs on again.
// The synced line loops the same way: every value flipped one period in four (seed 121 draw
// 551) or one in eight (draw 7080) at 22.05 kHz, on noise, builds up within 5 s to 3 to 7 a
// second, 4.1 and 4.3 times the sets visited held (1.42), and stays there over 60 s; each
// fails without the loop's reference.
TEST(DelayCallPatternsKnownRows, FilterDelayLoopsItsLongestLineAtTheTopFeedback)
{
    using namespace fxtest::search;
    const struct {
        const char* name;
        Draw draw;
        bool needsLoop;
        bool everyBuild;  // the sanitized build runs these: the others hold their sets a minute
    } rows[] = {
        {"FilterDelay",
         {48000.0f, Lengths::Fixed, 3, 7, 2, false, 132300, 2546237972u,
          flipped({1, -1, 0, 3, 2}, Pace::Periods, 0.0f, 1.0f, 4, 1)},
         true, true},
        {"FilterDelay",
         {48000.0f, Lengths::Random64, 16, 64, 0, false, 132300, 2965537932u,
          flipped({-1, 2, 0, 1, 3}, Pace::Periods, 0.0f, 1.0f, 1, 1), Input::Noise, 0, 98836, 3392},
         false, false},
        {"FilterDelay",
         {48000.0f, Lengths::Random64, 4096, 2, 0, true, 132300, 1249229409u,
          flipped({1, 0, 3, -1, 2}, Pace::Calls, 1.0f, 0.0f, 11, 1), Input::Tone, 2809},
         true, false},
        {"FilterDelay",
         {44100.0f, Lengths::Random64, 2, 2, 14, false, 44100, 1278504519u,
          flipped({3, 2, -1, 1, 0}, Pace::Calls, 1.0f, 0.0f, 1, 1), Input::Tone, 3563, 28865, 0},
         true, false},
        {"FilterDelaySynced",
         {22050.0f, Lengths::Random4096, 49, 16, 3, false, 132300, 3951984877u,
          flipped({2, 0, 1, 3, -1}, Pace::Periods, 1.0f, 0.0f, 1, 3)},
         true, true},
        {"FilterDelaySynced",
         {22050.0f, Lengths::Random4096, 17, 2, 1, false, 132300, 3863289284u,
          {{0, Move::Flip, Pace::Periods, 0.0f, 1.0f, 7, 1}, {2, Move::Flip, Pace::Periods, 0.0f, 1.0f, 7, 1},
           {3, Move::Flip, Pace::Periods, 0.0f, 1.0f, 7, 1}, {-1, Move::Flip, Pace::Periods, 0.0f, 1.0f, 7, 1},
           {1, Move::Flip, Pace::Periods, 0.421875f, 0.359375f, 7, 1}}},
         true, true},
    };
    for (const auto& row : rows) {
#if defined(__SANITIZE_ADDRESS__)
        if (!row.everyBuild)
            continue;
#endif
        const fxtest::Subject s = filterDelay(row.name);
        const fxtest::CallPatternPlan plan = searchPlanFor(s);
        fxtest::CallPatternPlan noLoop = plan;
        noLoop.loop.clear();
        const Verdict v = verdictOf(s, row.draw, plan);
        EXPECT_TRUE(v.passes) << row.name << " " << describeDraw(row.draw) << " " << v.why;
        EXPECT_EQ(verdictOf(s, row.draw, noLoop).passes, !row.needsLoop) << row.name << " " << describeDraw(row.draw);
    }
}

INSTANTIATE_TEST_SUITE_P(Library, DelayCallPatterns, ::testing::ValuesIn(callSubjects()),
                         [](const ::testing::TestParamInfo<fxtest::Subject>& i) { return i.param.name; });


// Draws of the search that play an impulse train into the plain crusher: "bit" and "srate"
// ramped after a stay, and "srate" flipped between two slow holds. A move lays the holds
// anew, and the crusher takes an impulse that each set held from the start steps over (held
// level 0): within the bound of the sets held at every phase of their holds, and not without.
TEST(DelayCallPatternsKnownRows, CrusherIsHeldAtEveryPhaseOfItsHolds)
{
    using namespace fxtest::search;
    const Draw rows[] = {
        {44100.0f, Lengths::Fixed, 1, 0, 0, false, 44100, 4029618737u,
         {{1, Move::Ramp, Pace::Calls, 0.0f, 1.0f, 8, 1}, {0, Move::Ramp, Pace::Calls, 0.0f, 1.0f, 8, 1}},
         Input::Impulses, 1802, 22563, 6464},
        {44100.0f, Lengths::Random4096, 512, 44, 0, true, 44100, 297617817u,
         {{1, Move::Flip, Pace::Periods, 0.0288090333f, 0.0574349612f, 3, 7}}, Input::Impulses, 2287},
    };
    const fxtest::Subject s = filterDelay("BitCrush");
    for (const Draw& w : rows) {
        fxtest::CallPatternPlan plan = searchPlanFor(s);
        const Verdict v = verdictOf(s, w, plan);
        EXPECT_TRUE(v.passes) << describeDraw(w) << " " << v.why;
        plan.holdsSamplesFor = 0;
        EXPECT_FALSE(verdictOf(s, w, plan).passes) << describeDraw(w);
    }
}

}  // namespace delaycallpatterns
