// Both reverbs, the lo-fi effect and the state-variable filter effect; the
// filter's gains judged by freqz of its recursion.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "QLLib/effects/QL3StateFilter.h"
#include "QLLib/effects/QLLofi.h"
#include "QLLib/effects/QLReverb.h"
#include "QLLib/effects/QLReverb2.h"
#include "QLLib/effects/QLSvfStage.h"
#include "QLLib/foundation/QLLIB.h"
#include "platform/macos/CFUserNotification.h"
#include "tests/QLLib/effects/EffectTestSupport.h"

namespace {

using fxtest::TimeBase;

TEST(QLReverb, ConstructionParametersAndTexts)
{
    TimeBase tb;
    {
        QLReverb fx(1, tb.info);
        EXPECT_STREQ(fx.effectName, "Reverb");
        EXPECT_EQ(fx.status, 0);
        EXPECT_EQ(tb.memory.entries.size(), 32u);  // 24 lines, then 2 x 4 stage doubles
        EXPECT_EQ(tb.memory.entries[0].block, fx.combR[0]);
        EXPECT_EQ(tb.memory.entries[0].bytes, 1139 * 4);
        EXPECT_EQ(tb.memory.entries[1].block, fx.combL[0]);
        EXPECT_EQ(tb.memory.entries[16].block, fx.allpassL[0]);
        EXPECT_EQ(fx.feedback, 0.84f);
        EXPECT_EQ(fx.wetLevel, 1.0f / 3.0f);
        EXPECT_EQ(fx.directGain, 1.0f / 3.0f);
        EXPECT_EQ(fx.crossGain, 0.0f);
        EXPECT_EQ(fx.getDefaultValue(3), 1.0f);
        EXPECT_EQ(fx.values[3], 0.0f);

        struct Case {
            unsigned int index;
            float v;
            float feedback, direct, cross;
        } cases[] = {{0, 0.0f, 0.7f, 1.0f / 3.0f, 0.0f}, {0, 1.0f, 0.98f, 1.0f / 3.0f, 0.0f},
                     {1, 0.5f, 0.98f, 1.5f, 0.0f},       {3, 0.0f, 0.98f, 0.75f, 0.75f},
                     {1, 0.0f, 0.98f, 0.0f, 0.0f}};
        for (const Case& c : cases) {
            fx.setParameter(c.index, c.v);
            EXPECT_EQ(fx.feedback, c.feedback);
            EXPECT_EQ(fx.directGain, c.direct);
            EXPECT_EQ(fx.crossGain, c.cross);
        }
        fx.setParameter(4, 1.0f);
        EXPECT_EQ(fx.filterL->frequency, 1.0);
        fx.setParameter(4, 1.01f);
        EXPECT_EQ(fx.filterR->frequency, 1.0);

        fx.setdrywet(0.25f);
        EXPECT_EQ(fx.wetGain, 0.25f);
        EXPECT_EQ(fx.dryGain, 0.75f);
        EXPECT_EQ(fx.drywet, 0.015625f);
        EXPECT_EQ(fxtest::text(fx, 2, 0.123f), "12.30 %");

        macos::setPrintNotices(false);
        macos::clearShownBoxes();
        fx.setParameter(5, 0.3f);
        ASSERT_EQ(macos::shownBoxes().size(), 1u);
        EXPECT_EQ(macos::shownBoxes()[0].message, "unknown parameter called in QLBreverb");
        macos::setPrintNotices(true);

        // process adds the wet signal to the unchanged input: wet gain 0 returns it.
        fx.setdrywet(0.0f);
        float a = 0.3f, b = -0.2f;
        fx.process(&a, &b);
        EXPECT_EQ(a, 0.3f);
        EXPECT_EQ(b, -0.2f);
    }
    EXPECT_TRUE(tb.memory.entries.empty());
}

TEST(QLReverb, FullyDryClearsTheTankOverBlocks)
{
    struct Case {
        int block;
        int cleared;
    } cases[] = {{512, 3}, {2048, 1}};
    for (const Case& c : cases) {
        TimeBase tb;
        QLReverb fx(1, tb.info);
        fx.setParameter(1, 0.5f);
        fx.setdrywet(0.5f);
        std::vector<float> l = fxtest::noise(4096, 5), r = fxtest::noise(4096, 6);
        fxtest::run(fx, l.data(), r.data(), 4096);
        fx.setdrywet(0.0f);
        ASSERT_EQ(fx.dryGain, 1.0f);
        int clearing = 0;
        for (int k = 0; k < 5; ++k) {
            std::vector<float> a = fxtest::noise(c.block, 7 + k), b = a;
            const std::vector<float> a0 = a;
            const int before = fx.combIndexL[0];
            fx.blockprocess(a.data(), b.data(), c.block);
            EXPECT_EQ(a, a0);
            clearing += fx.combIndexL[0] != before;
        }
        EXPECT_EQ(clearing, c.cleared) << c.block;
        EXPECT_EQ(fx.flushCount, -1);
    }
}

TEST(QLReverb, CutoffZeroSkipsTheStagesOnTheWetPath)
{
    TimeBase tb;
    QLReverb fx(1, tb.info);
    std::vector<float> l = fxtest::noise(256, 1), r = fxtest::noise(256, 2);
    fx.blockprocessWet(l.data(), r.data(), 256);
    EXPECT_EQ(fx.filterL->band, 0.0);
    fx.blockprocess(l.data(), r.data(), 256);
    EXPECT_NE(fx.filterL->band, 0.0);
    fx.reset();
    EXPECT_EQ(fx.filterL->band, 0.0);
    EXPECT_EQ(fx.combStoreL[3], 0.0f);
}

// process() at width 0 and wet 1, frame by frame, bit for bit: each side adds to its input
// the high-passed mix of both tanks, its own tank's output times wetLevel x (0 x 0.5 + 0.5)
// plus the other tank's times wetLevel x ((1 - 0) x 0.5). The tanks' outputs come from a
// twin fed the same frames whose mix passes each side's own tank alone (wetLevel 1, width
// 1); the high-pass stages are the test's own, tuned as Cutoff 0.5 tunes the reverb's.
template <class Reverb>
void expectWidthZeroProcessMixesBothTanks()
{
    TimeBase tb;
    Reverb fx(1, tb.info), twin(1, tb.info);
    fxtest::setParameters({&fx, &twin}, {{0, 0.7f}, {2, 0.4f}, {4, 0.5f}});
    fxtest::setParameters({&fx}, {{1, 0.5f}, {3, 0.0f}});
    fxtest::setParameters({&twin}, {{1, 1.0f / 3.0f}, {3, 1.0f}});
    fx.setdrywet(1.0f);
    twin.setdrywet(1.0f);
    ASSERT_EQ(fx.wetGain, 1.0f);
    ASSERT_EQ(twin.directGain, 1.0f);
    ASSERT_EQ(twin.crossGain, 0.0f);

    const float wetLevel = 3.0f * 0.5f, widthZero = 0.0f;
    const float own = wetLevel * (widthZero * 0.5f + 0.5f);
    const float other = wetLevel * ((1.0f - widthZero) * 0.5f);
    QLSvfStage stageL(tb.info, QLSvfStage::kHigh, (double)0.89f), stageR(tb.info, QLSvfStage::kHigh, (double)0.89f);
    stageL.frequency = stageR.frequency = (double)(0.5f * (0.5f * (0.5f * 0.5f)));

    const std::vector<float> inL = fxtest::noise(4000, 21), inR = fxtest::noise(4000, 22);
    for (size_t n = 0; n < inL.size(); ++n) {
        float tankL, tankR;
        twin.tankFrameSingle((inL[n] + inR[n]) * twin.inputGain, tankL, tankR);
        const float mixL = tankL * own + tankR * other;
        const float mixR = tankR * own + tankL * other;
        const float expectedL = (float)stageL.step((double)mixL) * 1.0f + inL[n];
        const float expectedR = (float)stageR.step((double)mixR) * 1.0f + inR[n];
        float l = inL[n], r = inR[n];
        fx.process(&l, &r);
        ASSERT_EQ(l, expectedL) << "frame " << n;
        ASSERT_EQ(r, expectedR) << "frame " << n;
    }
}

// The block path at a wet level below 1 and Cutoff 0.5, frame by frame and bit for bit:
// each side is its own high-pass stage on the tank's mix times wetGain, plus its input times
// dryGain. The tank's mix comes from a twin with the same values, stepped as the block path
// steps it (input gain and the 1e-10 offset); the stages are the test's own, one per channel,
// tuned as Cutoff 0.5 tunes the reverb's.
TEST(QLReverb, BlockPathIsTheTankWithOneHighPassStagePerChannel)
{
    TimeBase tb;
    QLReverb fx(1, tb.info), twin(1, tb.info);
    fxtest::setParameters({&fx, &twin}, {{0, 0.7f}, {1, 0.5f}, {2, 0.4f}, {3, 0.6f}, {4, 0.5f}});
    fx.setdrywet(0.6f);
    ASSERT_EQ(fx.wetGain, 0.6f);
    ASSERT_LT(fx.wetGain, 1.0f);
    QLSvfStage stageL(tb.info, QLSvfStage::kHigh, (double)0.89f), stageR(tb.info, QLSvfStage::kHigh, (double)0.89f);
    stageL.frequency = stageR.frequency = (double)(0.5f * (0.5f * (0.5f * 0.5f)));

    std::vector<float> l = fxtest::noise(4000, 31), r = fxtest::noise(4000, 32);
    const std::vector<float> inL = l, inR = r;
    for (int at = 0; at < 4000; at += 80)
        fx.blockprocess(l.data() + at, r.data() + at, 80);
    for (size_t n = 0; n < inL.size(); ++n) {
        float mixL, mixR;
        twin.tankFrame((inL[n] + inR[n]) * twin.inputGain + 1e-10f, mixL, mixR);
        const float expectedL = (float)stageL.step((double)mixL) * fx.wetGain + inL[n] * fx.dryGain;
        const float expectedR = (float)stageR.step((double)mixR) * fx.wetGain + inR[n] * fx.dryGain;
        ASSERT_EQ(l[n], expectedL) << "frame " << n;
        ASSERT_EQ(r[n], expectedR) << "frame " << n;
    }
}

TEST(QLReverb, ProcessAtWidthZeroMixesBothTanks)
{
    expectWidthZeroProcessMixesBothTanks<QLReverb>();
}

TEST(QLReverb2, ProcessAtWidthZeroMixesBothTanks)
{
    expectWidthZeroProcessMixesBothTanks<QLReverb2>();
}

TEST(QLReverb2, RampsSilenceGateAndDryControl)
{
    TimeBase tb;
    QLReverb2 fx(1, tb.info);
    EXPECT_STREQ(fx.effectName, "Reverb");
    EXPECT_EQ(fxtest::paramName(fx, 5), "Dry");
    EXPECT_EQ(fx.wetGain, 0.0f);
    EXPECT_EQ(fx.dryGain, 0.70710677f);
    EXPECT_EQ(fx.widthStep, 1.0f / 16.0f);
    EXPECT_EQ(fxtest::text(fx, 5, 1.0f), "100.00 %");

    // Width 0 to 1 reaches full width after 16 frames of one control period.
    std::vector<float> l(16, 0.0f), r(16, 0.0f);
    fx.blockprocess(l.data(), r.data(), 16);
    EXPECT_FLOAT_EQ(fx.smoothWidth, 1.0f);

    // Wet 0 and Dry 1 settled: the first block mutes, later blocks return at once.
    fx.setParameter(5, 1.0f);
    fx.setdrywet(0.0f);
    fxtest::run(fx, l.data(), r.data(), 16);
    fx.clock();
    fx.combL[2][7] = 0.5f;
    std::vector<float> a = fxtest::noise(64, 3), b = a;
    const std::vector<float> a0 = a;
    fx.blockprocess(a.data(), b.data(), 64);
    EXPECT_EQ(a, a0);
    EXPECT_EQ(fx.isSilent, 1);
    EXPECT_EQ(fx.combL[2][7], 0.0f);

    // Dry 0 with wet 1: the filtered wet signal alone; a steady wet w scales it by w x w.
    fx.setParameter(5, 0.0f);
    fx.setdrywet(1.0f);
    fxtest::run(fx, l.data(), r.data(), 16);
    EXPECT_EQ(fx.smoothDry, 0.0f);
    EXPECT_EQ(fx.isSilent, 0);
    std::vector<float> x(2048, 0.0f), y(2048, 0.0f);
    x[0] = 1.0f;
    fxtest::run(fx, x.data(), y.data(), 2048);
    EXPECT_NEAR(x[0], 0.0f, 1e-8f);  // the dry impulse is gone, the tank answers later

    TimeBase tb2;
    QLReverb2 half(1, tb2.info);
    half.setParameter(5, 0.0f);
    half.setdrywet(0.5f);
    for (int i = 0; i < 3; ++i)
        fxtest::run(half, l.data(), r.data(), 16);
    std::vector<float> x2(2048, 0.0f), y2(2048, 0.0f);
    x2[0] = 1.0f;
    fx.reset();
    fx.mute();
    fxtest::run(fx, l.data(), r.data(), 16);
    std::vector<float> x1(2048, 0.0f), y1(2048, 0.0f);
    x1[0] = 1.0f;
    fxtest::run(fx, x1.data(), y1.data(), 2048);
    fxtest::run(half, x2.data(), y2.data(), 2048);
    for (int i = 1200; i < 2048; i += 97)
        EXPECT_NEAR(x2[i], 0.25f * x1[i], 1e-6f + 1e-4f * fabsf(x1[i])) << i;

    // The wet-only path does nothing; process uses wetGain at once.
    std::vector<float> c = fxtest::noise(32, 4), d = c;
    const std::vector<float> c0 = c;
    fx.blockprocessWet(c.data(), d.data(), 32);
    EXPECT_EQ(c, c0);
    fx.setdrywet(0.0f);
    float p = 0.4f, q = 0.1f;
    fx.process(&p, &q);
    EXPECT_EQ(p, 0.4f);
}

TEST(QLLofi, ParametersChainAndGenerators)
{
    TimeBase tb;
    QLLofi fx(1, tb.info);
    EXPECT_STREQ(fx.effectName, "Lofi");
    EXPECT_EQ(tb.memory.entries.size(), 16u);
    EXPECT_EQ(fx.quantStep, 1.0f);
    EXPECT_EQ(fx.highPassLeft->frequency, (double)0.011859f);
    EXPECT_EQ(fx.lowPassRight->frequency, (double)0.38f);

    // Constructed: a step of 1 truncates every sample in -1..1 to 0 on the direct path.
    fx.setParameter(3, 0.0f);
    std::vector<float> l = {0.7f, -0.4f, 0.99f}, r = {0.2f, 0.3f, -0.5f};
    fx.blockprocessWet(l.data(), r.data(), 3);
    EXPECT_EQ(l, (std::vector<float>{0.0f, 0.0f, 0.0f}));

    struct Case {
        unsigned int index;
        float v;
        const char* text;
    } cases[] = {{0, 0.0f, "  0"}, {0, 1.0f, " 32"}, {1, 0.5f, "50.00"}, {2, 0.5f, "50.00"}, {3, 0.25f, "25.00"},
                 {4, 0.5f, "<untouched>"}};
    for (const Case& c : cases)
        EXPECT_EQ(fxtest::text(fx, c.index, c.v), c.text);
    fx.setParameter(0, 1.0f);
    EXPECT_EQ(fx.quantStep, 0.35f);
    struct Hold {
        float v;
        int length;
    } holds[] = {{0.0f, 0}, {0.02f, 1}, {0.5f, 40}, {1.0f, 80}};
    for (const Hold& h : holds) {
        fx.setParameter(1, h.v);
        EXPECT_EQ(fx.holdLength, h.length);
    }
    fx.setParameter(2, 0.5f);
    EXPECT_EQ(fx.noiseAmount, 0.25f);

    // Everything off: the wet path returns each sample plus 1e-10.
    fx.reset();
    fx.setParameter(0, 0.0f);
    fx.setParameter(1, 0.0f);
    fx.setParameter(2, 0.0f);
    fx.setParameter(3, 0.0f);
    std::vector<float> a = fxtest::noise(64, 8), b = fxtest::noise(64, 9);
    std::vector<float> a0 = a;
    fx.blockprocessWet(a.data(), b.data(), 64);
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i], a0[i] + 1e-10f);

    // Hold 40: a new sample every 40 frames.
    fx.setParameter(1, 0.5f);
    std::vector<float> ramp(100), rr(100, 0.0f);
    for (int i = 0; i < 100; ++i)
        ramp[i] = 0.001f * (float)i;
    fx.blockprocessWet(ramp.data(), rr.data(), 100);
    EXPECT_EQ(ramp[39], ramp[0]);
    EXPECT_NE(ramp[40], ramp[39]);

    // Distortion 1: no direct signal, 0.1 x the low-passed clip.
    fx.reset();
    fx.setParameter(0, 0.0f);
    fx.setParameter(3, 1.0f);
    std::vector<float> s(8, 0.5f), t(8, 0.5f);
    fx.blockprocessWet(s.data(), t.data(), 8);
    EXPECT_EQ(s[7], (float)fx.lowPassLeft->low * 0.1f);

    // Wet gain 0: nothing moves, not even the library's generator.
    fx.setdrywet(0.0f);
    const int seed = QLLIB::getRandStart();
    const int held = fx.holdCounter;
    std::vector<float> u = fxtest::noise(32, 3), v = u;
    const std::vector<float> u0 = u;
    fx.blockprocess(u.data(), v.data(), 32);
    EXPECT_EQ(u, u0);
    EXPECT_EQ(QLLIB::getRandStart(), seed);
    EXPECT_EQ(fx.holdCounter, held);

    // A tiny step puts sample / step far past the integer range: truncf keeps it defined.
    fx.setdrywet(1.0f);
    fx.setParameter(0, 1e-38f);
    std::vector<float> big(16, 0.9f), bigR(16, -0.9f);
    fx.blockprocess(big.data(), bigR.data(), 16);
    EXPECT_TRUE(fxtest::allFinite(big));
}

