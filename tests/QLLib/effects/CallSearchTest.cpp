// The searching judge itself: a small gain that pumps only under one axis of the calling
// contract (call lengths in turn, moves off its own tick, an unequal duty, stepped ramps, a
// rate above 90 kHz, or a kick that only the reference held at its own rate sees) is found
// by the test command's budget of draws from its seed, and its twin without the fault passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/QLLib/effects/CallSearch.h"

namespace callsearchtest {

using namespace fxtest::search;

enum class Axis {
    None,
    InTurn,       // a move after calls of two lengths in turn (a, b, a, b) pumps
    OffTick,      // a move that lands off the gain's own 16-frame tick pumps
    UnequalDuty,  // a move held a different whole number of periods from the hold before it pumps
    Stepped,      // a small move in the direction of the move before it pumps
    HighRate,     // every move pumps, above 90 kHz only
    RateKick,     // the held level falls with the rate; above 90 kHz a move kicks 6 times that level
    // The axes a draw reaches since: each fault pumps hard (a few dozen moves run it away).
    StayBurst,    // a move within 256 frames of the last, after a rest of 0.4 s or more, pumps (30 of them)
    AfterSilence, // a move while the input is silent pumps
    OffGrid,      // a move to a value off the grid of 1/512 pumps
    Walked,       // a move that turns back after two or three moves the other way pumps
};

class AxisGain : public QLEffect {
public:
    AxisGain(QLSystemInfo& info, Axis a)
        : QLEffect(9004, 1, info, nullptr), axis(a), high(info.sampleRate > 90000.0f), rate(info.sampleRate),
          gain(a == Axis::RateKick ? 44100.0f / info.sampleRate : 1.0f)
    {
        values[0] = 0.5f;
    }

    void setParameter(unsigned int index, float value) override
    {
        const float step = value - values[0];
        storeValue(index, value);
        if (!running)
            return;
        const int sinceLast = frames - lastMove;
        bool pumps = false;
        switch (axis) {
        case Axis::InTurn:
            pumps = calls[0] == calls[2] && calls[1] == calls[3] && calls[0] != calls[1];
            break;
        case Axis::OffTick:
            pumps = frames % 16 != 0;
            break;
        case Axis::UnequalDuty:
            pumps = sinceLast % 16 == 0 && held % 16 == 0 && sinceLast != held;
            break;
        case Axis::Stepped:
            pumps = step * lastStep > 0.0f && std::fabs(step) < 0.3f;
            break;
        case Axis::HighRate:
            pumps = high;
            break;
        case Axis::RateKick:
            kick = high;
            break;
        case Axis::StayBurst:
            if (sinceLast >= (int)(0.4f * rate))
                charged = 30;
            pumps = charged > 0 && sinceLast <= 256;
            charged -= pumps ? 1 : 0;
            break;
        case Axis::AfterSilence:
            pumps = silent;
            break;
        case Axis::OffGrid:
            pumps = value * 512.0f != std::floor(value * 512.0f);
            break;
        case Axis::Walked:
            pumps = step * lastStep < 0.0f && (run == 2 || run == 3);
            break;
        case Axis::None:
            break;
        }
        run = step * lastStep > 0.0f ? run + 1 : 1;
        if (pumps)
            pumped = axis >= Axis::StayBurst ? pumped * 1.2f + 0.01f : pumped * 1.05f + 0.001f;
        held = sinceLast;
        lastMove = frames;
        lastStep = step;
    }

