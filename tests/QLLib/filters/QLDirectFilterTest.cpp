// The direct filter: construction per rate, the worked coefficients of each mode, the
// glides across a block, preparation, the comb's reads and the ladder's recursion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "QLLib/effects/QLSwitchEnergy.h"
#include "QLLib/filters/QLDirectFilter.h"
#include "QLLib/filters/QLFilterTables.h"
#include "tests/QLLib/filters/DirectSweeps.h"
#include "tests/QLLib/filters/FilterTestSupport.h"

namespace {

using flttest::TimeBase;

TEST(QLDirectFilter, LinesSizedForTheRateAndRegisteredUntilDestruction)
{
    struct Case {
        float rate;
        unsigned int length;
    };
    for (const Case& c : {Case{44100.0f, 1600}, Case{48000.0f, 1741}, Case{96000.0f, 3482}, Case{22050.0f, 800}}) {
        TimeBase tb(c.rate);
        auto fx = std::make_unique<QLDirectFilter>(tb.info);
        EXPECT_EQ(fx->lineLength, c.length);
        EXPECT_GE(fx->lineL.capacity, 1600u);
        EXPECT_GE(fx->lineR.capacity, c.length);
        ASSERT_EQ(tb.memory.entries.size(), 2u);
        EXPECT_EQ(flttest::entriesOf(tb, fx->lineL.data), 1);
        EXPECT_EQ(flttest::entriesOf(tb, fx->lineR.data), 1);
        EXPECT_EQ(fx->mode, 0);
        EXPECT_EQ(fx->lastFreq, -1.0f);
        fx.reset();
        EXPECT_TRUE(tb.memory.entries.empty());
    }
    TimeBase tb;
    QLDirectFilter fx(tb.info);
    EXPECT_NEAR(fx.dampTan, 0.4553588f, 1e-6);
    EXPECT_FLOAT_EQ(fx.dampNorm, 1.0f / (fx.dampTan + 1.0f));
    EXPECT_EQ(fx.frequencyTable, getFilterTable1());
    EXPECT_EQ(fx.dampingTable, getFilterTable2());
    EXPECT_FLOAT_EQ(fx.maxFreq, 44100.0f * 8.0f / 17.0f);
}

TEST(QLDirectFilter, WorkedCoefficientsOfEachMode)
{
    TimeBase tb;
    QLDirectFilter fx(tb.info);
    fx.clock(0, 0.5f, 0.5f, 64);
    EXPECT_FLOAT_EQ(fx.lastFreq, 3327.5f);
    EXPECT_FLOAT_EQ(fx.lastRes, 0.45f);
    EXPECT_NEAR(fx.svfTarget[0], 0.4194286f, 2e-7);
    EXPECT_NEAR(fx.svfTarget[1], 0.9634849f, 2e-7);

    fx.clock(1, 1000.0f, 0.0f, 64);
    EXPECT_NEAR(fx.resoSection[QLDirectFilter::kB0], 0.0621695f, 2e-7);
    EXPECT_NEAR(fx.resoSection[QLDirectFilter::kB1], -0.0621695f, 2e-7);
    EXPECT_NEAR(fx.resoSection[QLDirectFilter::kA1], 1.7335768f, 2e-7);
    EXPECT_NEAR(fx.resoSection[QLDirectFilter::kA2], -0.7513221f, 2e-7);

    fx.clock(4, 1000.0f, 1.0f, 64);
    EXPECT_NEAR(fx.ladderCoeff, 0.0799872f, 2e-7);
    EXPECT_NEAR(fx.ladderPole, -0.8400255f, 2e-7);
    EXPECT_NEAR(fx.ladderFeedback, 3.5616808f, 2e-6);

    fx.clock(3, 0.0f, 0.0f, 64);
    EXPECT_FLOAT_EQ(fx.lastFreq, 20.0f);
    EXPECT_FLOAT_EQ(fx.combDelayTarget, 1102.5f);
    EXPECT_EQ(fx.combFeedback, 0.0f);
    EXPECT_TRUE(std::signbit(fx.combFeedback));

    fx.clock(2, 0.5f, 1.0f, 64);
    EXPECT_FLOAT_EQ(fx.lastRes, 0.75f);
    const FilterTableReading r = readFilterTables(3327.5f * 20.0f / 44100.0f, 7.718895f);
    EXPECT_NEAR(fx.lp4Target[0], r.f, 2e-6);
    EXPECT_NEAR(fx.lp4Target[1], r.q, 2e-6);
    EXPECT_EQ(fx.lastFreqArg, 0.5f);

    // A cutoff above 1 is in Hz; a resonance past 1 acts as 1 (the band-pass stays stable).
    fx.clock(1, 1.5f, 5.0f, 64);
    EXPECT_EQ(fx.lastFreq, 1.5f);
    EXPECT_EQ(fx.lastRes, 1.0f);
    EXPECT_GT(fx.resoSection[QLDirectFilter::kA2], -1.0f);
}

TEST(QLDirectFilter, CoefficientsGlideAcrossTheBlockAndHoldWhenUnchanged)
{
    TimeBase tb;
    QLDirectFilter fx(tb.info);
    std::vector<float> l(64, 0.0f), r(64, 0.0f);
    fx.blockprocessWet(l.data(), r.data(), 64, 0, 0.5f, 0.5f);  // the first call always computes
    EXPECT_EQ(fx.coeff1Step, fx.svfTarget[0] / 64.0f);
    EXPECT_NEAR(fx.coeff1, fx.svfTarget[0], 1e-6);  // reached on the last frame
    fx.blockprocessWet(l.data(), r.data(), 64, 0, 0.5f, 0.5f);
    EXPECT_EQ(fx.coeff1, fx.svfTarget[0]);
    EXPECT_EQ(fx.coeff1Step, 0.0f);
    EXPECT_EQ(fx.coeff2Step, 0.0f);

    const float from = fx.svfTarget[0];
    fx.clock(0, 0.8f, 0.5f, 32);
    EXPECT_EQ(fx.coeff1, from);
    EXPECT_FLOAT_EQ(fx.coeff1Step, (fx.svfTarget[0] - from) / 32.0f);

    // A block of no frames processes nothing and glides nothing; the next block starts at
    // the new values.
    float x = 0.5f;
    fx.clock(0, 0.3f, 0.5f, 0);
    fx.blockprocessReal(&x, &x, 0);
    EXPECT_EQ(x, 0.5f);
    EXPECT_EQ(fx.coeff1Step, 0.0f);
    fx.clock(0, 0.3f, 0.5f, 16);
    EXPECT_EQ(fx.coeff1, fx.svfTarget[0]);
    EXPECT_EQ(fx.coeff1Step, 0.0f);

    // prepare jumps to the targets; the same arguments then glide nothing.
    fx.prepare(2, 0.6f, 0.4f);
    EXPECT_EQ(fx.coeff1, fx.lp4Target[0]);
    fx.clock(2, 0.6f, 0.4f, 16);
    EXPECT_EQ(fx.coeff1Step, 0.0f);
    // Each mode computes its own coefficients the first time it runs at these values (the
    // ladder's too, though the band-pass's computation took the same cutoff and resonance);
    // the comb's, computed in every mode, glide nothing when it comes in at them.
    fx.clock(1, 0.6f, 0.4f, 16);
    const float b0 = fx.resoSection[QLDirectFilter::kB0];
    EXPECT_GT(b0, 0.0f);
    fx.clock(3, 0.6f, 0.4f, 16);
    EXPECT_EQ(fx.coeff1, fx.combDelayTarget);
    EXPECT_EQ(fx.coeff1Step, 0.0f);
    fx.clock(4, 0.6f, 0.4f, 16);
    EXPECT_GT(fx.ladderCoeff, 0.0f);
    EXPECT_EQ(fx.resoSection[QLDirectFilter::kB0], b0);
}

// A change in a block shorter than a control period, within a period of the change before,
// adds no energy to a state-variable stage at its glide's first step (the first block of a
// burst, a period or more after the last, spends what the stay lent its first steps), and
// its later steps add no more than the stage earned by its own decay (a quarter of it a
// frame, a stay lending at most kGlideMostAStayLends). With
// no input after a stay on noise, what a stage fed by the input holds (read by the pair it
// last ran with) rises over a burst of short blocks by no more than the stay's loan times
// what the burst's frames earned (each block's frames at the greatest decay of the pairs
// its glide passes). The bursts: six blocks of 2 to 15 frames with cutoffs and resonances
// drawn anew for each (what a stay earned pays for them: they rise at most 1.8 times), and
// Cutoff flipped between 1 and 0 at Resonance 1 on 48 calls of one and two frames in turn:
// with the later steps unkept these pump the high-pass to 494 and 6.8e5 times the bound
// (44.1 and 48 kHz); kept, every burst stays within 0.36 of it.
TEST(QLDirectFilter, ShortBlocksGlideAddingNoMoreEnergyThanTheyEarned)
{
    uint32_t seed = 2024u;
    auto draw = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (float)(seed >> 8) / 16777216.0f;
    };
    for (int mode : {0, 2})
        for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f}) {
            TimeBase tb(rate);
            QLDirectFilter fx(tb.info);
            fx.prepare(mode, 0.9f, 1.0f);
            // The stages the input feeds: mode 0's two channels, mode 2's first stage of each.
            const float* st = mode == 0 ? fx.svfState : fx.lp4State;
            const int fed[2] = {0, mode == 0 ? 3 : 6};
            auto held = [&] {
                const QLStageEnergyForm e(fx.coeff1, fx.coeff2);
                return e(st[fed[0]], st[fed[0] + 1]) + e(st[fed[1]], st[fed[1] + 1]);
            };
            std::vector<float> l(64), r(64);
            double worstOfBound = 0.0;
            int judged = 0;
            float cutoff = 0.9f, res = 1.0f;
            for (int cycle = 0; cycle < 300; ++cycle) {
                // Noise at the values of the moment, then one silent frame, which takes in
                // the last sample still pending in the high states.
                for (int i = 0; i < 64; ++i) {
                    l[(size_t)i] = draw() - 0.5f;
                    r[(size_t)i] = draw() - 0.5f;
                }
                fx.blockprocessWet(l.data(), r.data(), 64, mode, cutoff, res);
                l[0] = r[0] = 0.0f;
                fx.blockprocessWet(l.data(), r.data(), 1, mode, cutoff, res);
                const double start = held();
                double lent = qlswitch::kGlideMostAStayLends;
                const bool flips = cycle % 3 == 2;
                for (int b = 0; b < (flips ? 48 : 6); ++b) {
                    const int n = flips ? 1 + b % 2 : 2 + (int)(draw() * 14.0f);
                    cutoff = flips ? (float)(b % 2) : draw();
                    res = flips ? 1.0f : draw();
                    std::fill(l.begin(), l.end(), 0.0f);
                    std::fill(r.begin(), r.end(), 0.0f);
                    const float f0 = fx.coeff1, q0 = fx.coeff2;
                    fx.blockprocessWet(l.data(), r.data(), n, mode, cutoff, res);
                    double most = 0.0;
                    for (int k = 0; k <= n; ++k) {
                        const double f = f0 + (fx.coeff1 - f0) * k / n, q = q0 + (fx.coeff2 - q0) * k / n;
                        most = std::max(most, qlStageDecayOfShare(qlStageDecayShare(QLStageEnergyForm(f, q), f, q)));
                    }
                    lent *= std::exp(qlswitch::kGlideGiveBack * n * most);
                    // Far above the states' offsets of 1e-18 (a stage at a high cutoff and
                    // strong damping is down to them within a few blocks).
                    if (start > 1e-12) {
                        worstOfBound = std::max(worstOfBound, held() / start / lent);
                        ++judged;
                    }
                }
            }
            EXPECT_GT(judged, 4000);
            EXPECT_LE(worstOfBound, 1.0 + 1e-5) << "mode " << mode << " at " << rate;
        }
}