TEST(QLLofi, NoiseIsTheLibraryGeneratorsSequence)
{
    // Noise alone at full wet: each output is 2v - 1 of the shared generator's next
    // draw, and the generator ends where as many calls of its own would leave it.
    TimeBase tb;
    QLLofi fx(1, tb.info);
    fx.setParameter(0, 0.0f);
    fx.setParameter(1, 0.0f);
    fx.setParameter(2, 1.0f);
    fx.setParameter(3, 0.0f);
    fx.setdrywet(1.0f);
    for (int seed : {1, -123456789, 2147483646}) {
        QLLIB::setRandStart(seed);
        std::vector<float> l(300, 0.3f), r(300, -0.3f);
        fx.blockprocess(l.data(), r.data(), 300);
        const int after = QLLIB::getRandStart();
        QLLIB::setRandStart(seed);
        for (int i = 0; i < 300; ++i) {
            const float v = QLLIB::getRandValue(0);
            ASSERT_EQ(l[i], (v + v) - 1.0f) << seed << " " << i;
            ASSERT_EQ(r[i], l[i]);
        }
        EXPECT_EQ(QLLIB::getRandStart(), after);
    }
}

TEST(QLLofi, DistortionPathFollowsTheChainFrameByFrame)
{
    // A reference built from four plain stages and the chain's formulas, frame by frame.
    TimeBase tb, bare(44100.0f, 120.0, false);
    QLLofi fx(1, tb.info);
    fx.setParameter(0, 0.3f);
    fx.setParameter(1, 0.05f);  // hold 4
    fx.setParameter(2, 0.0f);
    fx.setParameter(3, 0.6f);
    QLSvfStage hpL(bare.info, QLSvfStage::kHigh, 1.0), hpR(bare.info, QLSvfStage::kHigh, 1.0);
    QLSvfStage lpL(bare.info, QLSvfStage::kLow, 1.0), lpR(bare.info, QLSvfStage::kLow, 1.0);
    hpL.frequency = hpR.frequency = (double)0.011859f;
    lpL.frequency = lpR.frequency = (double)0.38f;
    auto clip = [](float h) { return fabsf(h) > 2.5f ? (h > 0.0f ? 2.5f : -2.5f) : h * (1.0f - 0.125f * fabsf(h)); };
    const std::vector<float> inL = fxtest::noise(2000, 31), inR = fxtest::noise(2000, 32);
    std::vector<float> l = inL, r = inR;
    fx.blockprocessWet(l.data(), r.data(), 700);
    fx.blockprocessWet(l.data() + 700, r.data() + 700, 1300);
    const float q = 0.3f * 0.35f, d = 0.6f;
    float heldL = 0.0f, heldR = 0.0f;
    int counter = 0;
    for (int i = 0; i < 2000; ++i) {
        float a = inL[i] + 1e-10f, b = inR[i] + 1e-10f;  // noise share 0
        a = (1.0f - 0.0f) * a + 0.0f;
        b = (1.0f - 0.0f) * b + 0.0f;
        if (counter > 0) {
            a = heldL;
            b = heldR;
        } else {
            heldL = a;
            heldR = b;
            counter = 4;
        }
        counter -= 1;
        a = q * truncf(a / q);
        b = q * truncf(b / q);
        const float wl = (float)lpL.step((double)clip((float)hpL.step((double)(a * 50.0f))));
        const float wr = (float)lpR.step((double)clip((float)hpR.step((double)(b * 50.0f))));
        ASSERT_EQ(l[i], (1.0f - d) * a + (wl * 0.1f) * d) << i;
        ASSERT_EQ(r[i], (1.0f - d) * b + (wr * 0.1f) * d) << i;
    }
}

