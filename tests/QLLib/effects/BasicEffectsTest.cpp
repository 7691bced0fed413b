// The SVF stage, the amp, the equaliser and the pitch shifter; the stage's and the
// equaliser's gains judged by scipy's freqz of their recursions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "QLLib/effects/QLAmp.h"
#include "QLLib/effects/QLEQ.h"
#include "QLLib/effects/QLPitcher.h"
#include "QLLib/effects/QLSvfStage.h"
#include "platform/macos/CFUserNotification.h"
#include "tests/QLLib/effects/EffectTestSupport.h"

namespace {

using fxtest::TimeBase;

using fxtest::numbers;

TEST(QLSvfStage, StepsRegistrationAndOffsets)
{
    TimeBase tb;
    {
        QLSvfStage s(tb.info, QLSvfStage::kHigh, 0.89);
        ASSERT_EQ(tb.memory.entries.size(), 4u);
        EXPECT_EQ(tb.memory.entries[0].block, &s.reserved);
        EXPECT_EQ(tb.memory.entries[1].block, &s.low);
        EXPECT_EQ(tb.memory.entries[2].block, &s.high);
        EXPECT_EQ(tb.memory.entries[3].block, &s.band);
        EXPECT_EQ(tb.memory.entries[3].bytes, 8);
        const double off = (double)1e-10f;
        s.frequency = 0.25;
        EXPECT_EQ(s.step(0.0), off);
        EXPECT_EQ(s.band, 0.25 * off + off);
        EXPECT_EQ(s.low, 0.25 * s.band - off);

        // A memory reset clears the states and keeps the tuning.
        s.step(1.0);
        tb.memory.resetMemory();
        EXPECT_EQ(s.low, 0.0);
        EXPECT_EQ(s.band, 0.0);
        EXPECT_EQ(s.frequency, 0.25);
        EXPECT_EQ(s.damping, 0.89);

        // A silent input settles at band = 1e-10 / f, high = -1e-10 / f.
        for (int i = 0; i < 20000; ++i)
            s.step(0.0);
        EXPECT_NEAR(s.band, off / 0.25, 1e-15);
        EXPECT_NEAR(s.high, -off / 0.25, 1e-15);

        // Frequency 0: band rises and low falls by the offset every step.
        QLSvfStage z(tb.info, QLSvfStage::kLow, 1.0);
        for (int i = 0; i < 10; ++i)
            z.step(0.5);
        EXPECT_NEAR(z.band, 10 * off, 1e-20);
        EXPECT_NEAR(z.low, -10 * off, 1e-20);
    }
    EXPECT_TRUE(tb.memory.entries.empty());
    TimeBase bare(44100.0f, 120.0, false);
    QLSvfStage s(bare.info, QLSvfStage::kBand, 1.0);
    EXPECT_EQ(s.memoryManager, nullptr);
    EXPECT_EQ(s.output, &s.band);
}

TEST(QLSvfStage, OutputsMatchFreqzOfTheRecursion)
{
    const std::string py = fxtest::scipyPython();
    if (py.empty())
        GTEST_FAIL() << "python3 with scipy is not available (the test command installs it)";
    const double f = 0.2, d = 0.89;
    std::string out;
    ASSERT_EQ(fxtest::runPython(py,
                                "import numpy as np\nfrom scipy.signal import freqz\n"
                                "f, d = 0.2, 0.89\n"
                                "a = [1, -2 + d*f + f*f, 1 - d*f]\n"
                                "for b in ([1, -2, 1], [f, -f], [f*f]):\n"
                                "    w, h = freqz(b, a, worN=np.array(" + fxtest::probeList() + "))\n"
                                "    print(' '.join(repr(float(x)) for x in np.abs(h)))\n",
                                out),
              0);
    const std::vector<double> ref = numbers(out);
    const std::vector<double> ws = fxtest::probeFrequencies();
    ASSERT_EQ(ref.size(), 3 * ws.size());
    TimeBase tb;
    const QLSvfStage::Output outs[] = {QLSvfStage::kHigh, QLSvfStage::kBand, QLSvfStage::kLow};
    for (int o = 0; o < 3; ++o) {
        QLSvfStage s(tb.info, outs[o], d);
        s.frequency = f;
        std::vector<float> h(4096);
        for (size_t n = 0; n < h.size(); ++n)
            h[n] = (float)s.step(n == 0 ? 1.0 : 0.0);
        for (size_t k = 0; k < ws.size(); ++k)
            EXPECT_NEAR(fxtest::dftGain(h, ws[k]), ref[o * ws.size() + k], 1e-4 * ref[o * ws.size() + k] + 1e-5)
                << o << " " << ws[k];
    }
}

TEST(QLAmp, ParametersGateAndDisplay)
{
    TimeBase tb;
    QLAmp amp(1, tb.info);
    EXPECT_STREQ(amp.effectName, "Amp");
    EXPECT_EQ(fxtest::paramName(amp, 2), "Gate");
    EXPECT_EQ(amp.values[0], 0.0f);
    EXPECT_TRUE(amp.needsClock());
    EXPECT_TRUE(amp.getBipolarDisplay(1));
    EXPECT_FALSE(amp.getBipolarDisplay(0));

    // Centre pan and drywet 0.5: both gains 2 x 1.414213 x 0.70710677 x 0.70710677.
    amp.clock();
    EXPECT_EQ(amp.gainLeft, 2.0f * 1.414213f * sqrtf(0.5f) * 0.70710677f);
    EXPECT_NEAR(amp.gainLeft, 1.414213, 1e-6);

    // The amplitude reaches the value after one control period and holds there.
    amp.setParameter(0, 1.0f);
    std::vector<float> l(48, 1.0f), r(48, 1.0f);
    amp.blockprocess(l.data(), r.data(), 48);
    EXPECT_EQ(amp.ampLevel, 1.0f);
    amp.ampLevel = 0.00005f;
    amp.setParameter(0, 0.000005f);
    EXPECT_EQ(amp.ampLevel, 0.0f);
    EXPECT_EQ(amp.ampStep, 0.0f);

    // Pan moves halfway per call; pan 1 gives the left the whole gain.
    amp.setParameter(1, 1.0f);
    EXPECT_NEAR(amp.pan, 0.75f, 1e-6);
    amp.pan = 1.0f;
    amp.clock();
    EXPECT_EQ(amp.gainRight, 0.0f);

    struct Case {
        unsigned int index;
        float v;
        const char* text;
    } cases[] = {{0, 0.0f, "-96.00 db"}, {0, 0.5f, "0.00 db"}, {0, 1.0f, "6.00 db"}, {0, 0.75f, "3.00 db"},
                 {0, 0.25f, "-48.00 db"}, {1, 0.49f, "Center"}, {1, 0.51f, "Center"}, {1, 0.25f, "L50"},
                 {1, 0.75f, "R50"}, {1, 0.0f, "L100"}, {1, 1.0f, "R100"}, {1, 0.4f, "L19"},
                 {2, 0.5f, "50.00"}, {3, 0.5f, "<untouched>"}};
    for (const Case& c : cases)
        EXPECT_EQ(fxtest::text(amp, c.index, c.v), c.text) << c.index << " " << c.v;
}

TEST(QLAmp, GateClosesAndHoldsByControlPeriod)
{
    // With a quiet level the gate closes; at period 16 the rounding finds the falling
    // envelope still open and re-opens for the hold; at 24 frames it stays closed.
    for (int period : {16, 24}) {
        TimeBase tb;
        float level = 0.0f;
        QLAmp amp(1, level, tb.info);
        amp.setParameter(0, 1.0f);
        std::vector<float> l(period), r(period);
        int tick = 0;
        // The smoothed level falls below the threshold after a few calls.
        for (; tick < 50 && amp.gateOpen; ++tick) {
            amp.setParameter(2, 1.0f);
            amp.blockprocess(l.data(), r.data(), period);
        }
        ASSERT_EQ(amp.gateOpen, 0);
        EXPECT_GT(tick, 1);
        std::vector<int> states;
        for (int i = 0; i < 5; ++i) {
            amp.setParameter(2, 1.0f);
            states.push_back(amp.gateOpen);
            amp.blockprocess(l.data(), r.data(), period);
        }
        if (period == 16) {
            EXPECT_EQ(states, (std::vector<int>{1, 1, 1, 1, 0})) << "re-opened for the hold";
        } else {
            EXPECT_EQ(states, (std::vector<int>{0, 0, 0, 0, 0}));
            EXPECT_LT(amp.gateLevel, 0.001f);
        }
        // A loud level opens at once.
        level = 200.0f;
        for (int i = 0; i < 10; ++i)
            amp.setParameter(2, 0.1f);
        EXPECT_EQ(amp.gateOpen, 1);
    }
}

TEST(QLEQ, NeutralIsTransparentAndGainsMapped)
{
    TimeBase tb;
    QLEQ eq(1, tb.info);
    EXPECT_STREQ(eq.effectName, "QLEffect unspecified");
    std::vector<float> l = fxtest::noise(2048, 3), r = fxtest::noise(2048, 4);
    const std::vector<float> l0 = l;
    eq.blockprocessWet(l.data(), r.data(), 2048);
    for (size_t i = 0; i < l.size(); ++i)
        ASSERT_NEAR(l[i], l0[i], 1e-5) << i;

    eq.setParameter(1, 0.0f);
    EXPECT_EQ(eq.gainMid, 0.25f);
    eq.setParameter(1, 1.0f);
    EXPECT_EQ(eq.gainMid, 3.75f);
    eq.setParameter(0, 0.0f);
    EXPECT_EQ(eq.gainLow, 0.125f);

    // A constant settles at the input times gainLow squared.
    eq.reset();
    std::vector<float> c(20000, 0.5f), c2(20000, 0.5f);
    eq.blockprocessWet(c.data(), c2.data(), 20000);
    EXPECT_NEAR(c.back(), 0.5f * 0.125f * 0.125f, 1e-5);

    // No texts: a valid index raises the assertion notice, a larger one nothing.
    macos::setPrintNotices(false);
    macos::clearShownBoxes();
    EXPECT_EQ(fxtest::text(eq, 0, 0.5f), "<untouched>");
    ASSERT_EQ(macos::shownBoxes().size(), 1u);
    EXPECT_EQ(macos::shownBoxes()[0].message, "realtimeAssertion in QLEQ 41");
    EXPECT_EQ(fxtest::text(eq, 3, 0.5f), "<untouched>");
    EXPECT_EQ(macos::shownBoxes().size(), 1u);
    macos::setPrintNotices(true);
}

// reset, and prepare and update through it, clear both stages of both channels: after
// them an equaliser at unequal band gains answers as a fresh one, bit for bit. (At
// neutral gains each stage passes its input whatever its states hold.)
TEST(QLEQ, ResetClearsBothStagesOfBothChannels)
{
    const std::pair<const char*, void (*)(QLEQ&)> clears[] = {
        {"reset", [](QLEQ& eq) { eq.reset(); }},
        {"prepare", [](QLEQ& eq) { eq.prepare(); }},
        {"update", [](QLEQ& eq) { eq.update(true); }},
    };
    for (const auto& clear : clears) {
        TimeBase tb;
        QLEQ used(1, tb.info), fresh(1, tb.info);
        fxtest::setParameters({&used, &fresh}, {{0, 0.9f}, {1, 0.2f}, {2, 0.6f}});
        std::vector<float> l = fxtest::noise(4096, 11), r = fxtest::noise(4096, 12);
        used.blockprocess(l.data(), r.data(), 4096);
        clear.second(used);
        std::vector<float> usedL = fxtest::noise(1024, 13), usedR = fxtest::noise(1024, 14);
        std::vector<float> freshL = usedL, freshR = usedR;
        used.blockprocess(usedL.data(), usedR.data(), 1024);
        fresh.blockprocess(freshL.data(), freshR.data(), 1024);
        EXPECT_EQ(usedL, freshL) << clear.first;
        EXPECT_EQ(usedR, freshR) << clear.first;
    }
}

TEST(QLEQ, GainsMatchFreqzOfTheCascade)
{
    const std::string py = fxtest::scipyPython();
    if (py.empty())
        GTEST_FAIL() << "python3 with scipy is not available (the test command installs it)";
    std::string prog = "import numpy as np\nfrom scipy.signal import freqz\n"
                       "P = np.polynomial.polynomial\n"
                       "def stage(c, gl, gm, gh):\n"
                       "    den = [1, -2 + 2*c + c*c, 1 - 2*c]\n"
                       "    num = P.polyadd(P.polyadd([0, gl*c*c], P.polymul([gh], [1, -2, 1])), P.polymul([0, gm*c], [1, -1]))\n"
                       "    return num, den\n"
                       "for c1, c2, gl, gm, gh in [";
    std::vector<std::vector<float>> responses;
    for (float sr : {44100.0f, 96000.0f}) {
        TimeBase tb(sr);
        QLEQ eq(1, tb.info);
        eq.setParameter(0, 0.9f);
        eq.setParameter(1, 0.2f);
        eq.setParameter(2, 0.6f);
        char line[256];
        std::snprintf(line, sizeof line, "(%.9g, %.9g, %.9g, %.9g, %.9g),", (double)eq.coeffLow, (double)eq.coeffHigh,
                      (double)eq.gainLow, (double)eq.gainMid, (double)eq.gainHigh);
        prog += line;
        std::vector<float> h(16384, 0.0f), other(16384, 0.0f);
        h[0] = 1.0f;
        eq.blockprocessWet(h.data(), other.data(), (int)h.size());
        responses.push_back(h);
    }
    prog += "]:\n"
            "    n1, d1 = stage(c1, gl, gm, gh)\n"
            "    n2, d2 = stage(c2, gl, gm, gh)\n"
            "    w, h = freqz(P.polymul(n1, n2), P.polymul(d1, d2), worN=np.array(" + fxtest::probeList() + "))\n"
            "    print(' '.join(repr(float(x)) for x in np.abs(h)))\n";
    std::string out;
    ASSERT_EQ(fxtest::runPython(py, prog, out), 0);
    const std::vector<double> ref = numbers(out);
    const std::vector<double> ws = fxtest::probeFrequencies();
    ASSERT_EQ(ref.size(), 2 * ws.size());
    for (size_t k = 0; k < ref.size(); ++k)
        EXPECT_NEAR(fxtest::dftGain(responses[k / ws.size()], ws[k % ws.size()]), ref[k], 2e-4 * ref[k]) << k;
}

TEST(QLPitcher, StepsDelayAndSeam)
{
    TimeBase tb;
    QLPitcher p(1, tb.info);
    EXPECT_EQ(fxtest::paramName(p, 0), "Pitch");
    ASSERT_EQ(tb.memory.entries.size(), 2u);
    EXPECT_EQ(tb.memory.entries[0].block, p.ringRight);
    struct Case {
        float v, step;
        const char* text;
    } cases[] = {{0.5f, 0.0f, "0.00"}, {0.0f, -0.5f, "-12.00"}, {1.0f, 1.0f, "12.00"}, {0.75f, 0.5f, "6.00"}};
    for (const Case& c : cases) {
        p.setParameter(0, c.v);
        EXPECT_EQ(p.pitchStep, c.step);
        EXPECT_EQ(fxtest::text(p, 0, c.v), c.text);
    }

    // No shift: the input returns delayed by the tap-1 distance (511) with weight 1;
    // where the 1025-entry write wraps while the reads wrap at 1024, one entry is read
    // twice (frame 512 repeats the input of frame 0).
    p.setParameter(0, 0.5f);
    p.setdrywet(1.0f);
    std::vector<float> l(3000, 0.0f), r(3000, 0.0f);
    l[0] = 1.0f;
    l[600] = 1.0f;
    p.blockprocess(l.data(), r.data(), 3000);
    std::vector<int> peaks;
    for (int i = 0; i < 3000; ++i)
        if (l[i] > 0.5f)
            peaks.push_back(i);
    EXPECT_EQ(peaks, (std::vector<int>{511, 512, 1111}));
    // After 1025 written frames the write index is back at its start.
    p.reset();
    p.blockprocess(l.data(), r.data(), 1025);
    EXPECT_EQ(p.writeIndex, 512);

    std::vector<float> a = fxtest::noise(64, 5), b = a;
    p.blockprocessWet(a.data(), a.data(), 64);
    EXPECT_EQ(a, b);
}

// Each channel hears only its own input: noise on the left, silence on the right, at pitch
// steps whose reads fall between samples (both taps interpolate): the right stays silent.
TEST(QLPitcher, EachChannelDependsOnlyOnItsOwnInput)
{
    for (float pitch : {0.75f, 0.3f, 0.9f}) {
        TimeBase tb;
        QLPitcher p(1, tb.info);
        p.setParameter(0, pitch);
        p.setdrywet(0.7f);
        std::vector<float> l = fxtest::noise(3000, 9), r(3000, 0.0f);
        for (int at = 0; at < 3000; at += 100)
            p.blockprocess(l.data() + at, r.data() + at, 100);
        float loudest = 0.0f;
        for (float x : r)
            loudest = std::max(loudest, std::fabs(x));
        EXPECT_EQ(loudest, 0.0f) << "pitch " << pitch;
        // The left side is the shifted noise, not silence.
        EXPECT_GT(std::fabs(l[2000]) + std::fabs(l[2001]) + std::fabs(l[2002]), 0.0f);
    }
}

}  // namespace