// A player's moves (sines of Cutoff and Resonance at 0.1 to 3 Hz, a walk, a lone jump) on
// calls of 1 to 15 frames, over noise, a 440 Hz tone, a 40 Hz tone and DC, every mode at
// the four rates, play as the filter played them before its glides' later steps were kept
// (the hashes of that tree's renders), each no louder than 4 times the loudest pair held
// over the values' range: the later steps spend what the stages earned, which a player's
// pace never exhausts, and read the stages about the input they hold, so DC and a low tone
// ask nothing. With every later step kept from adding any energy, mode 0 differed from them
// at up to -34 dB on noise (single samples 15 % of the peak: the 3 Hz sweep at 22.05 kHz on
// 7-frame calls), -19 dB on a 60 Hz tone and -3 dB on DC, mode 2 at up to -47 dB.
// Modes 0 and 2 are pinned with the first step of a move on a short call read about the
// input's part: the renders that played the glide's law bit for bit still do, and more of
// them now (mode 0: 20 of 60 at 22.05 kHz, 12 at the other rates; mode 2: 19, 12, 12 and
// 10); kept by the states' whole reading, that step clicked on the 40 Hz tone at 1-frame
// calls (mode 0 at 22.05 kHz: 0.056 where the law plays 0.0057). Mode 1 is pinned with its
// switches spending what its states earned, read in the units of each pair's decay, and its
// switches of the resonance alone keeping the states, their change of that reading carried,
// a debt they leave paid over the 20 ms after the cutoff's next switch, and its pairs run in
// double precision at the lowest cutoffs (below about 19, 39, 42 and 84 Hz at 22.05, 44.1,
// 48 and 96 kHz, where the 3 Hz sweep of Cutoff passes): 43, 51, 51 and 49 of its 60 renders
// (22.05 to 96 kHz) play the filter before its switch guards bit for bit, where 22, 23, 23
// and 31 did when no switch could add anything. The 3 renders a rate from 44.1 kHz up that
// no longer do are that sweep over DC, within 3e-7 of it (double precision's rounding in
// place of single's). Against the tree that paid a debt at once and ran single precision
// throughout, 4, 9, 9 and 10 renders moved, all nearer the law (the RMS of their difference
// from it) but those three, the loudest 1.28 times as loud (the 40 Hz tone under the sweep
// on 4-frame calls at 96 kHz: 0.685 against 0.535, where the law plays 0.811). A switch of
// the cutoff choosing its reading by the old pair's whole part of the input and reading each
// pair's part by the input's last step against its band moved 8, 6, 9 and 17 renders: 43, 51,
// 48 and 42 now play 397a4e5's bits where 42, 51, 47 and 40 did, and no moved render peaks
// more than 1.002 times what it did. Each pair's share of the input read by the larger of the
// input's last step and the middle one of its last three moved 6, 7, 7 and 12: 43, 50, 48 and
// 43 play 397a4e5's bits, and no moved render peaks more than 1.0002 times what it did.
// bench_direct_sweeps_dump writes the renders to compare.
TEST(QLDirectFilter, PlayersMovesOnShortCallsPlayAsBeforeTheKeptSteps)
{
    struct Pin {
        int mode;
        float rate;
        uint64_t hash;
    };
    const Pin pins[] = {
        {0, 22050, 0x32762b6ba5edb2b5ull}, {0, 44100, 0x8f05486dfb7d662eull}, {0, 48000, 0x962725379dc480f7ull},
        {0, 96000, 0xe1515c0a7d857705ull}, {1, 22050, 0xa033c736949254f1ull}, {1, 44100, 0xf6d54afe09a73b63ull},
        {1, 48000, 0xa61e6abd104e9292ull}, {1, 96000, 0x7ec0e9ecd910239aull}, {2, 22050, 0xe4e5446336c62b6eull},
        {2, 44100, 0xe001f7f7b5b58f81ull}, {2, 48000, 0x600807cf890b026cull}, {2, 96000, 0x48ed9c1c53c81895ull},
        {3, 22050, 0x5cd690837e60fef4ull}, {3, 44100, 0xd27e8d9fca942779ull}, {3, 48000, 0xd51287eac45ac7acull},
        {3, 96000, 0x2773d66d70da153bull}, {4, 22050, 0x030c81bd520714b4ull}, {4, 44100, 0x372a09688b6dee5eull},
        {4, 48000, 0xbc44f934187ccd95ull}, {4, 96000, 0xbe9a4ff8ebecb1b2ull},
    };
    for (const Pin& p : pins) {
        float peak = 0.0f;
        int call = 0;
        EXPECT_EQ(directsweeps::sweepsHash(p.mode, p.rate, &peak, &call), p.hash) << "mode " << p.mode << " at " << p.rate;
        const float held = directsweeps::loudestHeld(p.mode, p.rate);
        EXPECT_LE(peak, 4.0f * held) << "mode " << p.mode << " at " << p.rate << ", calls of " << call;
    }
}