TEST(QL3StateFilter, MappingsTextsAndReset)
{
    TimeBase tb;
    QL3StateFilter fx(1, tb.info);
    EXPECT_STREQ(fx.effectName, "SVF Filter");
    ASSERT_EQ(tb.memory.entries.size(), 10u);
    EXPECT_EQ(tb.memory.entries[0].block, &fx.highWeight);
    EXPECT_EQ(tb.memory.entries[9].block, &fx.bandRight);

    struct Type {
        float v;
        double low, band, high;
        const char* text;
    } types[] = {{0.0f, 1, 0, 0, "LOW"},   {0.24f, 0.52f, 0, 0, "LOW"},  {0.25f, 0.5, 0, 0, "BAND"},
                 {0.5f, 0, 1, 0, "BAND"},  {0.75f, 0, 0, 0.5, "HIGH"}, {1.0f, 0, 0, 1, "HIGH"}};
    for (const Type& t : types) {
        fx.setParameter(2, t.v);
        EXPECT_NEAR(fx.lowWeight, t.low, 1e-6) << t.v;
        EXPECT_NEAR(fx.bandWeight, t.band, 1e-6) << t.v;
        EXPECT_NEAR(fx.highWeight, t.high, 1e-6) << t.v;
        EXPECT_EQ(fxtest::text(fx, 2, t.v), t.text);
    }
    struct Res {
        float v;
        double damping;
    } res[] = {{0.0f, (double)0.99f}, {0.005f, (double)0.99f}, {0.5f, 0.5}, {1.0f, (double)0.01f}};
    for (const Res& r : res) {
        fx.setParameter(1, r.v);
        EXPECT_EQ(fx.damping, r.damping) << r.v;
    }
    // c = v x 0.98 + 0.008 in one fused step, squared.
    const float top = fmaf(1.0f, 0.98f, 0.008f);
    fx.setParameter(0, 0.0f);
    EXPECT_EQ(fx.frequency, (double)(0.008f * 0.008f));
    fx.setParameter(0, 1.0f);
    EXPECT_EQ(fx.frequency, (double)(top * top));
    EXPECT_NEAR(fx.frequency, 0.988 * 0.988, 1e-6);
    fx.setAttribute(0, 2);
    EXPECT_EQ(fx.frequency, (double)(top * top));  // the attribute alone changes nothing
    fx.setParameter(0, 0.0f);
    const auto& e = tb.info.noteFrequencies[37];
    EXPECT_NEAR(fx.frequency, (0.016 * e.delta + e.frequency) / 44100.0, 1e-9);
    fx.setParameter(0, 5.0f);  // outside 0..1: the table's end holds
    EXPECT_TRUE(std::isfinite(fx.frequency));
    EXPECT_EQ(fxtest::text(fx, 0, 0.5f), "50.00");

    // Undamped resonance stays bounded.
    fx.setAttribute(0, 0);
    fx.setParameter(0, 0.3f);
    fx.setParameter(1, 1.0f);
    fx.setParameter(2, 0.5f);
    std::vector<float> l = fxtest::noise(44100, 4), r = fxtest::noise(44100, 5);
    fx.blockprocessWet(l.data(), r.data(), 44100);
    EXPECT_TRUE(fxtest::allFinite(l));
    EXPECT_LT(std::fabs(fx.bandLeft), 1e4);

    fx.reset();
    EXPECT_EQ(fx.cutoffMode, 0);
    std::vector<float> a = {0.5f, -0.5f}, b = {0.25f, 0.1f};
    fx.blockprocessWet(a.data(), b.data(), 2);
    EXPECT_EQ(a, (std::vector<float>{0.0f, 0.0f}));
    std::vector<float> c = {0.5f, -0.5f}, d = {0.25f, 0.1f};
    fx.blockprocess(c.data(), d.data(), 2);
    EXPECT_EQ(c[0], 0.5f * 0.70710677f);
}

