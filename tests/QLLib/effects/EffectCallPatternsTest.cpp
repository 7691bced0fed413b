// Every basic effect under the call lengths and automation an owner may use: calls of 1 to
// 4096 frames (a clock() per call, or one per control period, where the effect asks for
// one), each value and the mix alone and all together flipped between 0 and 1 every call or
// two and every 1 or 5 control periods (every rate and flip interval below).
// Its peak stays within a few times that of the same values held steady in 16-frame calls.
// The named rows are the runaways these patterns found, each on the pattern that showed it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QLLib/effects/QL3StateFilter.h"
#include "QLLib/effects/QLAmp.h"
#include "QLLib/effects/QLDelay.h"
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
    CallPatternPlan plan = fxtest::effects::effectsSearchPlan(s);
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
    // The looper's XFade is a share of the loop as it stands when it is set. Set while the
    // loop is short and followed by a longer Size, it leaves a crossfade far shorter than
    // the same values held give: the loop is then read straight, its recorded input at the
    // input's level, where the held set (a crossfade over most of the loop into the lead-in,
    // silent before the first bar) plays a tenth of it. A loop read straight, XFade 0
    // held, joins the reference. The output mixes recorded samples and the input, so it
    // cannot pass the input's level.
    if (s.name.rfind("Loop", 0) == 0)
        plan.alsoHeld = {{{2, 0.0f}}};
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

// The state-variable filter's Cutoff and Resonance ramped together 0 -> 1 -> 0 in quarter
// steps, one step per 1-frame call: every step switched the stage to a stable pair whose
// energy form read more in the states than the old pair, and the switches alone pumped it
// past 1e38 within a fifth of a second at every rate. So did the Cutoff drawn at random
// from the quarter steps on every 2-frame call at Resonance 1 (3e38 at 22.05 kHz). Steps
// every second or third call, and 7-frame calls, did not, and must stay so. The peak is
// judged against the held peaks of the pairs the course visits, and the last half second
// against the one before. The drawn Cutoff, whose switches live on what the stage carries
// from one to the next, stays within a tenth over its loudest setting held: what is carried
// is held to the recent peak reading once over (0.85 to 1.0 of that setting here; 1.04 to
// 1.2 when four times the peak were carried, and past 1e38 with no hold).
TEST(EffectCallPatternsKnownRows, SVFFilterRampedInQuarterStepsOnShortCalls)
{
    const float steps[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.25f};
    struct Row {
        float rate;
        int length;      // frames per call (cut at each control period)
        int everyCalls;  // a step every this many calls
        bool drawn;      // the Cutoff drawn from the quarter steps, Resonance 1
        bool clockEach;  // a clock before every call (else one a period)
    };
    const Row rows[] = {
        {22050.0f, 1, 1, false, false}, {44100.0f, 1, 1, false, false}, {48000.0f, 1, 1, false, true},
        {96000.0f, 1, 1, false, false}, {22050.0f, 2, 1, true, true},   {44100.0f, 2, 1, true, false},
        {48000.0f, 2, 1, true, false},  {96000.0f, 2, 1, true, true},   {44100.0f, 1, 2, false, false},
        {22050.0f, 1, 3, false, true},  {48000.0f, 7, 1, false, false}, {96000.0f, 7, 2, false, true},
    };
    // Half-scale noise through the filter, fully wet, type 0.4; the peak of each half.
    auto run = [](const Row& row, const std::function<float(int)>& cutoff, const std::function<float(int)>& resonance,
                  double halves[2]) {
        fxtest::TimeBase tb(row.rate);
        QL3StateFilter fx(1, tb.info);
        fx.setParameter(2, 0.4f);
        fx.setdrywet(1.0f);
        const int frames = (int)row.rate;
        std::vector<float> l = fxtest::noise((size_t)frames, 0x5f1u), r = fxtest::noise((size_t)frames, 0x5f2u);
        halves[0] = halves[1] = 0.0;
        for (int at = 0, k = 0; at < frames; ++k) {
            const int n = std::min({row.length, frames - at, 16 - at % 16});
            fx.setParameter(0, cutoff(k));
            fx.setParameter(1, resonance(k));
            if (row.clockEach || at % 16 == 0)
                fx.clock();
            fx.blockprocess(&l[(size_t)at], &r[(size_t)at], n);
            for (int i = at; i < at + n; ++i) {
                const double m = std::max(std::fabs((double)l[(size_t)i]), std::fabs((double)r[(size_t)i]));
                double& h = halves[i < frames / 2 ? 0 : 1];
                h = std::isnan(m) ? HUGE_VAL : std::max(h, m);
            }
            at += n;
        }
    };
    for (const Row& row : rows) {
        const auto step = [&row, &steps](int k) {
            return row.drawn ? 0.25f * (float)((((unsigned)k * 2654435761u) >> 16) % 5u) : steps[(k / row.everyCalls) % 8];
        };
        const auto resonance = [&row, &step](int k) { return row.drawn ? 1.0f : step(k); };
        double held = 0.0, halves[2];
        Row steady = row;
        steady.length = 16;
        for (float v : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
            run(steady, [v](int) { return v; }, [&row, v](int) { return row.drawn ? 1.0f : v; }, halves);
            held = std::max({held, halves[0], halves[1]});
        }
        run(row, step, resonance, halves);
        EXPECT_LE(std::max(halves[0], halves[1]), 4.0 * held + 0.05)
            << row.rate << " Hz, " << row.length << "-frame calls, a step every " << row.everyCalls
            << (row.drawn ? ", drawn" : "");
        EXPECT_LE(halves[1], 1.5 * std::max(halves[0], held) + 0.05) << row.rate << " Hz, grows";
        if (row.drawn) {
            EXPECT_LE(std::max(halves[0], halves[1]), 1.1 * held) << row.rate << " Hz, drawn";
        }
    }
}

