// The direct filter's band-pass (mode 1) against its law: a biquad that takes each call's
// coefficients at once and keeps its two output states, as the filter ran before its switch
// guards. Moves of the resonance alone leave the pair's cosine term as it is, a form the law
// never raises (QLSwitchEnergy.h, the band-pass's family): they play the law bit for bit. At
// the lowest cutoffs the rounding of single precision lets the law itself run away with
// resonances switched at a slow ring's phases; there the filter runs the same pairs in double
// precision, where no switching of the resonance raises that form, and plays the law's level.
#include <gtest/gtest.h>

#include <functional>

#include "QLLib/filters/QLDirectFilter.h"
#include "tests/QLLib/filters/FilterTestSupport.h"
#include "tests/QLLib/filters/DirectBandPassLaw.h"

namespace bandlaw {

// Moves of the resonance alone, Cutoff held, play the law bit for bit. The rows the filter
// once rang on, scaling the states at each such switch the new pair read as more, where the
// law plays far less (at 96 kHz, Cutoff 0, 20 Hz): Resonance 0 <-> 1 on every 1-frame call
// over 7 kHz (0.0014, where the scaling played 0.0065); toggled one frame after each impulse
// of an impulse train every 441 frames (0.0010, where the scaling rang 0.268), on 1-frame
// calls, on 16-frame calls and on calls of random length cut at the toggles; every 20 to 100
// frames at each rate (0.003 to 0.015, where it rang 0.10 to 0.24 at all but 22.05 kHz every
// 100 frames); 1 <-> 0.26 every 11 frames over 8.8 kHz (0.0020 and 0.0011 on 16- and 1-frame
// calls, where it played 0.022 and 0.011); a sawtooth of 0.17 -> 0.73 over 2.2 s on 11-frame
// calls over 8.5 kHz (0.0012, where it played 0.014); 0.106 <-> 0.035 every 4 frames over
// 3.8 kHz (0.0026, where it played 0.0025). At the lowest cutoffs, where such switches were
// read as the cutoff's (at 192 kHz Cutoff 0 and in Hz from the least the class takes): the
// toggles over 7 kHz (0.0575 where the law plays 0.0014) and after each impulse, two near
// resonances in turn over 5 kHz (0.0773 at 2.48 Hz, 48 kHz), and sweeps of Resonance at a
// player's pace over 55 Hz and noise. Then 300 seeded draws over the whole range: Cutoff held anywhere in 0..1 (the ends
// exact), the resonance flipped, jumped or ramped at any pace over 0..1 (the ends exact),
// tones of 20 Hz to 20 kHz, noise, DC, impulse trains and silence, the four rates, calls of
// 1 to 64, random up to 64 or 4,096, a value each call or each period; and 80 more at the
// lowest cutoffs (in Hz from the least the class takes to 300 Hz, or Cutoff 0) at the five
// rates up to 192 kHz. Where the pair runs in double precision, its law is the same
// recursion in double, and the row plays within 1.15 times the law in single precision
// + 0.001.
TEST(QLDirectFilterBandPassLaw, ResonanceMovesAlonePlayTheLawBitForBit)
{
    const std::vector<Row> rows = resonanceAloneRows();
    int precise = 0;
    for (const Row& r : rows) {
        const Played p = play(r);
        EXPECT_TRUE(sameBits(p)) << describe(r) << ": peak " << peakOf(p.filter) << ", the law " << peakOf(p.law);
        // In double precision, the level of the law in single precision (which runs away on
        // none of these rows).
        if (p.precise) {
            ++precise;
            EXPECT_LE(peakOf(p.filter), 1.15 * peakOf(p.single) + 0.001) << describe(r);
        }
    }
    EXPECT_GT(precise, 60);
    // The impulse train, which the scaling rang at 0.268.
    const Played train = play(rows[1]);
    EXPECT_LT(peakOf(train.filter), 0.0011);
}

// Two resonances flipped at the lowest cutoff (a cutoff in Hz below what the rate's pairs
// reach, and Cutoff 0), each held for 5 to 60 % of the slow ring's cycle after one impulse,
// at the five rates, for 10 s (the first row 20 s). The exact form each single-precision
// pair keeps differs between two resonances by the rounding of their coefficients, and
// flipped at the ring's phases the law pumps the ring without bound (Resonance 0.97 <-> 1
// every 2,244 and 7,995 frames at 48 kHz: 3.2e9 after 20 s). There the filter runs its pairs
// in double precision, and every row's last second plays within four times the louder of
// its two resonances held over the same impulse for as long.
TEST(QLDirectFilterBandPassLaw, RoundingOfTheLowestPairsPumpsNoRing)
{
    const float pairs[][2] = {{1.0f, 0.99f}, {1.0f, 0.9f}, {1.0f, 0.0f}, {0.97f, 1.0f}, {1.0f, 0.5f}};
    Dice d{7u};
    double lawLoudest = 0.0;
    std::map<std::vector<float>, double> heldLast;
    std::vector<Row> rows;
    rows.push_back({48000.0f, 1.5f, {0.97f, 1.0f, 2244, 7995}, In::Impulses, 1.0f, 1e9f, 16, true, false, 20.0f, 5u});
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f})
        for (float cutoff : {1.5f, 0.0f})
            for (const auto& pair : pairs) {
                // The ring's cycle: the lowest pair's (1 / 24,576 of the rate) or 20 Hz.
                const double cycle = cutoff > 1.0f ? 24576.0 : rate / 20.0;
                const int forA = std::max(1, (int)(cycle * (0.05 + 0.55 * d.uni())));
                const int forB = std::max(1, (int)(cycle * (0.05 + 0.55 * d.uni())));
                const int calls[] = {1, 16, 64};
                rows.push_back({rate, cutoff, {pair[0], pair[1], forA, forB}, In::Impulses, 1.0f, 1e9f,
                                calls[d.range(0, 2)], true, false, 10.0f, 5u});
            }
    for (const Row& r : rows) {
        const Played p = play(r);
        const long lastSecond = (long)(r.rate * (r.seconds - 1.0f));
        double held = 0.0;
        for (float q : {r.res.a, r.res.b}) {
            // A pair held plays alike on any calls; its last second is that of a row as long.
            const std::vector<float> key = {r.rate, r.cutoff, q, r.seconds};
            auto it = heldLast.find(key);
            if (it == heldLast.end()) {
                Row h = r;
                h.res = {q, q, 1, 1};
                h.calls = 64;
                it = heldLast.emplace(key, peakOf(play(h).filter, lastSecond)).first;
            }
            held = std::max(held, it->second);
        }
        const double last = peakOf(p.filter, lastSecond);
        EXPECT_LE(last, 4.0 * held) << describe(r) << ": last second " << last << ", held " << held;
        lawLoudest = std::max(lawLoudest, peakOf(p.single, lastSecond));
    }
    // The rows hold one the law runs away on.
    EXPECT_GT(lawLoudest, 1e6);
}