TEST(QL3StateFilter, GainsMatchFreqzOfTheRecursion)
{
    const std::string py = fxtest::scipyPython();
    if (py.empty())
        GTEST_FAIL() << "python3 with scipy is not available (the test command installs it)";
    std::string prog = "import numpy as np\nfrom scipy.signal import freqz\nfor f, d, lw, bw, hw in [";
    std::vector<std::vector<float>> responses;
    const float types[] = {0.0f, 0.4f, 0.5f, 0.85f};
    for (float sr : {44100.0f, 96000.0f})
        for (float type : types) {
            TimeBase tb(sr);
            QL3StateFilter fx(1, tb.info);
            fx.setAttribute(0, 2);
            fx.setParameter(0, 0.7f);  // about 1.3 kHz: the response dies out within the block
            fx.setParameter(1, 0.6f);
            fx.setParameter(2, type);
            std::vector<float> h(16384, 0.0f), other(16384, 0.0f);
            h[0] = 1.0f;
            fx.blockprocessWet(h.data(), other.data(), (int)h.size());
            responses.push_back(h);
            char line[160];
            std::snprintf(line, sizeof line, "(%.17g, %.17g, %.17g, %.17g, %.17g),", fx.frequency, fx.damping,
                          fx.lowWeight, fx.bandWeight, fx.highWeight);
            prog += line;
        }
    prog += "]:\n"
            "    a = [1, -2 + d*f + f*f, 1 - d*f]\n"
            "    b = np.array([hw, -2*hw, hw]) + np.array([bw*f, -bw*f, 0]) + np.array([lw*f*f, 0, 0])\n"
            "    w, h = freqz(b, a, worN=np.array(" + fxtest::probeList() + "))\n"
            "    print(' '.join(repr(float(x)) for x in np.abs(h)))\n";
    std::string out;
    ASSERT_EQ(fxtest::runPython(py, prog, out), 0);
    const std::vector<double> ref = fxtest::numbers(out);
    const std::vector<double> ws = fxtest::probeFrequencies();
    ASSERT_EQ(ref.size(), responses.size() * ws.size());
    for (size_t k = 0; k < ref.size(); ++k)
        EXPECT_NEAR(fxtest::dftGain(responses[k / ws.size()], ws[k % ws.size()]), ref[k], 1e-4 * ref[k] + 1e-6)
            << k;
}

}  // namespace