// Cutoff and Resonance held for a stay, then flipped between two settings before each of a
// burst of calls, again and again for ten seconds, on half-scale noise with one clock a
// period (calls cut where a period ends): what the stay lent the stage is held to the recent
// peak reading once over, so that a burst spends no more than a lone move asks. Within four
// times the loudest of the settings held, at every rate, with 16-frame calls one frame past
// the clock and 1- and 2-frame calls.
TEST(EffectCallPatternsKnownRows, SVFFilterStayAndBurst)
{
    struct Row {
        float rate;
        int stay, burst, length, offset;
        float a[2], b[2];  // the two settings, Cutoff and Resonance (the stay holds `a`)
    };
    const Row rows[] = {
        {22050.0f, 20000, 64, 16, 1, {0.0f, 0.0f}, {1.0f, 1.0f}}, {44100.0f, 20000, 64, 16, 1, {0.0f, 0.0f}, {1.0f, 1.0f}},
        {48000.0f, 5000, 256, 16, 1, {1.0f, 1.0f}, {0.0f, 0.0f}}, {96000.0f, 100000, 64, 16, 1, {0.0f, 0.0f}, {1.0f, 1.0f}},
        {22050.0f, 5000, 512, 1, 0, {0.0f, 1.0f}, {1.0f, 1.0f}},  {44100.0f, 20000, 256, 2, 0, {0.25f, 1.0f}, {1.0f, 1.0f}},
        {48000.0f, 2000, 64, 1, 0, {1.0f, 0.9f}, {0.0f, 0.9f}},   {96000.0f, 20000, 512, 2, 0, {0.0f, 1.0f}, {0.5f, 1.0f}},
    };
    // The peak of a run; `held` plays setting a or b throughout in 16-frame calls.
    const auto run = [](const Row& row, int held) {
        fxtest::TimeBase tb(row.rate);
        QL3StateFilter fx(1, tb.info);
        fx.setParameter(2, 0.4f);
        fx.setdrywet(1.0f);
        const int frames = (int)(10.0f * row.rate);
        std::vector<float> l = fxtest::noise((size_t)frames, 0x5b1u), r = fxtest::noise((size_t)frames, 0x5b2u);
        double peak = 0.0;
        int at = 0;
        const auto set = [&fx](const float* v) {
            fx.setParameter(0, v[0]);
            fx.setParameter(1, v[1]);
        };
        const auto call = [&](int n) {
            for (const int end = std::min(at + n, frames); at < end;) {
                const int m = std::min(end - at, 16 - at % 16);
                if (at % 16 == 0)
                    fx.clock();
                for (int i = at; i < at + m; ++i) {
                    l[(size_t)i] *= 0.5f;
                    r[(size_t)i] *= 0.5f;
                }
                fx.blockprocess(&l[(size_t)at], &r[(size_t)at], m);
                for (int i = at; i < at + m; ++i)
                    peak = std::max({peak, (double)std::fabs(l[(size_t)i]), (double)std::fabs(r[(size_t)i])});
                at += m;
            }
        };
        if (held >= 0) {
            set(held == 0 ? row.a : row.b);
            while (at < frames)
                call(16);
            return peak;
        }
        call(row.offset);
        int k = 0;
        while (at < frames) {
            set(row.a);
            call(row.stay);
            for (int c = 0; c < row.burst && at < frames; ++c, ++k) {
                set(k % 2 == 0 ? row.b : row.a);
                call(row.length);
            }
        }
        return peak;
    };
    for (const Row& row : rows) {
        const double held = std::max(run(row, 0), run(row, 1)), peak = run(row, -1);
        EXPECT_LE(peak, 4.0 * held) << row.rate << " Hz, a stay of " << row.stay << " and " << row.burst << " flips on "
                                    << row.length << "-frame calls: " << peak / held << " times the held level";
    }
}

namespace {

Subject subjectNamed(const std::string& name)
{
    for (const Subject& s : fxtest::effects::subjects())
        if (s.name == name)
            return s;
    return Subject{};
}

}  // namespace