// No schedule of the resonance runs the band-pass away at any cutoff: the adversary plays
// within four times its resonances held, and no three seconds in a row each grow past 1.3
// times the one before. The law in single precision runs away under the same adversary at
// the two first rows (192 kHz at Cutoff 0 over Resonance 0.90 .. 1.00, and 2 Hz at 48 kHz
// over 0.99 <-> 1, 20 s each), where its rounding pumps the slow ring. Then a seeded search:
// the five rates, Cutoff 0 or a cutoff in Hz from the least the class takes (1 / 24,576 of
// the rate) to 300 Hz, on both sides of where the pair runs in double precision, and
// resonance ranges from every step of 0..1 to two neighbours near 1.
TEST(QLDirectFilterBandPassLaw, AnAdversaryOfTheResonancePumpsNoRingAtAnyCutoff)
{
    std::vector<Adversary> rows = {{192000.0f, 0.0f, 0.9f, 1.0f, 11, 20.0f, 1u},
                                   {48000.0f, 2.0f, 0.99f, 1.0f, 2, 20.0f, 2u}};
    for (const Adversary& a : rows) {
        const std::vector<double> law = adversaryRun(a, true).seconds;
        EXPECT_TRUE(grows(law) && law.back() > 100.0 * heldOf(a)) << describe(a) << ": the law " << law.back();
    }
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f};
    const float los[] = {0.0f, 0.5f, 0.9f, 0.97f, 0.99f};
    Dice d{91001u};
    for (int i = 0; i < 30; ++i) {
        Adversary a{};
        a.rate = rates[d.range(0, 4)];
        const double least = a.rate / 24576.0;
        const int kind = d.range(0, 3);
        // Cutoff 0; the least the class takes; anywhere up to 300 Hz.
        a.cutoff = kind == 0 ? 0.0f : (kind == 1 ? (float)std::max(1.0001, least) :
                                                    (float)std::max(1.0001, least * std::pow(300.0 / least, d.uni())));
        a.lo = los[d.range(0, 4)];
        a.hi = d.uni() < 0.7 ? 1.0f : a.lo + (1.0f - a.lo) * (float)d.uni();
        a.steps = d.range(2, 11);
        a.seconds = 6.0f;
        a.seed = d.next();
        rows.push_back(a);
    }
    for (const Adversary& a : rows) {
        const AdversaryRun run = adversaryRun(a, false);
        const std::vector<double>& played = run.seconds;
        const double held = heldOf(a);
        const double loudest = *std::max_element(played.begin(), played.end());
        EXPECT_LE(loudest, 4.0 * held) << describe(a) << ": " << loudest << ", held " << held;
        EXPECT_FALSE(grows(played)) << describe(a) << ": the last second " << played.back();
        EXPECT_EQ(run.differ, 0) << describe(a);
    }
}

// Where the band-pass runs single precision, the argument beside kPreciseCosine holds for
// the pairs as computed: over half a ring's cycle the rounding of the coefficients (G, the
// ratio of the most to the least 1 - c any resonance's pair keeps exactly, c = a1 / (1 - a2))
// and of each frame (exp(26.7 / k), 1 - c = k 2^-24 for the computed cosine term) add less
// than the slowest pair (Resonance 1) keeps out (its radius squared to the power of the
// half cycle's frames). Cutoffs in Hz from the least the class takes to twice the highest
// that runs double precision, at the five rates; the bound is not met for some of the pairs
// that run double precision (at a cosine term within 2^-17 of 1 it would not hold).
TEST(QLDirectFilterBandPassLaw, SinglePrecisionRunsOnlyWhereItsRoundingCannotPumpTheForm)
{
    const double u = 1.0 / 16777216.0;
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
        TimeBase tb(rate);
        QLDirectFilter fx(tb.info);
        const double least = rate / 24576.0, most = rate * 0.0018;
        int single = 0;
        double worstSingle = 0.0, worstPrecise = 0.0;
        for (int i = 0; i <= 4000; ++i) {
            const float hz = (float)std::max(1.0001, least * std::pow(most / least, i / 4000.0));
            fx.prepare(1, hz, 1.0f);
            double lo = HUGE_VAL, hi = 0.0;
            for (int q = 0; q <= 100; ++q) {
                const LawPair c(rate, hz, (float)q / 100.0f);
                const double lessC = ((1.0 - (double)c.a2) - (double)c.a1) / (1.0 - (double)c.a2);
                lo = std::min(lo, lessC), hi = std::max(hi, lessC);
            }
            const LawPair slow(rate, hz, 1.0f);
            const double k = (1.0 - (double)slow.cs) / u;
            const double theta = std::acos((double)slow.a1 / (2.0 * std::sqrt(-(double)slow.a2)));
            const double kept = std::pow(-(double)slow.a2, 3.141592653589793 / theta);
            const double bound = hi / lo * std::exp(26.7 / k) * kept;
            EXPECT_EQ(fx.bandPrecise, slow.precise) << rate << " Hz, " << hz << " Hz";
            if (!fx.bandPrecise) {
                ++single;
                worstSingle = std::max(worstSingle, bound);
            } else if (k > 2.0 * 64.0) {
                worstPrecise = std::max(worstPrecise, bound);
            }
        }
        EXPECT_GT(single, 500) << rate;
        EXPECT_LT(worstSingle, 0.96) << rate;
        EXPECT_GT(worstPrecise, 1.0) << rate;
    }
}

