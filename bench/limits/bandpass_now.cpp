// The band-pass's limits with both values switched (LIMITS.md, the direct filter's band-pass):
// bandpass-now plays an automation that follows the output at the lowest cutoffs (on 0..1, and
// in Hz below 20 Hz) and onsets of inputs at or below the band, bandpass-low a wider draw of
// cutoff switches over such inputs, bandpass-stays the stays and bursts over noise. Each row is
// judged against the bound, with the filter without guards in single precision as the tree
// before any guard runs it (DirectBandPassLaw.h). The rows are BandpassNow.h's.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/limits/BandpassNow.h"
#include "bench/limits/LimitsReplay.h"
#include "tests/QLLib/filters/DirectBandPassLaw.h"

namespace bandnowreplay {

using limitsreplay::fmt;
using limitsreplay::say;

// The law in single precision, as a call's process.
bandnow::Process lawOf(float rate)
{
    auto band = std::make_shared<bandlaw::LawBand>();
    return [rate, band](float* l, float* r, int n, float cutoff, float res) {
        const bandlaw::LawPair pair(rate, cutoff, res);
        band->run(pair, l, 0, n, true);
        band->run(pair, r, 1, n, true);
    };
}

// The loudest of the pairs an adversary picks from, each held on its input (16-frame calls).
double pumpHeld(const bandnow::Pump& p, const std::vector<float>& l, const std::vector<float>& r)
{
    double held = 0.0;
    for (float c : p.cutoffs)
        for (float q : p.resonances)
            held = std::max(held, bandnow::playPeak(p.rate, l, r, [c, q](long, int& n, float& cc, float& qq) {
                       n = 16, cc = c, qq = q;
                   }).level);
    return held;
}

struct Pumped {
    double peak, held, law, slow;  // slow: the peak of the output's part below 100 Hz (the adversary's reading)
    long at, mismatches;
};

Pumped pumped(const bandnow::Pump& p)
{
    Pumped out{};
    const std::vector<bandnow::Call> calls = bandnow::pumpCalls(p, &out.mismatches);
    const std::vector<float> l = bandnow::pumpInput(p, 0), r = bandnow::pumpInput(p, 1);
    std::vector<float> pl = l, pr = r;
    bandnow::playCalls(p.rate, pl, pr, bandnow::listed(calls));
    const bandnow::Peak peak = bandnow::loudestFrame(pl, pr);
    out.peak = peak.level, out.at = peak.at;
    bandnow::Slow slow(p.rate);
    for (float x : pl)
        slow.take(x), out.slow = std::max(out.slow, std::fabs(slow.last));
    out.held = pumpHeld(p, l, r);
    out.law = bandnow::playPeak(p.rate, l, r, bandnow::listed(calls), lawOf(p.rate)).level;
    return out;
}

std::string list(const std::vector<float>& v)
{
    std::string s;
    for (float x : v)
        s += (s.empty() ? "" : ", ") + fmt("%g", x);
    return s;
}

// One line of the automation's figures with both values moved.
void sayPumped(const char* s, const bandnow::Pump& p, const Pumped& both, const char* hz)
{
    say(s, fmt("an automation following the output, %g kHz, over %s, Cutoff %s%s with Resonance %s, a pick every 1 "
               "to 16 frames (a call each), 4 s: %.3f (%.1f dB %s the input) at %.2f s, its part below 100 Hz "
               "%.3f, %.0f times its pairs held (%.4f), without guards %.3g; calls where its copy played "
               "otherwise: %ld",
               p.rate / 1000.0f, p.noise ? "noise of 0.5" : "a 5 kHz tone of 0.5", list(p.cutoffs).c_str(), hz,
               list(p.resonances).c_str(), both.peak, std::fabs(20.0 * std::log10(both.peak / 0.5)),
               both.peak < 0.5 ? "under" : "over", (double)both.at / p.rate,
               both.slow, both.peak / both.held, both.held, both.law, both.mismatches));
}

void adversary(const char* s)
{
    const std::vector<float> cutoffs = {0.0f, 0.02f, 0.04f, 0.07f, 0.1f}, resonances = {0.0f, 0.5f, 1.0f};
    for (float rate : {96000.0f, 192000.0f})
        for (bool noise : {false, true}) {
            const bandnow::Pump p{rate, noise, cutoffs, resonances, 4.0f, 9601u};
            const Pumped both = pumped(p);
            sayPumped(s, p, both, "");
            // The same automation with one value held: Resonance alone (each Cutoff held), and
            // the Cutoff alone (each Resonance held).
            Pumped alone{}, cutoffAlone{};
            for (float c : cutoffs) {
                const Pumped one = pumped(bandnow::Pump{rate, noise, {c}, resonances, 4.0f, 9601u});
                if (one.peak > alone.peak)
                    alone = one;
            }
            for (float q : resonances) {
                const Pumped one = pumped(bandnow::Pump{rate, noise, cutoffs, {q}, 4.0f, 9601u});
                if (one.peak > cutoffAlone.peak)
                    cutoffAlone = one;
            }
            say(s, fmt("  the same with Resonance alone (each Cutoff held): up to %.3f, %.2g times its resonances held "
                       "(%.4f), without guards %.3f; with the Cutoff alone (each Resonance held): up to %.3f, %.2g times "
                       "its cutoffs held (%.4f), without guards %.3g",
                       alone.peak, alone.peak / alone.held, alone.held, alone.law, cutoffAlone.peak,
                       cutoffAlone.peak / cutoffAlone.held, cutoffAlone.held, cutoffAlone.law));
            // Its picks follow the output, so that one seed's figure moves with any bit the filter
            // plays differently: the same automation of both values from 24 seeds.
            double loudest = 0.0, sum = 0.0;
            for (uint32_t seed = 9601u; seed < 9625u; ++seed) {
                const bandnow::Pump q{rate, noise, cutoffs, resonances, 4.0f, seed};
                std::vector<float> l = bandnow::pumpInput(q, 0), r = bandnow::pumpInput(q, 1);
                bandnow::playCalls(rate, l, r, bandnow::listed(bandnow::pumpCalls(q)));
                const double peak = bandnow::loudestFrame(l, r).level;
                loudest = std::max(loudest, peak);
                sum += peak;
            }
            say(s, fmt("  the same from seeds 9601 to 9624: the loudest %.3f, on average %.3f", loudest, sum / 24.0));
        }
}

// The same automation with Cutoffs given in Hz below the 20 Hz of Cutoff 0 (a Cutoff above 1
// is a frequency), an octave apart, at the five rates: both values moved only. One seed's
// figure moves with any bit the filter plays otherwise, so each rate and input is also played
// from the 24 seeds 9601 to 9624: the loudest (with its pairs held and the filter without
// guards on its calls), the average and the quietest.
void adversaryInHz(const char* s)
{
    const std::vector<float> cutoffs = {1.5f, 3.0f, 6.0f, 12.0f, 19.0f}, resonances = {0.0f, 0.5f, 1.0f};
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f})
        for (bool noise : {false, true}) {
            const bandnow::Pump p{rate, noise, cutoffs, resonances, 4.0f, 9601u};
            sayPumped(s, p, pumped(p), " Hz");
            double sum = 0.0, quietest = HUGE_VAL;
            uint32_t quietSeed = 0;
            Pumped loudest{};
            uint32_t loudSeed = 0;
            for (uint32_t seed = 9601u; seed < 9625u; ++seed) {
                const Pumped one = pumped(bandnow::Pump{rate, noise, cutoffs, resonances, 4.0f, seed});
                sum += one.peak;
                if (one.peak > loudest.peak)
                    loudest = one, loudSeed = seed;
                if (one.peak < quietest)
                    quietest = one.peak, quietSeed = seed;
            }
            say(s, fmt("  the same from seeds 9601 to 9624: the loudest %.3f (seed %u, %.0f times its pairs held (%.4f), "
                       "without guards %.3g), on average %.3f, the quietest %.3f (seed %u)",
                       loudest.peak, loudSeed, loudest.peak / loudest.held, loudest.held, loudest.law, sum / 24.0,
                       quietest, quietSeed));
        }
}

