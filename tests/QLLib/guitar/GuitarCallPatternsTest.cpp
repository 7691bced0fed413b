// Whatever the call length, clocking, rate and however often in-range values change, every
// guitar effect and echo reverb stays near the level its steady values give: each value
// alone and all together flipped between 0 and 1 every few calls and control periods, in
// calls of 1 to 4,096 frames with a clock() each or one per control period, the mix among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/QLLib/effects/CallPatterns.h"
#include "tests/QLLib/effects/CallSearch.h"
#include "tests/QLLib/guitar/GuitarFamily.h"

namespace {

class GuitarCallPatterns : public ::testing::TestWithParam<fxtest::Subject> {};

fxtest::CallPatternPlan familyPlan(const fxtest::Subject& s)
{
    fxtest::CallPatternPlan plan;
#if defined(__SANITIZE_ADDRESS__)
    plan.frames = 4096;  // the sanitized build runs a quarter of the frames
#endif
    // The metal amp ramps its drive up while its output level ramps down (and the other way),
    // each in a straight line over one control period, and switches its bands at once: halfway
    // a drive near the top meets a level near the top, and the low band rings on with what the
    // last values put in it, heard at the new level once the ramps end. One jump of all values
    // peaks at up to 16 times the held level; flipped every few calls or periods, a flip finds
    // the band still ringing from the one before: up to 28 times at 22.05 kHz, 27 at 44.1, 28
    // at 48 and 32.4 at 96 kHz (drive alone: 5.7). Flipped on calls of random length, so that
    // the values a clock finds change at any frame of the period before it, the drive and L
    // alone peak at 13 times their held level and all values at 34 times at 22.05 kHz, 42 at
    // 44.1, 45 at 48 and 46 at 96 kHz. The peak is 20 to 31 at every rate, as the clipper
    // bounds what reaches the bands; the held level falls with the rate, as more of the same
    // white noise lies above the amp's bands and its 4.5 kHz low-pass. The bump is the law and
    // does not grow (ten seconds of those flips peak at 24 to 31 in every second); a runaway
    // would pass any bound.
    // On a tone the sets held play far less than the clipper's limit at a high level: a tone
    // near the mid band, which a low M cuts, at a low drive, and the same tone clipped at the
    // lowest level at a high one (0.37 to 0.39 held at 600 to 950 Hz, against 2.1 on noise).
    // The moves still play the clipper's limit through the ramps and the switched bands, as
    // on noise: drive, L and M flipped on every call of random length peak at 36 to 41 with
    // one clock a period, up to 110 times the tone's held level (22.05 kHz, 860 Hz; 104 at
    // 44.1, 100 at 48, 57 at 96 kHz), within the noise's bound of the same sets (56 times
    // 2.1), and do not grow (eight seconds of them peak at 31 to 36 in every second). Drive
    // and L alone give the same; M adds nothing, and one move at its worst moment peaks at 12.
    // So on an impulse train: each set held plays one clipped click per impulse, 0.29 to 0.47,
    // while every value flipped on every call of random length plays the clipper's limit
    // through the ramps and the switched bands: 14 to 42, up to 110 times the train's held
    // level (22.05 kHz, an impulse every 16 frames; 91 at 44.1, 92 at 48, 107 at 96 kHz), within
    // the noise's bound of the same sets (56 times 0.62 to 0.96 at those rates), and no growth
    // (20 s of them peak at 6 to 42 in every second, at every spacing from 16 to 4,096 frames).
    if (s.name == "QLMetalAmp") {
        plan.few = 56.0;
        plan.fewOnTone = 120.0;
        plan.fewOnImpulses = 120.0;
    }
    // The first model amp ramps its drive and its level the same way, in straight lines of
    // gain over one control period and in opposite directions: a move between the ends meets
    // a drive near half its top with a level near half its top. On steady noise that stays
    // within the common bound; on a tone or an impulse train (the search's other inputs) the
    // drive's jump 0 <-> 1 every call or period peaks at 4.3 to 4.6 times the held level over
    // 378 draws of seed 7 (2.5 minutes of one core) and the 24 of seed 1, and does not grow.
    // A tone of 6 to 7.3 kHz, which the tone stack and the 5.5 kHz low-pass play softly at
    // either end held (0.24 at 22.05 kHz), is clipped in the ramps into a level near the
    // clipper's: the drive flipped on every call or period peaks at up to 7.2 times the
    // tone's held level at 22.05 kHz and about 6.5 at 44.1 and 48 kHz (4 of 5,670 draws of
    // seed 72 past 6), with no filter switched and no growth.
    // Its ramps are short enough that a flip steps the tone's level, and what the clipper
    // makes of the step spans the band as noise does: at 22.05 kHz the tone stack holds a dip
    // at 7.35 kHz (0.16 held), where the drive and the mix flipped on calls of 2 and 18 frames
    // peak at 1.46, 9.1 times (seed 171 draw 1681). Over tones of 5 to 21 kHz at the four rates
    // the same flips peak at 0.1 to 2.1 times the sets' level held on noise: a tone or an
    // impulse train is also held on noise.
    if (s.name == "QLModelAmpA") {
        plan.few = 6.0;
        plan.fewOnTone = 8.0;
        plan.stepsOnSwitch = true;
    }
    // The wah's pedal jumped from the toe to the heel: the heel's narrow resonator reads the
    // toe's quick ring as one of up to five times its amplitude and rings it out slowly. One
    // such jump at a player's pace peaks at up to 5.5 times the held level (96 kHz); rocked
    // every few periods, up to 4.8 times at 22.05 kHz, 5.1 at 44.1, 4.6 at 48 and 4.4 at
    // 96 kHz, where the switch guard lets through no more than the plain switch gives. The
    // bump is the resonator's law and does not grow; the guard keeps faster rocking from
    // pumping it. The search's free timing (the pedal rocked on calls of any length, the mix
    // with it) crests a little higher: over 88,986 draws (ten minutes of one core) at most
    // 6.70 times the held level, within 5.9 in 999 draws of 1,000; its highest rows stay
    // between 2.1 and 4.9 in every second of 20 s runs, with no growth.
    // On calls of random length up to 4096 frames a stretch of fast rocking comes now and
    // then, and its crest may fall in the last second of a 12 s run: 1.53 and 1.72 times the
    // loudest second before it in two of about 160,000 draws, where 40 s of the same draws
    // peak once and stay at 1.2 to 2.7 after (no trend). A loop that grows passes `few` within
    // those 12 s as well.
    // On a tone or an impulse train the toe's state holds what the input put in far above the
    // heel's narrow peak, where the held heel plays almost nothing: one jump from the toe to
    // the heel, after the toe has been held as long as one likes, reads that state as a heel
    // ring of up to 8.3 times the held level on a tone (20 to 8,020 Hz, at every rate) and up
    // to 22 times on impulses (96 kHz, one every 25 frames; 10.7 at 48 kHz), with or without
    // the switch guard, which lends nothing after a stay. The search's rocking peaks at the
    // same: at most 8.33 times on a tone and 20.9 on impulses over about 44,000 such draws
    // (three seeds), and every row judged reaches what one jump gives at its moment and no
    // more. Rocked without the guard, a tone pumps it to 24 times (48 kHz, 7,918 Hz), past
    // the tone's bound.
    // The auto wah's "base" and "depth" move its ladder's corner: ramped 0 -> 1 -> 0 in steps
    // on every frame (1-frame calls at 96 kHz), the corner moves at 6 kHz and puts sidebands
    // of a tone above the ladder's top where the sets' resonance is loud: 7,000 to 7,386 Hz
    // play 0.84 to 0.90 where the sets held on the tone play 0.18 to 0.19, 4.6 to 4.9 times
    // (seed 171 draw 1998), within `few` of the same sets on noise and on the tone swept over
    // the band; the same ramps on twelve tones of 300 Hz to 20 kHz at the other rates stay
    // within `few` of the tone held.
    if (s.name == "QLAutoWah")
        plan.spreadsItsInput = true;
    if (s.name == "QLCryBaby") {
        plan.few = 7.0;
        plan.growth = 2.0;
        plan.fewOnTone = 10.0;
        plan.fewOnImpulses = 24.0;
    }
    // The echo reverbs ring on with what went in under values they have left for as long as
    // their tail lasts: 60 dB over the decay time, 2.4 s at the default values and up to 12 s
    // at the largest room and the longest reverb time. A stretch is bounded by every set that
    // played within that time before it (with "Input" switched off, the set held alone is
    // silence, while the tail of what went in before it is still loud).
    if (s.name == "RevPelkarEco" || s.name == "RevPelkarEcoShot")
        plan.ringsOn = 12.0;
    // Their room glides to a new size over 35 ms, through every size between, and the lines'
    // resonances with it: swept across a tone, one plays it at its own gain. Values ramped
    // between 0.67 and 0.97 on every 3-frame call over a 302 Hz tone (22.05 kHz) hold at
    // 0.47 to 0.50 at the values handed over, but at 1.21 at 0.70 and 1.06 at 0.95 on the way
    // between; the ramps peak at 2.42 in the eighth second and stay at 1.9 to 2.2 for a
    // minute (seed 94 draw 2726, the same before the reads' all-pass weighing). A stretch is
    // also bounded by the values on the way between the sets that played in it.
    if (s.name == "RevPelkarEco" || s.name == "RevPelkarEcoShot")
        plan.glides = true;
    // The second reverb's "Input" only gates what goes into the lines: a set with it off
    // rings with what went in under another set (Input on under a short Reverb Time for one
    // period, off under the longest for seven: 0.38 to 0.44 in every second of six, where
    // the set held alone plays silence and the other 0.062), never louder than the same set
    // held with the input on.
    if (s.name == "RevPelkarEcoShot")
        plan.heldWith = {{3, 1.0f}};
    return plan;
}

// The family's subject of that name (one with no name where there is none).
fxtest::Subject guitarSubject(const std::string& name)
{
    for (const fxtest::Subject& s : guitartest::guitarSubjects())
        if (s.name == name)
            return s;
    return {};
}

TEST_P(GuitarCallPatterns, StayNearTheirSteadyLevel)
{
    EXPECT_TRUE(fxtest::staysBoundedUnderCallPatterns(GetParam(), familyPlan(GetParam())));
}

// Every rate and flip interval, and slow growth over three seconds, with all values flipped
// together (the plain build), or with each alone (scripts/call-patterns.sh).
#if !defined(__SANITIZE_ADDRESS__)
TEST_P(GuitarCallPatterns, KeepToTheWholeContract)
{
    EXPECT_TRUE(fxtest::keepsToTheWholeContract(GetParam(), familyPlan(GetParam())));
}
#endif

// Seeded draws of the whole contract: call lengths fixed, in turn and random, a clock a
// period or a call, the owner's periods out of phase with a class's own tick, values on
// their own paces and duties, stepped ramps, at every rate (CallSearch.h).
TEST_P(GuitarCallPatterns, SearchedPatternsStayNearTheirSteadyLevel)
{
    EXPECT_TRUE(fxtest::search::searchesClean(GetParam(), familyPlan(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Library, GuitarCallPatterns, ::testing::ValuesIn(guitartest::guitarSubjects()),
                         [](const ::testing::TestParamInfo<fxtest::Subject>& i) {
                             return guitartest::subjectName(i.param.name);
                         });

// The patterns that once ran away, each on its own row. The wahs, before their switches
// were kept from pumping their states: the pedal rocked between the heel and the toe, half
// way or less on every call or control period (it pumped the resonator up about 5,000 times
// each tenth of a second, to 1e38; half way to 3e27), and the phase wah's values flipped on
// every 1-frame call (its depth alone, and all of them: to 1.5e38), or every 4 frames, where
// a guard that scales only some of the chain's memories lets it run to 1e38. The echo
// reverbs, before their damping was kept from pumping the loops: every value flipped on
// every 1-frame call (or two), with one clock a period (in two seconds 1.3e4 at 44.1 kHz,
// 1.1e6 at 96 kHz, growing 700 to 6,000 times in the second; the first reverb's mix, flipped
// as often, stands at the same value at every clock and rests dry, so its row plays wet),
// or with a clock each call (at 96 kHz, from the fourth second on, about three times a
// second). The phaser at 22.05 kHz, every value flipped on every few clocks: a flat 19
// against 1.4 held.
TEST(GuitarCallPatternsKnown, RowsThatOnceRanAway)
{
    using fxtest::Clocking;
    const std::vector<Clocking> both = {Clocking::EveryCall, Clocking::EveryPeriod};
    const std::vector<float> allRates = {22050.0f, 44100.0f, 48000.0f, 96000.0f};
    struct Row {
        const char* name;
        float high;
        std::vector<int> indices;
        std::vector<int> lengths;
        std::vector<Clocking> clockings = {Clocking::EveryCall, Clocking::EveryPeriod};
        std::vector<int> everyCalls = {1, 2};
        std::vector<int> everyPeriods = {1, 5};
        std::vector<float> rates = {44100.0f};
        double seconds = 1.0;
        bool singles = true;  // each value flipped alone as well as all together
    } rows[] = {
        {"QLCryBaby", 1.0f, {0}, {1, 7, 16}},
        {"QLCryBaby", 0.5f, {0}, {1, 16}},
        {"QLCryBaby", 0.4f, {0}, {16}},
        {"QLPhaseWah", 1.0f, {2}, {1}},
        {"QLPhaseWah", 1.0f, {-1, 0, 1, 2}, {1}},
        {"QLPhaseWah", 1.0f, {-1, 0, 1, 2}, {1, 4}, both, {1, 4}, {}, {22050.0f, 44100.0f}},
        {"RevPelkarEco", 1.0f, {0, 1, 2}, {1}, {Clocking::EveryPeriod}, {1}, {}, allRates, 2.0, false},
        {"RevPelkarEco", 1.0f, {-1, 0, 1, 2}, {1}, {Clocking::EveryCall}, {1}, {}, {96000.0f}, 5.0, false},
        {"RevPelkarEcoShot", 1.0f, {-1, 0, 1, 2, 3}, {1}, {Clocking::EveryPeriod}, {1, 2}, {}, allRates, 2.0, false},
        {"RevPelkarEcoShot", 1.0f, {-1, 0, 1, 2, 3}, {1}, {Clocking::EveryCall}, {1}, {}, {96000.0f}, 5.0, false},
        {"QLPhaser2", 1.0f, {-1, 0, 1, 2}, {1}, {Clocking::EveryCall}, {1, 2, 3, 4}, {}, {22050.0f}},
    };
    for (const Row& row : rows)
        for (const fxtest::Subject& s : guitartest::guitarSubjects()) {
            if (s.name != row.name)
                continue;
            fxtest::CallPatternPlan plan = familyPlan(s);
            plan.high = row.high;
            plan.indices = row.indices;
            plan.lengths = row.lengths;
            plan.clockings = row.clockings;
            plan.everyCalls = row.everyCalls;
            plan.everyPeriods = row.everyPeriods;
            plan.rates = row.rates;
            plan.frames = (int)(row.seconds * 44100.0);
#if defined(__SANITIZE_ADDRESS__)
            plan.frames /= 4;  // the sanitized build runs a quarter of each row
#endif
            plan.singles = row.singles;
            EXPECT_TRUE(fxtest::staysBoundedUnderCallPatterns(s, plan)) << row.name << " " << row.high;
        }
}

// A draw of the search kept as a row, with the class it plays.
struct GuitarKnownDraw {
    const char* name;
    fxtest::search::Draw draw;
};

// Each row judged as the search judges it, with its class's plan.
void expectGuitarKnownDrawsPass(const std::vector<GuitarKnownDraw>& rows)
{
    for (const GuitarKnownDraw& row : rows) {
        const fxtest::Subject s = guitarSubject(row.name);
        ASSERT_EQ(s.name, row.name);
        const fxtest::search::Verdict v = fxtest::search::verdictOf(s, row.draw, familyPlan(s));
        EXPECT_TRUE(v.passes) << row.name << " " << fxtest::search::describeDraw(row.draw) << " " << v.why;
    }
}

// Draws of the search that ran away before a switch of the all-pass chains had to be paid
// for by what the loop lost since: the chains were kept in check only on a clock within a
// control period of the last retuning, and moves a period apart or more switched freely.
// The phase wah's coefficient follows the input's envelope, so every clock moves it: with
// colour and depth jumping now and then, the switches pumped the loop through its feedback
// (37-frame calls at 96 kHz, one clock a period: 3.8e5 in three seconds against 1.27 held;
// calls of random length at 44.1 kHz: 1.6e10 against 1.08).
TEST(GuitarCallPatternsKnown, AllpassChainsMovedAtAnyTiming)
{
    using namespace fxtest::search;
    expectGuitarKnownDrawsPass({
        {"QLPhaseWah",
         {96000.0f, Lengths::Fixed, 37, 48, 0, false, 132300, 2726947773u,
          {{1, Move::Flip, Pace::Periods, 0.0f, 1.0f, 6, 1},
           {2, Move::Flip, Pace::Calls, 0.0f, 1.0f, 12, 1},
           {-1, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 8}}}},
        {"QLPhaseWah",
         {44100.0f, Lengths::Random64, 17, 5, 0, false, 44100, 3669849290u,
          {{0, Move::Flip, Pace::Periods, 1.0f, 0.0f, 10, 1},
           {1, Move::Flip, Pace::Periods, 0.375f, 0.203125f, 10, 1},
           {2, Move::Flip, Pace::Periods, 0.0f, 1.0f, 10, 1},
           {-1, Move::Flip, Pace::Periods, 0.75f, 0.046875f, 10, 1}}}},
    });
}

// Draws of the search with the amps' drive flipped on every call or period while a tone
// plays, which the sets held play far below the clipper's limit that the ramps reach (the
// bounds on a tone above): the metal amp's drive, L and M on calls of random length at
// 22.05 kHz, a tone of 906 Hz (seed 71 draw 5888: 22.9 against 0.39 held, 59 times), and
// the model amp's drive with the mix on a tone of 6,420 Hz (seed 72 draw 483: 1.70 against
// 0.24, 7.2 times).
TEST(GuitarCallPatternsKnown, AmpsDrivenOverATone)
{
    using namespace fxtest::search;
    expectGuitarKnownDrawsPass({
        {"QLMetalAmp",
         {22050.0f, Lengths::Random64, 24, 17, 0, true, 132300, 1522275562u,
          {{0, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1},
           {2, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1},
           {1, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}},
          Input::Tone, 906, 94638, 0}},
        {"QLModelAmpA",
         {22050.0f, Lengths::Random64, 64, 16, 3, true, 44100, 3408505237u,
          {{0, Move::Flip, Pace::Periods, 0.0f, 1.0f, 1, 1}, {-1, Move::Flip, Pace::Periods, 0.0f, 1.0f, 1, 1}},
          Input::Tone, 6420, 29014, 0}},
    });
}

// The metal amp's values flipped on every call of random length over an impulse train: the
// search's draw (seed 171 draw 580: a stay, then the flips over an impulse every 1,058 frames
// at 48 kHz, 23.8 against 0.414 held, 58 times) and the loudest of the grid (an impulse every
// 16 frames at 22.05 kHz, no stay: 39.5 in the first second against 0.386, 102 times). Both
// pass the plan's bound on impulses, and neither passes the common one.
TEST(GuitarCallPatternsKnown, MetalAmpFlippedOverImpulsesPlaysTheClippersLimit)
{
    using namespace fxtest::search;
    const std::vector<Lane> flipped = {{2, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1},
                                       {1, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1},
                                       {0, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1},
                                       {3, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}};
    const Draw rows[] = {
        {48000.0f, Lengths::Random64, 18, 17, 0, false, 132300, 1652037560u, flipped, Input::Impulses, 1058, 86162, 0},
        {22050.0f, Lengths::Random64, 18, 17, 0, false, 132300, 1652037560u, flipped, Input::Impulses, 16},
    };
    const fxtest::Subject s = guitarSubject("QLMetalAmp");
    const fxtest::CallPatternPlan plan = familyPlan(s);
    fxtest::CallPatternPlan common = plan;
    common.fewOnImpulses = 0.0;
    for (const Draw& w : rows) {
        const Verdict v = verdictOf(s, w, plan);
        EXPECT_TRUE(v.passes) << describeDraw(w) << " " << v.why;
        EXPECT_FALSE(verdictOf(s, w, common).passes) << describeDraw(w);
    }
}

// A tone carried elsewhere in the band by the moves: the model amp's drive and mix flipped on
// calls of 2 and 18 frames over a tone at its tone stack's dip (seed 171 draw 1681, 9.1 times
// the tone held), and the auto wah's corner ramped on every frame over a tone above its top
// (seed 171 draw 1998, 4.7 times). Each passes its plan, and not without the reference on
// noise its plan names.
TEST(GuitarCallPatternsKnown, MovesCarryAToneIntoTheBand)
{
    using namespace fxtest::search;
    struct Row {
        const char* name;
        Draw draw;
        void (*narrow)(fxtest::CallPatternPlan&);
    };
    const Row rows[] = {
        {"QLModelAmpA",
         {22050.0f, Lengths::InTurn, 2, 18, 11, false, 132300, 2443269681u,
          {{-1, Move::Flip, Pace::Calls, 0.015625f, 0.578125f, 10, 1}, {0, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 1}},
          Input::Tone, 7351},
         [](fxtest::CallPatternPlan& p) { p.stepsOnSwitch = false; }},
        {"QLAutoWah",
         {96000.0f, Lengths::Fixed, 1, 0, 0, true, 132300, 3552133058u,
          {{1, Move::Ramp, Pace::Calls, 0.0f, 1.0f, 8, 1}, {2, Move::Ramp, Pace::Calls, 0.0f, 1.0f, 8, 1}},
          Input::Tone, 7386},
         [](fxtest::CallPatternPlan& p) { p.spreadsItsInput = false; }},
    };
    for (const Row& row : rows) {
        const fxtest::Subject s = guitarSubject(row.name);
        const fxtest::CallPatternPlan plan = familyPlan(s);
        const Verdict v = verdictOf(s, row.draw, plan);
        EXPECT_TRUE(v.passes) << row.name << " " << describeDraw(row.draw) << " " << v.why;
        fxtest::CallPatternPlan narrow = plan;
        row.narrow(narrow);
        EXPECT_FALSE(verdictOf(s, row.draw, narrow).passes) << row.name << " " << describeDraw(row.draw);
    }
}

// Draws of the search with the wah's pedal jumped between the toe and the heel while a tone
// or an impulse train plays: none peaks higher than one jump from the toe held to the heel
// at its worst moment (8.4 times the held level on a tone of 7,940 Hz at 22.05 kHz; 10.6 on
// impulses every 1,155 frames at 48 kHz, where the row peaks at 9.6), within the bounds of
// those inputs. Without the switch guard the fourth row rings at 24 times its held level.
TEST(GuitarCallPatternsKnown, WahPedalJumpedOverAToneOrImpulses)
{
    using namespace fxtest::search;
    auto both = [](Pace wahPace, float wahFrom, int wahFirst, int wahSecond, Pace mixPace, float mixFrom, int mixFirst,
                   int mixSecond) {
        return std::vector<Lane>{{0, Move::Flip, wahPace, wahFrom, 1.0f - wahFrom, wahFirst, wahSecond},
                                 {-1, Move::Flip, mixPace, mixFrom, 1.0f - mixFrom, mixFirst, mixSecond}};
    };
    const Draw rows[] = {
        {22050.0f, Lengths::Random64, 3, 64, 2, false, 132300, 2939655979u,
         both(Pace::Periods, 1.0f, 4, 5, Pace::Periods, 1.0f, 1, 1), Input::Tone, 7940},
        {22050.0f, Lengths::InTurn, 62, 2, 3, false, 44100, 3819134156u,
         both(Pace::Calls, 1.0f, 5, 3, Pace::Periods, 1.0f, 1, 2), Input::Tone, 7417},
        {48000.0f, Lengths::Fixed, 2, 4096, 0, false, 132300, 1721168834u,
         both(Pace::Periods, 1.0f, 5, 3, Pace::Periods, 1.0f, 5, 3), Input::Impulses, 1155},
        {48000.0f, Lengths::Random64, 59, 25, 0, true, 132300, 3389035051u,
         both(Pace::Periods, 0.0f, 1, 1, Pace::Calls, 0.0f, 3, 8), Input::Tone, 7918},
        {96000.0f, Lengths::Random4096, 58, 16, 11, false, 44100, 850886896u,
         both(Pace::Calls, 0.0f, 1, 1, Pace::Calls, 0.0f, 1, 1), Input::Tone, 7459},
        {22050.0f, Lengths::InTurn, 37, 59, 2, true, 132300, 389499920u,
         both(Pace::Calls, 0.0f, 1, 11, Pace::Calls, 0.0f, 7, 8), Input::Tone, 6847},
    };
    const fxtest::Subject s = guitarSubject("QLCryBaby");
    ASSERT_EQ(s.name, "QLCryBaby");
    for (const Draw& w : rows) {
        const Verdict v = verdictOf(s, w, familyPlan(s));
        EXPECT_TRUE(v.passes) << describeDraw(w) << " " << v.why;
    }
}

// A draw of the search (seed 4) with the pedal and the mix flipped on every call of random
// length over onsets of noise after 1.1 s of silence: its run on to 12 s ends on a crest of
// 1.80 (3.5 times the held level) after seconds that swing from 0 to 1.04, a line that rises
// 1.23 times a second, which a judge that looks no further takes for slow growth (on onsets
// the judge now runs on four times as far again, and passes it). It plays bit for bit as the
// pedal's law without the switch guard, and 40 s of it swing from second to second (1.82 in
// the 39th) with no trend: within the pedal's bound in every second, never rising along a
// line over the last 30 s.
TEST(GuitarCallPatternsKnown, WahRockedOverOnsetsCrestsWithoutGrowing)
{
    using namespace fxtest::search;
    Draw w{22050.0f, Lengths::Random4096, 55, 64, 0, false, 40 * 44100, 2770968187u,
           {{0, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}, {-1, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}},
           Input::Onsets, 1116};
    const fxtest::Subject s = guitarSubject("QLCryBaby");
    ASSERT_EQ(s.name, "QLCryBaby");
    const fxtest::CallPatternPlan plan = familyPlan(s);
    const std::vector<double> seconds = detail::runDraw(s, w, plan, false).outcome.seconds;
    w.frames = 3 * 44100;
    const double held = std::max(detail::heldPeak(s, w, {1.0f, 1.0f}, plan), detail::heldPeak(s, w, {0.0f, 0.0f}, plan));
    ASSERT_EQ(seconds.size(), 40u);
    for (size_t i = 0; i < seconds.size(); ++i)
        EXPECT_LE(seconds[i], plan.few * held + plan.slack) << "second " << i;
    EXPECT_LE(detail::trendOf(seconds, 10, plan.slack), kSlowGrowth);
    const Verdict v = verdictOf(s, w, plan);
    EXPECT_TRUE(v.passes) << v.why;
    // The same at 96 kHz over onsets after 666 ms of silence, the pedal down for one call of
    // random length in 13 (seed 121 draw 22100): its run on to 12 s ends on 4.33 (3.8 times the
    // held level) after seconds that swing from 0.69 to 3.44, a line that rises 1.13 times a
    // second with the last second and 1.05 without it; over 60 s its seconds swing from 0.67
    // to 4.64 with no trend.
    const Draw pedal{96000.0f, Lengths::Random4096, 4096, 16, 11, false, 132300, 1368217131u,
                     {{-1, Move::Flip, Pace::Calls, 0.203125f, 0.3125f, 1, 1},
                      {0, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 12}},
                     Input::Onsets, 666};
    const Verdict u = verdictOf(s, pedal, plan);
    EXPECT_TRUE(u.passes) << u.why;
}

// Draws of the search the echo reverbs once failed, each judged as the search judges it.
// The second reverb's "Input" ramped off and on with its Reflectivity near 1, on a tone
// (seed 3 draw 81): the values rest with the input off while the tail of what went in during
// the moves before rings on, 0.107 a third of a second after them, where the set held alone
// plays silence; a judge that looks back only a quarter of a second takes that tail for a
// runaway. Looked back at over the tail's whole length, every stretch stays within 0.9 of
// the sets held: the law, and no growth. Every value moving on calls of random length (seed
// 11103 draw 35, read at 4.9 to 5.7 times a held level on earlier trees and judges) peaks
// at 0.81 of the held level of the sets it plays. "Input" on for one period under the
// shortest Reverb Time and off for seven under the longest (seed 6301 draw 3114): what
// went in rings in the long room, 6.1 times the louder set held, within the long set held
// with the input on.
TEST(GuitarCallPatternsKnown, EchoReverbDrawsOfTheSearch)
{
    using namespace fxtest::search;
    const Draw rows[] = {
        {22050.0f, Lengths::Fixed, 1, 0, 4, false, 44100, 2452581702u,
         {{2, Move::Ramp, Pace::Calls, 0.984375f, 0.90625f, 8, 3}, {3, Move::Ramp, Pace::Calls, 0.0f, 1.0f, 8, 3}},
         Input::Tone, 2604, 25384, 1984},
        {44100.0f, Lengths::Random64, 63, 3, 15, false, 44100, 2462178638u,
         {{2, Move::Flip, Pace::Calls, 0.0152132446f, 0.035187304f, 3, 1},
          {3, Move::Flip, Pace::Calls, 0.34256503f, 0.859449148f, 3, 1},
          {-1, Move::Flip, Pace::Calls, 0.279987782f, 0.325932682f, 3, 1},
          {1, Move::Flip, Pace::Calls, 0.863721669f, 0.869352221f, 3, 1},
          {0, Move::Flip, Pace::Calls, 0.20085451f, 0.235675603f, 3, 1}}},
        {96000.0f, Lengths::Random4096, 2, 60, 0, false, 44100, 1487733725u,
         {{1, Move::Flip, Pace::Periods, 0.0f, 1.0f, 1, 7},
          {0, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 7},
          {2, Move::Flip, Pace::Periods, 0.0f, 1.0f, 1, 7},
          {3, Move::Flip, Pace::Periods, 1.0f, 0.0f, 1, 7}}},
    };
    const fxtest::Subject s = guitarSubject("RevPelkarEcoShot");
    ASSERT_EQ(s.name, "RevPelkarEcoShot");
    for (const Draw& row : rows) {
        const Verdict v = verdictOf(s, row, familyPlan(s));
        EXPECT_TRUE(v.passes) << describeDraw(row) << " " << v.why;
    }
}

// The echo reverbs' Reverb Time and Reflectivity (and Room Size, if `room`) held `first` for `a` control periods, then
// the other end for `b`, again and again, in 16-frame calls with a clock each (the judge's
// own noise and values otherwise): the peak of each second, and the held level (the larger
// of both ends held in 16-frame calls).
struct DutyRow {
    float rate;
    int a, b;
    float first;
    bool room = false;  // Room Size held in step with them
};

std::vector<double> dutySeconds(const fxtest::Subject& s, const DutyRow& row, int periods, double seconds)
{
    fxtest::TimeBase tb(row.rate, s.bpm);
    std::unique_ptr<QLEffect> fx = fxtest::readied(s, tb.info);
    std::vector<fxtest::Setting> base = fxtest::middleSettings(*fx, s.mix);
    base.insert(base.end(), s.base.begin(), s.base.end());
    for (const fxtest::Setting& b : base)
        fxtest::apply(*fx, b);
    const int frames = (int)std::lround(seconds * row.rate);
    std::vector<float> l = fxtest::noise((size_t)frames, 0xca11u), r = fxtest::noise((size_t)frames, 0xca12u);
    std::vector<double> peaks;
    double peak = 0.0;
    for (int at = 0; at < frames; at += 16) {
        const int p = at / 16;
        const float v = periods == 0 || p % periods < row.a ? row.first : 1.0f - row.first;
        if (row.room)
            fx->setParameter(0, v);
        fx->setParameter(1, v);
        fx->setParameter(2, v);
        fx->clock();
        const int n = std::min(16, frames - at);
        for (int i = at; i < at + n; ++i) {
            l[(size_t)i] *= 0.5f;
            r[(size_t)i] *= 0.5f;
        }
        fx->blockprocess(&l[(size_t)at], &r[(size_t)at], n);
        for (int i = at; i < at + n; ++i) {
            const double m = std::max(std::fabs((double)l[(size_t)i]), std::fabs((double)r[(size_t)i]));
            peak = m == m ? std::max(peak, m) : HUGE_VAL;
            if ((i + 1) % (int)row.rate == 0) {
                peaks.push_back(peak);
                peak = 0.0;
            }
        }
    }
    return peaks;
}

// Each row on both reverbs: within four times its held level (the larger of both ends held),
// no second past 1.5 times the one before, and with the room in step, its last second within
// 1.5 times the larger of the held level and the loudest second of the run's first half.
void expectDutiesBounded(const std::vector<DutyRow>& rows, double seconds)
{
    for (const fxtest::Subject& s : guitartest::guitarSubjects()) {
        if (s.name != "RevPelkarEco" && s.name != "RevPelkarEcoShot")
            continue;
        for (const DutyRow& row : rows) {
            double held = 0.0;
            for (float v : {0.0f, 1.0f})
                for (double p : dutySeconds(s, {row.rate, 1, 0, v, row.room}, 0, 2.0))
                    held = std::max(held, p);
            const std::vector<double> peaks = dutySeconds(s, row, row.a + row.b, seconds);
            const double peak = *std::max_element(peaks.begin(), peaks.end());
            const size_t n = peaks.size();
            const char* room = row.room ? ", the room in step" : "";
            EXPECT_LE(peak, 4.0 * held + 0.05) << s.name << " " << row.rate << " Hz, " << row.a << " periods at "
                                               << row.first << ", " << row.b << " at " << 1.0f - row.first << room;
            EXPECT_LE(peaks[n - 1], 1.5 * (std::max(peaks[n - 2], held) + 0.05))
                << s.name << " " << row.rate << " Hz, " << row.a << " / " << row.b << room;
            if (row.room) {
                const double early = std::max(held, *std::max_element(peaks.begin(), peaks.begin() + n / 2));
                EXPECT_LE(peaks[n - 1], 1.5 * early) << s.name << " " << row.rate << " Hz, " << row.a << " / "
                                                     << row.b << room << ", against its first half";
            }
        }
    }
}

// Before a switch of the damping had to be paid for by what the lanes lost since, its guard
// acted only on moves within a control period of the last: these duties, whose moves come
// several periods apart while the decay and reflectivity swing between their ends, pumped
// the loops up 4 to 9 times a second (at 96 kHz, 9 periods at 0 and 2 at 1: 6.9e7 after
// 10 s; at 48 kHz, 1 at 1 and 5 at 0: 9.2e4). Each must stay within four times its held
// level, and no second may grow past 1.5 times the one before.
TEST(GuitarCallPatternsKnown, EchoReverbDampingAtUnequalDuties)
{
    const std::vector<DutyRow> rows = {
        {96000.0f, 9, 2, 0.0f}, {96000.0f, 8, 1, 0.0f}, {96000.0f, 2, 9, 1.0f}, {96000.0f, 1, 8, 1.0f},
        {48000.0f, 1, 5, 1.0f}, {48000.0f, 5, 1, 0.0f}, {48000.0f, 1, 2, 1.0f}, {44100.0f, 2, 4, 1.0f},
    };
#if defined(__SANITIZE_ADDRESS__)
    const double seconds = 3.0;
#else
    const double seconds = 5.0;
#endif
    expectDutiesBounded(rows, seconds);
}

// Room Size ramped from end to end and back in a few steps on ticks a few frames apart: the
// room's glide, counted in ticks, then lasts about one cycle of the ramp, and every read
// swings to and fro through its line, reading samples again and skipping others on almost
// every frame. Before a sample read again from an all-pass line counted for what it makes
// through the stage (1 / (1 - 0.667^2) times its square), those reads made more than their
// credit paid for, the plain lines' skips giving back what the all-pass lines' rereads
// spent, and the loops grew: at 22.05 kHz in 4-frame calls with a clock each and a step every
// period, about 1.13 times a second (the room alone 245 after 12 s; with Reverb Time in step
// 1.4e6 after 20 s). The search's two draws, and that timing for 20 s in both classes, the
// room alone and with the other values: each within its held level's bound, and no growth
// (its last five seconds no louder than 1.5 times the loudest second of its second quarter:
// a loop growing 1.1 times a second rises 2.6 times between them).
//
// Room Size, Reverb Time and Reflectivity ramped between values inside their ranges on
// 1-frame calls with a clock before each, a step every two periods (seed 101 draw 4604,
// both classes): the room glides up and back every 32 frames at 44.1 kHz, its reads coming
// back over a few samples a frame. A read scaled to nothing still put the samples it came
// back over into its line again, and what that asked beyond the credit was forgiven: the
// second reverb grew 1.94 times a second, to 1,321 (held 1.48) after 12 s, the first as
// fast (1,280). Room Size and Reverb Time alone grew too, more slowly; Input and the mix
// change nothing.
TEST(GuitarCallPatternsKnown, EchoReverbRoomRampedOnTicksAFewFramesApart)
{
    using namespace fxtest::search;
    expectGuitarKnownDrawsPass({
        {"RevPelkarEco",
         {22050.0f, Lengths::Fixed, 4, 0, 0, true, 132300, 157690248u,
          {{2, Move::Ramp, Pace::Periods, 1.0f, 0.0f, 8, 1},
           {0, Move::Ramp, Pace::Periods, 1.0f, 0.0f, 8, 1},
           {-1, Move::Ramp, Pace::Periods, 1.0f, 0.0f, 8, 1},
           {1, Move::Ramp, Pace::Periods, 1.0f, 0.0f, 8, 1}}}},
        {"RevPelkarEcoShot",
         {22050.0f, Lengths::Fixed, 4, 0, 7, true, 132300, 2963921615u,
          {{2, Move::Ramp, Pace::Periods, 0.0f, 1.0f, 8, 1},
           {-1, Move::Ramp, Pace::Periods, 0.0f, 1.0f, 8, 1},
           {0, Move::Ramp, Pace::Periods, 0.0f, 1.0f, 8, 1},
           {1, Move::Ramp, Pace::Periods, 0.0f, 1.0f, 8, 1},
           {3, Move::Ramp, Pace::Periods, 0.0f, 1.0f, 8, 1}},
          Input::Tone, 7567}},
        {"RevPelkarEcoShot",
         {44100.0f, Lengths::Fixed, 1, 0, 3, true, 132300, 2203553831u,
          {{0, Move::Ramp, Pace::Periods, 0.046875f, 0.484375f, 8, 2},
           {2, Move::Ramp, Pace::Periods, 0.28125f, 1.0f, 8, 2},
           {3, Move::Ramp, Pace::Periods, 0.4375f, 0.75f, 8, 2},
           {-1, Move::Ramp, Pace::Periods, 1.0f, 0.0f, 8, 2},
           {1, Move::Ramp, Pace::Periods, 0.359375f, 0.875f, 8, 2}}}},
        {"RevPelkarEco",
         {44100.0f, Lengths::Fixed, 1, 0, 3, true, 132300, 2203553831u,
          {{0, Move::Ramp, Pace::Periods, 0.046875f, 0.484375f, 8, 2},
           {2, Move::Ramp, Pace::Periods, 0.28125f, 1.0f, 8, 2},
           {-1, Move::Ramp, Pace::Periods, 1.0f, 0.0f, 8, 2},
           {1, Move::Ramp, Pace::Periods, 0.359375f, 0.875f, 8, 2}}}},
    });
#if defined(__SANITIZE_ADDRESS__)
    const int seconds = 12;  // the sanitized build: still five times the growth's doubling
#else
    const int seconds = 20;
#endif
    for (const char* name : {"RevPelkarEco", "RevPelkarEcoShot"})
        for (const std::vector<int>& indices : {std::vector<int>{0}, std::vector<int>{0, 1, 2, -1}}) {
            Draw w{22050.0f, Lengths::Fixed, 4, 0, 0, true, seconds * 44100, 1u, {}};
            for (int index : indices)
                w.lanes.push_back({index, Move::Ramp, Pace::Periods, 1.0f, 0.0f, 8, 1});
            const fxtest::Subject s = guitarSubject(name);
            const fxtest::CallPatternPlan plan = familyPlan(s);
            const Verdict v = verdictOf(s, w, plan);
            EXPECT_TRUE(v.passes) << name << " " << describeDraw(w) << " " << v.why;
            const std::vector<double> sec = fxtest::search::detail::runDraw(s, w, plan, false).outcome.seconds;
            ASSERT_EQ(sec.size(), (size_t)seconds);
            const double second = *std::max_element(sec.begin() + seconds / 4, sec.begin() + seconds / 2);
            const double last = *std::max_element(sec.end() - 5, sec.end());
            EXPECT_LE(last, 1.5 * second) << name << " " << describeDraw(w);
        }
}

// The room swept across a tone (seed 94 draw 2726): every value ramped between 0.67 and 0.97
// on each 3-frame call after a stay, one clock a period, a 302 Hz tone at 22.05 kHz. The
// ramps peak at 2.42, 4.7 times the sets handed over held, and stay at 1.9 to 2.2 for a
// minute with no trend; on the way between those sets the lines' resonances play the tone
// at up to 1.21 held, which bounds it (the family's plan: the room glides).
TEST(GuitarCallPatternsKnown, EchoReverbRoomSweptAcrossATone)
{
    using namespace fxtest::search;
    expectGuitarKnownDrawsPass({
        {"RevPelkarEco",
         {22050.0f, Lengths::Fixed, 3, 0, 0, false, 132300, 1577299032u,
          {{0, Move::Ramp, Pace::Calls, 0.96875f, 0.671875f, 4, 1},
           {2, Move::Ramp, Pace::Calls, 0.96875f, 0.671875f, 4, 1},
           {1, Move::Ramp, Pace::Calls, 0.96875f, 0.671875f, 4, 1},
           {-1, Move::Ramp, Pace::Calls, 0.96875f, 0.671875f, 4, 1}},
          Input::Tone, 302, 101291, 0}},
    });
}

// The same kind of ramps searched over their timing: the four rates, calls of 1 to 16 frames
// after a first call of a few, a clock before every call or one a period, 4, 8 or 16 steps
// each way, a step every one or two periods or calls, the room alone or with others of the
// values, each from end to end or between two values inside its range, each draw judged as
// the search judges it, over six seconds (its growth run on to four times that when it
// rises). Where the glide and the ramp's cycle meet (22.05 kHz, 4-frame calls clocked each,
// 8 steps a period) the unmended reads grew as above.
TEST(GuitarCallPatternsKnown, EchoReverbRoomRampsSearchedOverTheirTiming)
{
    using namespace fxtest::search;
    std::mt19937 rng(63);
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f};
    const int lengths[] = {1, 2, 3, 4, 5, 6, 8, 12, 16};
    const int steps[] = {4, 8, 16};
#if defined(__SANITIZE_ADDRESS__)
    const int draws = 6;
#else
    const int draws = 24;
#endif
    for (int i = 0; i < draws; ++i) {
        // The worst timing first, then draws about it.
        const bool worst = i < 2;
        const float rate = worst ? 22050.0f : rates[rng() % 4];
        const int length = worst ? 4 : lengths[rng() % 9];
        const bool everyCall = worst || rng() % 3 != 0;
        const int n = worst ? 8 : steps[rng() % 3], every = worst ? 1 : 1 + (int)(rng() % 2);
        const Pace pace = worst || rng() % 3 != 0 ? Pace::Periods : Pace::Calls;
        const bool down = worst || rng() % 2 == 0;
        const float from = down ? 1.0f : 0.0f;
        // Half the draws ramp each value between two ends drawn inside its range (sixty-fourths).
        const bool inside = !worst && rng() % 2 == 0;
        const auto lane = [&](int index) {
            if (!inside)
                return Lane{index, Move::Ramp, pace, from, 1.0f - from, n, every};
            const float a = (float)(rng() % 65) / 64.0f, b = (float)(rng() % 65) / 64.0f;
            return Lane{index, Move::Ramp, pace, a, b, n, every};
        };
        Draw w{rate, Lengths::Fixed, length, 0, worst ? 0 : (int)(rng() % 8), everyCall, 6 * 44100, (uint32_t)rng(),
               {lane(0)}};
        for (int index : {1, 2, -1})
            if (rng() % 2 == 0)
                w.lanes.push_back(lane(index));
        const fxtest::Subject s = guitarSubject(i % 2 == 0 ? "RevPelkarEco" : "RevPelkarEcoShot");
        const Verdict v = verdictOf(s, w, familyPlan(s));
        EXPECT_TRUE(v.passes) << s.name << " " << describeDraw(w) << " " << v.why;
    }
}

// Room Size held in step with Reverb Time and Reflectivity: while the room glides, each read
// of a line moves through it at other than one sample of content a frame, so that a growing
// room reads samples again and a shrinking one skips them. Before a read had to pay for what
// it hands out beyond what it takes from its line, the lines, loud while the room grew and
// quiet while it shrank, pumped the loops up: 10 periods at 0 and 8 at 1 at 96 kHz to 323
// times the held level in 20 s (3.5 in the tenth second), 1 and 9 at 22.05 kHz 2.6 times a
// second (1,020 in the tenth), 2 and 6 at 44.1 kHz 1,546 after 20 s, 1 and 7 at 96 kHz 1.36
// times a second.
TEST(GuitarCallPatternsKnown, EchoReverbRoomInStepWithTheDecay)
{
    const std::vector<DutyRow> rows = {
        {96000.0f, 10, 8, 0.0f, true},
        {22050.0f, 1, 9, 0.0f, true},
        {44100.0f, 2, 6, 0.0f, true},
        {96000.0f, 1, 7, 0.0f, true},
    };
    // Ten seconds in every build: the first glides spend the credit a new reverb starts with
    // and crest in seconds 5 to 7, which a shorter run would end on and take for growth.
    expectDutiesBounded(rows, 10.0);
}

}  // namespace