// The row within 1.15 times the law in single precision + 0.001; returns the law's peak.
double expectWithinTheLaw(const Bursts& b)
{
    const double peak = burstsPeak(b, false), law = burstsPeak(b, true);
    EXPECT_LE(peak, 1.15 * law + 0.001) << b.rate << " Hz, Cutoff " << b.c0 << ".." << b.c1 << ": " << peak
                                        << ", the law " << law;
    return law;
}

TEST(QLDirectFilterBandPassLaw, ADebtIsPaidWithoutARingOverAForcedResponse)
{
    const Bursts rows[] = {
        {96000.0f, 13.3579f, 25.1346f, 5.98676, 1.0f, 0.0f, 0.638901, 0.384543, 3, 8592.63f, 16},
        {96000.0f, 4.51614f, 16.2684f, 5.2566, 0.963217f, 0.748361f, 0.510953, 0.357142, 3, 7583.3f, 16},
        {22050.0f, 7.16106f, 14.8235f, 4.12833, 0.0f, 0.883245f, 0.312006, 0.448162, 3, 5964.35f, 16},
        {44100.0f, 14.7325f, 39.7158f, 3.33902, 0.919234f, 0.427459f, 0.770554, 0.114767, 3, 7877.36f, 3},
        {22050.0f, 25.0f, 45.0f, 3.0, 1.0f, 0.0f, 0.4, 0.4, 3, 6000.0f, 16},
        {48000.0f, 45.0f, 70.0f, 2.0, 0.9f, 0.2f, 0.3, 0.3, 2, 7000.0f, 3},
    };
    for (const Bursts& b : rows) {
        const double law = expectWithinTheLaw(b);
        double held = 0.0;
        for (int i = 0; i <= 4; ++i)
            for (float q : {b.r0, b.r1}) {
                const float pair[2] = {b.c0 + (b.c1 - b.c0) * (float)i / 4.0f, q};
                held = std::max(held, burstsPeak(b, false, pair));
            }
        EXPECT_LE(law, 4.0 * held) << b.rate;
    }
    // A debt's payment, once a switch of the cutoff starts it and the values stay, runs for
    // 20 ms, the debt owed until its last frame and none after it.
    const Bursts& b = rows[4];
    TimeBase tb(b.rate);
    QLDirectFilter fx(tb.info);
    const int payment = (int)(tb.info.sampleRate * 0.001f * (float)qlswitch::kBandDebtMs);
    fx.prepare(1, b.c0, b.r0);
    std::vector<float> l(16), r(16);
    long t = 0, started = -1;
    float c = b.c0, q = b.r0;
    const auto call = [&]() {
        for (int i = 0; i < 16; ++i, ++t)
            l[(size_t)i] = r[(size_t)i] = 0.5f * (float)std::sin(6.283185307179586 * b.hz * (double)t / b.rate);
        fx.blockprocessWet(l.data(), r.data(), 16, 1, c, q);
    };
    for (long at = 0; started < 0 && at < (long)b.rate * 3; at += 16) {
        const double s = (double)at / b.rate, w = 0.5 - 0.5 * std::cos(6.283185307179586 * s / b.period);
        c = (float)(b.c0 + (b.c1 - b.c0) * w);
        const double in = std::fmod(s, b.stay + b.burst);
        q = in < b.stay || ((long)((in - b.stay) * b.rate / 16.0) / b.every) % 2 == 0 ? b.r0 : b.r1;
        call();
        if (fx.bandPayFrames == payment - 16)
            started = t - 16;
    }
    ASSERT_GE(started, 0);
    while (fx.bandPayFrames > 0) {
        EXPECT_LT(std::min(fx.bandAllowance[0], fx.bandAllowance[1]), 1.0);
        call();
    }
    EXPECT_EQ(t - started, (long)(payment + 15) / 16 * 16);  // the call its last frame falls in
    EXPECT_GE(std::min(fx.bandAllowance[0], fx.bandAllowance[1]), 1.0);
}