struct Judged {
    double peak, law, held, bound;
    long at;
};

Judged judge(float rate, const std::vector<float>& l, const std::vector<float>& r, const bandnow::Pairs& p)
{
    Judged j{};
    const bandnow::Peak peak = bandnow::playPeak(rate, l, r, bandnow::pairsCalls(rate, p));
    j.peak = peak.level, j.at = peak.at;
    j.law = bandnow::playPeak(rate, l, r, bandnow::pairsCalls(rate, p), lawOf(rate)).level;
    j.held = bandnow::pairsHeld(rate, l, r, p);
    j.bound = bandnow::boundOf(j.law, j.held);
    return j;
}

std::string describe(const bandnow::Onset& o)
{
    return fmt("%g kHz, %s of %g from %.2f s for %.2f s, %s", o.rate / 1000.0f,
               o.dc ? "DC" : fmt("a %.1f Hz tone", o.hz).c_str(), o.level, o.before, o.during,
               bandnow::describePairs(o.pairs).c_str());
}

void onsets(const char* s)
{
    // The named row: a 22.7 Hz tone of 1 for 2 s at 44.1 kHz, the two pairs in stays and bursts.
    {
        const bandnow::Onset o{44100.0f, false, 22.7f, 1.0f, 0.25, 2.0, {0.088f, 1.0f, 0.53f, 0.19f, 0.3, 0.2, 2, 16, 64, 7u}};
        const std::vector<float> x = bandnow::onsetInput(o);
        const Judged j = judge(o.rate, x, x, o.pairs);
        say(s, fmt("%s: %.3f at %.2f s (the input stops at %.2f s), %.2f times its pairs held (%.3f), without guards %.3f",
                   describe(o).c_str(), j.peak, (double)j.at / o.rate, o.before + o.during, j.peak / j.held, j.held, j.law));
    }
    bandnow::Dice d{9501u};
    int past = 0, pastTop = 0;
    double worst = 0.0, mostHeld = 0.0;
    std::string worstRow, mostHeldRow, row1413;
    std::vector<std::string> pastRows;
    bandnow::Onset loudest{};
    for (int i = 0; i < 1500; ++i) {
        const bandnow::Onset o = bandnow::drawOnset(d);
        const std::vector<float> x = bandnow::onsetInput(o);
        const Judged j = judge(o.rate, x, x, o.pairs);
        const std::string row = fmt("row %d, %s: %.3g at %.2f s, without guards %.3g, its pairs held %.3g", i,
                                    describe(o).c_str(), j.peak, (double)j.at / o.rate, j.law, j.held);
        if (j.peak > j.bound) {
            ++past;
            pastTop += o.rate > 100000.0f ? 1 : 0;
            pastRows.push_back(fmt("%.2f times it (%s)", j.peak / j.bound, row.c_str()));
            if (j.peak / j.bound > worst)
                worst = j.peak / j.bound, worstRow = row, loudest = o;
        }
        if (j.peak / j.held > mostHeld)
            mostHeld = j.peak / j.held, mostHeldRow = row;
        if (i == 1413)
            row1413 = row;
    }
    say(s, fmt("1,500 drawn onsets at or below the band (seed 9501): %d past the bound (%d of them at 192 kHz), the loudest "
               "%.2f times it (%s)",
               past, pastTop, worst, worstRow.c_str()));
    for (const std::string& r : pastRows)
        say(s, "  past the bound: " + r);
    say(s, fmt("  the loudest against its pairs held: %.2f times (%s)", mostHeld, mostHeldRow.c_str()));
    // The row the tree before the choice by the whole part (d19f5a4) played loudest.
    say(s, "  d19f5a4's loudest (as recorded there): " + row1413);
    // The loudest row past the bound with one value flipped alone, the other held at its first.
    if (past > 0) {
        const std::vector<float> x = bandnow::onsetInput(loudest);
        bandnow::Pairs cutoff = loudest.pairs, res = loudest.pairs;
        cutoff.r1 = cutoff.r0, res.c1 = res.c0;
        say(s, fmt("  that row with the Cutoff flipped alone: %.4f; with Resonance flipped alone: %.4f",
                   bandnow::playPeak(loudest.rate, x, x, bandnow::pairsCalls(loudest.rate, cutoff)).level,
                   bandnow::playPeak(loudest.rate, x, x, bandnow::pairsCalls(loudest.rate, res)).level));
    }
}

