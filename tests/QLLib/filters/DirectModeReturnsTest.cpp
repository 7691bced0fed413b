// The direct filter comes back to a mode with the values in force: each mode computes its
// own coefficients from the cutoff and resonance it last took, so a cutoff set while the
// filter ran another mode is taken by the mode it comes back to, through that mode's glide
// and switch guards as any change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "QLLib/filters/QLDirectFilter.h"
#include "tests/QLLib/filters/DirectModeRows.h"
#include "tests/QLLib/filters/FilterTestSupport.h"

namespace modereturns {

using flttest::Dice;
using flttest::TimeBase;
using fxtest::peakOf;

constexpr float kRates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f};

struct Values {
    float cutoff, res;
    bool operator<(const Values& o) const { return std::tie(cutoff, res) < std::tie(o.cutoff, o.res); }
};

// A stretch of the run in one mode at one pair of values.
struct Leg {
    int mode;
    Values v;
    long frames;
};

// A tone of 0.5 at 5.2 kHz, near the cutoff of 0.6 (5.24 kHz): every mode passes it.
std::vector<float> tone(float rate, long frames)
{
    std::vector<float> x((size_t)frames);
    for (long i = 0; i < frames; ++i)
        x[(size_t)i] = 0.5f * (float)std::sin(2.0 * M_PI * 5200.0 * (double)i / (double)rate);
    return x;
}

// The calls of a run of legs: `least` to `most` frames each, drawn from `seed`, cut at each
// leg's end; each call with its leg.
std::vector<std::pair<int, int>> callsOf(const std::vector<Leg>& legs, int least, int most, uint32_t seed)
{
    Dice dice{seed};
    std::vector<std::pair<int, int>> calls;
    for (int k = 0; k < (int)legs.size(); ++k)
        for (long left = legs[(size_t)k].frames; left > 0;) {
            const int n = (int)std::min<long>(dice.range(least, most), left);
            calls.emplace_back(k, n);
            left -= n;
        }
    return calls;
}

// Plays the calls over the input (both channels), prepared in the first leg's mode and
// values, leaving out the calls of leg `skip` (and their frames of the input); the left
// channel's output.
std::vector<float> playCalls(float rate, const std::vector<Leg>& legs, const std::vector<std::pair<int, int>>& calls,
                             const std::vector<float>& in, int skip = -1)
{
    TimeBase tb(rate);
    QLDirectFilter fx(tb.info);
    std::vector<float> l, r;
    fx.prepare(legs[0].mode, legs[0].v.cutoff, legs[0].v.res);
    long from = 0;
    for (const auto& [k, n] : calls) {
        if (k != skip) {
            l.insert(l.end(), in.begin() + from, in.begin() + from + n);
            r.resize(l.size());
            std::copy(l.end() - n, l.end(), r.end() - n);
            const Leg& leg = legs[(size_t)k];
            fx.blockprocessWet(l.data() + l.size() - n, r.data() + r.size() - n, n, leg.mode, leg.v.cutoff, leg.v.res);
        }
        from += n;
    }
    return l;
}

std::vector<float> play(float rate, const std::vector<Leg>& legs, const std::vector<float>& in, int most, uint32_t seed)
{
    return playCalls(rate, legs, callsOf(legs, 1, most, seed), in);
}

double rmsOf(const std::vector<float>& x, long from, long to)
{
    double s = 0.0;
    for (long i = from; i < to; ++i)
        s += (double)x[(size_t)i] * x[(size_t)i];
    return std::sqrt(s / (double)(to - from));
}

// The output of a mode held at its values over the whole input, on 16-frame calls, cached by
// the input's bits.
const std::vector<float>& held(float rate, int mode, Values v, const std::vector<float>& in)
{
    uint64_t bits = 1469598103934665603ull;
    for (float x : in) {
        uint32_t u;
        std::memcpy(&u, &x, sizeof u);
        bits = (bits ^ u) * 1099511628211ull;
    }
    static std::map<std::tuple<float, int, Values, size_t, uint64_t>, std::vector<float>> cache;
    auto& out = cache[std::make_tuple(rate, mode, v, in.size(), bits)];
    if (out.empty())
        out = play(rate, {{mode, v, (long)in.size()}}, in, 16, 1u);
    return out;
}