    void blockprocess(float* l, float* r, int n) override
    {
        silent = true;
        for (int i = 0; i < n; ++i)
            silent = silent && l[i] == 0.0f && r[i] == 0.0f;
        const float g = gain + pumped;
        for (int i = 0; i < n; ++i) {
            l[i] *= g;
            r[i] *= g;
        }
        if (kick && n > 0)
            l[0] = 6.0f * 0.5f * gain;
        kick = false;
        for (int i = 3; i > 0; --i)
            calls[i] = calls[i - 1];
        calls[0] = n;
        frames += n;
        running = true;
    }

private:
    Axis axis;
    bool high;
    float rate;
    float gain;
    float pumped = 0.0f, lastStep = 0.0f;
    int calls[4] = {0, 0, 0, 0};
    int frames = 0, lastMove = 0, held = 0, charged = 0, run = 0;
    bool kick = false, running = false, silent = false;
};

fxtest::Subject subject(Axis a)
{
    return {"AxisGain", -1000, [a](QLSystemInfo& info) { return (QLEffect*)new AxisGain(info, a); }, {}, false};
}

TEST(CallSearchJudge, FindsAGainThatPumpsOnlyUnderOneAxisAndPassesItsTwin)
{
    const struct {
        const char* name;
        Axis axis;
    } rows[] = {
        {"calls of two lengths in turn", Axis::InTurn},
        {"moves off its own tick", Axis::OffTick},
        {"an unequal duty", Axis::UnequalDuty},
        {"stepped ramps", Axis::Stepped},
        {"above 90 kHz", Axis::HighRate},
        {"a kick seen against the held level at 96 kHz", Axis::RateKick},
        {"a stay, then a dense burst", Axis::StayBurst},
        {"moves while the input is silent", Axis::AfterSilence},
        {"values off the grid", Axis::OffGrid},
        {"a random walk", Axis::Walked},
    };
    // The sanitized build runs a tenth of the draws: the same seed's first draws.
    const int draws = kTestDraws;
    Budget b;
    b.draws = draws;
    for (const auto& row : rows) {
        const ::testing::AssertionResult r = searchCallPatterns(subject(row.axis), {}, b);
        EXPECT_FALSE(r) << row.name << ": no draw found it";
    }
    EXPECT_TRUE(searchCallPatterns(subject(Axis::None), {}, b));
}

// Each axis is seen by the draw that carries it, and not by a draw without it.
TEST(CallSearchJudge, EachAxisFailsOnlyTheDrawThatCarriesIt)
{
    const Lane everyCall{0, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 1};
    const Lane everyPeriod{0, Move::Flip, Pace::Periods, 0.0f, 1.0f, 1, 1};
    const Lane unequal{0, Move::Flip, Pace::Periods, 0.0f, 1.0f, 6, 1};
    const Lane quarters{0, Move::Ramp, Pace::Calls, 0.0f, 1.0f, 4, 1};
    const struct {
        const char* name;
        Axis axis;
        Draw with, without;
    } rows[] = {
        {"in turn", Axis::InTurn, {44100.0f, Lengths::InTurn, 3, 5, 0, true, 44100, 0u, {everyCall}},
         {44100.0f, Lengths::Fixed, 4, 4, 0, true, 44100, 0u, {everyCall}}},
        {"off the tick", Axis::OffTick, {44100.0f, Lengths::Fixed, 16, 16, 1, true, 44100, 0u, {everyPeriod}},
         {44100.0f, Lengths::Fixed, 16, 16, 0, true, 44100, 0u, {everyPeriod}}},
        {"unequal duty", Axis::UnequalDuty, {44100.0f, Lengths::Fixed, 16, 16, 0, false, 44100, 0u, {unequal}},
         {44100.0f, Lengths::Fixed, 16, 16, 0, false, 44100, 0u, {everyPeriod}}},
        {"stepped ramp", Axis::Stepped, {44100.0f, Lengths::Fixed, 1, 1, 0, false, 44100, 0u, {quarters}},
         {44100.0f, Lengths::Fixed, 1, 1, 0, false, 44100, 0u, {everyCall}}},
        {"above 90 kHz", Axis::HighRate, {96000.0f, Lengths::Fixed, 7, 7, 0, false, 44100, 0u, {everyCall}},
         {48000.0f, Lengths::Fixed, 7, 7, 0, false, 44100, 0u, {everyCall}}},
        {"the held level at its own rate", Axis::RateKick,
         {96000.0f, Lengths::Fixed, 7, 7, 0, false, 44100, 0u, {everyPeriod}},
         {48000.0f, Lengths::Fixed, 7, 7, 0, false, 44100, 0u, {everyPeriod}}},
    };
    const Lane offGrid{0, Move::Flip, Pace::Calls, 0.3f, 0.7f, 1, 1};
    const Lane onGrid{0, Move::Flip, Pace::Calls, 0.25f, 0.75f, 1, 1};
    const Lane walked{0, Move::Walk, Pace::Calls, 0.0f, 1.0f, 8, 1};
    const Draw burst{44100.0f, Lengths::Fixed, 16, 16, 0, true, 3 * 44100, 0u, {everyCall}, Input::Noise, 0, 44100, 0};
    const Draw onsets{44100.0f, Lengths::Fixed, 16, 16, 0, true, 44100, 0u, {everyCall}, Input::Onsets, 300};
    const struct {
        const char* name;
        Axis axis;
        Draw with, without;
    } further[] = {
        {"a stay, then a dense burst", Axis::StayBurst, burst,
         {44100.0f, Lengths::Fixed, 16, 16, 0, true, 3 * 44100, 0u, {everyCall}}},
        {"onsets after silence", Axis::AfterSilence, onsets,
         {44100.0f, Lengths::Fixed, 16, 16, 0, true, 44100, 0u, {everyCall}}},
        {"an impulse train", Axis::AfterSilence,
         {44100.0f, Lengths::Fixed, 16, 16, 0, true, 44100, 0u, {everyCall}, Input::Impulses, 1000},
         {44100.0f, Lengths::Fixed, 16, 16, 0, true, 44100, 0u, {everyCall}, Input::Tone, 1000}},
        {"values off the grid", Axis::OffGrid, {44100.0f, Lengths::Fixed, 16, 16, 0, true, 44100, 0u, {offGrid}},
         {44100.0f, Lengths::Fixed, 16, 16, 0, true, 44100, 0u, {onGrid}}},
        {"a random walk", Axis::Walked, {44100.0f, Lengths::Fixed, 16, 16, 0, true, 44100, 7u, {walked}},
         {44100.0f, Lengths::Fixed, 16, 16, 0, true, 44100, 7u, {quarters}}},
    };
    for (const auto& row : further) {
        const fxtest::Subject s = subject(row.axis);
        const Verdict with = verdictOf(s, row.with, {}), without = verdictOf(s, row.without, {});
        EXPECT_FALSE(with.passes) << row.name << ": " << describeDraw(row.with);
        EXPECT_TRUE(without.passes) << row.name << ": " << describeDraw(row.without) << " " << without.why;
    }
    for (const auto& row : rows) {
        const fxtest::Subject s = subject(row.axis);
        const Verdict with = verdictOf(s, row.with, {}), without = verdictOf(s, row.without, {});
        EXPECT_FALSE(with.passes) << row.name << ": " << describeDraw(row.with);
        EXPECT_TRUE(without.passes) << row.name << ": " << describeDraw(row.without) << " " << without.why;
    }
}

// A gain whose wet path glides to 1 + 7 v over about 20 ms and is mixed with the dry signal
// by the owner's mix; `Pumps`: every move also pumps it a little, growing from move to move.
// `Crests`: the gain is 2.5 times in the third second from its first move and 1 otherwise.
// `Grows`: from its first move the gain grows 1.6 times a second.
// `GrowsSlowly`: as `Grows`, 1.2 times a second. `RisesThenFalls`: 2 times in the third
// second, then from 1 up 1.25 times a second until 8.5 s, then 1 again. `CrestsLast`: 1.25
// times louder each of its first three seconds (until 2.9 s), then half as loud, and 4 times
// in the twelfth second alone; `CrestsThenGrows`: the same, growing 1.25 times a second from the twelfth.
enum class Wet { Glides, Pumps, Crests, Grows, GrowsSlowly, RisesThenFalls, CrestsLast, CrestsThenGrows };

class WetGain : public QLEffect {
public:
    WetGain(QLSystemInfo& info, Wet k)
        : QLEffect(9005, 1, info, nullptr), kind(k), second((int)info.sampleRate),
          glide(1.0f - std::exp(-1.0f / (0.02f * info.sampleRate))),
          perSample((float)std::pow(k == Wet::GrowsSlowly ? 1.2 : 1.6, 1.0 / (double)info.sampleRate))
    {
        values[0] = 0.0f;
    }

