// Whatever the call length (1 to 4096 frames, a clock per call or per control period where
// the class asks for one), the rate and however often in-range values change (each alone
// and all together flipped between 0 and 1 every few calls and periods, the mix among
// them), every
// filter stays within a few times the peak its steady values give: a coefficient switch
// pumps no energy into a resonator and no ramp runs past its target in a long call.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/QLLib/effects/CallPatterns.h"
#include "tests/QLLib/effects/CallSearch.h"
#include "tests/QLLib/filters/ClassicOwner.h"
#include "tests/QLLib/filters/FilterSubjects.h"

namespace {

class FilterCallPatterns : public ::testing::TestWithParam<fxtest::Subject> {};

fxtest::CallPatternPlan familyPlan()
{
    fxtest::CallPatternPlan plan;
#if defined(__SANITIZE_ADDRESS__)
    plan.frames = 8192;
#endif
    return plan;
}

TEST_P(FilterCallPatterns, StayNearTheirSteadyLevel)
{
    EXPECT_TRUE(fxtest::staysBoundedUnderCallPatterns(GetParam(), familyPlan()));
}

// Every rate and flip interval, and slow growth over three seconds, with all values flipped
// together (the plain build), or with each alone (scripts/call-patterns.sh).
#if !defined(__SANITIZE_ADDRESS__)
TEST_P(FilterCallPatterns, KeepToTheWholeContract)
{
    EXPECT_TRUE(fxtest::keepsToTheWholeContract(GetParam(), familyPlan()));
}
#endif

// Seeded draws of the whole contract: call lengths fixed, in turn and random, a clock a
// period or a call, the owner's periods out of phase with a class's own tick, values on
// their own paces and duties, stepped ramps, at every rate (CallSearch.h).
TEST_P(FilterCallPatterns, SearchedPatternsStayNearTheirSteadyLevel)
{
    EXPECT_TRUE(fxtest::search::searchesClean(GetParam(), flttest::searchPlan(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Library, FilterCallPatterns, ::testing::ValuesIn(flttest::filterSubjects()),
                         [](const ::testing::TestParamInfo<fxtest::Subject>& i) { return i.param.name; });

}  // namespace

namespace {

// The patterns that once ran away, each on its own row: the direct filter's two
// state-variable modes with the cutoff flipped on every one-frame call (the resonance at
// 0 and at 0.5, the latter with the resonance flipped too), and the classic with every
// value flipped on every one-frame and seven-frame call; held steady, each stays near its level.
TEST(FilterCallPatternsKnown, SwitchesOnShortCallsPumpNoStage)
{
    struct Row {
        const char* subject;
        std::vector<fxtest::Setting> base;
        std::vector<int> indices;
        std::vector<int> lengths;
    } rows[] = {
        {"DirectFilter_mode0", {{1, 0.0f}}, {0}, {1}},
        {"DirectFilter_mode2", {{1, 0.0f}}, {0}, {1}},
        {"DirectFilter_mode0", {}, {0, 1}, {1}},
        {"DirectFilter_mode2", {}, {0, 1}, {1}},
        {"VYRClassic", {}, {}, {1, 7}},
    };
    for (const Row& row : rows) {
        fxtest::Subject s = flttest::familySubject(row.subject);
        s.base.insert(s.base.end(), row.base.begin(), row.base.end());
        fxtest::CallPatternPlan plan;
        plan.indices = row.indices;
        plan.lengths = row.lengths;
        EXPECT_TRUE(fxtest::staysBoundedUnderCallPatterns(s, plan)) << row.subject;
    }
}

// The direct filter's high-pass with its cutoff flipped between 1 and 0 on calls of one and
// two frames in turn at 48 kHz, its resonance at 1 but for one call in ten, or flipped
// every ten periods (the search's seed 181 draws 3728 and 4531). A change in a call of two
// frames glides over both, and only the glide's first step was kept from adding energy:
// the second, as large, rang the resonance up to 101 and 39 on noise, where the loudest set
// held plays 6.3 and 6.5, level over 20 s. With every step kept they played 7.2 and 5.2;
// now the later steps spend what the stages earned by their own decay, which flips on
// every call of one or two frames leave next to nothing of, and both stay within their
// bound.
TEST(FilterCallPatternsKnown, DirectGlidesOnShortCallsAddNoEnergyAtAnyStep)
{
    using namespace fxtest::search;
    const fxtest::Subject& s = flttest::familySubject("DirectFilter_mode0");
    const struct {
        Draw w;
        bool common;
    } rows[] = {
        {{48000.0f, Lengths::InTurn, 1, 2, 9, false, 44100, 3537451669u,
          {{0, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}, {1, Move::Flip, Pace::Calls, 1.0f, 0.0f, 9, 1}}},
         false},
        {{48000.0f, Lengths::InTurn, 2, 1, 14, false, 132300, 1543788755u,
          {{1, Move::Flip, Pace::Periods, 0.0f, 1.0f, 10, 1}, {0, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 1}}},
         false},
    };
    for (const auto& row : rows) {
        RunMemo runs;  // the two plans play the same runs
        const Verdict v = verdictOf(s, row.w, flttest::searchPlan(s), nullptr, &runs);
        EXPECT_TRUE(v.passes) << describeDraw(row.w) << " " << v.why;
        if (row.common) {
            fxtest::CallPatternPlan common;
            common.few = flttest::searchPlan(s).few;
            const Verdict c = verdictOf(s, row.w, common, nullptr, &runs);
            EXPECT_TRUE(c.passes) << describeDraw(row.w) << " " << c.why;
        }
    }
}

// The direct filter's band-pass switched between a narrow peak (Cutoff 0.047, Resonance 1)
// and a wide low band (0 and 0): on every 1-frame call at each rate, and once a period six
// periods in seven on calls of random length (the search's seed 11101 draw 693); Cutoff 0
// <-> 1 every few calls with Resonance on every call over a 5,891 Hz tone (seed 3 draw
// 1034), and an impulse's ring stepped the same way (seed 71 draw 3132). Its switches spend
// what its states earned, read in the units of each pair's decay, and every row keeps
// within the band-pass's plan and within the common bound of four times, and does not grow
// over 20 s: the 1-frame flips play 0.0091, 0.0037, 0.0034 and 0.0018 (22.05 to 96 kHz,
// where the narrow band held plays 0.21 to 0.11: each switch scales out what the frame
// before could not earn), the flips a period apart 0.123 against 0.122, the tone 0.29.
// Each switch kept from adding anything, as the plain form read it, the first three rang
// the noise the alternating input weights mix down into the narrow band at 9.6, 8.2 and
// 6.4 times the held level, the fourth at 4.5 times and the tone at 0.48, past the common
// bound.
TEST(FilterCallPatternsKnown, DirectBandPassSwitchedEveryCallRingsWithoutGrowing)
{
    using namespace fxtest::search;
    const fxtest::Subject s = flttest::familySubject("DirectFilter_mode1");
    const fxtest::CallPatternPlan plan = flttest::searchPlan(s);
    const Lane cutoff{0, Move::Flip, Pace::Calls, 0.047f, 0.0f, 1, 1}, res{1, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1};
    const Draw rows[] = {
        {22050.0f, Lengths::Fixed, 1, 1, 0, true, 20 * 44100, 0u, {cutoff, res}},
        {44100.0f, Lengths::Fixed, 1, 1, 0, true, 20 * 44100, 0u, {cutoff, res}},
        {48000.0f, Lengths::Fixed, 1, 1, 0, true, 20 * 44100, 0u, {cutoff, res}},
        {96000.0f, Lengths::Fixed, 1, 1, 0, true, 20 * 44100, 0u, {cutoff, res}},
        {48000.0f, Lengths::Random64, 2, 2, 2, false, 132300, 3211760860u,
         {{0, Move::Flip, Pace::Periods, 0.046875f, 0.0f, 6, 1}, {1, Move::Flip, Pace::Periods, 1.0f, 0.0f, 6, 1}}},
        {44100.0f, Lengths::Random4096, 45, 512, 0, true, 132300, 477405379u,
         {{0, Move::Flip, Pace::Calls, 0.0f, 1.0f, 8, 5}, {1, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 1}}, Input::Tone,
         5891},
        {48000.0f, Lengths::Random4096, 3, 50, 1, false, 132300, 3752299582u,
         {{0, Move::Flip, Pace::Calls, 0.0f, 1.0f, 2, 1}, {1, Move::Flip, Pace::Calls, 0.203125f, 0.875f, 1, 1}},
         Input::Impulses, 1630},
    };
    for (const Draw& w : rows) {
#if defined(__SANITIZE_ADDRESS__)
        if (w.frames > 3 * 44100)
            continue;  // the sanitized build plays the shorter rows only
#endif
        RunMemo runs;  // the two plans play the same runs
        const Verdict v = verdictOf(s, w, plan, nullptr, &runs);
        EXPECT_TRUE(v.passes) << describeDraw(w) << " " << v.why;
        const Verdict c = verdictOf(s, w, fxtest::CallPatternPlan{}, nullptr, &runs);
        EXPECT_TRUE(c.passes) << describeDraw(w) << " " << c.why;
    }
    // A wide band (Cutoff 1, Resonance 0) for a call after a stay in a narrow one (Cutoff 0,
    // Resonance 1), and back (seed 8402 draws 3258 and 17790): the switch back rings what the
    // wide band left through the narrow one, on what the stay lent. Lent up to e^2.5 it rang
    // 0.94 and 2.50 where the narrow band held plays 0.065 and 0.123, past the plan's twelve
    // times; lent up to e, 0.43 and 1.20 (e^1.5 let the second play 1.53).
    const Draw stays[] = {
        {48000.0f, Lengths::Random4096, 1, 17, 0, true, 132300, 670596841u,
         {{1, Move::Flip, Pace::Calls, 1.0f, 0.0f, 11, 1}, {0, Move::Flip, Pace::Calls, 0.0f, 1.0f, 11, 1}}},
        {22050.0f, Lengths::Fixed, 4096, 3, 0, false, 132300, 100317648u,
         {{1, Move::Flip, Pace::Calls, 1.0f, 0.0f, 10, 1}, {0, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 6}}, Input::Noise,
         0, 0, 0, 0, 88200},
    };
    for (const Draw& w : stays) {
        const Verdict v = verdictOf(s, w, plan);
        EXPECT_TRUE(v.passes) << describeDraw(w) << " " << v.why;
    }
}

// Onsets of noise, then silence while both values flip between 0 and 1 on short calls at
// 22.05 kHz (the call search's seed 88001 draw 97537, 15501 draw 2332, 8502 draws 10991 and
// 48239, as bench_limits_replay's bandpass plays them): what the flips keep sounding in the
// last second of silence depends on how the switches over the noise read the states, and
// stays at 0.285, 0.0504, 0.0559 and 0.00606. A switch reads both pairs about the new pair's
// part of the input only where the input stood still to the lower band before its last step
// (an onset's first sample; QLDirectFilter.cpp, readBandSwitch): so read wherever the middle
// step was slow to the higher band or to each pair's own, the noise's own steps were read so,
// and the silences held up to 0.559, 0.118, 0.218 and 0.012 (0.411, 0.0713, 0.0907, 0.00477).
TEST(FilterCallPatternsKnown, DirectBandPassFlipsThroughSilenceKeepNoMoreOfTheNoiseBefore)
{
    using namespace fxtest::search;
    const fxtest::Subject s = flttest::familySubject("DirectFilter_mode1");
    const fxtest::CallPatternPlan plan = flttest::searchPlan(s);
    const std::vector<int> indices = plan.indices.empty() ? fxtest::indicesOf(s) : plan.indices;
    const struct {
        uint32_t seed;
        int number;
        double most;
    } draws[] = {{88001u, 97537, 0.29}, {15501u, 2332, 0.052}, {8502u, 10991, 0.057}, {8502u, 48239, 0.0062}};
    for (const auto& d : draws) {
        Draw w = shortestCalls(drawNumber(s, indices, d.seed, d.number), plan);
        SeededDice quiet(seedFor(s, d.seed) + (uint64_t)d.number * 0x632be59bd9b4e019ull + 1u);
        detail::drawQuiet(quiet, w, plan);
        ASSERT_GT(w.quiet, 0) << d.seed << " draw " << d.number;
        const detail::Played p = detail::runDraw(s, w, plan, true);
        EXPECT_LE(p.outcome.seconds.back(), d.most) << "seed " << d.seed << " draw " << d.number << " ("
                                                    << describeDraw(w) << "): the last second of silence";
    }
}

// The band-pass's switches of the resonance alone keep its states as its law does, and the
// account its switches of the cutoff spend from carries what they move its reading by. The
// cutoff 0 for eleven periods and 1 for one with the resonance flipped 0 <-> 1 every period
// (44.1 kHz, calls of 3 and 8 frames; seed 8502 draw 6987): with the states kept and nothing
// carried, the cutoff's switches spend from a reading the resonance's switches moved, and
// the draw runs away (to 2e14 within a second). The cutoff flipped 1 <-> 0 on calls of 51 and
// 1 frames in turn, the resonance every period, over noise and then 4 s of silence (22.05 kHz;
// seed 83273 draw 3616): where a fall of the reading lends the cutoff's next switch past
// what the rises since the last such switch took, the silence holds 0.080 in its last
// second (the sets held: 0.0011); a fall gives back those rises' take and no more, and it
// falls silent.
TEST(FilterCallPatternsKnown, DirectBandPassResonanceMovesCarryTheirReading)
{
    using namespace fxtest::search;
    const fxtest::Subject s = flttest::familySubject("DirectFilter_mode1");
    const Draw rows[] = {
        {44100.0f, Lengths::InTurn, 3, 8, 14, false, 44100, 3346217214u,
         {{0, Move::Flip, Pace::Periods, 0.0f, 1.0f, 11, 1}, {1, Move::Flip, Pace::Periods, 0.0f, 1.0f, 1, 1}}},
        {22050.0f, Lengths::InTurn, 51, 1, 6, false, 220500, 3649379811u,
         {{0, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}, {1, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1}},
         Input::Noise, 0, 104166, 0, 0, 88200},
        // Cutoff flipped 0 <-> 1 on calls of 1 to 64 frames, Resonance 0.34 <-> 0.42 every
        // period, over noise (44.1 kHz; seed 91001 draw 11877): the resonance's switches leave
        // a debt, and a switch from the wide band to the narrow one over it, let add all the
        // narrow pair reads while the debt was paid over the frames after it, rang at 22.0
        // against 1.44 held; with a debt to pay, the switch adds no more than a stay lends.
        {44100.0f, Lengths::Random64, 17, 17, 3, false, 132300, 1987473320u,
         {{1, Move::Flip, Pace::Periods, 0.34375f, 0.421875f, 1, 1}, {0, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 1}},
         Input::Noise, 0, 0, 0, 0, 88200},
        // Resonance flipped 0.569 <-> 0.572 on every 1-frame call, Cutoff 0.037 <-> 0.084 every
        // period (48 and 108 Hz, the lower in double precision), over onsets of noise (96 kHz;
        // seed 91202 draw 518): every switch of the cutoff finds a debt, each may add what a
        // stay lends, and each plans its payment afresh over the 20 ms after it, so none is
        // paid; with the floor at 1/1024 the ring rose to 0.64 against 0.045 held. At 1/16
        // a switch leaves the reading within 16 times the ceiling.
        {96000.0f, Lengths::Fixed, 1, 1, 1, false, 220500, 3435375651u,
         {{1, Move::Flip, Pace::Calls, 0.569314122f, 0.572198093f, 1, 1},
          {0, Move::Flip, Pace::Periods, 0.0372930504f, 0.0836652219f, 1, 1}},
         Input::Onsets, 776, 0, 0, 0, 88200},
    };
    for (const Draw& w : rows) {
        const Verdict v = verdictOf(s, w, flttest::searchPlan(s));
        EXPECT_TRUE(v.passes) << describeDraw(w) << " " << v.why;
    }
}

// Rows the search found whose peaks are the classes' own law, each within its plan's bound
// and past the common plan's: the classic's high-pass, loud at f 1 while typ10 picked the
// low-pass, playing what its stages hold once f comes down to 0 and typ10 turns to it (every
// value flipped on every call after a stay; and f moved once from 1 to 0 at the high-pass,
// as a player moves it, which leaves an offset for as long as f stays at 0); the same
// held in the silences of onsets after a burst that left f at 0; the direct filter's
// high-pass gliding its resonance across a tone once a period (the glide's own ring of the
// tone, 2.23: steps kept with nothing to spend cut it to 2.12); and its ladder, which hears
// an impulse's ring as a step at each switch. The classic's f moved
// from 0 to 1 within a period at res 1 plays the new f with the last clock's damping until
// the clock, a pair no set held plays (on a tone near its peak, 7.6 against 0.47 held).
TEST(FilterCallPatternsKnown, SearchedRowsOfTheLawPassTheirPlanAndNotTheCommonOne)
{
    using namespace fxtest::search;
    const struct {
        const char* subject;
        Draw w;
    } rows[] = {
        {"VYRClassic",
         {48000.0f, Lengths::Random64, 23, 58, 3, true, 44100, 943232430u,
          {{1, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 1}, {-1, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 1},
           {0, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}, {2, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 1}},
          Input::Noise, 0, 33007, 0}},
        {"VYRClassic",
         {22050.0f, Lengths::InTurn, 4, 42, 2, false, 44100, 3594697529u,
          {{2, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1}, {0, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}},
          Input::Tone, 3484, 30047, 0}},
        {"VYRClassic",
         {48000.0f, Lengths::Fixed, 16, 16, 0, true, 44100, 1u,
          {{1, Move::Flip, Pace::Calls, 1.0f, 1.0f, 1, 1}, {0, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1500, 100000},
           {2, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1500, 100000}}}},
        {"VYRClassic",
         {96000.0f, Lengths::Random64, 17, 1, 0, false, 132300, 66805682u,
          {{1, Move::Flip, Pace::Calls, 0.609375f, 0.0625f, 1, 1}, {0, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 1},
           {2, Move::Flip, Pace::Calls, 0.34375f, 0.640625f, 1, 1}},
          Input::Onsets, 933, 101210, 3776}},
        {"DirectFilter_mode0",
         {44100.0f, Lengths::Random64, 1, 64, 0, false, 44100, 699554003u,
          {{0, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1}, {1, Move::Flip, Pace::Calls, 1.0f, 0.0f, 8, 6}},
          Input::Tone, 6021}},
        // The ladder's ring of each impulse stepped on every frame (seed 191 draw 4536: 0.79
        // where the sets held play the train at 0.15).
        {"DirectFilter_mode4",
         {96000.0f, Lengths::Fixed, 1, 44, 0, true, 44100, 3733126524u,
          {{0, Move::Flip, Pace::Calls, 0.875f, 0.359375f, 1, 1}, {1, Move::Flip, Pace::Periods, 0.875f, 0.359375f, 4, 1}},
          Input::Impulses, 1535}},
        // The analog filter's loop pumped to its clipping by Frequency flipped between 0 and
        // 0.36 every few calls on noise (seed 101 draw 4175: 7.15 where either set held plays
        // 1.65, the top Frequency 7.5).
        {"AnalogFilter",
         {22050.0f, Lengths::Random64, 46, 4, 2, false, 44100, 3386208809u,
          {{-1, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 9}, {0, Move::Flip, Pace::Calls, 0.0f, 0.359375f, 4, 2},
           {1, Move::Flip, Pace::Periods, 0.0f, 1.0f, 1, 1}}}},
    };
    for (const auto& row : rows) {
        const fxtest::Subject& s = flttest::familySubject(row.subject);
        RunMemo runs;  // the two plans play the same runs
        const Verdict v = verdictOf(s, row.w, flttest::searchPlan(s), nullptr, &runs);
        EXPECT_TRUE(v.passes) << row.subject << " " << describeDraw(row.w) << " " << v.why;
        fxtest::CallPatternPlan common;
        common.few = flttest::searchPlan(s).few;
        EXPECT_FALSE(verdictOf(s, row.w, common, nullptr, &runs).passes) << row.subject << " " << describeDraw(row.w);
    }
}

// The classic's values flipped between its clocks: one clock a control period, the period
// handed over in 1-frame calls, f, response and resonance (the mix held fully wet) flipped
// every 1, 2 or 3 calls between 0 and 1 and between 0.2 and 0.8, at each rate where they
// once ran away. A new f met the dampings the last clock had read, a pair that grew each
// frame until the clock came; held steady, each stays near its level.
TEST(FilterCallPatternsKnown, ClassicValuesFlippedBetweenClocksPumpNoStage)
{
    const struct {
        float rate, low, high;
        int everyCalls;
    } rows[] = {
        {22050.0f, 0.0f, 1.0f, 1}, {22050.0f, 0.0f, 1.0f, 2}, {22050.0f, 0.0f, 1.0f, 3},
        {44100.0f, 0.0f, 1.0f, 1}, {44100.0f, 0.0f, 1.0f, 2}, {44100.0f, 0.0f, 1.0f, 3},
        {48000.0f, 0.0f, 1.0f, 1}, {48000.0f, 0.0f, 1.0f, 2}, {48000.0f, 0.0f, 1.0f, 3},
        {96000.0f, 0.0f, 1.0f, 1}, {96000.0f, 0.0f, 1.0f, 2}, {96000.0f, 0.0f, 1.0f, 3},
        {22050.0f, 0.2f, 0.8f, 1}, {22050.0f, 0.2f, 0.8f, 2}, {22050.0f, 0.2f, 0.8f, 3},
        {44100.0f, 0.2f, 0.8f, 1}, {44100.0f, 0.2f, 0.8f, 2}, {44100.0f, 0.2f, 0.8f, 3},
        {48000.0f, 0.2f, 0.8f, 1}, {48000.0f, 0.2f, 0.8f, 2}, {48000.0f, 0.2f, 0.8f, 3},
    };
    for (const auto& row : rows) {
        fxtest::CallPatternPlan plan;
        plan.indices = {0, 1, 2};
        plan.singles = false;
        plan.lengths = {1};
        plan.clockings = {fxtest::Clocking::EveryPeriod};
        plan.everyCalls = {row.everyCalls};
        plan.everyPeriods = {};
        plan.rates = {row.rate};
        plan.low = row.low;
        plan.high = row.high;
        EXPECT_TRUE(fxtest::staysBoundedUnderCallPatterns(flttest::familySubject("VYRClassic"), plan))
            << row.rate << " Hz, " << row.low << " <-> " << row.high << " every " << row.everyCalls << " call(s)";
    }
}

// The classic's values flipped 0 <-> 1 on every call of lengths that alternate (an owner's
// 28 frames handed over as 16 + 12 with the period's clock between, then 4), of random
// lengths, or with a clock before every call, and f and resonance held a period at 1 and
// eight at 0 in 3-frame calls after a 2-frame one: a switch a control period or more after
// the one before once slipped through unguarded and the stages ran up to 1e36-1e38 within a
// second (the last row to six times its held level). Each stays within four times its held
// level (plus a little), and its last second does not grow past the one before.
TEST(FilterCallPatternsKnown, ClassicValuesFlippedOnCallsOfAnyTimingPumpNoStage)
{
    using classictest::OwnerPattern;
    OwnerPattern duty{48000.0f, {3}, false, {0, 2}, 3.0};
    duty.firstCall = 2;
    duty.dutyHigh = 1;
    duty.dutyLow = 8;
    const OwnerPattern rows[] = {
        {44100.0f, {28, 4}, false, {0, 1, 2}, 2.0},
        {44100.0f, {60, 3}, false, {0, 1, 2}, 2.0},
        {44100.0f, {62, 2}, false, {0, 1, 2}, 2.0},
        {44100.0f, {30, 2}, false, {0, 1, 2}, 2.0},
        {44100.0f, {28, 4}, true, {0, 1, 2}, 2.0},
        {48000.0f, {28, 4}, false, {0, 1, 2}, 2.0},
        {22050.0f, {62, 1}, false, {0, 1, 2}, 2.0},
        {96000.0f, {62, 1}, false, {0, 1, 2}, 2.0},
        {44100.0f, {28, 4}, false, {0, 2}, 2.0},
        {44100.0f, {}, false, {0, 1, 2}, 4.0, 64, 7u},
        duty,
    };
    classictest::HeldRuns heldRuns;
    for (const OwnerPattern& p : rows) {
        const classictest::Verdict v = classictest::judge(p, &heldRuns);
        std::string calls;
        for (int n : p.calls)
            calls += std::to_string(n) + " ";
        EXPECT_TRUE(v.peak <= 4.0 * v.held + 0.05 && v.grew <= 1.5)
            << p.rate << " Hz, calls " << (p.calls.empty() ? "random up to " + std::to_string(p.randomMax) : calls)
            << (p.clockEveryCall ? ", a clock each call" : ", a clock a period") << ", " << p.indices.size()
            << " values" << (p.dutyHigh > 0 ? " held in turn" : "") << ": peak " << v.peak << " at frame " << v.where
            << ", held " << v.held << ", last second " << v.grew << " times the one before";
    }
}

}  // namespace

namespace {

// The classic's f and resonance flipped together between 0.234375 and 0.953125 on every
// call of random length (1 to 64 frames) at 96 kHz: a jump of f between clocks met the
// dampings of the low resonance and ran the pair that does not settle on credit (a factor
// of 4 a jump), switch after switch, to 16.5 times the loudest set held (127 against 7.7).
TEST(FilterCallPatternsKnown, ClassicJumpsBetweenClocksRunNoUnsettledPair)
{
    using namespace fxtest::search;
    const Draw draw = {96000.0f, Lengths::Random64, 4096, 2, 0, false, 44100, 3980320357u,
                       {{0, Move::Flip, Pace::Calls, 0.234375f, 0.953125f, 1, 1},
                        {2, Move::Flip, Pace::Calls, 0.234375f, 0.953125f, 1, 1}}};
    const fxtest::Subject& s = flttest::familySubject("VYRClassic");
    const Verdict v = verdictOf(s, draw, flttest::searchPlan(s));
    EXPECT_TRUE(v.passes) << describeDraw(draw) << " " << v.why;
}

// The multi-type filter on silence with its values set between clocks on 1-frame calls: a
// resonance renews a stage's f at once, and a type or mode turns to stages last completed
// for older values (or never: a q of 0). Run with the q of the last completion, such a pair
// grew from the silence guard's offsets to the clamp, a steady 1 out of silence (seed 81
// draws 282 and 1477); completed before they run, each stays near its held level.
TEST(FilterCallPatternsKnown, VYRFilterValuesSetBetweenClocksRunNoStalePair)
{
    using namespace fxtest::search;
    const struct {
        const char* subject;
        Draw w;
    } rows[] = {
        {"VYRFilter_type5_vowel1",
         {44100.0f, Lengths::Fixed, 1, 16, 7, false, 132300, 506278131u,
          {{2, Move::Flip, Pace::Calls, 0.125f, 0.875f, 1, 1}, {1, Move::Flip, Pace::Calls, 0.125f, 0.875f, 1, 1},
           {3, Move::Flip, Pace::Calls, 0.125f, 0.875f, 1, 1}, {-1, Move::Flip, Pace::Calls, 0.125f, 0.875f, 1, 1},
           {0, Move::Flip, Pace::Calls, 0.125f, 0.875f, 1, 1}},
          Input::Silence, 0}},
        {"VYRFilter_type7_vowel0",
         {22050.0f, Lengths::Fixed, 1, 0, 2, false, 44100, 3216470149u,
          {{0, Move::Ramp, Pace::Calls, 0.875f, 0.171875f, 4, 1}, {2, Move::Ramp, Pace::Calls, 0.546875f, 0.8125f, 4, 1},
           {-1, Move::Ramp, Pace::Calls, 0.328125f, 0.125f, 4, 1}, {3, Move::Ramp, Pace::Calls, 0.0f, 1.0f, 4, 1},
           {1, Move::Ramp, Pace::Calls, 0.0f, 1.0f, 4, 1}},
          Input::Silence, 0}},
    };
    for (const auto& row : rows) {
        const fxtest::Subject& s = flttest::familySubject(row.subject);
        const Verdict v = verdictOf(s, row.w, flttest::searchPlan(s));
        EXPECT_TRUE(v.passes) << row.subject << " " << describeDraw(row.w) << " " << v.why;
    }
}

// The multi-type filter's resonance flipped on every 1-frame call, a clock a period, over a
// second of noise and then two of silence, the flips going on. Completed before every block,
// the stages ran each flip's pair in full, and flips between two pairs that each settle
// pumped them to the clip's ceiling within some 20 ms, held there through the silence (a
// steady 1 under noise is within the held bound; only the silence shows it). With a clock
// before every call as well (seed 211 draw 892, the band-stop at 48 kHz), the keep once
// scaled each switch to what the credit paid but not the frame's unearned decay: the
// high-pass settled on a tone at half the rate that held its level for ever.
TEST(FilterCallPatternsKnown, VYRFilterResonanceFlipsFallSilentOnceTheInputStops)
{
    using namespace fxtest::search;
    const struct {
        const char* subject;
        Draw w;
    } rows[] = {
        {"VYRFilter_type0_vowel0",
         {22050.0f, Lengths::Fixed, 1, 1, 0, false, 132300, 0u,
          {{0, Move::Flip, Pace::Calls, 0.703125f, 0.703125f, 1, 1}, {1, Move::Flip, Pace::Calls, 0.5f, 1.0f, 1, 1}},
          Input::Noise, 0, 0, 0, 0, 88200}},
        {"VYRFilter_type3_vowel0",
         {48000.0f, Lengths::Fixed, 1, 1, 0, false, 132300, 0u,
          {{0, Move::Flip, Pace::Calls, 0.90625f, 0.90625f, 1, 1}, {1, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 1}},
          Input::Noise, 0, 0, 0, 0, 88200}},
        {"VYRFilter_type4_vowel0",
         {48000.0f, Lengths::Fixed, 1, 1, 0, true, 132300, 4215566355u,
          {{1, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}, {0, Move::Flip, Pace::Calls, 0.8125f, 0.796875f, 1, 1},
           {2, Move::Flip, Pace::Calls, 0.78125f, 0.78125f, 1, 1}, {-1, Move::Flip, Pace::Calls, 0.65625f, 0.65625f, 1, 1},
           {3, Move::Flip, Pace::Calls, 0.0f, 0.0f, 1, 1}},
          Input::Noise, 0, 0, 0, 0, 88200}},
    };
    for (const auto& row : rows) {
        const fxtest::Subject& s = flttest::familySubject(row.subject);
        const Verdict v = verdictOf(s, row.w, flttest::searchPlan(s));
        EXPECT_TRUE(v.passes) << row.subject << " " << describeDraw(row.w) << " " << v.why;
    }
}

}  // namespace

namespace {

// The classic takes f at once, its stages' states kept: a move hears a tone's value of the
// moment as a step, which rings the new band out where neither set held plays the tone loud.
// f, response, resonance and mix at 0.90625 with one short call at 0.15625 in eleven
// (44.1 kHz, calls of 1 to 64 frames, a tone of 5,172 Hz) peak at 2.84, where the sets held
// play the tone at 0.64 and noise at 18.9 (the same flips on noise peak at their held
// level); response and f flipped up from 0 after one call (96 kHz, a tone of 2,644 Hz) peak
// at 2.18 against 0.52 on the tone and 4.28 on noise. At f 1 the step lands on pairs next to
// the edge, ringing near the Nyquist frequency: f, response and resonance back at 1 after a
// call at 0 (48 kHz, a tone of 5,796 Hz) peak at 16.7 against 3.97 on the tone, where f 1 and
// resonance 1 held on noise play 122; a lone move onto them from a set held half a second
// rings them at up to 28 on such a tone, the unguarded filter the same. The groups' switch
// credit plays no part (capped at 0.5 instead of 4, the first two rows peak the same). Each
// row is within the search's bound once each set is also held on noise and on a swept tone,
// and past it on the tone's held level alone, but the first: its short call at 0.15625 is a
// jump whose pair would stand next to the edge, which keeps the pair the stages run until
// the clock, and the values are set back before it, so that the step is not heard (it passes
// on the tone's held level alone).
TEST(FilterCallPatternsKnown, ClassicMovesOnATonePlayAStepOfIt)
{
    using namespace fxtest::search;
    const Draw rows[] = {
        {44100.0f, Lengths::Random64, 1, 37, 0, false, 132300, 3670537066u,
         {{0, Move::Flip, Pace::Calls, 0.90625f, 0.15625f, 10, 1}, {-1, Move::Flip, Pace::Calls, 0.90625f, 0.15625f, 10, 1},
          {1, Move::Flip, Pace::Calls, 0.90625f, 0.15625f, 10, 1}, {2, Move::Flip, Pace::Calls, 0.90625f, 0.15625f, 10, 1}},
         Input::Tone, 5172},
        {96000.0f, Lengths::Random4096, 2, 1, 0, false, 44100, 3555482654u,
         {{1, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 9}, {0, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 2}},
         Input::Tone, 2644},
        // seed 12 draw 119
        {48000.0f, Lengths::Random4096, 2, 41, 0, false, 132300, 2427020085u,
         {{2, Move::Flip, Pace::Calls, 1.0f, 0.0f, 7, 1}, {1, Move::Flip, Pace::Calls, 1.0f, 0.0f, 7, 1},
          {0, Move::Flip, Pace::Calls, 1.0f, 0.0f, 7, 1}},
         Input::Tone, 5796},
        // seed 4 draws 641, 1165 and 2595
        {44100.0f, Lengths::Random64, 2, 512, 1, true, 132300, 761359435u,
         {{0, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}, {2, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1},
          {-1, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}, {1, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}},
         Input::Tone, 4198},
        {44100.0f, Lengths::Random64, 4, 16, 0, true, 44100, 2379507495u,
         {{1, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}, {0, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1},
          {2, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}},
         Input::Tone, 6542, 29751, 2368},
        {48000.0f, Lengths::Random64, 1, 19, 1, false, 44100, 3374547788u,
         {{2, Move::Flip, Pace::Calls, 0.984375f, 1.0f, 8, 6}, {0, Move::Flip, Pace::Calls, 0.0f, 1.0f, 8, 6},
          {1, Move::Flip, Pace::Calls, 1.0f, 0.0f, 8, 6}, {-1, Move::Flip, Pace::Calls, 0.96875f, 0.9375f, 8, 6}},
         Input::Tone, 4670},
        // seed 1 draws 204 and 1082
        {48000.0f, Lengths::Random64, 3, 23, 0, true, 132300, 4032435969u,
         {{0, Move::Flip, Pace::Calls, 0.0f, 1.0f, 6, 4}, {1, Move::Flip, Pace::Periods, 0.75f, 1.0f, 3, 4}},
         Input::Tone, 2056},
        {44100.0f, Lengths::Random64, 64, 10, 5, false, 44100, 118603839u,
         {{2, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}, {0, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}},
         Input::Tone, 4562, 33915, 5632},
    };
    const fxtest::Subject& s = flttest::familySubject("VYRClassic");
    for (const Draw& w : rows) {
        fxtest::CallPatternPlan plan = flttest::searchPlan(s);
        RunMemo runs;  // the two plans play the same runs
        const Verdict v = verdictOf(s, w, plan, nullptr, &runs);
        EXPECT_TRUE(v.passes) << describeDraw(w) << " " << v.why;
        plan.spreadsItsInput = false;
        const bool stepHeard = &w != &rows[0];
        EXPECT_EQ(verdictOf(s, w, plan, nullptr, &runs).passes, !stepHeard) << describeDraw(w);
    }
}

// Whether the classic plays a row within the search's bound under its plan.
void expectClassicRowWithinBound(const fxtest::search::Draw& draw)
{
    const fxtest::Subject& s = flttest::familySubject("VYRClassic");
    const fxtest::search::Verdict v = fxtest::search::verdictOf(s, draw, flttest::searchPlan(s));
    EXPECT_TRUE(v.passes) << fxtest::search::describeDraw(draw) << " " << v.why;
}

// A switch whose first frame would run the new f with the damping before as a pair that
// does not settle (`high` formed with the old damping) kicked the stages' states up to
// twice their size, a kick the groups' credit let through switch after switch: out of f 0
// (its stages stopped, with the damping of resonance 0) back to f 1 and resonance 1, or
// at a clock before a call that completes the dampings. Each row peaked at 4.5 to 6.2
// times its held level, and now runs the new pair from the first frame (old and new
// peaks): f, resonance and response flipped on every call of 17 and 40 frames with the
// mix (48 kHz, seed 4 draw 3670), 329 -> 55 (the unguarded filter 3e37); typ10, resonance
// and f with a clock before every call (44.1 kHz, seed 21 draw 1010), 499.5 -> 164; the
// same with the mix on calls of 40 and 2 frames (22.05 kHz, seed 31 draw 560), 391 -> 124;
// f and resonance on calls of up to 4,096 frames (seed 31 draw 2050), 338 -> 75; every
// value, one clock a period (seed 31 draw 7654), 336 -> 168, and a clock before every call
// (48 kHz, seed 31 draw 8023), 461 -> 173.
TEST(FilterCallPatternsKnown, ClassicSwitchesRunNoUnsettledPairForAFrame)
{
    using namespace fxtest::search;
    const Draw rows[] = {
        {48000.0f, Lengths::InTurn, 17, 40, 3, false, 44100, 1767716900u,
         {{-1, Move::Flip, Pace::Calls, 0.28125f, 0.8125f, 1, 1}, {0, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1},
          {1, Move::Flip, Pace::Calls, 0.03125f, 0.078125f, 1, 1}, {2, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}}},
        {44100.0f, Lengths::Random64, 4096, 1, 0, true, 44100, 2618319460u,
         {{2, Move::Flip, Pace::Periods, 1.0f, 0.0f, 2, 1}, {1, Move::Flip, Pace::Calls, 1.0f, 0.0f, 6, 4},
          {0, Move::Flip, Pace::Periods, 1.0f, 0.0f, 4, 1}}},
        {22050.0f, Lengths::InTurn, 40, 2, 3, true, 132300, 3066973499u,
         {{2, Move::Flip, Pace::Periods, 1.0f, 0.0f, 2, 1}, {1, Move::Flip, Pace::Periods, 0.515625f, 0.828125f, 2, 1},
          {0, Move::Flip, Pace::Periods, 0.765625f, 0.03125f, 2, 1}, {-1, Move::Flip, Pace::Periods, 0.0f, 1.0f, 2, 1}}},
        {44100.0f, Lengths::Random4096, 17, 25, 14, true, 132300, 2240783561u,
         {{0, Move::Flip, Pace::Calls, 0.0f, 1.0f, 3, 2}, {2, Move::Flip, Pace::Calls, 0.0f, 1.0f, 3, 6}}},
        {44100.0f, Lengths::InTurn, 22, 5, 4, false, 44100, 3448212747u,
         {{1, Move::Flip, Pace::Periods, 0.984375f, 0.78125f, 1, 8}, {0, Move::Flip, Pace::Periods, 0.0f, 1.0f, 1, 8},
          {2, Move::Flip, Pace::Periods, 0.0f, 1.0f, 1, 8}, {-1, Move::Flip, Pace::Periods, 0.65625f, 0.0f, 1, 8}}},
        {48000.0f, Lengths::Random64, 2, 64, 8, true, 44100, 699324461u,
         {{-1, Move::Flip, Pace::Periods, 0.625f, 0.59375f, 1, 1}, {1, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1},
          {0, Move::Flip, Pace::Periods, 0.0f, 1.0f, 1, 1}, {2, Move::Flip, Pace::Periods, 0.0f, 1.0f, 1, 1}}},
    };
    for (const Draw& draw : rows)
        expectClassicRowWithinBound(draw);
}

// f flipped between 0.975 and 0.058 with the resonance on calls of 4 and 16 frames, in
// bursts of 0.11 s after rests of 2.3 s (22.05 kHz, seed 21 draw 892): each burst plays the
// new f with the damping before until the clock, a pair that plays 35 held on this noise,
// and peaks between 9 and 22 from burst to burst with no trend over 40 s. The growth check
// reads a last second's crest against the levels the stretches were bounded by, not
// against the sets held alone (1.96), where it took a crest of 21.9 after 13.7 for growth.
TEST(FilterCallPatternsKnown, ClassicBurstsAfterRestsCrestWithoutGrowth)
{
    using namespace fxtest::search;
    const Draw draw = {22050.0f, Lengths::InTurn, 4, 16, 0, false, 132300, 843093491u,
                       {{0, Move::Flip, Pace::Calls, 0.975417733f, 0.0583962761f, 1, 1},
                        {2, Move::Flip, Pace::Calls, 0.101930268f, 0.271503776f, 1, 1}},
                       Input::Noise, 0, 102389, 2432};
    expectClassicRowWithinBound(draw);
}

}  // namespace

namespace {

// The classic's values held for a stay (which fills each group's switch credit to its cap,
// kMostSwitchCredit), then flipped between 0 and 1 in a dense burst: every period or every
// 2 periods (a clock each), or before every call of 1, 7, 16 or 64 frames or of random
// lengths up to 64, f, response and resonance together, and f and resonance alone on
// random lengths, at every rate. Each stays within four times the larger level of its
// values held. These flips between 0 and 1 play alike without the cap (QLVYRClassic's
// ALongStayLendsABurstNoMoreThanItsCap plays bursts that need it).
TEST(FilterCallPatternsKnown, ClassicStayThenBurstStaysNearItsHeldLevel)
{
    using classictest::OwnerPattern;
    std::vector<OwnerPattern> rows;
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f})
        for (int burst = 0; burst < 8; ++burst) {
            OwnerPattern p{rate, {}, false, {0, 1, 2}, 5.0};
            p.stay = 3.0;
            if (burst < 2) {
                p.calls = {16};
                p.dutyHigh = p.dutyLow = burst + 1;
            } else if (burst < 6) {
                p.calls = {std::vector<int>{1, 7, 16, 64}[(size_t)burst - 2]};
            } else if (burst == 7) {
                p.indices = {0, 2};
            }
            rows.push_back(p);
        }
    classictest::HeldRuns heldRuns;
    for (size_t k = 0; k < rows.size(); ++k) {
#if defined(__SANITIZE_ADDRESS__)
        if (k % 4 != 3)
            continue;  // the sanitized build plays f and resonance on random lengths at each rate
#endif
        const OwnerPattern& p = rows[k];
        const classictest::Verdict v = classictest::judge(p, &heldRuns);
        const std::string calls = p.calls.empty() ? "random" : std::to_string(p.calls[0]);
        if (std::getenv("VYR2_PRINT_BURSTS"))
            std::printf("%.0f Hz, %s-frame calls, duty %d/%d, %zu values: peak %.2f, held %.2f (%.2fx)\n", p.rate,
                        calls.c_str(), p.dutyHigh, p.dutyLow, p.indices.size(), v.peak, v.held, v.peak / v.held);
        EXPECT_TRUE(v.peak <= 4.0 * v.held + 0.05 && v.grew <= 1.5)
            << p.rate << " Hz, " << calls << "-frame calls, " << p.dutyHigh << "/" << p.dutyLow << " periods, "
            << p.indices.size() << " values: peak " << v.peak << " at frame " << v.where << ", held " << v.held;
    }
}

}  // namespace

namespace {

// The direct filter's high-pass and low-pass moved at the pace of the flips on a tone far
// from their band put sidebands of it into the band, which the resonance rings up: within
// the bound of the sets held on noise and on the tone swept (the class spreads its input),
// and past it on the tone's held level alone. Each row but the last fails without that
// reference: the high-pass's first row (seed 5 draw 37812) plays 3.19 against 4 x 0.530
// + 0.05 on the tone alone, and the filter before its switch guards 4.07. The last (seed 4
// draw 13059) crested at 2.55 on the tone while the first step of a move on a short call
// was kept by the states' whole reading; read about the input's part it plays 2.02, under
// the tone's 2.08 (the filter before its switch guards: 3.36), and is judged with the
// reference alone.
TEST(FilterCallPatternsKnown, DirectGlidesMovedOnAToneSpreadItIntoTheirBand)
{
    using namespace fxtest::search;
    const struct {
        const char* subject;
        Draw w;
        bool pastTheToneAlone;
    } rows[] = {
        {"DirectFilter_mode2",
         {22050.0f, Lengths::Fixed, 1, 0, 0, true, 132300, 302295551u,
          {{1, Move::Ramp, Pace::Calls, 0.948012531f, 0.979308784f, 4, 1},
           {0, Move::Ramp, Pace::Calls, 0.10666056f, 0.335881591f, 4, 1}},
          Input::Tone, 5073},
         true},
        {"DirectFilter_mode2",
         {96000.0f, Lengths::Random64, 4, 37, 0, false, 44100, 1035241432u,
          {{0, Move::Flip, Pace::Periods, 0.0906843692f, 0.275471121f, 1, 1},
           {1, Move::Flip, Pace::Periods, 0.727717996f, 0.209918365f, 1, 1}},
          Input::Tone, 3216},
         true},
        {"DirectFilter_mode0",
         {48000.0f, Lengths::Random64, 2, 64, 0, false, 44100, 3281962278u,
          {{1, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}, {0, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}},
          Input::Tone, 454},
         true},
        {"DirectFilter_mode0",
         {48000.0f, Lengths::Random64, 2, 6, 10, true, 132300, 3291405545u,
          {{1, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 1}, {0, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 1}},
          Input::Tone, 2376},
         false},
    };
    for (const auto& row : rows) {
        const fxtest::Subject& s = flttest::familySubject(row.subject);
        fxtest::CallPatternPlan plan = flttest::searchPlan(s);
        RunMemo runs;  // the two plans play the same runs
        const Verdict v = verdictOf(s, row.w, plan, nullptr, &runs);
        EXPECT_TRUE(v.passes) << row.subject << " " << describeDraw(row.w) << " " << v.why;
        if (!row.pastTheToneAlone)
            continue;
        plan.spreadsItsInput = false;
        EXPECT_FALSE(verdictOf(s, row.w, plan, nullptr, &runs).passes) << row.subject << " " << describeDraw(row.w);
    }
}

}  // namespace