// Every pair of modes at every rate: the filter runs mode a for 0.3 s, mode b for one frame,
// one period or a tenth of a second, and mode a again for 0.5 s. The values before and after
// are those of a row: the cutoff or the resonance set with mode b and kept, the same values
// throughout, values moved while away and back on the return, or values set on the return
// itself. The mode that comes back plays its values held within 1 dB over the last 0.2 s,
// and from the return on no sample is louder than four times the louder of a's two settings
// held. The filter before took a cutoff set while another mode ran only when it changed
// again: mode 1 back from mode 3 at 0.6, set when it left 0.2, played 0.021 where 0.6 held
// plays 0.276 (48 kHz).
TEST(DirectModeReturns, AModeComesBackToTheValuesInForce)
{
    struct Case {
        const char* what;
        Values before, away, after;
    };
    const Case cases[] = {
        {"cutoff set when it left", {0.2f, 0.5f}, {0.6f, 0.5f}, {0.6f, 0.5f}},
        {"resonance set when it left", {0.6f, 0.0f}, {0.6f, 0.9f}, {0.6f, 0.9f}},
        {"values kept", {0.6f, 0.5f}, {0.6f, 0.5f}, {0.6f, 0.5f}},
        {"values moved while away and back", {0.6f, 0.5f}, {0.2f, 1.0f}, {0.6f, 0.5f}},
        {"values set on the return", {0.2f, 1.0f}, {0.2f, 1.0f}, {0.6f, 0.5f}},
    };
    uint32_t seed = 5001u;
    double worstDb = 0.0, worstClick = 0.0;
    for (float rate : kRates) {
        const long lead = (long)(0.3f * rate), back = (long)(0.5f * rate), window = (long)(0.2f * rate);
        for (long away : {1L, 16L, (long)(0.1f * rate)}) {
            const std::vector<float> in = tone(rate, lead + away + back);
            const long total = (long)in.size();
            for (int a = 0; a < 5; ++a)
                for (int b = 0; b < 5; ++b) {
                    if (a == b)
                        continue;
                    for (const Case& c : cases) {
                        SCOPED_TRACE(testing::Message() << rate << " Hz, mode " << a << " -> " << b << " for " << away
                                                        << " frames and back, " << c.what);
                        const std::vector<float> out =
                            play(rate, {{a, c.before, lead}, {b, c.away, away}, {a, c.after, back}}, in, 64, ++seed);
                        const std::vector<float>& now = held(rate, a, c.after, in);
                        const double level = rmsOf(out, total - window, total);
                        const double heldLevel = rmsOf(now, total - window, total);
                        const double db = std::fabs(20.0 * std::log10(level / heldLevel));
                        EXPECT_LT(db, 1.0) << level << " where held it plays " << heldLevel;
                        const double heldPeak =
                            std::max(peakOf(held(rate, a, c.before, in), 0, total), peakOf(now, 0, total));
                        const double click = peakOf(out, lead + away, total) / heldPeak;
                        EXPECT_LE(click, 4.0);
                        worstDb = std::max(worstDb, db);
                        worstClick = std::max(worstClick, click);
                    }
                }
        }
    }
    std::printf("returns: within %.3f dB of held, peaks at most %.2f times held\n", worstDb, worstClick);
}

// A mode that comes back plays as if it had never left, its values changing at the return:
// its output with the frames away cut out is, bit for bit, what it plays over the input with
// those frames cut out, on the same calls. So for modes 1, 3 and 4 from every mode on calls of
// 1 to 64 frames (their states, glides and accounts move only in their own frames; the comb's
// delay glides from the one it ran with, where it once jumped to one another mode computed);
// for modes 0 and 2 from modes 1, 3 and 4 on calls of a period (a shorter call, or a switch
// of the other state-variable mode within a period, reads the return as a fresh start).
TEST(DirectModeReturns, AModeThatComesBackPlaysAsIfItHadNeverLeft)
{
    const Values settings[] = {{0.2f, 0.5f}, {0.6f, 0.0f}, {0.6f, 0.9f}, {0.9f, 1.0f}, {0.0f, 1.0f}};
    Dice dice{7301u};
    for (float rate : kRates) {
        const long lead = (long)(0.05f * rate), back = (long)(0.1f * rate);
        for (long away : {1L, 16L, (long)(0.02f * rate)}) {
            const std::vector<float> in = tone(rate, lead + away + back);
            for (int a = 0; a < 5; ++a)
                for (int b = 0; b < 5; ++b) {
                    const bool stateVariable = a == 0 || a == 2;
                    if (a == b || (stateVariable && (b == 0 || b == 2)))
                        continue;
                    for (int row = 0; row < 4; ++row) {
                        const Values before = settings[dice.range(0, 4)], after = settings[dice.range(0, 4)];
                        const std::vector<Leg> legs = {
                            {a, before, lead}, {b, settings[dice.range(0, 4)], away}, {a, after, back}};
                        const auto calls = callsOf(legs, stateVariable ? 16 : 1, stateVariable ? 16 : 64, dice.next());
                        SCOPED_TRACE(testing::Message() << rate << " Hz, mode " << a << " at " << before.cutoff << ", "
                                                        << before.res << " -> " << b << " for " << away
                                                        << " frames -> back at " << after.cutoff << ", " << after.res);
                        std::vector<float> out = playCalls(rate, legs, calls, in);
                        out.erase(out.begin() + lead, out.begin() + lead + away);
                        EXPECT_TRUE(out == playCalls(rate, legs, calls, in, 1));
                    }
                }
        }
    }
}