// The reverbs' tank runs the same whatever its Strength and its Cutoff pick of it: the search
// holds each set at every Strength and every Cutoff its draw visits. Each row passes so, and
// fails without the value it names:
// - Strength: a tone on a comb's resonance built up at Size 1 and heard at Strength 1 one
//   call in six (2.64 where the sets held give 0.37; Size 1 held at Strength 1 gives 1.13);
//   and the wet high-pass stage stopped at Cutoff 0, handing out what it held after a burst
//   of moves at Strength 1 while Strength rests at 0 (0.059 for 1.7 s, the set held 7e-7);
// - Cutoff: a tone of 1187 Hz built up at Size 0.98 and hidden by the high-pass at Cutoff
//   0.98, whose states hold it, handed out once the Cutoff falls to 0.17 one call in seven
//   (5.44 where the sets held give 0.066 and 0.43; the first held at Cutoff 0.17 gives 4.67).
// The second reverb's tank and stage do the same: Strength, Cutoff and Damp flipped 1 / 0 on
// every call at 96 kHz, resting at 0 between bursts, hand out 1.85 through the rest where
// that set held gives 0.41 (Strength). Each fails without its value's settings (and, on a
// tone, without the sets held on noise as well).
TEST(EffectCallPatternsKnownRows, ReverbsAreHeldAtEveryStrengthAndCutoffTheDrawVisits)
{
    using namespace fxtest::search;
    struct Row {
        const char* name;
        Draw draw;
        int needs;  // the value whose visited settings the reference needs
    };
    const Row rows[] = {
        {"Reverb",
         {48000.0f, Lengths::Random64, 30, 3, 0, false, 132300, 3307571813u,
          {{0, Move::Flip, Pace::Calls, 1.0f, 0.0f, 5, 1}, {1, Move::Flip, Pace::Calls, 0.0f, 1.0f, 5, 1},
           {4, Move::Flip, Pace::Calls, 0.0f, 1.0f, 5, 1}, {3, Move::Flip, Pace::Calls, 0.265625f, 0.59375f, 5, 1},
           {2, Move::Flip, Pace::Calls, 0.46875f, 0.875f, 5, 1}, {-1, Move::Flip, Pace::Calls, 0.265625f, 0.390625f, 5, 1}},
          Input::Tone, 3605},
         1},
        {"Reverb",
         {22050.0f, Lengths::InTurn, 3, 16, 0, false, 132300, 3685753057u,
          {{4, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1}, {1, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 1},
           {0, Move::Flip, Pace::Periods, 0.0f, 1.0f, 1, 1}},
          Input::Noise, 0, 75617, 6848},
         1},
        {"Reverb",
         {96000.0f, Lengths::InTurn, 40, 2, 0, false, 44100, 1046737572u,
          {{4, Move::Flip, Pace::Calls, 0.984375f, 0.171875f, 6, 1}, {-1, Move::Flip, Pace::Calls, 0.984375f, 0.171875f, 6, 1},
           {1, Move::Flip, Pace::Calls, 0.984375f, 0.171875f, 6, 1}, {0, Move::Flip, Pace::Calls, 0.984375f, 0.171875f, 6, 1},
           {2, Move::Flip, Pace::Calls, 0.984375f, 0.171875f, 6, 1}, {3, Move::Flip, Pace::Calls, 0.984375f, 0.171875f, 6, 1}},
          Input::Tone, 1187},
         4},
        {"Reverb2",
         {96000.0f, Lengths::Random64, 16, 64, 0, true, 132300, 872964241u,
          {{1, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}, {4, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1},
           {2, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}},
          Input::Noise, 0, 88122, 3456},
         1},
    };
    for (const Row& row : rows) {
        const Subject reverb = subjectNamed(row.name);
        ASSERT_EQ(reverb.name, row.name);
        const CallPatternPlan plan = contractPlanFor(reverb);
        RunMemo runs;  // the two plans play the same runs
        const Verdict heard = verdictOf(reverb, row.draw, plan, nullptr, &runs);
        EXPECT_TRUE(heard.passes) << row.name << " " << describeDraw(row.draw) << " " << heard.why;
        CallPatternPlan unheard = plan;
        unheard.paths.erase(std::remove(unheard.paths.begin(), unheard.paths.end(), row.needs), unheard.paths.end());
        ASSERT_EQ(unheard.paths.size() + 1, plan.paths.size());
        // On a tone the reverbs' sets are also held on noise, whose level covers these rows too.
        unheard.spreadsItsInput = false;
        EXPECT_FALSE(verdictOf(reverb, row.draw, unheard, nullptr, &runs).passes) << row.name << " " << describeDraw(row.draw);
    }
}