// A lone jump of Cutoff over DC, which the glide's law plays as nothing (a stage fed a held
// input settles on it whatever its pair), on calls of 2 to 15 frames in modes 0 and 2 at
// the four rates: the glide's steps read the stages about the input they hold and add no
// click. The first step and the later ones play 5.4e-7 at most, as the law does, within
// kFirstStep. Keeping every later step from adding any energy as the stages read the
// offset clicked at up to 0.40 here; keeping the first step so, up to 0.078 (at
// Resonance 1 on 2-frame calls).
TEST(QLDirectFilter, ALoneJumpOverDCAddsNoClickAtItsLaterSteps)
{
    constexpr float kFirstStep = 1e-5f;
    float worst = 0.0f;
    for (int mode : {0, 2})
        for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f})
            for (int call = 2; call <= 15; ++call)
                for (float from : {0.2f, 0.5f, 0.8f})
                    for (float to : {0.1f, 0.4f, 0.9f}) {
                        TimeBase tb(rate);
                        QLDirectFilter fx(tb.info);
                        fx.prepare(mode, from, 1.0f);
                        std::vector<float> l((size_t)call), r((size_t)call);
                        const int settle = (int)(rate * 0.5f) / call, after = (int)(rate * 0.05f) / call;
                        float peak = 0.0f;
                        for (int b = 0; b < settle + after; ++b) {
                            std::fill(l.begin(), l.end(), 0.5f);
                            std::fill(r.begin(), r.end(), 0.5f);
                            fx.blockprocessWet(l.data(), r.data(), call, mode, b < settle ? from : to, 1.0f);
                            // Mode 0 passes nothing of DC, mode 2 all of it.
                            const float rest = mode == 0 ? 0.0f : 0.5f;
                            if (b >= settle - 1)
                                for (int i = 0; i < call; ++i)
                                    peak = std::max({peak, std::fabs(l[(size_t)i] - rest), std::fabs(r[(size_t)i] - rest)});
                        }
                        worst = std::max(worst, peak);
                        EXPECT_LE(peak, kFirstStep) << "mode " << mode << " at " << rate << ", calls of " << call
                                                    << ", Cutoff " << from << " to " << to;
                    }
}