// The account the band-pass's switches of the cutoff spend from, over seeded runs of moves
// at any pace (the resonance alone to any value, the cutoff among 0, 0.05, 0.2, 0.5 and 1,
// each after a stay of 1 to 20,000 frames or on the next call), over noise or a tone, at the
// four rates: no sequence lends more than a stay does (e, what a stay lends: a fall of the
// reading gives back a rise that frames then earned back over again, were it not held);
// every switch of the cutoff leaves a debt no deeper than the floor (it scales at once
// only what is deeper), and the frames of the next 20 ms pay what is left whole. A switch of
// the resonance alone on silent states lends nothing.
TEST(QLDirectFilterBandPassLaw, TheAccountLendsNoMoreThanAStayAndPaysADebtWithinItsFloorAndTime)
{
    const float cutoffs[] = {0.0f, 0.05f, 0.2f, 0.5f, 1.0f};
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f};
    Dice d{4242u};
    double most = 0.0, leastAfterCutoff = HUGE_VAL, leastPaid = HUGE_VAL;
    for (int run = 0; run < 120; ++run) {
        const float rate = rates[d.range(0, 3)];
        TimeBase tb(rate);
        QLDirectFilter fx(tb.info);
        float c = cutoffs[d.range(0, 4)], q = d.value();
        fx.prepare(1, c, q);
        // The resonance moved once more before any frame: the states are silent, both pairs
        // read them as nothing, and the switch lends nothing.
        q = d.value();
        fx.clock(1, c, q, 16);
        for (double a : fx.bandAllowance)
            EXPECT_EQ(a, 1.0);
        const bool tone = d.uni() < 0.5;
        const double hz = 100.0 * std::pow(100.0, d.uni());
        Dice noise{d.next()};
        std::vector<float> l(4096), r(4096);
        long t = 0;
        for (int move = 0; move < 60; ++move) {
            const bool cutoffMoves = d.uni() < 0.3;
            if (cutoffMoves) {
                float next = c;
                while (next == c)
                    next = cutoffs[d.range(0, 4)];
                c = next;
            } else {
                q = d.value();
            }
            long frames = d.uni() < 0.5 ? d.range(1, 64) : d.range(1, 20000);
            const bool paid = cutoffMoves && frames > (long)(rate * 0.001f * (float)qlswitch::kBandDebtMs);
            bool first = true;
            while (frames > 0) {
                const int n = (int)std::min<long>(frames, (long)l.size());
                for (int i = 0; i < n; ++i, ++t) {
                    l[(size_t)i] = tone ? 0.5f * (float)std::sin(6.283185307179586 * hz * (double)t / rate)
                                        : (float)(noise.uni() - 0.5);
                    r[(size_t)i] = l[(size_t)i];
                }
                fx.blockprocessWet(l.data(), r.data(), n, 1, c, q);
                if (first && cutoffMoves)
                    for (double a : fx.bandAllowance)
                        leastAfterCutoff = std::min(leastAfterCutoff, a);
                first = false;
                frames -= n;
            }
            for (double a : fx.bandAllowance) {
                most = std::max(most, a);
                if (paid)
                    leastPaid = std::min(leastPaid, a);
            }
        }
    }
    EXPECT_LE(most, qlswitch::kBandMostAStayLends);
    EXPECT_GE(leastAfterCutoff, qlswitch::kBandDebtFloor);
    EXPECT_GE(leastPaid, 1.0);

    // Resonance flipped 0 <-> 1 on every 3-frame call over a 3 kHz tone at Cutoff 0.1 (22.05 kHz)
    // runs up a debt far deeper than the floor (the two pairs read the tone's forced response
    // apart by more at some flips than at others); the cutoff's next switch leaves exactly the
    // floor to pay, and the frames of the next 20 ms pay it.
    TimeBase tb(22050.0f);
    QLDirectFilter fx(tb.info);
    fx.prepare(1, 0.1f, 0.0f);
    std::vector<float> l(3), r(3);
    long t = 0;
    const auto call = [&](float c, float q) {
        for (int i = 0; i < 3; ++i, ++t)
            l[(size_t)i] = r[(size_t)i] = 0.5f * (float)std::sin(6.283185307179586 * 3000.0 * (double)t / 22050.0);
        fx.blockprocessWet(l.data(), r.data(), 3, 1, c, q);
    };
    for (int k = 0; k < 14700; ++k)
        call(0.1f, (float)(k % 2));
    EXPECT_LT(fx.bandAllowance[0], 1e-6);
    call(0.11f, 0.0f);  // its 3 frames pay 3 / 441 of it
    EXPECT_GE(fx.bandAllowance[0], qlswitch::kBandDebtFloor);
    EXPECT_LT(fx.bandAllowance[0], 1.1 * qlswitch::kBandDebtFloor);
    for (int k = 0; k < 147; ++k)
        call(0.11f, 0.0f);
    EXPECT_EQ(fx.bandAllowance[0], 1.0);
}