    void setParameter(unsigned int index, float value) override
    {
        storeValue(index, value);
        if (!running)
            return;
        if (kind == Wet::Pumps)
            pumped = pumped * 1.05f + 0.001f;
        if (firstMove < 0)
            firstMove = frames;
    }

    void blockprocess(float* l, float* r, int n) override
    {
        const float target = 1.0f + 7.0f * values[0];
        for (int i = 0; i < n; ++i) {
            gain += (target - gain) * glide;
            float g = gain + pumped;
            if (firstMove >= 0 && kind == Wet::Crests && (frames + i - firstMove) / second == 2)
                g *= 2.5f;
            if (firstMove >= 0 && kind == Wet::RisesThenFalls) {
                const float t = (float)(frames + i - firstMove) / (float)second;
                g *= t >= 2.0f && t < 3.0f ? 2.0f : t >= 3.0f && t < 8.5f ? std::pow(1.25f, t - 3.0f) : 1.0f;
            }
            if (firstMove >= 0 && (kind == Wet::CrestsLast || kind == Wet::CrestsThenGrows)) {
                const float t = (float)(frames + i - firstMove) / (float)second;
                g *= t < 2.9f    ? std::pow(1.25f, std::floor(t))
                     : t < 11.0f ? 0.5f
                     : t < 12.0f ? 4.0f
                                 : (kind == Wet::CrestsLast ? 0.5f : 4.0f * std::pow(1.25f, t - 12.0f));
            }
            if (firstMove >= 0 && (kind == Wet::Grows || kind == Wet::GrowsSlowly))
                grown *= perSample;
            g *= grown;
            l[i] *= dryGain + wetGain * g;
            r[i] *= dryGain + wetGain * g;
        }
        frames += n;
        running = true;
    }

private:
    Wet kind;
    int second;
    float glide, perSample;
    float gain = 1.0f, pumped = 0.0f, grown = 1.0f;
    int frames = 0, firstMove = -1;
    bool running = false;
};

fxtest::Subject wetSubject(Wet k)
{
    return {"WetGain", -1000, [k](QLSystemInfo& info) { return (QLEffect*)new WetGain(info, k); }, {}, true};
}

// The wet path builds up at the values it holds while the mix hides it, and plays that out
// once the mix turns up: the value at 1 for 6 calls with the mix dry, then at 0 for 1 call
// with the mix wet, plays the glide down from 8 times the input, which only the value held
// at 1 and wet shows. The reference holds every value set also at the wettest mix the draw
// visits; a wet path that pumps at each move is still found.
TEST(CallSearchJudge, HoldsEachValueSetAtTheWettestMixTheDrawVisits)
{
    const Draw hidden{44100.0f, Lengths::Fixed, 64, 64, 0, true, 44100, 0u,
                      {{0, Move::Flip, Pace::Calls, 1.0f, 0.0f, 6, 1}, {-1, Move::Flip, Pace::Calls, 0.0f, 1.0f, 6, 1}}};
    const Verdict glides = verdictOf(wetSubject(Wet::Glides), hidden, {});
    EXPECT_TRUE(glides.passes) << glides.why;
    EXPECT_FALSE(verdictOf(wetSubject(Wet::Pumps), hidden, {}).passes);
}

// A last second that passes every second before it is growth only if the draw, run on to
// four times its length, still ends on its loudest second: a crest the moves bring once
// passes, a gain that keeps growing does not.
TEST(CallSearchJudge, GrowthIsALoudestSecondThatStaysTheLastOnALongerRun)
{
    const Lane everyCall{0, Move::Flip, Pace::Calls, 0.0f, 0.0625f, 1, 1};
    const Draw threeSeconds{44100.0f, Lengths::Fixed, 64, 64, 0, true, 3 * 44100, 0u, {everyCall}};
    const Verdict crest = verdictOf(wetSubject(Wet::Crests), threeSeconds, {});
    EXPECT_TRUE(crest.passes) << crest.why;
    const Verdict grows = verdictOf(wetSubject(Wet::Grows), threeSeconds, {});
    EXPECT_FALSE(grows.passes);
    // The run on is four times the draw: a level that rises along a line until 8.5 s and
    // falls back has fallen by the run on's last second (run on three times, it would still
    // rise there).
    const Verdict falls = verdictOf(wetSubject(Wet::RisesThenFalls), threeSeconds, {});
    EXPECT_TRUE(falls.passes) << falls.why;
    // Slower growth, 1.2 times a second, never passes 1.5 from one second to the next: the
    // line through the seconds' peaks rises, on the run on as well.
    const Verdict slowly = verdictOf(wetSubject(Wet::GrowsSlowly), threeSeconds, {});
    EXPECT_FALSE(slowly.passes);
    const Verdict still = verdictOf(wetSubject(Wet::Glides), threeSeconds, {});
    EXPECT_TRUE(still.passes) << still.why;
}

// A line through the run on's seconds that rises only by its last second, or one on onsets
// (whose seconds swing with the input), is judged on a run on four times as long again: a
// crest on the twelfth second passes, the same crest that goes on growing does not, and on
// onsets slow growth is still found.
TEST(CallSearchJudge, ACrestOnTheRunOnsLastSecondIsRunOnAgain)
{
    const Lane everyCall{0, Move::Flip, Pace::Calls, 0.0f, 0.0625f, 1, 1};
    Draw threeSeconds{44100.0f, Lengths::Fixed, 64, 64, 0, true, 3 * 44100, 0u, {everyCall}};
    const Verdict crest = verdictOf(wetSubject(Wet::CrestsLast), threeSeconds, {});
    EXPECT_TRUE(crest.passes) << crest.why;
    const Verdict grows = verdictOf(wetSubject(Wet::CrestsThenGrows), threeSeconds, {});
    EXPECT_FALSE(grows.passes);
    threeSeconds.input = Input::Onsets;
    threeSeconds.inputParam = 666;
    const Verdict onsets = verdictOf(wetSubject(Wet::GrowsSlowly), threeSeconds, {});
    EXPECT_FALSE(onsets.passes);
    const Verdict still = verdictOf(wetSubject(Wet::Glides), threeSeconds, {});
    EXPECT_TRUE(still.passes) << still.why;
}

// A gain of 1 + spread v that, once its value has stayed 0.3 s after a move, sets one
// sample to `kick` (0: never).
class LevelKick : public QLEffect {
public:
    LevelKick(QLSystemInfo& info, float spread, float kick)
        : QLEffect(9006, 1, info, nullptr), spread(spread), kick(kick), quiet((int)(0.3f * info.sampleRate))
    {
        values[0] = 0.0f;
    }