// A mode flipped with another on every call, of 1 to 4 frames, its values flipped between two
// settings on every return and the other mode's drawn between them: on seeded draws over
// every rate, pair of modes and setting (the ends of 0..1 among them), over noise of 0.5 for
// a second, no sample louder than four times the loudest of the two modes held at either
// setting. A return of the state-variable modes is guarded as any switch of theirs, read
// about the pair their stages last ran (their own, not the mode's just left): unguarded,
// such flips ran the low-pass to 1e38 in 2 s (22.05 kHz, Cutoff 0.014 <-> 0.78, Resonance
// 0 <-> 1, with the band-pass on 1-frame calls), and read about the pair just left, 3.5e37.
TEST(DirectModeReturns, ModesFlippedOnEveryCallStayWithinFourTimesHeld)
{
    Dice dice{6101u};
    double worst = 0.0;
    for (int row = 0; row < 300; ++row) {
        const float rate = kRates[dice.range(0, 4)];
        const int a = dice.range(0, 4), b = (a + dice.range(1, 4)) % 5;
        const Values v[2] = {{dice.value(), dice.value()}, {dice.value(), dice.value()}};
        const int most = dice.range(1, 4);
        const bool longAway = row % 2 == 1;
        const uint32_t seed = dice.next();
        const long frames = (long)rate;
        std::vector<float> in = flttest::noise((int)frames, seed);
        for (float& x : in)
            x *= 0.5f;
        std::vector<Leg> legs;
        Dice calls{seed ^ 0x5a5au};
        for (long at = 0; at < frames; at += legs.back().frames) {
            const int k = (int)legs.size();
            const bool home = k % 2 == 0;
            const long n = home || !longAway ? calls.range(1, most) : calls.range(16, 64);
            legs.push_back({home ? a : b, v[home ? (k / 2) % 2 : calls.range(0, 1)], std::min<long>(n, frames - at)});
        }
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << rate << " Hz, modes " << a << " <-> " << b
                                        << " at " << v[0].cutoff << ", " << v[0].res << " <-> " << v[1].cutoff << ", "
                                        << v[1].res << " on calls of 1 to " << most);
        std::vector<std::pair<int, int>> plan;
        for (int k = 0; k < (int)legs.size(); ++k)
            plan.emplace_back(k, (int)legs[(size_t)k].frames);
        const std::vector<float> out = playCalls(rate, legs, plan, in);
        double heldPeak = 0.0;
        for (int m : {a, b})
            for (const Values& w : v)
                heldPeak = std::max(heldPeak, peakOf(held(rate, m, w, in), 0, frames));
        EXPECT_LE(peakOf(out, 0, frames), 4.0 * heldPeak);
        worst = std::max(worst, peakOf(out, 0, frames) / heldPeak);
    }
    std::printf("modes flipped on every call: at most %.2f times held\n", worst);
}