// The cutoff's own switches read the states about the last input's part. A slow sine of the
// lowest cutoffs with Resonance in stays and bursts over a tone far above the band: each
// switch of the cutoff moves the pair's reading of the tone's forced response (the states'
// step y1 - y2, b0 x1), and read bare, the switches that read it as more scaled it down, and
// what they took out rang at the band, up to 37 times the bound (the first row, as
// bench_band_draws' seed 9101 row 1156 drew it: 0.081 where the law plays 0.0011). Read as if
// the input stopped, each row plays within 1.15 times the law + 0.001. The sixth row (seed
// 9101 row 848) is read so at the tone's crests too, where its last step passes 0: read by that
// step there (inputShare), the draw rang at 0.100 where the law plays 0.0037. Where the band lies
// high above the input (a jump from the lowest cutoffs to the top over a 142 Hz tone at
// Resonance 1), the input's part is next to nothing: read in full there, the input's last
// sample read as a step the next frame takes back and the scaling rang it at the band (0.169
// where the law plays 0.059). The one pair whose a2 is 0 (Resonance 0 at a quarter of the
// rate) reads the bare states: b1 x1 / a2 is not a number there, and read so, the switches
// out of it went unguarded, and flipped with a narrow band after an impulse it rang at 1.22
// (4.9 times the louder pair held, 0.25) where it plays 0.46 at most. The last two rows are
// impulse trains (seed 9303 row 1532 and seed 9202 row 512), all forced response on the frame
// of each impulse: read by the middle one of the input's last three steps alone, which an
// impulse leaves still, they rang at 0.016 and 0.046 where the law plays 0.00046 and 0.0064.
TEST(QLDirectFilterBandPassLaw, TheCutoffsSwitchesReadTheStatesAboutTheInputsPart)
{
    const Bursts rows[] = {
        {44100.0f, 2.46914f, 6.28295f, 0.485767, 1.0f, 0.0f, 0.631155, 0.0608251, 3, 5112.84f, 3},
        {96000.0f, 0.00572512f, 0.0154003f, 4.44077, 0.97613f, 0.0f, 0.803058, 0.403031, 4, 6446.4f, 1},
        {22050.0f, 1.46041f, 3.01882f, 3.05241, 0.793317f, 0.0f, 0.78897, 0.319005, 2, 5364.48f, 1},
        {48000.0f, 4.5961f, 8.14f, 0.333756, 0.926737f, 1.0f, 0.192148, 0.310484, 2, 7150.02f, 3},
        {192000.0f, 10.8673f, 27.8185f, 2.7342, 0.726713f, 1.0f, 0.954466, 0.238041, 3, 7809.99f, 16},
        {96000.0f, 0.0041658f, 0.0651873f, 1.63505, 0.705512f, 1.0f, 0.911601, 0.394431, 4, 8635.16f, 3},
        {96000.0f, 10.4813f, 18.2388f, 3.53758, 0.508513f, 0.711364f, 0.552131, 0.24049, 1, 1239.0f, 1, true},
        {48000.0f, 0.00194498f, 0.0784088f, 1.49862, 0.819733f, 0.195077f, 0.76099, 0.205811, 3, 4612.0f, 3, true},
    };
    for (const Bursts& b : rows)
        expectWithinTheLaw(b);
    for (int calls : {1, 16}) {
        const std::vector<float> in = toneOf(48000.0f, 141.767f, 2.0f);
        const auto values = [](long t, float& c, float& q) {
            const bool top = t >= 72000;
            c = top ? 1.0f : 0.013866f, q = top ? 1.0f : 0.007263f;
        };
        const double peak = scheduledPeak(48000.0f, in, calls, values, false);
        const double law = scheduledPeak(48000.0f, in, calls, values, true);
        EXPECT_LE(peak, 1.15 * law + 0.001) << "the jump to the top on calls of " << calls << ": " << peak
                                            << ", the law " << law;
    }
    for (float rate : {22050.0f, 44100.0f, 48000.0f}) {
        ASSERT_EQ(LawPair(rate, rate * 0.25f, 0.0f).a2, 0.0f) << rate;
        std::vector<float> in((size_t)rate * 2, 0.0f);
        in[0] = 1.0f;
        double held = 0.0;
        for (bool quarter : {false, true})
            held = std::max(held, scheduledPeak(rate, in, 64, [rate, quarter](long, float& c, float& q) {
                c = quarter ? rate * 0.25f : 0.3f, q = quarter ? 0.0f : 1.0f;
            }, false));
        for (int every : {1, 2, 3, 5}) {
            const double peak = scheduledPeak(rate, in, 1, [rate, every](long t, float& c, float& q) {
                const bool quarter = (t / every) % 2 == 0;
                c = quarter ? rate * 0.25f : 0.3f, q = quarter ? 0.0f : 1.0f;
            }, false);
            EXPECT_LE(peak, 4.0 * held) << "to and from a quarter of " << rate << " Hz every " << every
                                        << " frames after an impulse: " << peak << ", held " << held;
        }
        // Into that pair over inputs going on, a tone far above the band on the left and one
        // below it on the right, in a debt's payment (Resonance flipped alone on every call
        // leaves one): the switch reads the pair's part of the left input (none), and the
        // account takes no value that is not a number. The pair reads nothing of y2 and next
        // to nothing of y1 (a1 is 4e-7), so from its third frame on it plays the law.
        for (int calls : {1, 16}) {
            TimeBase tb(rate);
            QLDirectFilter fx(tb.info);
            LawBand band;
            const long into = (long)(0.3f * rate), frames = (long)(0.4f * rate);
            std::vector<float> l = toneOf(rate, 5000.0f, 0.4f), r = toneOf(rate, 50.0f, 0.4f);
            std::vector<float> lawL = l, lawR = r;
            fx.prepare(1, 0.1f, 0.0f);
            bool numbers = true;
            double most = 0.0;
            for (long at = 0; at < frames; at += calls) {
                const int n = (int)std::min<long>(calls, frames - at);
                const float c = at >= into ? rate * 0.25f : 0.1f;
                const float q = at >= (long)(0.2f * rate) && at < into && (at / calls) % 2 == 0 ? 1.0f : 0.0f;
                fx.blockprocessWet(l.data() + at, r.data() + at, n, 1, c, q);
                const LawPair pair(rate, c, q);
                band.run(pair, lawL.data() + at, 0, n, true);
                band.run(pair, lawR.data() + at, 1, n, true);
                for (int ch = 0; ch < 2; ++ch)
                    numbers = numbers && std::isfinite(fx.bandAllowance[ch]) && std::isfinite(fx.bandPayInStep[ch]);
                for (long t = std::max(at, into + 2); t < at + n; ++t)
                    most = std::max({most, (double)std::fabs(l[(size_t)t] - lawL[(size_t)t]),
                                     (double)std::fabs(r[(size_t)t] - lawR[(size_t)t])});
            }
            EXPECT_TRUE(numbers) << "into a quarter of " << rate << " Hz on calls of " << calls
                                 << ": the account took a value that is not a number";
            EXPECT_LE(most, 1e-6) << "into a quarter of " << rate << " Hz on calls of " << calls << ": " << most
                                  << " from the law";
        }
    }
}