    void setParameter(unsigned int index, float value) override
    {
        storeValue(index, value);
        moved = running;
        still = 0;
    }

    void blockprocess(float* l, float* r, int n) override
    {
        const float g = 1.0f + spread * values[0];
        for (int i = 0; i < n; ++i) {
            l[i] *= g;
            r[i] *= g;
        }
        still += n;
        if (moved && kick > 0.0f && still >= quiet && n > 0) {
            l[n - 1] = kick;
            moved = false;
        }
        running = true;
    }

private:
    float spread, kick;
    int quiet, still = 0;
    bool moved = false, running = false;
};

fxtest::Subject kickSubject(float spread, float kick)
{
    return {"LevelKick", -1000, [=](QLSystemInfo& info) { return (QLEffect*)new LevelKick(info, spread, kick); }, {},
            false};
}

// A one-pole low-pass near 100 Hz, ten times over, whose input turns over (times -1) at
// every move of its value: held, a tone of 9647 Hz peaks near 0.1 and noise near 1; turned over on every 16-frame call, the tone meets the seventh harmonic of the turns
// (1378 Hz) and leaves a sideband near 0 Hz that passes whole, as a filter moved at the pace
// of the flips carries a tone into its band. `pumps`: every move also raises its gain.
class Sidebands : public QLEffect {
public:
    Sidebands(QLSystemInfo& info, bool pumps) : QLEffect(9007, 1, info, nullptr), pumps(pumps)
    {
        values[0] = 0.0f;
    }

    void setParameter(unsigned int index, float value) override
    {
        storeValue(index, value);
        sign = -sign;
        if (pumps)
            gain *= 1.01f;
    }