// The stages of a state-variable mode hold their states while another mode runs: what they
// held when it left has not decayed, and a return earns nothing for the frames away (it
// starts afresh, as on any change of mode). An adversary reads the high-pass's states before
// each return and picks, of a grid of cutoffs and resonances, the one whose pair reads them
// loudest; the filter leaves for 32 frames of the band-pass or the comb and comes back on a
// call of one frame, over silence after an impulse of 1 rang for 32 frames (48 kHz). The
// stages' reading never rises above their reading when the mode first left (after 400
// returns it is 0.62 of it); had the frames away earned as frames the stages ran, it rose
// 1.3e7 times.
TEST(DirectModeReturns, FramesAwayEarnAStateVariableModeNothing)
{
    const float rate = 48000.0f;
    struct Pair {
        Values v;
        float f, q;
    };
    std::vector<Pair> grid;
    {
        TimeBase tb(rate);
        QLDirectFilter scratch(tb.info);
        for (int c = 0; c <= 20; ++c)
            for (float res : {0.0f, 0.5f, 1.0f}) {
                scratch.prepare(0, (float)c / 20.0f, res);
                grid.push_back({{(float)c / 20.0f, res}, scratch.svfTarget[0], scratch.svfTarget[1]});
            }
    }
    TimeBase tb(rate);
    QLDirectFilter fx(tb.info);
    fx.prepare(0, 0.5f, 1.0f);
    std::vector<float> ring(32, 0.0f), ringR(32, 0.0f);
    ring[0] = ringR[0] = 1.0f;
    fx.blockprocessWet(ring.data(), ringR.data(), 32, 0, 0.5f, 1.0f);
    float l = 0.0f, r = 0.0f;
    const auto reading = [&fx](float f, float q) {
        const QLStageEnergyForm form(f, q);
        double sum = 0.0;
        for (int k = 0; k < 2; ++k)
            sum += form(fx.svfState[3 * k], fx.svfState[3 * k + 1]);
        return sum;
    };
    const double first = reading(fx.svfTarget[0], fx.svfTarget[1]);
    double most = first;
    for (int cycle = 0; cycle < 400; ++cycle) {
        std::vector<float> silence(32, 0.0f), right(32, 0.0f);
        fx.blockprocessWet(silence.data(), right.data(), 32, cycle % 2 ? 1 : 3, 0.3f, 0.5f);
        const Pair* best = &grid[0];
        for (const Pair& p : grid)
            if (reading(p.f, p.q) > reading(best->f, best->q))
                best = &p;
        l = r = 0.0f;
        fx.blockprocessWet(&l, &r, 1, 0, best->v.cutoff, best->v.res);
        most = std::max(most, reading(fx.svfTarget[0], fx.svfTarget[1]));
    }
    EXPECT_LE(most, first * 1.0001) << "the reading rose to " << most / first << " times the one it left with";
}