TEST(QLDirectFilter, CombDelaysTheRightChannelOneSampleMore)
{
    TimeBase tb;
    QLDirectFilter fx(tb.info);
    fx.prepare(3, 2205.0f, 0.0f);  // half a period of 2205 Hz: 10 samples
    EXPECT_FLOAT_EQ(fx.coeff1, 10.0f);
    std::vector<float> l(32, 0.0f), r(32, 0.0f);
    l[0] = r[0] = 1.0f;
    fx.blockprocessWet(l.data(), r.data(), 32, 3, 2205.0f, 0.0f);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(l[i], 0.0f) << i;
    EXPECT_NE(l[10], 0.0f);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(r[i], 0.0f) << i;
    EXPECT_NE(r[11], 0.0f);
    EXPECT_EQ(r[11], l[10]);

    // The mono form runs the left half and leaves the right fields alone.
    QLDirectFilter mono(tb.info);
    mono.prepare(3, 2205.0f, 0.0f);
    std::vector<float> m(32, 0.0f);
    m[0] = 1.0f;
    mono.blockprocessRealMono(m.data(), 32);
    EXPECT_EQ(m, l);
    EXPECT_EQ(mono.combOutR, 0.0f);
}

TEST(QLDirectFilter, ResetAndPrepareClearOnlyTheirStates)
{
    TimeBase tb;
    QLDirectFilter fx(tb.info);
    std::vector<float> l = flttest::noise(64, 1u), r = flttest::noise(64, 2u);
    fx.blockprocessWet(l.data(), r.data(), 64, 1, 0.5f, 0.5f);
    fx.blockprocessWet(l.data(), r.data(), 64, 0, 0.5f, 0.5f);
    fx.blockprocessWet(l.data(), r.data(), 64, 3, 0.5f, 0.5f);
    const float inL = fx.resoSection[QLDirectFilter::kInL];
    const unsigned int pos = fx.writePos;
    ASSERT_NE(fx.svfState[1], 0.0f);
    fx.resetMode(1);
    EXPECT_NE(fx.svfState[1], 0.0f);
    fx.resetMode(0);
    for (float s : fx.svfState)
        EXPECT_EQ(s, 0.0f);
    EXPECT_NE(fx.combOutL, 0.0f);
    fx.prepare(2, 0.5f, 0.5f);
    EXPECT_EQ(fx.combOutL, 0.0f);
    EXPECT_EQ(fx.lineL.data[(pos + 1599) % 1600], 0.0f);
    EXPECT_EQ(fx.resoSection[QLDirectFilter::kInL], inL);  // the band-pass keeps its state
    EXPECT_EQ(fx.writePos, pos);
    EXPECT_EQ(fx.mode, 2);

    // A mode outside 0..4 leaves the block as it is.
    std::vector<float> keep = l;
    fx.blockprocessWet(l.data(), r.data(), 64, 7, 0.2f, 0.2f);
    EXPECT_EQ(l, keep);
}

