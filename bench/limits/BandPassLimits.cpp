// The direct filter's band-pass in bench_limits_replay: its rows of the resonance alone against
// both references, its account's floor, the search's plan for it, and what its switches leave
// through silence (LIMITS.md, "The direct filter's band-pass (mode 1)").
#include "bench/limits/BandPassLimits.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "QLLib/effects/QLSwitchEnergy.h"
#include "QLLib/filters/QLDirectFilter.h"
#include "bench/limits/LimitsReplay.h"
#include "tests/QLLib/effects/CallSearch.h"
#include "tests/QLLib/filters/FilterSubjects.h"

namespace bandpasslimits {

using limitsreplay::fmt;
using limitsreplay::say;

namespace {

// The largest difference between the filter and the single-precision law, both channels.
double largestDifference(const bandlaw::Played& p)
{
    double most = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < p.filter[ch].size(); ++i)
            most = std::max(most, std::fabs((double)p.filter[ch][i] - (double)p.single[ch][i]));
    return most;
}

// The last whole second of a draw of the band-pass's call search that ends in silence, as the
// search judges it (the frames of its last second, whatever the rate), and with `held` the
// loudest of the value sets it played, each held on the same input, measured so.
double lastWholeSecond(uint32_t seed, int number, std::string& words, double& held, double* firstQuiet = nullptr)
{
    const fxtest::Subject& sub = flttest::familySubject("DirectFilter_mode1");
    const fxtest::CallPatternPlan plan = flttest::searchPlan(sub);
    fxtest::search::Draw w = limitsreplay::searchedDraw(sub, plan, seed, number);
    if (w.quiet == 0) {
        // A draw that did not end in silence, played on with 2 s of it.
        w.quiet = 2 * 44100;
        w.frames = (w.frames + 44099) / 44100 * 44100 + w.quiet;
    }
    const fxtest::search::detail::Played p = fxtest::search::detail::runDraw(sub, w, plan, true);
    words = fxtest::search::describeDraw(w);
    if (firstQuiet)
        *firstQuiet = p.outcome.seconds.size() >= 2 ? p.outcome.seconds[p.outcome.seconds.size() - 2] : HUGE_VAL;
    held = 0.0;
    for (const auto& set : p.sets)
        held = std::max(held, fxtest::search::detail::heldQuietPeak(sub, w, set, plan));
    return p.outcome.seconds.back();
}

}  // namespace

void sayAgainstLaw(const char* section, const char* label, const bandlaw::Row& row)
{
    const bandlaw::Played p = bandlaw::play(row);
    say(section, fmt("%s: %.6f; the same recursion %s: %s; the filter without guards (single precision, as 397a4e5) "
                     "%.6f, the largest difference %.2g",
                     label, bandlaw::peakOf(p.filter), p.precise ? "in double precision" : "(single precision)",
                     bandlaw::sameBits(p) ? "the same bits" : "other bits", bandlaw::peakOf(p.single),
                     largestDifference(p)));
}

void resonanceAloneRows(const char* section)
{
    const std::vector<bandlaw::Row> rows = bandlaw::resonanceAloneRows();
    int same = 0, precise = 0;
    double worst = 0.0;
    for (const bandlaw::Row& r : rows) {
        const bandlaw::Played p = bandlaw::play(r);
        same += bandlaw::sameBits(p) ? 1 : 0;
        if (p.precise) {
            ++precise;
            worst = std::max(worst, bandlaw::peakOf(p.filter) / (1.15 * bandlaw::peakOf(p.single) + 0.001));
        }
    }
    say(section, fmt("the %zu rows of the resonance alone (ResonanceMovesAlonePlayTheLawBitForBit): %d play the same "
                     "recursion bit for bit; %d of them in double precision, the loudest of those %.2f of 1.15 times "
                     "the filter without guards in single precision + 0.001",
                     rows.size(), same, precise, worst));
}