// The wider draw of cutoff switches over low inputs (drawLowOnset): its count past the bound
// and the loudest, with the rows of each input, of the Cutoff switched alone and of the flips
// on every call.
void lowSwitches(const char* s)
{
    bandnow::Dice d{9802u};
    int past = 0, pastTop = 0, alonePast = 0, callPast = 0, kinds[3] = {}, kindsPast[3] = {};
    double worst = 0.0, mostHeld = 0.0;
    std::string worstRow, mostHeldRow;
    for (int i = 0; i < 2000; ++i) {
        const bandnow::Onset o = bandnow::drawLowOnset(d);
        const std::vector<float> x = bandnow::onsetInput(o);
        const Judged j = judge(o.rate, x, x, o.pairs);
        const int kind = o.dc ? 0 : (o.noise ? 2 : 1);
        ++kinds[kind];
        const std::string row = fmt("row %d, %s: %.3g at %.2f s, without guards %.3g, its pairs held %.3g", i,
                                    describe(o).c_str(), j.peak, (double)j.at / o.rate, j.law, j.held);
        if (j.peak > j.bound) {
            ++past;
            ++kindsPast[kind];
            pastTop += o.rate > 100000.0f ? 1 : 0;
            alonePast += o.pairs.r0 == o.pairs.r1 ? 1 : 0;
            callPast += o.pairs.eachCall ? 1 : 0;
            if (j.peak / j.bound > worst)
                worst = j.peak / j.bound, worstRow = row;
        }
        if (j.peak / j.held > mostHeld)
            mostHeld = j.peak / j.held, mostHeldRow = row;
    }
    say(s, fmt("2,000 drawn cutoff switches over inputs at or below the band (seed 9802: DC, %d rows; a tone of 2 to 200 "
               "Hz, %d; noise low-passed there, %d): %d past the bound (DC %d, tones %d, noise %d; %d of them at 192 kHz, %d "
               "with the Cutoff switched alone, %d flipped on every call)%s%s",
               kinds[0], kinds[1], kinds[2], past, kindsPast[0], kindsPast[1], kindsPast[2], pastTop, alonePast, callPast,
               past > 0 ? fmt(", the loudest %.2f times it: ", worst).c_str() : "", worstRow.c_str()));
    say(s, fmt("  the loudest against its pairs held: %.2f times (%s)", mostHeld, mostHeldRow.c_str()));
}