// Draws of the search on a tone whose moves change a line's time at a high feedback: the
// flanger's and the delay's combs, and the reverb's on a low tone, land the tone on a tooth
// where the sets held on it play it between two (2.2 to 6.8 times their level), within the
// bound of the same sets held on noise and on the tone swept over the band.
TEST(EffectCallPatternsKnownRows, LinesMovedPlayATonesCombAcrossTheBand)
{
    using namespace fxtest::search;
    struct Row {
        const char* name;
        Draw draw;
    };
    const Row rows[] = {
        {"Reverb", {48000.0f, Lengths::InTurn, 16, 3, 9, false, 44100, 2213138273u, {{3, Move::Flip, Pace::Periods, 0.25f, 0.75f, 8, 4}, {0, Move::Flip, Pace::Periods, 0.921875f, 0.65625f, 1, 1}}, Input::Tone, 76}},
        {"Reverb2", {48000.0f, Lengths::InTurn, 4, 16, 12, true, 44100, 2407522050u, {{1, Move::Flip, Pace::Periods, 1.0f, 0.0f, 12, 1}, {-1, Move::Flip, Pace::Periods, 1.0f, 0.0f, 12, 1}, {2, Move::Flip, Pace::Periods, 0.375f, 0.4375f, 12, 1}, {0, Move::Flip, Pace::Periods, 1.0f, 0.0f, 12, 1}}, Input::Tone, 74}},
        {"Flanger0", {48000.0f, Lengths::Random64, 4, 4, 0, false, 44100, 2898859811u, {{-1, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1}, {1, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1}, {3, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1}}, Input::Tone, 5000, 34254, 0}},
        {"Flanger0", {44100.0f, Lengths::Random64, 39, 16, 0, false, 44100, 1878799507u, {{1, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 10}, {-1, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 10}, {0, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 10}}, Input::Tone, 2671}},
        {"Flanger0", {22050.0f, Lengths::Random4096, 26, 2, 1, false, 132300, 1626140682u, {{0, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 8}, {1, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1}, {3, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 2}}, Input::Tone, 3092}},
        {"Flanger0", {48000.0f, Lengths::Random64, 41, 16, 0, false, 132300, 3764837649u, {{1, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 1}, {0, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}, {4, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 1}, {-1, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 1}, {3, Move::Flip, Pace::Calls, 0.578125f, 0.65625f, 1, 1}}, Input::Tone, 1681}},
        {"Flanger1", {22050.0f, Lengths::Random4096, 4, 3, 0, true, 132300, 94936707u, {{1, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1}, {4, Move::Flip, Pace::Periods, 0.234375f, 0.359375f, 1, 1}, {3, Move::Flip, Pace::Periods, 0.34375f, 0.0f, 1, 1}, {-1, Move::Flip, Pace::Periods, 0.765625f, 0.046875f, 1, 1}, {0, Move::Flip, Pace::Periods, 0.0f, 1.0f, 1, 1}, {2, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1}}, Input::Tone, 1224}},
        {"Delay0", {96000.0f, Lengths::InTurn, 64, 3, 0, true, 132300, 3721312145u, {{-1, Move::Flip, Pace::Periods, 0.296875f, 0.734375f, 1, 1}, {1, Move::Flip, Pace::Periods, 0.0f, 1.0f, 1, 1}, {3, Move::Flip, Pace::Periods, 0.0f, 1.0f, 1, 1}, {0, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1}, {2, Move::Flip, Pace::Periods, 0.0f, 1.0f, 1, 1}}, Input::Tone, 2143}},
        {"Delay0", {96000.0f, Lengths::InTurn, 512, 1, 0, true, 132300, 1936103424u, {{2, Move::Flip, Pace::Periods, 0.0f, 1.0f, 1, 5}, {-1, Move::Flip, Pace::Periods, 0.0f, 1.0f, 1, 5}, {1, Move::Flip, Pace::Periods, 0.0f, 1.0f, 1, 5}, {3, Move::Flip, Pace::Periods, 0.0f, 1.0f, 1, 5}, {0, Move::Flip, Pace::Periods, 0.0f, 1.0f, 1, 5}}, Input::Tone, 6624}},
        {"Delay0", {48000.0f, Lengths::Fixed, 64, 1, 1, false, 44100, 3164801650u, {{-1, Move::Flip, Pace::Periods, 1.0f, 0.0f, 7, 6}, {1, Move::Flip, Pace::Periods, 0.0f, 1.0f, 7, 6}, {0, Move::Flip, Pace::Periods, 0.25f, 0.859375f, 7, 6}, {2, Move::Flip, Pace::Periods, 1.0f, 0.0f, 7, 6}, {3, Move::Flip, Pace::Periods, 0.0f, 1.0f, 7, 6}}, Input::Tone, 1953}},
        {"Delay0", {96000.0f, Lengths::Fixed, 31, 29, 0, false, 44100, 2145815479u, {{0, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1}, {3, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1}, {2, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1}, {1, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1}, {-1, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1}}, Input::Tone, 1187, 26433, 0}},
        {"Delay0", {44100.0f, Lengths::InTurn, 64, 34, 1, false, 44100, 1358813058u, {{3, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}, {2, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}, {-1, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}, {0, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}, {1, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}}, Input::Tone, 650}},
        {"Delay1", {44100.0f, Lengths::Random4096, 7, 17, 1, false, 44100, 1826670012u, {{1, Move::Flip, Pace::Periods, 1.0f, 0.0f, 6, 2}, {3, Move::Flip, Pace::Periods, 0.921875f, 0.5f, 6, 2}, {2, Move::Flip, Pace::Periods, 0.0f, 1.0f, 6, 2}, {0, Move::Flip, Pace::Periods, 0.796875f, 0.4375f, 6, 2}, {-1, Move::Flip, Pace::Periods, 1.0f, 0.0f, 6, 2}}, Input::Tone, 1069}},
    };
    for (const Row& row : rows) {
        const Subject s = subjectNamed(row.name);
        ASSERT_EQ(s.name, row.name);
        const CallPatternPlan plan = contractPlanFor(s);
        ASSERT_TRUE(plan.spreadsItsInput) << row.name;
        RunMemo runs;  // the two plans play the same runs
        const Verdict heard = verdictOf(s, row.draw, plan, nullptr, &runs);
        EXPECT_TRUE(heard.passes) << row.name << " " << describeDraw(row.draw) << " " << heard.why;
        CallPatternPlan narrow = plan;
        narrow.spreadsItsInput = false;
        narrow.fewOnTone = 0.0;
        EXPECT_FALSE(verdictOf(s, row.draw, narrow, nullptr, &runs).passes) << row.name << " " << describeDraw(row.draw);
    }
}