void account(const char* section)
{
    say(section, fmt("the account: a switch of the cutoff scales the states at once only below %g of the ceiling in "
                     "energy (1/%g; %g times in amplitude), and the next %g ms pay the rest",
                     qlswitch::kBandDebtFloor, 1.0 / qlswitch::kBandDebtFloor, std::sqrt(1.0 / qlswitch::kBandDebtFloor),
                     qlswitch::kBandDebtMs));
    // Seeded switches of both values at any pace, with stays that lend: right after each
    // switch of the cutoff (its cosine term changed) the allowance is the ceiling over the
    // states' reading, so its least is how far past the ceiling a switch leaves them.
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f};
    flttest::Dice d{95103u};
    double least = HUGE_VAL;
    long switches = 0;
    for (int row = 0; row < 200; ++row) {
        const float rate = rates[d.range(0, 4)];
        flttest::TimeBase tb(rate);
        QLDirectFilter fx(tb.info);
        const float c[2] = {d.uni() < 0.5 ? (float)(0.1 * d.uni()) : d.value(), d.value()};
        const float q[2] = {d.value(), d.value()};
        const int cutoffEvery = d.range(1, 16), resEvery = d.range(1, 4), most = d.range(1, 16);
        const long stay = (long)(rate * (d.uni() < 0.5 ? 0.05 : 0.5)), burst = (long)(rate * 0.2), frames = (long)rate * 2;
        const int in = d.range(0, 2);
        const double hz = 20.0 * std::pow(500.0, d.uni());
        flttest::Dice noise{d.next()};
        float l[16], r[16];
        int calls = 0, ci = 0, qi = 0;
        fx.prepare(1, c[0], q[0]);
        for (long t = 0; t < frames;) {
            const int n = (int)std::min<long>(d.range(1, most), frames - t);
            if (t % (stay + burst) >= stay) {
                ++calls;
                ci = calls % cutoffEvery == 0 ? 1 - ci : ci;
                qi = calls % resEvery == 0 ? 1 - qi : qi;
            }
            for (int i = 0; i < n; ++i, ++t)
                l[i] = r[i] = in == 0 ? (float)(noise.uni() - 0.5)
                                      : (in == 1 ? 0.5f * (float)std::sin(6.283185307179586 * hz * (double)t / rate)
                                                 : (t % 997 == 0 ? 1.0f : 0.0f));
            const float before = fx.bandCosine;
            fx.clock(1, c[ci], q[qi], n);
            if (fx.bandCosine != before && !std::isnan(before)) {
                ++switches;
                least = std::min({least, fx.bandAllowance[0], fx.bandAllowance[1]});
            }
            fx.blockprocessReal(l, r, n);
        }
    }
    say(section, fmt("%ld switches of the cutoff over 200 seeded rows of 2 s (both values flipped on calls of 1 to 16 "
                     "frames in bursts after stays, noise, tones or impulses, the five rates): the least allowance right "
                     "after one %.4f, the states within %.2f times the amplitude the account allows",
                     switches, least, 1.0 / std::sqrt(least)));
    const fxtest::CallPatternPlan plan = flttest::searchPlan(flttest::familySubject("DirectFilter_mode1"));
    say(section, fmt("the call search's plan for the band-pass: %g times the value sets held + %g", plan.few, plan.slack));
}

void searches(const char* section)
{
    const struct {
        const char* subject;
        uint32_t seed;
        int draw;
    } rows[] = {{"DirectFilter_mode1", 91702u, 9552},  {"DirectFilter_mode1", 91702u, 37694},
                {"DirectFilter_mode1", 91702u, 51563}, {"DirectFilter_mode1", 91702u, 57390},
                {"DirectFilter_mode1", 91702u, 72551}, {"DirectFilter_mode1", 91702u, 92196},
                {"DirectFilter_mode1", 91702u, 92537}, {"DirectFilter_mode1", 91702u, 92833},
                {"VYRClassic", 91701u, 509},           {"DirectFilter_mode3", 91701u, 617}};
    for (const auto& row : rows) {
        const fxtest::Subject& sub = flttest::familySubject(row.subject);
        const fxtest::CallPatternPlan plan = flttest::searchPlan(sub);
        const fxtest::search::Draw w = limitsreplay::searchedDraw(sub, plan, row.seed, row.draw);
        const fxtest::search::Verdict v = fxtest::search::verdictOf(sub, w, plan);
        say(section, fmt("the search of %s from seed %u, draw %d (%s): %s%s", row.subject, row.seed, row.draw,
                         fxtest::search::describeDraw(w).c_str(), v.passes ? "within its plan" : "past its plan: ",
                         v.passes ? "" : v.why.c_str()));
    }
}

void silence(const char* section)
{
    // Draws of the call search that end in silence with their values moving on: the last
    // second, against every value set it played held on the same input. The search's seed
    // 91702 draw 9552, which ends on its input, is played on with 2 s of silence.
    const struct {
        uint32_t seed;
        int draw;
    } draws[] = {{88001u, 97537}, {15501u, 2332}, {8502u, 10991}, {8502u, 48239}, {91702u, 9552}};
    for (const auto& w : draws) {
        std::string words;
        double held = 0.0, first = 0.0;
        const double last = lastWholeSecond(w.seed, w.draw, words, held, &first);
        say(section, fmt("the call search's seed %u, draw %d (%s): %.3g in the last whole second of silence%s, its value "
                         "sets held %.2g",
                         w.seed, w.draw, words.c_str(), last,
                         w.seed == 91702u ? fmt(" (played on with 2 s of it; %.3g in its first)", first).c_str() : "", held));
    }
    // The narrow peak (Cutoff 0.047, Resonance 1) flipped with a wide low band (Cutoff and
    // Resonance 0) on every 1-frame call over noise for 20 s (FilterCallPatternsKnown,
    // DirectBandPassSwitchedEveryCallRingsWithoutGrowing).
    using namespace fxtest::search;
    const fxtest::Subject& sub = flttest::familySubject("DirectFilter_mode1");
    const fxtest::CallPatternPlan plan = flttest::searchPlan(sub);
    const Lane cutoff{0, Move::Flip, Pace::Calls, 0.047f, 0.0f, 1, 1}, res{1, Move::Flip, Pace::Calls, 1.0f, 0.0f, 1, 1};
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f}) {
        const Draw w{rate, Lengths::Fixed, 1, 1, 0, true, 20 * 44100, 0u, {cutoff, res}};
        const detail::Played p = detail::runDraw(sub, w, plan, true);
        double held = 0.0;
        for (const auto& set : p.sets)
            held = std::max(held, detail::heldPeak(sub, w, set, plan));
        say(section, fmt("%g kHz, Cutoff 0.047 and Resonance 1 flipped with Cutoff and Resonance 0 on every 1-frame "
                         "call over noise, 20 s: %.4f, its value sets held %.3f",
                         rate / 1000.0f, *std::max_element(p.peaks.begin(), p.peaks.end()), held));
    }
}

}  // namespace bandpasslimits