// The onsets inside a burst of flips (onsetsInFlips), with the lower Cutoff at 0, 0.01, 0.03 and
// 0.06 (20, 26, 41 and 73 Hz), and those aimed at the step's edge: each's count past the bound
// and the loudest.
void onsetsInFlips(const char* s)
{
    for (float lower : {0.0f, 0.01f, 0.03f, 0.06f, -1.0f}) {
        const std::vector<bandnow::Onset> rows = lower >= 0.0f ? bandnow::onsetsInFlips(lower) : bandnow::onsetsAtTheStepsEdge();
        int past = 0, pastDC = 0;
        double worst = 0.0;
        std::string worstRow;
        for (size_t i = 0; i < rows.size(); ++i) {
            const bandnow::Onset& o = rows[i];
            const std::vector<float> x = bandnow::onsetInput(o);
            const Judged j = judge(o.rate, x, x, o.pairs);
            if (!(j.peak > j.bound))
                continue;
            ++past;
            pastDC += o.dc ? 1 : 0;
            if (j.peak / j.bound > worst)
                worst = j.peak / j.bound,
                worstRow = fmt("row %zu, %s: %.3g %.2f ms after the onset, without guards %.3g, its pairs held %.3g", i,
                               describe(o).c_str(), j.peak, 1000.0 * ((double)j.at / o.rate - o.before), j.law, j.held);
        }
        const double u = lower * 0.9 + 0.1;
        const std::string loudest = past > 0 ? fmt(", the loudest %.2f times it: ", worst) + worstRow : "";
        if (lower >= 0.0f)
            say(s, fmt("%zu onsets of DC or a 5 Hz tone from its crest inside flips of the Cutoff between %g (%.0f Hz) and "
                       "0.1 to 0.5: %d past the bound (DC %d, the tone %d)%s",
                       rows.size(), lower, u * u * u * 20000.0, past, pastDC, past - pastDC, loudest.c_str()));
        else
            say(s, fmt("%zu,%03zu onsets of a 2 to 75 Hz tone whose step at the flip after them lies between the two "
                       "bands' edges: %d past the bound%s",
                       rows.size() / 1000, rows.size() % 1000, past, loudest.c_str()));
    }
}

}  // namespace bandnowreplay

namespace limitsreplay {

void bandpassNow()
{
    const char* s = "direct: band-pass now";
    bandnowreplay::adversary(s);
    bandnowreplay::adversaryInHz(s);
    bandnowreplay::onsets(s);
}

void bandpassLow()
{
    bandnowreplay::lowSwitches("direct: band-pass low");
}

void bandpassOnsets()
{
    bandnowreplay::onsetsInFlips("direct: band-pass onsets");
}

void bandpassStays()
{
    const char* s = "direct: band-pass stays";
    bandnow::Dice d{2200u};
    int past = 0;
    double worst = 0.0;
    std::string row;
    for (int i = 0; i < 2200; ++i) {
        const bandnow::Stays st = bandnow::drawStays(d);
        const std::vector<float> l = bandnow::staysInput(st, 0), r = bandnow::staysInput(st, 1);
        const bandnowreplay::Judged j = bandnowreplay::judge(st.rate, l, r, st.pairs);
        past += j.peak > j.bound ? 1 : 0;
        if (j.peak / j.bound > worst)
            worst = j.peak / j.bound,
            row = fmt("row %d, %g kHz, %s: %.3f, without guards %.3g, its pairs held %.3f", i, st.rate / 1000.0f,
                      bandnow::describePairs(st.pairs).c_str(), j.peak, j.law, j.held);
    }
    say(s, fmt("2,200 seeded stays and bursts over noise then silence (seed 2200): %d past the bound, the loudest %.2f "
               "times it (%s)",
               past, worst, row.c_str()));
}

}  // namespace limitsreplay