// Cutoffs in Hz below about 14 Hz ask for delays longer than the line, and a block
// processed past its clock's count runs the glide past its target: the reads stay
// inside the lines (the sanitized build checks).
TEST(QLDirectFilter, CombReadsStayInsideTheLines)
{
    for (float rate : {44100.0f, 96000.0f}) {
        TimeBase tb(rate);
        QLDirectFilter fx(tb.info);
        std::vector<float> l = flttest::noise(4096, 3u), r = flttest::noise(4096, 4u);
        for (float hz : {13.0f, 5.0f, 1.01f, 0.0f, 1.0f, 20000.0f}) {
            fx.blockprocessWet(l.data(), r.data(), 512, 3, hz, 1.0f);
            fx.clock(3, hz < 100.0f ? 20000.0f : 2.0f, 1.0f, 16);
            fx.blockprocessReal(l.data(), r.data(), 4096);  // 256 times the glide's length
            fx.blockprocessRealMono(l.data(), 4096);
        }
        for (size_t i = 0; i < l.size(); ++i)
            ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << rate << " " << i;
    }
}

// Below about 13.8 Hz the comb's delay is held at the oldest sample of the lines (the
// right channel runs one sample behind the left): the echo never jumps to the sample
// just written.
TEST(QLDirectFilter, CombBelowItsLowestCutoffEchoesTheOldestSample)
{
    for (float rate : {44100.0f, 96000.0f}) {
        for (float hz : {13.0f, 5.0f, 1.01f}) {
            TimeBase tb(rate);
            QLDirectFilter fx(tb.info);
            const int len = (int)fx.lineLength;
            fx.prepare(3, hz, 0.0f);
            std::vector<float> l(len + 8, 0.0f), r(len + 8, 0.0f);
            l[0] = r[0] = 1.0f;
            fx.blockprocessWet(l.data(), r.data(), len + 8, 3, hz, 0.0f);
            auto firstEcho = [](const std::vector<float>& v) {
                return (int)(std::find_if(v.begin(), v.end(), [](float x) { return x != 0.0f; }) - v.begin());
            };
            EXPECT_EQ(firstEcho(l), len - 2) << rate << " Hz rate, " << hz << " Hz";
            EXPECT_EQ(firstEcho(r), len - 1) << rate << " Hz rate, " << hz << " Hz";
            EXPECT_GT(l[len - 2], 0.1f);
            EXPECT_EQ(r[len - 1], l[len - 2]);
        }
    }
}

