// The reverse delay: construction, the time law and its notice, the smoother
// coefficients, the frozen state at wet gain 0, tape writes beyond the tapes, and
// the wet output against sox's reverse of the previous period.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "QLLib/delays/QLReverseDelay.h"
#include "platform/macos/CFUserNotification.h"
#include "tests/QLLib/delays/DelayTestSupport.h"

namespace {

using fxtest::TimeBase;

TEST(QLReverseDelay, ConstructionLawAndCoefficients)
{
    TimeBase tb;
    QLReverseDelay fx(1, tb.info);
    EXPECT_STREQ(fx.effectName, "QLEffect unspecified");
    EXPECT_EQ(fxtest::paramName(fx, 0), "no name set");
    EXPECT_EQ(fx.values[0], 1.0f);
    EXPECT_EQ(fx.getDefaultValue(0), 0.5f);
    EXPECT_FALSE(fx.needsClock());
    EXPECT_TRUE(fx.prepare());
    EXPECT_EQ(tb.tempo.listeners.size(), 1u);
    EXPECT_EQ(fx.tapeL1.count, 192000u);
    EXPECT_EQ(fx.tapeL1.flags.load(), 0x60088);
    EXPECT_EQ(fx.cycleSamples, 88200.0f);
    EXPECT_NEAR(fx.fadePole, 0.9965864f, 1e-6f);
    EXPECT_NEAR(fx.fadeGain, 0.0017068f, 1e-7f);
    EXPECT_EQ(fx.selectPole, fx.fadePole);
    EXPECT_EQ(fx.dipShape[16], 16.0f);
    EXPECT_EQ(fx.dipShape[31], 1.0f);

    struct Case {
        float v, cycle, declick;
    } cases[] = {{0.5f, 44100.0f, 44068.0f}, {1.5f, 88200.0f, 88168.0f}, {-0.5f, 0.0f, -32.0f}, {NAN, 44100.0f, 44068.0f}};
    for (const Case& c : cases) {
        fx.setParameter(0, c.v);
        EXPECT_EQ(fx.cycleSamples, c.cycle) << c.v;
        EXPECT_EQ(fx.declickStart, c.declick) << c.v;
    }
    fx.setParameter(0, 1.5f);
    EXPECT_EQ(fx.values[0], 1.5f);
    EXPECT_EQ(fx.timeParam, 1.5f);
    fx.setParameter(0, 0.5f);
    fx.setParameter(3, 0.7f);
    EXPECT_EQ(fx.values[0], 0.5f);
    macos::clearShownBoxes();
    macos::setPrintNotices(false);
    fx.setParameter(5, 0.7f);
    macos::setPrintNotices(true);
    const std::vector<macos::ShownBox> boxes = macos::shownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message, "unknown parameter called in QLEffect unspecified");

    // The tempo keeps the cycle's beats.
    tb.changeTempo(60.0);
    EXPECT_EQ(fx.cycleSamples, 88200.0f);
    fx.reset();
    EXPECT_EQ(fx.fadeGain, 0.0f);
    EXPECT_EQ(fx.cycleLength, 0.0f);

    TimeBase hi(96000.0f);
    QLReverseDelay fx96(1, hi.info);
    EXPECT_EQ(fx96.tapeR0.count, (unsigned int)(96000.0f / 44100.0f * 192000.0f));
}

// A wet gain of 0 freezes the network: the block passes and nothing moves.
TEST(QLReverseDelay, ZeroWetGainFreezes)
{
    TimeBase tb;
    QLReverseDelay fx(1, tb.info);
    fx.setdrywet(0.0f);
    std::vector<float> l = fxtest::noise(64, 1), r = fxtest::noise(64, 2), l0 = l;
    fx.blockprocess(l.data(), r.data(), 64);
    EXPECT_EQ(l, l0);
    EXPECT_EQ(fx.counter, 0.0f);
    EXPECT_EQ(fx.selectPos, 0.0f);
}

// Below 55.125 bpm a four-beat cycle passes the tapes: writes there are dropped
// (the element after the last, the tape's mirror, is never written).
TEST(QLReverseDelay, WritesBeyondTheTapesAreDropped)
{
    TimeBase tb(44100.0f, 40.0);
    QLReverseDelay fx(1, tb.info);
    ASSERT_GT(fx.cycleLength, (float)fx.tapeL0.count + 1000.0f);
    std::vector<float> l(4096), r(4096);
    for (int at = 0; at < 200000; at += 4096) {
        l = fxtest::noise(4096, (uint32_t)at);
        r = l;
        fx.blockprocess(l.data(), r.data(), 4096);
    }
    EXPECT_EQ(fx.tapeL0.values[fx.tapeL0.count], 0.0f);
    EXPECT_EQ(fx.tapeR0.values[fx.tapeR0.count], 0.0f);
    EXPECT_TRUE(fxtest::allFinite(l));
}

// The wet output of a period is sox's reverse of the period before (one sample
// late: the read starts at the period's length), away from the tape fade at the
// start and the dip at the end; the reversed signal has faded in by then.
TEST(QLReverseDelay, WetOutputIsTheReverseOfThePreviousPeriod)
{
    testsupport::TempDir dir(false);
    for (float sr : {44100.0f, 96000.0f}) {
        TimeBase tb(sr);
        QLReverseDelay fx(1, tb.info);
        fx.setParameter(0, 0.25f);  // one beat
        fx.setdrywet(1.0f);
        const int n = (int)fx.cycleLength;
        const int total = 4 * n;
        std::vector<float> in = fxtest::noise((size_t)total, 77), l = in, r = in;
        fxtest::run(fx, l.data(), r.data(), total);
        // The period that starts where the counter wraps: frame j0 = 3n - 1.
        const int j0 = 3 * n - 1;
        std::vector<float> previous(in.begin() + (j0 - n + 1), in.begin() + (j0 + 1));
        const std::string raw = dir.file("prev.raw"), rev = dir.file("rev.raw");
        delaytest::writeRaw(raw, previous);
        ASSERT_EQ(testsupport::runCommand({"sox", "-t", "f32", "-r", std::to_string((int)sr), "-c", "1", raw, "-t",
                                           "f32", rev, "reverse"}),
                  0)
            << "sox is needed";
        const std::vector<unsigned char> bytes = testsupport::readFile(rev);
        ASSERT_EQ(bytes.size(), previous.size() * sizeof(float));
        std::vector<float> reversed(previous.size());
        std::memcpy(reversed.data(), bytes.data(), bytes.size());
        const int fadeEnd = (int)(0.2 * sr), dipStart = n - 64;
        double worst = 0.0;
        for (int c = fadeEnd; c < dipStart; ++c)
            worst = std::max(worst, (double)std::fabs(l[(size_t)(j0 + c)] - reversed[(size_t)c]));
        EXPECT_LT(worst, 1e-4) << sr;
        // The dip: half gain seventeen frames before the boundary.
        EXPECT_NEAR(l[(size_t)(j0 + n - 17)], 0.5f * reversed[(size_t)(n - 17)], 1e-4f) << sr;
    }
}

}  // namespace