    void blockprocess(float* l, float* r, int n) override
    {
        for (int i = 0; i < n; ++i) {
            lowL += 0.0142f * (sign * l[i] - lowL);
            lowR += 0.0142f * (sign * r[i] - lowR);
            l[i] = gain * lowL;
            r[i] = gain * lowR;
        }
    }

private:
    bool pumps;
    float sign = 1.0f, gain = 10.0f, lowL = 0.0f, lowR = 0.0f;
};

fxtest::Subject sidebandsSubject(bool pumps)
{
    return {"Sidebands", -1000, [=](QLSystemInfo& info) { return (QLEffect*)new Sidebands(info, pumps); }, {},
            false};
}

// A class that spreads its input has a tone and an impulse train held on noise as well, and
// its tone swept over the band: its sideband (0.59) stays within that bound and not within
// the tone's own (4 x 0.096 + 0.05), and a twin that pumps at every move stays within
// neither. The sweep finds the low-pass's gain of ten near 0 Hz (about 4.9), which noise
// (1.08) does not; an impulse train is held on noise alone.
TEST(CallSearchJudge, AClassThatSpreadsItsInputIsHeldOnNoiseToo)
{
    const Draw tone{44100.0f, Lengths::Fixed, 16, 16, 0, true, 44100, 0u,
                    {{0, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 1}}, Input::Tone, 9647};
    fxtest::CallPatternPlan spreads;
    spreads.spreadsItsInput = true;
    const Verdict own = verdictOf(sidebandsSubject(false), tone, {});
    EXPECT_FALSE(own.passes);
    const Verdict onNoise = verdictOf(sidebandsSubject(false), tone, spreads);
    EXPECT_TRUE(onNoise.passes) << onNoise.why;
    EXPECT_FALSE(verdictOf(sidebandsSubject(true), tone, spreads).passes);
    Draw impulses = tone;
    impulses.input = Input::Impulses;
    impulses.inputParam = 4000;
    const Draw noise{44100.0f, Lengths::Fixed, 16, 16, 0, true, 44100, 0u, {tone.lanes[0]}};
    const double onImpulses = detail::heldPeak(sidebandsSubject(false), impulses, {0.0f}, {});
    const double held = detail::heldPeak(sidebandsSubject(false), noise, {0.0f}, spreads);
    EXPECT_LT(onImpulses, 0.5 * held);
    EXPECT_EQ(detail::heldPeak(sidebandsSubject(false), impulses, {0.0f}, spreads), held);
    const double swept = detail::heldPeak(sidebandsSubject(false), tone, {0.0f}, spreads);
    EXPECT_GT(swept, 4.0 * held);
    EXPECT_LT(swept, 5.0);
}

// Each stretch is bounded by the values that played in it and shortly before: a kick of six
// times the quiet set's level, 0.3 s into that set, passes the loud set's bound (eight times
// the quiet level) and not its own. Without the kick, the same draw passes.
TEST(CallSearchJudge, BoundsEachStretchByTheValuesPlayingThen)
{
    const Draw w{44100.0f, Lengths::Fixed, 4096, 4096, 0, true, 3 * 44100, 0u,
                 {{0, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 8}}};
    const Verdict kicked = verdictOf(kickSubject(7.0f, 3.0f), w, {});
    EXPECT_FALSE(kicked.passes);
    const Verdict plain = verdictOf(kickSubject(7.0f, 0.0f), w, {});
    EXPECT_TRUE(plain.passes) << plain.why;
}

// The bound is plan.few times the held level, plus the slack: 4 x 0.49999 + 0.05 over the
// half-scale noise, so a kick of 2.04 passes and one of 2.07 or 2.15 does not (with the
// slack multiplied too, the bound would be 2.2).
TEST(CallSearchJudge, TheBoundIsFewTimesTheHeldLevelPlusTheSlack)
{
    const Draw w{44100.0f, Lengths::Fixed, 4096, 4096, 0, true, 44100, 0u,
                 {{0, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 8}}};
    const struct {
        float kick;
        bool passes;
    } rows[] = {{2.04f, true}, {2.07f, false}, {2.15f, false}};
    for (const auto& row : rows) {
        const Verdict v = verdictOf(kickSubject(0.0f, row.kick), w, {});
        EXPECT_EQ(v.passes, row.passes) << row.kick << ": " << v.why;
    }
}

// A plan may bound the draws on a tone or an impulse train by a few times of their own: with
// 6 on a tone and 8 on impulses, a kick of 3.0 over a tone of 0.5 passes (bound 3.05) and one
// of 3.1 does not, 4.0 over impulses of 0.5 passes and 4.1 does not, while noise and onsets
// keep the plan's 4 (2.07 fails). A plan that gives no bound of its own for a tone keeps 4.
TEST(CallSearchJudge, ATonesOrAnImpulseTrainsBoundIsThePlansOwnForThem)
{
    fxtest::CallPatternPlan both;
    both.fewOnTone = 6.0;
    both.fewOnImpulses = 8.0;
    fxtest::CallPatternPlan impulsesOnly;
    impulsesOnly.fewOnImpulses = 8.0;
    const struct {
        Input input;
        int param;
        float kick;
        bool ownToneBound;
        bool passes;
    } rows[] = {
        {Input::Tone, 1000, 3.0f, true, true},        {Input::Tone, 1000, 3.1f, true, false},
        {Input::Impulses, 100, 4.0f, true, true},     {Input::Impulses, 100, 4.1f, true, false},
        {Input::Noise, 0, 2.04f, true, true},         {Input::Noise, 0, 2.07f, true, false},
        {Input::Onsets, 300, 2.07f, true, false},     {Input::Tone, 1000, 3.0f, false, false},
    };
    for (const auto& row : rows) {
        const Draw w{44100.0f, Lengths::Fixed, 4096, 4096, 0, true, 44100, 0u,
                     {{0, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 8}}, row.input, row.param};
        const Verdict v = verdictOf(kickSubject(0.0f, row.kick), w, row.ownToneBound ? both : impulsesOnly);
        EXPECT_EQ(v.passes, row.passes) << (int)row.input << " " << row.kick << ": " << v.why;
    }
}

// Calls of random length run from 1 to 4096 frames, and the search draws them.
TEST(CallSearchJudge, RandomCallsRunUpTo4096Frames)
{
    const Draw w{44100.0f, Lengths::Random4096, 1, 1, 0, true, 4000 * 4096, 12345u, {}};
    int least = 1 << 30, most = 0;
    detail::eachPiece(w, 4000 * 2048, [&](int, int n, int, int, bool) {
        least = std::min(least, n);
        most = std::max(most, n);
    });
    EXPECT_LE(least, 8);
    EXPECT_GE(most, 4080);
    EXPECT_LE(most, 4096);
    int drawn = 0;
    for (int k = 0; k < 200; ++k)
        drawn += drawNumber(subject(Axis::None), {0}, 1u, k).lengths == Lengths::Random4096 ? 1 : 0;
    EXPECT_GT(drawn, 10);
}

// How the owner hands a draw over: a lead call puts its periods that many frames after the
// class's tick; once a period, calls are cut at its start and clocked there (28 + 4 frames in
// turn come as 16 + 12, then 4); with a clock before every call, calls are whole.
TEST(CallSearchJudge, CutsCallsAtTheOwnersPeriodsAndClocksAsDrawn)
{
    struct Piece {
        int at, n, call, period;
        bool clock;
        bool operator==(const Piece& o) const
        {
            return at == o.at && n == o.n && call == o.call && period == o.period && clock == o.clock;
        }
    };
    auto walk = [](const Draw& w, int frames) {
        std::vector<Piece> v;
        detail::eachPiece(w, frames,
                          [&v](int at, int n, int call, int period, bool clock) { v.push_back({at, n, call, period, clock}); });
        return v;
    };
    const Draw inTurn{44100.0f, Lengths::InTurn, 28, 4, 0, false, 44100, 0u, {}};
    EXPECT_TRUE((walk(inTurn, 64) == std::vector<Piece>{{0, 16, 0, 0, true},
                                                        {16, 12, 0, 1, true},
                                                        {28, 4, 1, 1, false},
                                                        {32, 16, 2, 2, true},
                                                        {48, 12, 2, 3, true},
                                                        {60, 4, 3, 3, false}}));
    const Draw lead{44100.0f, Lengths::Fixed, 16, 16, 1, false, 44100, 0u, {}};
    EXPECT_TRUE((walk(lead, 33) ==
                 std::vector<Piece>{{0, 1, 0, 0, true}, {1, 16, 1, 1, true}, {17, 16, 2, 2, true}}));
    const Draw everyCall{44100.0f, Lengths::InTurn, 28, 4, 0, true, 44100, 0u, {}};
    EXPECT_TRUE((walk(everyCall, 64) == std::vector<Piece>{{0, 28, 0, 0, true},
                                                           {28, 4, 1, 1, true},
                                                           {32, 28, 2, 2, true},
                                                           {60, 4, 3, 3, true}}));
    // A ramp in quarter steps walks up and back, one step a unit.
    const Lane ramp{0, Move::Ramp, Pace::Calls, 0.0f, 1.0f, 4, 1};
    std::vector<float> steps;
    for (int u = 0; u < 9; ++u)
        steps.push_back(valueOf(ramp, u));
    EXPECT_EQ(steps, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f}));
    // A row's seed and draw number give the same draw again.
    const fxtest::Subject s = subject(Axis::None);
    EXPECT_EQ(literal(drawNumber(s, {0}, 7u, 3)), literal(drawNumber(s, {0}, 7u, 3)));
    EXPECT_NE(literal(drawNumber(s, {0}, 7u, 3)), literal(drawNumber(s, {0}, 7u, 4)));
}

}  // namespace callsearchtest