// The free delay with every value flipped every period, on a tone: its time settles where the
// read runs at twice the write's pace for a period and all but stands for the next, a comb
// that no held set plays, and a tone on one of its teeth rings up in the line by the loop's
// law (15.1 where the loudest set held, on the tone, on noise and swept, gives 3.55; 25.6
// against 3.85 at 48 kHz). Both pass at the tone's own bound of 7 and fail at the common 4;
// the second, the loudest of a grid of tones, fails at 6.5 as well.
TEST(EffectCallPatternsKnownRows, FreeDelayFlippedEveryPeriodRingsATonesOwnComb)
{
    using namespace fxtest::search;
    const Subject delay = subjectNamed("Delay0");
    ASSERT_EQ(delay.name, "Delay0");
    const CallPatternPlan plan = contractPlanFor(delay);
    ASSERT_EQ(plan.fewOnTone, 7.0);
    ASSERT_TRUE(plan.spreadsItsInput);
    const std::vector<Lane> everyValue = {
        {2, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1}, {3, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1},
        {1, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1}, {0, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1},
        {-1, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1}};
    const struct {
        Draw draw;
        bool failsJustBelow;  // fails at a bound of 6.5
    } rows[] = {
        {{96000.0f, Lengths::Fixed, 17, 2, 1, false, 44100, 3692305204u, everyValue, Input::Tone, 7878}, false},
        {{48000.0f, Lengths::Fixed, 17, 2, 1, false, 44100, 3692305204u, everyValue, Input::Tone, 3937}, true},
    };
    for (const auto& row : rows) {
        RunMemo runs;  // the three plans play the same runs
        const Verdict heard = verdictOf(delay, row.draw, plan, nullptr, &runs);
        EXPECT_TRUE(heard.passes) << describeDraw(row.draw) << " " << heard.why;
        CallPatternPlan common = plan, below = plan;
        common.fewOnTone = 0.0;
        below.fewOnTone = 6.5;
        EXPECT_FALSE(verdictOf(delay, row.draw, common, nullptr, &runs).passes) << describeDraw(row.draw);
        EXPECT_EQ(verdictOf(delay, row.draw, below, nullptr, &runs).passes, !row.failsJustBelow) << describeDraw(row.draw);
    }
}

// Draws of the search on a tone through the note delay. Its short lines hold a low tone at up
// to 1 / (1 - feedback) times its level under a set held at a high Cutoff, which hides it;
// moves read the line anew and the Cutoff's stage hears the step (23.6 where the sets held
// play 0.50, and the set of every value at 1 held at Cutoff 0 plays the line at 12.2): each
// set is also held at every Cutoff the draw visits. Its gliding time carries a tone across
// the band, as the free delay's does: each set is also held on noise and on the tone swept.
// Each row fails without what it names (two of them pass with either).
TEST(EffectCallPatternsKnownRows, NoteDelayIsHeldAtEveryCutoffTheDrawVisits)
{
    using namespace fxtest::search;
    const Subject delay = subjectNamed("Delay2");
    ASSERT_EQ(delay.name, "Delay2");
    const CallPatternPlan plan = contractPlanFor(delay);
    ASSERT_EQ(plan.paths, std::vector<int>{3});
    ASSERT_TRUE(plan.spreadsItsInput);
    struct Row {
        Draw draw;
        bool needsCutoffs;  // fails held without every Cutoff visited
        bool needsSpread;   // fails held without noise and the sweep
    };
    const Row rows[] = {
        {{22050.0f, Lengths::Random64, 22, 17, 0, false, 44100, 416917807u, {{-1, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}, {3, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}, {2, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}, {0, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}, {1, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}}, Input::Tone, 627, 29104, 0},
         false, false},
        {{44100.0f, Lengths::Random64, 17, 16, 0, false, 132300, 1692390026u, {{2, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 7}, {0, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 7}, {3, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 7}, {-1, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 7}, {1, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 7}}, Input::Tone, 92},
         true, false},
        {{96000.0f, Lengths::InTurn, 16, 1, 0, true, 132300, 2892240428u, {{3, Move::Flip, Pace::Periods, 1.0f, 0.0f, 3, 4}, {1, Move::Flip, Pace::Periods, 1.0f, 0.0f, 3, 4}, {2, Move::Flip, Pace::Periods, 1.0f, 0.0f, 3, 4}, {-1, Move::Flip, Pace::Periods, 1.0f, 0.0f, 3, 4}, {0, Move::Flip, Pace::Periods, 1.0f, 0.0f, 3, 4}}, Input::Tone, 928},
         false, false},
        {{44100.0f, Lengths::InTurn, 17, 4, 3, true, 44100, 2313502075u, {{0, Move::Flip, Pace::Calls, 0.0f, 1.0f, 11, 1}, {3, Move::Flip, Pace::Periods, 0.703125f, 0.71875f, 1, 1}, {1, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1}}, Input::Tone, 46},
         false, true},
    };
    for (const Row& row : rows) {
        RunMemo runs;  // the four plans play the same runs
        const Verdict heard = verdictOf(delay, row.draw, plan, nullptr, &runs);
        EXPECT_TRUE(heard.passes) << describeDraw(row.draw) << " " << heard.why;
        CallPatternPlan noCutoffs = plan, noSpread = plan, neither = plan;
        noCutoffs.paths.clear();
        noSpread.spreadsItsInput = false;
        neither.paths.clear();
        neither.spreadsItsInput = false;
        EXPECT_EQ(verdictOf(delay, row.draw, noCutoffs, nullptr, &runs).passes, !row.needsCutoffs) << describeDraw(row.draw);
        EXPECT_EQ(verdictOf(delay, row.draw, noSpread, nullptr, &runs).passes, !row.needsSpread) << describeDraw(row.draw);
        EXPECT_FALSE(verdictOf(delay, row.draw, neither, nullptr, &runs).passes) << describeDraw(row.draw);
    }
}