// A debt's payment on calls that change length: each call takes what its frames paid off the
// debt, so that a switch in the middle of the payment (the resonance alone, which spreads
// what is left over the frames left, or the cutoff, which may add no more than that leaves)
// finds the debt its frames left, whatever the calls were.
namespace paidcalls {

enum class Feed { Noise, Tone, NoiseThenSilence };

struct PayRow {
    float rate;
    float c0, c1, c2;  // Cutoff: held, after the switch that leaves the debt, after the one in the payment
    float r0, r1, r2;  // Resonance: held, from a frame before the cutoff's switch, after the one in the payment
    long stay;         // frames at (c0, r0), on calls of 1 to 64
    int before;        // frames at (c0, r1) before the cutoff's switch, in one call
    int into;          // frames into the payment where the second switch comes
    long after;        // frames after it
    bool mono;         // the mono call, else both channels
    bool shared;       // both channels on one buffer
    bool apart;        // each channel its own input
    Feed feed;
    float hz;  // the tone's
    uint32_t seed;
};

std::string describe(const PayRow& r)
{
    char s[320];
    std::snprintf(s, sizeof s,
                  "%g Hz, Cutoff %g -> %g -> %g, Resonance %g -> %g -> %g, stay %ld, before %d, into %d, after %ld, "
                  "%s, %s, seed %u",
                  r.rate, r.c0, r.c1, r.c2, r.r0, r.r1, r.r2, r.stay, r.before, r.into, r.after,
                  r.mono ? "mono" : (r.shared ? "one buffer" : (r.apart ? "channels apart" : "channels alike")),
                  r.feed == Feed::Tone ? ("a tone at " + std::to_string(r.hz) + " Hz").c_str()
                                       : (r.feed == Feed::Noise ? "noise" : "noise to the cutoff's switch"),
                  r.seed);
    return s;
}

struct PaidRun {
    std::vector<float> out[2];
    long from = 0;                // the frame of the cutoff's switch
    double left[2] = {1.0, 1.0};  // the debt just before the switch in the payment
    double end[2] = {1.0, 1.0};   // and after the last frame
    bool owing = false;           // the second switch came with the debt still owed
    bool precise = false;         // the payment ran in double precision
};

// The row from the cutoff's switch on, on calls of 1 to 64 frames drawn (`drawn`), or on one
// call to the switch in the payment and one after it; both play the same calls before.
PaidRun playPaid(const PayRow& r, bool drawn)
{
    TimeBase tb(r.rate);
    QLDirectFilter fx(tb.info);
    const long t0 = r.stay + r.before, t1 = t0 + r.into, frames = t1 + r.after;
    PaidRun p;
    p.from = t0;
    for (int ch = 0; ch < 2; ++ch) {
        const bool own = ch == 1 && r.apart;
        Dice noise{own ? r.seed * 3u + 1u : r.seed};
        p.out[ch].resize((size_t)frames);
        for (long t = 0; t < frames; ++t) {
            const double n = 2.0 * noise.uni() - 1.0;
            float x = 0.0f;
            if (r.feed == Feed::Tone)
                x = 0.5f * (float)std::sin(6.283185307179586 * r.hz * (double)t / r.rate + (own ? 1.0 : 0.0));
            else if (r.feed == Feed::Noise || t < t0)
                x = (float)(0.5 * n);
            p.out[ch][(size_t)t] = x;
        }
    }
    fx.prepare(1, r.c0, r.r0);
    const auto call = [&](long at, long n) {
        const bool inPayment = at >= t0, second = at >= t1;
        const float c = second ? r.c2 : (inPayment ? r.c1 : r.c0);
        const float q = second ? r.r2 : (at >= r.stay ? r.r1 : r.r0);
        float* l = p.out[0].data() + at;
        if (r.mono) {
            fx.clock(1, c, q, (int)n);
            fx.blockprocessRealMono(l, (int)n);
        } else {
            fx.blockprocessWet(l, r.shared ? l : p.out[1].data() + at, (int)n, 1, c, q);
        }
        if (at >= t0 && at < t1)
            p.precise = fx.bandPrecise;
    };
    Dice calls{r.seed ^ 0x5bd1e995u};
    for (long at = 0; at < r.stay;) {
        const long n = std::min<long>(calls.range(1, 64), r.stay - at);
        call(at, n);
        at += n;
    }
    if (r.before > 0)
        call(r.stay, r.before);
    for (long at = t0; at < frames;) {
        const long end = at < t1 ? t1 : frames;
        const long n = drawn ? std::min<long>(calls.range(1, 64), end - at) : end - at;
        call(at, n);
        at += n;
        if (at == t1) {
            p.owing = fx.bandPayFrames > 0;
            std::copy(fx.bandAllowance, fx.bandAllowance + 2, p.left);
        }
    }
    std::copy(fx.bandAllowance, fx.bandAllowance + 2, p.end);
    if (r.shared)
        p.out[1] = p.out[0];
    return p;
}

}  // namespace paidcalls