// Driven past its turning point (noise at 6 and a constant 20, full feedback), the comb's
// loop saturator keeps its parabola up to |w| = 4, where it is back at 0, and holds that 0
// beyond: every written sample stays within +-1 (the parabola's top at |w| = 2).
TEST(QLDirectFilter, CombSaturatorHoldsItsZeroPastFour)
{
    TimeBase tb;
    QLDirectFilter fx(tb.info);
    fx.prepare(3, 500.0f, 1.0f);
    std::vector<float> l = flttest::noise(8192, 9u), r = flttest::noise(8192, 10u);
    for (size_t k = 0; k < l.size(); ++k) {
        l[k] = l[k] < 0.0f ? -20.0f : 20.0f;
        r[k] *= 6.0f;
    }
    fx.blockprocessWet(l.data(), r.data(), (int)l.size(), 3, 500.0f, 1.0f);
    float peakL = 0.0f, peakR = 0.0f;
    for (unsigned int i = 0; i < fx.lineLength; ++i) {
        peakL = std::max(peakL, std::fabs(fx.lineL.data[i]));
        peakR = std::max(peakR, std::fabs(fx.lineR.data[i]));
    }
    EXPECT_LT(peakL, 1e-17f);  // every write past 4: the held 0 (and the guard offset)
    EXPECT_GT(peakR, 0.9f);    // the loop does reach the parabola's top
    EXPECT_LE(peakR, 1.0f);
    EXPECT_TRUE(std::isfinite(fx.combOutL) && std::isfinite(fx.combOutR));
}