// The lo-fi's noise comes from the library's generator, seeded at every period from the
// frame (scrambled). Seeded with 1 + frame, a set whose hold spans whole periods (80 frames
// at SampleRate 1) was held silent (5e-10) where it plays its noise, at 0.59 on an impulse
// train; silence under moves of Bit, SampleRate, Noise and Distortion went the same way
// (0.69 against 0.098, 0.32 against 1e-9, 0.084 against 3e-10). The reference now plays the
// set's noise as calls of 7 frames hear it, and keeps the quantiser's law on either side
// of its step: noise of 0.146 (Noise 0.3816) under a step of 0.149 is silent, 0.150 over
// one of 0.122 is not.
// The phaser's sweep moves a whole step at each clock; at the top rates a step is half a
// cycle. Clocked before every 2-frame call at Rate and Feedback 1 (44.1 kHz, seed 71 draw
// 4264), its right chain flipped between two far coefficients every 2 frames and the
// feedback pumped the loop to 3.4e38 within a quarter second, where the values held play
// 2.9. A clock that comes sooner than a period now moves the sweep by the share of the
// period that has passed. The sync attribute and 3-frame calls at 96 kHz are held alike.
TEST(EffectCallPatternsKnownRows, PhaserClockedEveryFewFramesSweepsAsInTime)
{
    using namespace fxtest::search;
    const Draw rows[] = {
        {44100.0f, Lengths::Fixed, 2, 0, 0, true, 44100, 3274096572u,
         {{0, Move::Ramp, Pace::Calls, 1.0f, 0.0f, 8, 1}, {1, Move::Ramp, Pace::Calls, 1.0f, 0.0f, 8, 1},
          {-1, Move::Ramp, Pace::Calls, 1.0f, 0.0f, 8, 1}, {2, Move::Ramp, Pace::Calls, 1.0f, 0.0f, 8, 1}},
         Input::Noise, 0, 25358, 0},
        {96000.0f, Lengths::Fixed, 3, 0, 0, true, 44100, 3274096572u,
         {{0, Move::Flip, Pace::Calls, 1.0f, 1.0f, 1, 1}, {1, Move::Flip, Pace::Calls, 1.0f, 1.0f, 1, 1},
          {-1, Move::Flip, Pace::Calls, 1.0f, 1.0f, 1, 1}},
         Input::Noise, 0},
    };
    for (const char* name : {"Phaser0", "Phaser1"}) {
        const Subject phaser = subjectNamed(name);
        ASSERT_EQ(phaser.name, name);
        for (const Draw& row : rows) {
            const Verdict v = verdictOf(phaser, row, fxtest::effects::effectsSearchPlan(phaser));
            EXPECT_TRUE(v.passes) << name << ": " << describeDraw(row) << " " << v.why;
        }
    }
}

// Every value of the phaser flipped one call in five on calls of random length, a tone of
// 1138 Hz at 96 kHz (seed 121 draw 2463): Rate 0.375 moves the sweep and Rate 0 stops it
// where it stands, and the set at the top Feedback and Stages plays the tone as the sweep
// stands, 2.14 where that set held from the sweep's start gives 0.50 (and from elsewhere up
// to 1.55). It passes with the tone's sets held on noise too, and not without.
TEST(EffectCallPatternsKnownRows, PhaserStopsItsSweepWhereTheSetBeforeLeftIt)
{
    using namespace fxtest::search;
    const Draw row{96000.0f, Lengths::Random4096, 4096, 2, 2, false, 44100, 2877678299u,
                   {{1, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 4}, {0, Move::Flip, Pace::Calls, 0.375f, 0.0f, 1, 4},
                    {2, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 4}, {3, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 4},
                    {-1, Move::Flip, Pace::Calls, 0.359375f, 0.53125f, 1, 4}, {4, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 4}},
                   Input::Tone, 1138};
    const Subject phaser = subjectNamed("Phaser1");
    ASSERT_EQ(phaser.name, "Phaser1");
    CallPatternPlan plan = fxtest::effects::effectsSearchPlan(phaser);
    const Verdict v = verdictOf(phaser, row, plan);
    EXPECT_TRUE(v.passes) << describeDraw(row) << " " << v.why;
    plan.spreadsItsInput = false;
    EXPECT_FALSE(verdictOf(phaser, row, plan).passes);
}