// A fuzzer's input is read as the draw's numbers and then, spent, as zeros for ever: a value
// pair whose low end the spent input picks still gets a high end of its own, and a whole draw
// comes out of every short input.
TEST(CallSearchJudge, AFuzzersInputThatRunsOutStillMakesADraw)
{
    using namespace fxtest::search;
    // 0x0001 asks for two ends drawn from the grid; then the spent input draws 0 for both.
    const uint8_t two[] = {0x00, 0x01};
    ByteDice ends(two, sizeof two);
    float low = -1.0f, high = -1.0f;
    detail::pickEnds(ends, low, high);
    EXPECT_EQ(low, 0.0f);
    EXPECT_EQ(high, 1.0f / 64.0f);

    for (int first = 0; first < 256; ++first)
        for (size_t n = 0; n <= 6; ++n) {
            uint8_t in[6] = {(uint8_t)first, 0x01, 0x00, 0x01, 0x00, 0x01};
            ByteDice dice(in, n);
            const Draw w = drawOf(dice, {0, 1, 2});
            EXPECT_GT(w.frames, 0);
            for (const Lane& lane : w.lanes)
                EXPECT_NE(lane.low, lane.high) << first << " " << n;
        }
}

namespace callsearchtest {

// Classes whose moves play more than the sets they move between, each as the law a plan can
// name, and each with a twin that pumps or plays past that law.
// `Paths`: value 0 picks the input (below 0.5) or a path gliding to 1 + 7 v1 over about
// 20 ms, which runs whatever is picked. `Stops`: value 0 at 0.5 and above plays 8 times the
// input and keeps that gain; below it the class stops and plays the gain it kept, for ever.
// `Glides`: value 0 glides to its new value across each call, the gain 8 at 0.5 and 1 at 0
// and 1. `Steps`: a one-pole low-pass at 500 Hz, whose state a move sets to the input's
// value of the moment. `Crosses`: value 0 is taken at once and value 1 at the clock, the
// gain 8 where both stand at 0.5 or above and 1 otherwise. The twin: each move multiplies
// the gain by 1.05 (`Stops`: keeps 40, five times the loud set's gain; `Steps`: sets the
// state to 4 times the input).
enum class Reach { Paths, Stops, Glides, Steps, Crosses };

class ReachProbe : public QLEffect {
public:
    ReachProbe(QLSystemInfo& info, Reach k, bool twin)
        : QLEffect(9007, 2, info, nullptr), kind(k), twin(twin),
          glide(1.0f - std::exp(-1.0f / (0.02f * info.sampleRate))),
          pole(1.0f - std::exp(-2.0f * 3.14159265f * 500.0f / info.sampleRate))
    {
        values[0] = values[1] = 0.0f;
    }