// Payments on calls of 1 to 64 frames drawn play what the same switches play with each
// stretch between them in one call: the debt left when a switch comes in the payment, the
// output from the cutoff's switch on and the account after it, within what rounding moves
// (the account within 1e-9 of itself, the output within 1e-6 of the row's peak; they agree
// to 3e-15 and bit for bit). 1,000 seeded rows at the five rates: a stay at one resonance,
// another for up to 64 frames before (or from) a switch of the cutoff (in Hz, from the least
// the class takes to 4 kHz, or as a Cutoff value, so that payments run in single and in
// double precision), and within its payment a switch of the resonance alone or of the
// cutoff; both channels fed alike, apart or on one buffer, or the mono call; noise, a tone,
// or noise that stops at the cutoff's switch, so that the payment plays the ring alone. With
// each call's payment worked out for the length of the payment's first call, 350 rows fail:
// the switch in the payment finds 0.14 to 3.9 times the account its frames left (the debt
// taken off too slowly or too fast), and the output after it moves by up to 41 % of the
// row's peak.
TEST(QLDirectFilterBandPassLaw, APaymentOnCallsOfChangingLengthTakesOffWhatItsFramesPaid)
{
    using namespace paidcalls;
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f};
    Dice d{31337u};
    int owing[2][2] = {}, mono = 0;
    for (int i = 0; i < 1000; ++i) {
        PayRow r{};
        r.rate = rates[d.range(0, 4)];
        // A cutoff in Hz from the least the class takes to 4 kHz, or a Cutoff value.
        const auto cutoff = [&]() {
            const double least = r.rate / 24576.0;
            return d.uni() < 0.7 ? (float)std::max(1.0001, least * std::pow(4000.0 / least, d.uni())) : d.value();
        };
        r.c0 = cutoff();
        r.c1 = cutoff();
        const bool cutoffMoves = d.uni() < 0.5;
        r.c2 = cutoffMoves ? cutoff() : r.c1;
        r.r0 = d.uni() < 0.5 ? 0.0f : (float)(0.5 * d.uni());
        r.r1 = d.uni() < 0.5 ? 1.0f : (float)(0.8 + 0.2 * d.uni());
        r.r2 = d.value();
        r.stay = d.range(16, (int)(r.rate * 0.05f));
        r.before = d.range(0, 64);
        const int payment = (int)(r.rate * 0.001f * (float)qlswitch::kBandDebtMs);
        r.into = d.range(1, payment - 1);
        r.after = d.range(1, payment + 64);
        const int channels = d.range(0, 3);
        r.mono = channels == 0, r.shared = channels == 1, r.apart = channels == 3;
        r.feed = (Feed)d.range(0, 2);
        r.hz = (float)(20.0 * std::pow(500.0, d.uni()));
        r.seed = d.next();
        const PaidRun played = playPaid(r, true), one = playPaid(r, false);
        for (int ch = 0; ch < 2; ++ch) {
            const double debt = std::fabs(played.left[ch] / one.left[ch] - 1.0);
            const double end = std::fabs(played.end[ch] / one.end[ch] - 1.0);
            EXPECT_LE(debt, 1e-9) << describe(r) << ": channel " << ch << "'s account at the switch in the payment "
                                  << played.left[ch] << ", on one call " << one.left[ch];
            EXPECT_LE(end, 1e-9) << describe(r) << ": channel " << ch << "'s account at the end " << played.end[ch]
                                 << ", on one call " << one.end[ch];
        }
        double peak = 0.0, most = 0.0;
        long at = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (size_t t = (size_t)played.from; t < played.out[ch].size(); ++t) {
                peak = std::max(peak, (double)std::fabs(one.out[ch][t]));
                const double diff = std::fabs((double)played.out[ch][t] - (double)one.out[ch][t]);
                if (!(diff <= most))
                    most = diff, at = (long)t - played.from;
            }
        EXPECT_LE(most, 1e-6 * peak) << describe(r) << ": " << most << " apart " << at
                                     << " frames after the cutoff's switch, the peak " << peak;
        const bool owes = one.owing && std::min(one.left[0], one.left[1]) < 0.9;
        owing[played.precise ? 1 : 0][cutoffMoves ? 1 : 0] += owes ? 1 : 0;
        mono += owes && r.mono ? 1 : 0;
    }
    // Debts still owed (below 0.9) at the switch in the payment, in each precision and at
    // each kind of switch, and on the mono call.
    for (int precise = 0; precise < 2; ++precise)
        for (int cutoff = 0; cutoff < 2; ++cutoff)
            EXPECT_GE(owing[precise][cutoff], 40) << (precise ? "double" : "single") << " precision, "
                                                  << (cutoff ? "the cutoff" : "the resonance alone");
    EXPECT_GE(mono, 30);
}