TEST(EffectCallPatternsKnownRows, LofiIsHeldOnTheNoiseItDraws)
{
    using namespace fxtest::search;
    const Subject lofi = subjectNamed("Lofi");
    ASSERT_EQ(lofi.name, "Lofi");
    const CallPatternPlan plan = contractPlanFor(lofi);
    const Draw rows[] = {
        {22050.0f, Lengths::Random64, 31, 64, 3, false, 44100, 3172064946u,
         {{2, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1}, {1, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1}},
         Input::Impulses, 2206, 27508, 0},
        {22050.0f, Lengths::InTurn, 64, 1, 0, true, 44100, 3701988522u,
         {{0, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 1}, {3, Move::Flip, Pace::Calls, 0.4375f, 0.78125f, 1, 1},
          {1, Move::Flip, Pace::Calls, 1.0f, 0.46875f, 1, 1}, {-1, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1},
          {2, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}},
         Input::Silence, 0, 31930, 0},
        {44100.0f, Lengths::Random64, 17, 64, 0, false, 44100, 3438695102u,
         {{0, Move::Walk, Pace::Calls, 0.0f, 1.0f, 5, 4}, {3, Move::Walk, Pace::Calls, 0.0f, 1.0f, 5, 4},
          {2, Move::Walk, Pace::Calls, 0.0f, 1.0f, 5, 4}, {1, Move::Walk, Pace::Calls, 0.0f, 1.0f, 5, 4},
          {-1, Move::Walk, Pace::Calls, 0.0f, 1.0f, 5, 4}},
         Input::Silence, 0, 26568, 0},
        {22050.0f, Lengths::Fixed, 1, 0, 2, false, 44100, 3096173639u,
         {{-1, Move::Ramp, Pace::Calls, 0.344731838f, 0.374563217f, 4, 1},
          {1, Move::Ramp, Pace::Calls, 0.165850312f, 0.210498214f, 4, 1},
          {0, Move::Ramp, Pace::Calls, 0.654444218f, 0.349523157f, 4, 1},
          {3, Move::Ramp, Pace::Calls, 0.624795914f, 0.665094972f, 4, 1},
          {2, Move::Ramp, Pace::Calls, 0.364934772f, 0.387090862f, 4, 1}},
         Input::Silence, 0},
    };
    for (const Draw& row : rows) {
        const Verdict v = verdictOf(lofi, row, plan);
        EXPECT_TRUE(v.passes) << describeDraw(row) << " " << v.why;
    }
    // The hold carries a sample of Noise 0.52, under Bit 1's step, into Bit 0: each set is
    // also held at every Bit the draw visits.
    const Draw carried{48000.0f, Lengths::Fixed, 33, 51, 0, false, 132300, 1686723203u,
                       {{3, Move::Flip, Pace::Periods, 0.078125f, 0.734375f, 1, 1},
                        {2, Move::Flip, Pace::Periods, 0.515625f, 0.0f, 1, 1},
                        {1, Move::Flip, Pace::Periods, 0.609375f, 0.9375f, 1, 1},
                        {-1, Move::Flip, Pace::Periods, 0.25f, 0.953125f, 1, 1},
                        {0, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 1}},
                       Input::Silence, 0, 92969, 0};
    const Verdict v = verdictOf(lofi, carried, plan);
    EXPECT_TRUE(v.passes) << v.why;
    CallPatternPlan unheard = plan;
    unheard.paths.clear();
    EXPECT_FALSE(verdictOf(lofi, carried, unheard).passes);
    // Noise 1 and SampleRate 1 held, and played in 7-frame calls.
    const detail::ValueSet loud = {1.0f, 1.0f};
    const double held = detail::heldPeak(lofi, rows[0], loud, plan);
    Draw sevens = rows[0];
    sevens.lengths = Lengths::Fixed;
    sevens.a = 7;
    sevens.stay = 0;
    for (Lane& l : sevens.lanes)
        l.high = l.low;
    const double played = detail::runDraw(lofi, sevens, plan, false).outcome.peak;
    EXPECT_GT(held, 0.5);
    EXPECT_GT(held, 0.8 * played);
    EXPECT_LT(held, 1.25 * played);
    // Either side of the quantiser's step (mix, SampleRate, Bit, Distortion, Noise).
    const double under = detail::heldPeak(lofi, rows[3], {0.367105f, 0.199336f, 0.425753f, 0.65502f, 0.381552f}, plan);
    const double over = detail::heldPeak(lofi, rows[3], {0.374563f, 0.210498f, 0.349523f, 0.665095f, 0.387091f}, plan);
    EXPECT_LT(under, 1e-6);
    EXPECT_GT(over, 0.1);
}