// Past Nyquist, or infinite, the ladder's argument holds at Nyquist: its coefficients
// stay those of Nyquist, and the output stays finite.
TEST(QLDirectFilter, LadderArgumentPastNyquistHoldsAtNyquist)
{
    TimeBase tb;
    QLDirectFilter nyquist(tb.info);
    nyquist.clock(4, 22050.0f, 0.5f, 64);
    ASSERT_NEAR(nyquist.ladderCoeff, 1.0f, 1e-6f);
    for (float hz : {30000.0f, 60000.0f, 1e30f, INFINITY}) {
        QLDirectFilter fx(tb.info);
        fx.clock(4, hz, 0.5f, 64);
        EXPECT_EQ(fx.ladderCoeff, nyquist.ladderCoeff) << hz;
        EXPECT_EQ(fx.ladderPole, nyquist.ladderPole) << hz;
        EXPECT_EQ(fx.ladderFeedback, nyquist.ladderFeedback) << hz;
        std::vector<float> l = flttest::noise(2048, 7u), r = flttest::noise(2048, 8u);
        fx.blockprocessReal(l.data(), r.data(), 2048);
        for (size_t i = 0; i < l.size(); ++i)
            ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << hz << " " << i;
    }
}

// The ladder's cubic clip y - y^3 / 6 folds back past sqrt(2) and runs away past
// sqrt(6); held at sqrt(6), no output leaves the curve's range even at 40 times full scale.
TEST(QLDirectFilter, LadderOutputStaysWithinTheCubicsRange)
{
    TimeBase tb;
    QLDirectFilter fx(tb.info);
    fx.prepare(4, 1.0f, 1.0f);
    std::vector<float> l = flttest::noise(8192, 5u), r = flttest::noise(8192, 6u);
    for (size_t i = 0; i < l.size(); ++i)
        l[i] *= 40.0f;
    for (int at = 0; at < 8192; at += 64)
        fx.blockprocessWet(l.data() + at, r.data() + at, 64, 4, at < 4096 ? 1.0f : 0.0f, 1.0f);
    const float peak = 2.0f * std::sqrt(2.0f) / 3.0f;
    for (size_t i = 0; i < l.size(); ++i) {
        ASSERT_LE(std::fabs(l[i]), peak * 1.000001f) << i;
        ASSERT_LE(std::fabs(r[i]), peak * 1.000001f) << i;
    }
}

// The ladder, one channel, as the recursion reads: the held input of the cubic, and the
// five values that are flushed when their exponent bits are all zero. It counts the holds
// and the flushes that change a value, so that a case shows it reaches them.
struct PlainLadder {
    float xOld = 0, y1 = 0, y2 = 0, y3 = 0, y4 = 0;
    int holds = 0, flushes = 0;

    float flush(float v)
    {
        uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        if (b & 0x7f800000u)
            return v;
        flushes += b != 0;
        return 0.0f;
    }
    float tick(float in, float p, float k, float r)
    {
        const float x = flush(in - r * y4);
        const float n1 = flush(p * x + p * xOld - k * y1);
        const float n2 = flush(p * n1 + p * y1 - k * y2);
        const float n3 = flush(p * n2 + p * y2 - k * y3);
        float n4 = p * n3 + p * y3 - k * y4;
        const float h = 2.4494897f;
        holds += n4 > h || n4 < -h;
        n4 = n4 > h ? h : (n4 < -h ? -h : n4);
        y4 = flush(n4 + (n4 * n4 * n4) / -6.0f);
        xOld = x, y1 = n1, y2 = n2, y3 = n3;
        return y4;
    }
};