// Switches of the cutoff over an input at or below the band, each row judged against the law
// in single precision (boundOf: 1.15 times it + 0.001) and the two pairs held. A switch reads
// the states about the input's part only where the old pair reads them as less so about the
// whole of it, and each pair reads apart only as much of it as the input's steps say lies
// above its band (QLDirectFilter.cpp, readBandSwitch and inputShare). The named rows, each of
// 3 s as bench_limits_replay draws them (bandpass-now's onsets, seed 9501, and bandpass-low's,
// seed 9802): from a high band, whose part is next to nothing, the choice was the sign of the
// last input, and a switch into a low band over a low tone read the states about the low
// band's part and rang at the band (a 40.6 Hz tone under Cutoff 0.427 and 0.905 at 192 kHz:
// 0.098 where the law plays 0.0062; a 3.1 Hz tone under 0.624 and 0.223 at 96 kHz, 0.18 where
// it plays 0.0080); the choice weighed by the old band's angle as the parts are, a 27.5 Hz tone
// under Cutoff 0.259 and 0 at 48 kHz played 1.37 times the bound; the input's step unread, a
// 5 Hz tone under Cutoff 0.106 and 0 at 96 kHz 2.34 times; read in full from a step of 0.32
// times the band's turn down (kBandInputStep 0.1), a 22.3 Hz tone under Cutoff 0.342 and 0.19
// at 192 kHz 1.10 times. Then a table at the five rates: DC, a tone below the lower band and
// noise low-passed there, the
// Cutoff switched alone and with Resonance, in bursts every 1 to 16 periods and on every call,
// the two Cutoffs 0.05 to 0.9 apart, calls of 1, 3, 16 or 1 to 64 frames (seeded); and onsets
// inside flips from a low band (below).
TEST(QLDirectFilterBandPassLaw, CutoffSwitchesOverAnInputAtOrBelowTheBandPlayWithinTheLaw)
{
    std::vector<LowSwitches> rows = {
        {192000.0f, Low::Tone, 40.6201096f, 0.5f, 0.0172243118, 1.89569467, 0.427428424f, 0.709479392f, 0.904969394f,
         0.724160731f, 0.890470663, 0.26095649, 3, 3, 4032342436u, 3.0f},
        {96000.0f, Low::Tone, 3.11771965f, 0.5f, 0.237922937, 1.60818076, 0.624269605f, 0.0f, 0.223074436f, 0.883156717f,
         0.708354095, 0.172318467, 8, 3, 3448694313u, 3.0f},
        {48000.0f, Low::Tone, 27.4610653f, 0.5f, 0.246195167, 1.34730291, 0.259279847f, 0.0f, 0.0f, 0.0f, 0.328875968,
         0.345636296, 3, 0, 4118467972u, 3.0f},
        {96000.0f, Low::Tone, 5.0294857f, 0.5f, 0.476199389, 1.89446616, 0.10576576f, 0.0f, 0.0f, 1.0f, 0.822216672,
         0.288787064, 2, 16, 1229045150u, 3.0f},
        {192000.0f, Low::Tone, 22.2702503f, 0.5f, 0.0762346685, 1.28053087, 0.34214133f, 0.0f, 0.189518392f, 1.0f,
         0.652447566, 0.372120106, 3, 16, 2460789091u, 3.0f},
    };
    const size_t named = rows.size();
    Dice d{98011u};
    const int callChoices[] = {1, 3, 16, 0};
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f})
        for (Low in : {Low::DC, Low::Tone, Low::Noise})
            for (bool both : {false, true})
                for (bool everyCall : {false, true}) {
                    LowSwitches w{};
                    w.rate = rate;
                    w.in = in;
                    const float apart = (float)(0.05 + 0.85 * d.uni());
                    w.c0 = (float)((1.0 - apart) * d.uni());
                    w.c1 = w.c0 + apart;
                    if (d.uni() < 0.5)
                        std::swap(w.c0, w.c1);
                    w.r0 = d.value();
                    w.r1 = both ? d.value() : w.r0;
                    const double lowest = std::pow(std::min(w.c0, w.c1) * 0.9 + 0.1, 3.0) * 20000.0;
                    w.hz = (float)(2.0 + (std::min(200.0, 0.5 * lowest) - 2.0) * d.uni());
                    w.level = in == Low::DC && d.uni() < 0.5 ? -0.5f : (d.uni() < 0.5 ? 0.5f : 1.0f);
                    w.before = 0.25 * d.uni();
                    w.during = 1.0 + 0.5 * d.uni();
                    w.stay = 0.05 + 0.45 * d.uni();
                    w.burst = 0.05 + 0.35 * d.uni();
                    w.every = everyCall ? 0 : d.range(1, 16);
                    w.calls = callChoices[d.range(0, 3)];
                    w.seed = d.next();
                    w.seconds = 2.0f;
                    rows.push_back(w);
                }
    // Onsets inside a burst of flips from a low band (Cutoff 0 to 0.06) to one 0.1 to 0.5 up,
    // flipped from the start: DC, or a tone of 2 to 20 Hz from its crest or from 0, switched on
    // at any frame of the flips' cycle, or one to three frames before a flip (the switch
    // after it reads the onset's step as the input's last ones).
    const size_t onsets = rows.size();
    for (float rate : {48000.0f, 96000.0f, 192000.0f})
        for (int start = 0; start < 3; ++start)
            for (int every = 1; every <= 10; ++every) {
                LowSwitches w{};
                w.rate = rate;
                w.in = start == 0 ? Low::DC : Low::Tone;
                w.hz = (float)(2.0 + 18.0 * d.uni());
                w.level = 0.5f;
                w.phase = start == 1 ? 1.5707963267948966 : 0.0;
                const double u = d.uni();
                w.c0 = u < 0.2 ? 0.0f : (u < 0.4 ? 0.06f : (float)(0.06 * d.uni()));
                w.c1 = (float)(0.1 + 0.4 * d.uni());
                const bool resonant = d.uni() < 0.5;
                w.r0 = resonant ? 1.0f : 0.0f;
                w.r1 = resonant ? 0.5f : 0.0f;
                const long flip = 16L * every, first = (long)(0.05 * rate / (double)flip + 1.0) * flip;
                const long at = d.uni() < 0.5 ? first + d.range(0, (int)(2 * flip - 1)) : first + flip - d.range(1, 3);
                w.before = (double)at / rate;
                w.during = 0.3;
                w.stay = 0.0;
                w.burst = 10.0;
                w.every = every;
                w.calls = callChoices[d.range(0, 2) == 2 ? 3 : d.range(0, 1) * 2];
                w.seed = d.next();
                w.seconds = 0.45f;
                rows.push_back(w);
            }
    for (size_t i = 0; i < rows.size(); ++i) {
        const LowSwitches& w = rows[i];
        const double peak = lowSwitchesPeak(w, false), law = lowSwitchesPeak(w, true);
        const double held = std::max(lowSwitchesPeak(w, false, 0), lowSwitchesPeak(w, false, 1));
        EXPECT_LE(peak, boundOf(law, held))
            << (i < named ? "named row " : (i < onsets ? "row " : "onset row ")) << i << ": " << w.rate << " Hz, input "
            << (int)w.in << " at " << w.hz << " Hz of " << w.level << " from " << w.before << " s (phase " << w.phase
            << "), Cutoff " << w.c0 << "/" << w.r0 << " and " << w.c1 << "/" << w.r1
            << " every " << w.every << " periods (0: call), calls " << w.calls << ": " << peak << ", the law " << law
            << ", held " << held;
    }
}

}  // namespace bandlaw