    void setParameter(unsigned int index, float value) override
    {
        const float was = values[index];
        storeValue(index, value);
        if (!running || was == value)
            return;
        if (twin && kind != Reach::Stops && kind != Reach::Steps)
            pumped *= 1.05f;
        stepped = kind == Reach::Steps;
    }

    bool needsClock() const override { return kind == Reach::Crosses; }
    void clock() override { clocked = values[1]; }

    void blockprocess(float* l, float* r, int n) override
    {
        if (!running)
            at = values[0];
        const float target = values[0], step = (target - at) / (float)std::max(1, n);
        for (int i = 0; i < n; ++i) {
            float g = 1.0f;
            switch (kind) {
            case Reach::Paths:
                path += (1.0f + 7.0f * values[1] - path) * glide;
                g = values[0] < 0.5f ? 1.0f : path;
                break;
            case Reach::Stops:
                if (values[0] >= 0.5f)
                    kept = twin && stopped ? 40.0f : 8.0f;
                else
                    stopped = true;
                g = values[0] >= 0.5f ? 8.0f : kept;
                break;
            case Reach::Glides:
                at += step;
                g = 1.0f + 7.0f * (1.0f - std::fabs(2.0f * at - 1.0f));
                break;
            case Reach::Crosses:
                g = values[0] >= 0.5f && clocked >= 0.5f ? 8.0f : 1.0f;
                break;
            case Reach::Steps:
                if (stepped) {
                    lowL = l[i] * (twin ? 4.0f : 1.0f);
                    lowR = r[i] * (twin ? 4.0f : 1.0f);
                    stepped = false;
                }
                lowL += (l[i] - lowL) * pole;
                lowR += (r[i] - lowR) * pole;
                l[i] = lowL;
                r[i] = lowR;
                continue;
            }
            l[i] *= g * pumped;
            r[i] *= g * pumped;
        }
        at = target;
        running = true;
    }

private:
    Reach kind;
    bool twin;
    float glide, pole;
    float path = 1.0f, kept = 1.0f, at = 0.0f, lowL = 0.0f, lowR = 0.0f, pumped = 1.0f, clocked = 0.0f;
    bool running = false, stopped = false, stepped = false;
};

fxtest::Subject reachSubject(Reach k, bool twin)
{
    return {"ReachProbe", -1000, [=](QLSystemInfo& info) { return (QLEffect*)new ReachProbe(info, k, twin); }, {},
            false};
}

// What each plan names widens the reference to the law it names and no further: each row
// fails the common plan, passes its own, and its twin fails its own. A picked path is held at
// every value the draw visits of its picker (the path loud at v1 1 while the input was
// picked plays that glide down once picked); a class that stops holds what it kept for as
// long as it stays stopped (the probe's ring, for ever below 0.5); a glide passes every value
// between its ends (eight points on the way); a switch heard as a step of a tone is held on
// noise; a move whose reading the clock completes plays, until the clock, the value taken at
// once with the other set's (values 0 and 1 flipped against each other on calls of 24 frames,
// a clock a period: 8 for the last 8 frames of every other period, where each set plays 1).
TEST(CallSearchJudge, APlanWidensTheReferenceOnlyToTheLawItNames)
{
    fxtest::CallPatternPlan paths, stops, glides, steps, crosses;
    paths.paths = {0};
    crosses.crosses = true;
    stops.ringsOnAt = [](QLEffect& fx) { return fx.values[0] < 0.5f ? HUGE_VAL : 0.0; };
    glides.glides = true;
    steps.stepsOnSwitch = true;
    const struct {
        Reach kind;
        fxtest::CallPatternPlan plan;
        Draw w;
    } rows[] = {
        {Reach::Paths, paths,
         {44100.0f, Lengths::Fixed, 64, 64, 0, true, 44100, 0u,
          {{0, Move::Flip, Pace::Calls, 0.0f, 1.0f, 6, 1}, {1, Move::Flip, Pace::Calls, 1.0f, 0.0f, 6, 1}}}},
        {Reach::Stops, stops,
         {44100.0f, Lengths::Fixed, 4096, 4096, 0, true, 3 * 44100, 0u, {{0, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 8}}}},
        {Reach::Glides, glides,
         {44100.0f, Lengths::Fixed, 64, 64, 0, true, 44100, 0u, {{0, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 1}}}},
        {Reach::Steps, steps,
         {44100.0f, Lengths::Fixed, 4096, 4096, 0, true, 44100, 0u, {{0, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 1}},
          Input::Tone, 8000}},
        {Reach::Crosses, crosses,
         {44100.0f, Lengths::Fixed, 24, 24, 0, false, 44100, 0u,
          {{0, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 1}, {1, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}}}},
    };
    for (const auto& row : rows) {
        const int k = (int)row.kind;
        EXPECT_FALSE(verdictOf(reachSubject(row.kind, false), row.w, {}).passes) << k;
        const Verdict law = verdictOf(reachSubject(row.kind, false), row.w, row.plan);
        EXPECT_TRUE(law.passes) << k << ": " << law.why;
        EXPECT_FALSE(verdictOf(reachSubject(row.kind, true), row.w, row.plan).passes) << k;
    }
}

}  // namespace callsearchtest

namespace callsearchtest {

// A sample-and-hold: it takes its input every 40th frame, counted from its start and laid
// anew by every move, and plays what it took (the twin takes 1.05 times more at every move).
class HoldProbe : public QLEffect {
public:
    HoldProbe(QLSystemInfo& info, bool twin) : QLEffect(9008, 1, info, nullptr), twin(twin) { values[0] = 0.0f; }