// A call with a negative frame count processes nothing and leaves the ramps' countdown as
// it was: the next long call still holds each ramp at its target after one control period.
// The looper's read-straight reference at work: Size, XFade and Direction flipped together
// on 512-frame calls, note-based Size. Each XFade is set while the loop still has the size
// of the set before, then the Size moves: the loop is read straight at the input's level
// (0.4965 of half-scale noise), where every set the draw visits, held, crossfades into its
// silent lead-in (0.049). The judge passes it only with the loop read straight as a
// reference, and the output stays within the level of the recorded input.
TEST(EffectCallPatternsKnownRows, LoopReadStraightIsTheLoopersReference)
{
    using namespace fxtest::search;
    Subject loop;
    for (const Subject& s : fxtest::effects::subjects())
        if (s.name == "Loop2")
            loop = s;
    ASSERT_EQ(loop.name, "Loop2");
    const Draw row{44100.0f, Lengths::Fixed, 512, 64, 1, true, 44100, 1659871881u,
                   {{1, Move::Flip, Pace::Periods, 0.578125f, 0.984375f, 5, 1},
                    {2, Move::Flip, Pace::Periods, 0.578125f, 0.984375f, 5, 1},
                    {0, Move::Flip, Pace::Periods, 0.578125f, 0.984375f, 5, 1}}};
    const CallPatternPlan plan = contractPlanFor(loop);
    ASSERT_FALSE(plan.alsoHeld.empty());
    const Verdict with = verdictOf(loop, row, plan);
    EXPECT_TRUE(with.passes) << with.why;
    CallPatternPlan without = plan;
    without.alsoHeld.clear();
    const Verdict alone = verdictOf(loop, row, without);
    EXPECT_FALSE(alone.passes);
    const fxtest::detail::Outcome o = detail::runDraw(loop, row, plan, false).outcome;
    EXPECT_GT(o.peak, 0.45);
    EXPECT_LE(o.peak, 0.5);
}

// The note delay's read glides to a new distance at a step set at each clock and keeps that
// step once at its distance. From a low note to the highest (three frames at 44.1 kHz) the
// kept step carried it past the write within the period; the clock then read it a whole line
// behind and raced it round the line at up to 1,161 samples a frame, playing the line's
// contents as a burst (a flip draw on a 92 Hz tone at 44.1 kHz peaked 43.4, 23.6 once mended;
// one on a 627 Hz tone at 22.05 kHz 17.6, 7.0). A move made while the read sat less than a
// frame past the write (where the law lets it fall back) raced it the same way. Lone moves
// from each note to the highest at every rate, one clock a period in 1-frame calls, and a
// move back to a low note the first time the read is found past the write: the read never
// gets a frame past the write, with or without the move back.
TEST(EffectCallPatternsDelayRead, NoteDelaysReadNeverPassTheWrite)
{
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f};
    int moves = 0, passed = 0, movedWhilePast = 0;
    for (float rate : rates)
        for (int from = 0; from <= 16; ++from)
            for (int after : {0, 5, 9, 13, 100, 105, 109, 113}) {
                const bool moveBack = after >= 100;
                fxtest::TimeBase tb(rate, 480.0);
                QLDelay fx(1, tb.info);
                fx.setAttribute(0, 2);
                fx.prepare();
                fx.setAttribute(0, 2);
                fx.setdrywet(1.0f);
                fx.setParameter(1, 1.0f);
                fx.setParameter(3, 1.0f);
                fx.setParameter(0, (float)from / 16.0f);
                const int frames = (int)(rate / 4.0f), moveAt = frames / 2 + after % 100 * 16;
                std::vector<float> l(1), r(1);
                bool ahead = false, back = !moveBack;
                for (int f = 0; f < frames && !ahead; ++f) {
                    if (f == moveAt)
                        fx.setParameter(0, 1.0f);
                    if (f % 16 == 0)
                        fx.clock();
                    l[0] = 0.5f * std::sin(0.01f * (float)f);
                    r[0] = l[0];
                    fx.blockprocess(l.data(), r.data(), 1);
                    float gap = fx.readPos - (float)fx.writePos;
                    while (gap < 0.0f)
                        gap += (float)fx.bufferSize;
                    // How far the read is past the write (the line's length less its distance
                    // behind it, where it is behind).
                    ahead = gap >= 1.0f && gap < (float)fx.bufferSize / 2.0f;
                    if (gap > 0.0f && gap < 1.0f && !back && f > moveAt) {
                        fx.setParameter(0, 1.0f / 32.0f);
                        back = true;
                        ++movedWhilePast;
                    }
                }
                ++moves;
                passed += ahead ? 1 : 0;
                EXPECT_FALSE(ahead) << rate << " Hz, from Delay " << from << "/16, moved at period " << after % 100
                                     << (moveBack ? " and back" : "");
            }
    EXPECT_EQ(passed, 0) << " of " << moves;
    EXPECT_GT(movedWhilePast, 0);
}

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