uint32_t bitsOf(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Both channels at once give every bit of the plain recursion, whatever each channel does:
// the held cubic, decays through the subnormals, one channel silent or handed subnormals
// and negative zeros while the other plays; also with one buffer for both channels (the
// right channel then filters the left one's output) and in the mono form.
TEST(QLDirectFilter, LadderGivesEveryBitOfItsRecursion)
{
    const int frames = 24000;
    const float tiny = 1e-40f;
    struct Case {
        const char* name;
        float cutoff, res, gainL, gainR;
        int stopL, stopR;  // frames after which the channel is silent
        bool oddR;         // subnormals and negative zeros in the right channel instead
        bool holds, flushes;
    };
    const Case cases[] = {
        {"noise", 0.5f, 0.8f, 1.0f, 1.0f, frames, frames, false, false, false},
        {"held", 1.0f, 1.0f, 40.0f, 4.0f, frames, frames, false, true, false},
        {"decays", 0.3f, 0.5f, 1.0f, 1.0f, 2000, 5000, false, false, true},
        {"left silent", 0.6f, 0.5f, 1.0f, 1.0f, 0, frames, false, false, false},
        {"right silent", 0.6f, 0.5f, 1.0f, 1.0f, frames, 0, false, false, false},
        {"right odd", 0.3f, 0.9f, 1.0f, 1.0f, frames, frames, true, false, true},
    };
    for (const Case& c : cases) {
        std::vector<float> inL = flttest::noise(frames, 7u), inR = flttest::noise(frames, 8u);
        for (int i = 0; i < frames; ++i) {
            inL[i] = i < c.stopL ? inL[i] * c.gainL : 0.0f;
            inR[i] = i < c.stopR ? inR[i] * c.gainR : 0.0f;
            if (c.oddR)
                inR[i] = i % 3 == 0 ? -0.0f : (i % 3 == 1 ? tiny : -tiny);
        }
        TimeBase tb;
        for (int form = 0; form < 3; ++form) {  // stereo, one buffer, mono
            QLDirectFilter fx(tb.info);
            fx.prepare(4, c.cutoff, c.res);
            const float p = fx.ladderCoeff, k = fx.ladderPole, r = fx.ladderFeedback;
            PlainLadder pl, pr;
            std::vector<float> wantL(frames), wantR(frames);
            for (int i = 0; i < frames; ++i) {
                wantL[i] = pl.tick(inL[i], p, k, r);
                wantR[i] = pr.tick(form == 1 ? wantL[i] : inR[i], p, k, r);
            }
            std::vector<float> l = inL, r2 = inR;
            for (int at = 0, n = 1; at < frames; at += n, n = n * 3 % 1021) {
                n = std::min(n, frames - at);
                if (form == 0)
                    fx.blockprocessWet(l.data() + at, r2.data() + at, n, 4, c.cutoff, c.res);
                else if (form == 1)
                    fx.blockprocessWet(l.data() + at, l.data() + at, n, 4, c.cutoff, c.res);
                else
                    fx.blockprocessRealMono(l.data() + at, n);
            }
            const std::vector<float>& gotR = form == 1 ? l : r2;
            for (int i = 0; i < frames; ++i) {
                const float wl = form == 1 ? wantR[i] : wantL[i];
                ASSERT_EQ(bitsOf(l[i]), bitsOf(wl)) << c.name << " form " << form << " frame " << i;
                if (form == 0) {
                    ASSERT_EQ(bitsOf(gotR[i]), bitsOf(wantR[i])) << c.name << " right, frame " << i;
                }
            }
            if (form == 0) {
                EXPECT_EQ(pl.holds + pr.holds > 0, c.holds) << c.name;
                EXPECT_EQ(pl.flushes + pr.flushes > 0, c.flushes) << c.name;
            }
            EXPECT_EQ(bitsOf(fx.ladderStateA[QLDirectFilter::kY4L]), bitsOf(pl.y4)) << c.name;
            if (form == 2)
                EXPECT_EQ(fx.ladderStateB[QLDirectFilter::kY4R], 0.0f) << c.name;  // the right fields stay
            else
                EXPECT_EQ(bitsOf(fx.ladderStateB[QLDirectFilter::kY4R]), bitsOf(pr.y4)) << c.name;
        }
    }
}

}  // namespace