    void setParameter(unsigned int index, float value) override
    {
        const float was = values[index];
        storeValue(index, value);
        if (was == value)
            return;
        count = 0;
        if (twin)
            gain *= 1.05f;
    }

    void blockprocess(float* l, float* r, int n) override
    {
        for (int i = 0; i < n; ++i) {
            if (++count == kHold) {
                count = 0;
                heldL = gain * l[i];
                heldR = gain * r[i];
            }
            l[i] = heldL;
            r[i] = heldR;
        }
    }

    static constexpr int kHold = 40;

private:
    bool twin;
    int count = 0;
    float gain = 1.0f, heldL = 0.0f, heldR = 0.0f;
};

fxtest::Subject holdSubject(bool twin)
{
    return {"HoldProbe", -1000, [=](QLSystemInfo& info) { return (QLEffect*)new HoldProbe(info, twin); }, {}, false};
}

// A sample-and-hold held on an impulse train every ten of its holds takes the silence
// between the impulses at every hold (frame 39 of 40, the impulses on frame 0), while the
// draw's moves lay its holds anew and take some: each set is held on the train moved by
// every frame of the longest hold, where it plays the impulse. A span one frame short of the
// hold misses the one phase that takes it; the twin that pumps at every move fails either way.
TEST(CallSearchJudge, ASampleAndHoldIsHeldAtEveryPhaseOfItsHolds)
{
    const Draw w{44100.0f, Lengths::Fixed, 7, 7, 0, true, 44100, 0u, {{0, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 12}},
                 Input::Impulses, 10 * HoldProbe::kHold};
    EXPECT_EQ(detail::heldPeak(holdSubject(false), w, {0.0f}, {}), 0.0);
    const struct {
        int holds;
        bool twin;
        bool passes;
    } rows[] = {
        {0, false, false}, {HoldProbe::kHold - 1, false, false}, {HoldProbe::kHold, false, true}, {HoldProbe::kHold, true, false},
    };
    for (const auto& row : rows) {
        fxtest::CallPatternPlan plan;
        plan.holdsSamplesFor = row.holds;
        const Verdict v = verdictOf(holdSubject(row.twin), w, plan);
        EXPECT_EQ(v.passes, row.passes) << row.holds << (row.twin ? " (twin)" : "") << ": " << v.why;
    }
}

}  // namespace callsearchtest

namespace callsearchtest {

// A line fed back, as a gain: value 0 at 1 or more picks its longest length, value 1 at 1
// or more its top feedback. Where both have held within the last two calls, the loop fills:
// its gain rises 1.127 times a second up to 8 and stays; otherwise it falls back to 1. A
// move plays 1.8 times the gain for 64 frames (the twin also adds a twentieth of a percent
// at every move).
class LoopProbe : public QLEffect {
public:
    LoopProbe(QLSystemInfo& info, bool twin)
        : QLEffect(9009, 2, info, nullptr), twin(twin), up(std::exp(0.12 / (double)info.sampleRate))
    {
        values[0] = values[1] = 0.0f;
    }

    void setParameter(unsigned int index, float value) override
    {
        const float was = values[index];
        storeValue(index, value);
        if (was == value)
            return;
        sinceMove = 0;
        if (twin)
            pumped *= 1.0005;
    }

    void blockprocess(float* l, float* r, int n) override
    {
        const bool longNow = values[0] >= 1.0f, topNow = values[1] >= 1.0f;
        const bool loops = (longNow || longBefore) && (topNow || topBefore);
        longBefore = longNow;
        topBefore = topNow;
        for (int i = 0; i < n; ++i) {
            fill = loops ? std::min(8.0, fill * up) : std::max(1.0, fill / up);
            const double g = fill * pumped * (sinceMove < 64 ? 1.8 : 1.0);
            ++sinceMove;
            l[i] = (float)(l[i] * g);
            r[i] = (float)(r[i] * g);
        }
    }

private:
    bool twin;
    double up, fill = 1.0, pumped = 1.0;
    int sinceMove = 1 << 20;
    bool longBefore = false, topBefore = false;
};

fxtest::Subject loopSubject(bool twin)
{
    return {"LoopProbe", -1000, [=](QLSystemInfo& info) { return (QLEffect*)new LoopProbe(info, twin); }, {}, false};
}

// The longest line in one set and the top feedback in the other, flipped every call: the
// loop neither set holds fills for 17 s, and the moves play it 1.8 times louder. Held only
// as long as the run on (12 s) the loop has not filled, and the run on's seconds rise past
// 1.5 times it; held as long as it takes to fill, it bounds the run on. The twin that pumps
// at every move fails either way.
TEST(CallSearchJudge, ALineThatFillsIsHeldAsLongAsItTakesToFill)
{
    const Draw w{44100.0f, Lengths::Fixed, 64, 64, 0, true, 3 * 44100, 0u,
                 {{0, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1}, {1, Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 1}}};
    fxtest::CallPatternPlan common, run, fills;
    run.loop = fills.loop = {0, 1};
    fills.fillsFor = 30.0;
    const struct {
        const fxtest::CallPatternPlan* plan;
        bool twin;
        bool passes;
    } rows[] = {{&common, false, false}, {&run, false, false}, {&fills, false, true}, {&fills, true, false}};
    for (const auto& row : rows) {
        const Verdict v = verdictOf(loopSubject(row.twin), w, *row.plan);
        EXPECT_EQ(v.passes, row.passes) << row.plan->fillsFor << (row.twin ? " (twin)" : "") << ": " << v.why;
    }
}

}  // namespace callsearchtest