// A mode coming back over a tone it does not pass: the filter runs the mode for 0.21 s, another
// for 512 frames (one frame where the cutoff moves while away), and the mode again for 0.2 s,
// on 16-frame calls, over a tone of 0.5 far from what the mode passes. Its peak from the return
// on is held to what the filter before any guard (397a4e5) plays on the same row, pinned below
// as that tree played it (the same from every mode it leaves for): within 1.15 times either way
// + 0.001 where the values stay (a return keeps the states it left with, as that tree's does,
// and plays its bits here), and at most 1.15 times + 0.001 where the band-pass's cutoff moved
// while away (its switch guard plays the move down far quieter than that tree's 1.8 to 6.1).
// Where that tree plays within a few times the row's values held, so must this one (`held`:
// the peak's bound in units of the louder of the two settings held over the same input, 0 for
// none). Where it plays far past them there is no such bound, only the pin: the high-pass or
// the band-pass coming back over a low tone steps by how far the input moved while it was away
// (the resonant high-pass at 44.1 kHz 0.618, where held it plays 0.0049), and the band-pass's
// cutoff moved down while away over a high tone pumps that tree's band up to 95 times held.
// Played with the mode never left, or with a filter prepared afresh at the return (its states
// cleared), each of those plays 120 of the 140 rows whose values stay outside the pins'
// bounds (checked once); a return that kept the values it left with is the first test's.
TEST(DirectModeReturns, AReturnOverAToneTheModeDoesNotPassPlaysAsTheFilterBeforeAnyGuard)
{
    struct Kind {
        const char* what;
        int mode;
        float from, to, res;
        double hz;
        long away;
        std::vector<int> others;
        double held;
        double pin[5];  // 397a4e5's peak from the return on, at each of kRates
    };
    const Kind kinds[] = {
        {"high-pass over 55 Hz", 0, 0.8f, 0.8f, 0.0f, 55.0, 512, {1, 2, 3, 4}, 0.0,
         {0.30465, 0.61771, 0.53302, 0.26195, 0.31768}},
        {"resonant high-pass over 55 Hz", 0, 0.6f, 0.6f, 0.9f, 55.0, 512, {1, 2, 3, 4}, 0.0,
         {0.29348, 0.61772, 0.53303, 0.26193, 0.31766}},
        {"low-pass over 5 kHz", 2, 0.2f, 0.2f, 0.5f, 5000.0, 512, {0, 1, 3, 4}, 2.0,
         {0.010045, 0.0010983, 0.019102, 0.026551, 0.023208}},
        {"band-pass over 5 kHz", 1, 0.2f, 0.2f, 0.9f, 5000.0, 512, {0, 2, 3, 4}, 2.0,
         {0.033643, 0.023533, 0.045286, 0.055315, 0.049998}},
        {"band-pass over 40 Hz", 1, 0.6f, 0.6f, 0.9f, 40.0, 512, {0, 2, 3, 4}, 0.0,
         {0.063498, 0.2866, 0.31336, 0.26244, 0.13402}},
        {"comb over 5 kHz", 3, 0.2f, 0.2f, 0.5f, 5000.0, 512, {0, 1, 2, 4}, 2.0,
         {0.39697, 0.30389, 0.37426, 0.44715, 0.39199}},
        {"ladder over 5 kHz", 4, 0.2f, 0.2f, 0.5f, 5000.0, 512, {0, 1, 2, 3}, 2.0,
         {0.0064502, 0.00074771, 0.011996, 0.016421, 0.014222}},
        // That tree takes a cutoff moved in the comb or the ladder only when it changes again,
        // so the moves are judged coming back from the state-variable modes.
        {"band-pass up over 10 kHz", 1, 0.0428f, 0.367f, 0.9f, 10000.0, 1, {0, 2}, 4.0,
         {0.21478, 0.24386, 0.23348, 0.16323, 0.10513}},
        {"band-pass down over 10 kHz", 1, 0.367f, 0.0428f, 0.9f, 10000.0, 1, {0, 2}, 0.0,
         {5.6083, 6.1359, 5.972, 3.6059, 1.8111}},
    };
    double worst = 0.0;
    for (const Kind& k : kinds)
        for (int r = 0; r < 5; ++r) {
            const float rate = kRates[r];
            const long lead = (long)(0.21f * rate), back = (long)(0.2f * rate), total = lead + k.away + back;
            const std::vector<float> in = dmrows::sineUntil(rate, k.hz, 0.5f, total);
            const double held =
                std::max(peakOf(dmrows::playLegs(rate, {{k.mode, k.from, k.res, total}}, in), 0, total),
                         peakOf(dmrows::playLegs(rate, {{k.mode, k.to, k.res, total}}, in), 0, total));
            for (int other : k.others) {
                SCOPED_TRACE(testing::Message() << k.what << " at " << rate << " Hz, away in mode " << other);
                const std::vector<float> out = dmrows::playLegs(
                    rate, {{k.mode, k.from, k.res, lead}, {other, k.to, k.res, k.away}, {k.mode, k.to, k.res, back}}, in);
                const double peak = peakOf(out, lead + k.away, total);
                EXPECT_LE(peak, 1.15 * k.pin[r] + 0.001);
                if (k.from == k.to) {
                    EXPECT_GE(peak, k.pin[r] / 1.15 - 0.001);
                }
                if (k.held > 0.0) {
                    EXPECT_LE(peak, k.held * held + 0.001) << "held " << held;
                }
                worst = std::max(worst, peak / k.pin[r]);
            }
        }
    std::printf("returns over a tone the mode does not pass: at most %.3f times the filter before any guard\n", worst);
}

// A mode outside 0..4 processes nothing and computes only the comb's coefficients; the mode
// the filter comes back to keeps its own.
TEST(DirectModeReturns, AModeOutsideTheFiveComputesOnlyTheCombs)
{
    for (int m : {-1, 5, 7, 9, 1000}) {
        SCOPED_TRACE(m);
        TimeBase tb(48000.0f);
        QLDirectFilter fx(tb.info);
        fx.prepare(4, 0.6f, 0.5f);
        const float p = fx.ladderCoeff;
        float x[4] = {0.5f, -0.25f, 1.0f, 0.0f}, y[4] = {0.5f, -0.25f, 1.0f, 0.0f};
        fx.blockprocessWet(x, y, 4, m, 1000.0f, 1.0f);
        EXPECT_EQ(x[0], 0.5f);
        EXPECT_EQ(y[2], 1.0f);
        EXPECT_EQ(fx.ladderCoeff, p);
        EXPECT_FLOAT_EQ(fx.combDelayTarget, 0.5f * 48.0f);
        fx.clock(4, 0.6f, 0.5f, 16);
        EXPECT_EQ(fx.ladderCoeff, p);
    }
}

}  // namespace modereturns
