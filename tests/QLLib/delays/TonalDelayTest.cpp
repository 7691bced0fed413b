// The tonal delay: the note law, jump and glide modes, the clock's read-rate servo,
// texts, the untouched and clipped blocks, the dry pass of a failed construction,
// and the ringing periods against note periods (numpy).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "QLLib/delays/QLDelaySetup.h"
#include "QLLib/delays/QLTonalDelay.h"
#include "QLLib/effects/QLSvfStage.h"
#include "tests/QLLib/delays/DelayTestSupport.h"

namespace {

using fxtest::TimeBase;

TEST(QLTonalDelay, ConstructionLawsAndTexts)
{
    TimeBase tb;
    {
        QLTonalDelay fx(1, tb.info);
        EXPECT_STREQ(fx.effectName, "Delay");
        EXPECT_EQ(fxtest::paramName(fx, 4), "Level");
        EXPECT_EQ(fx.getDefaultValue(0), 0.5f);
        EXPECT_EQ(fx.getNumSteps(0), 127.0f);
        EXPECT_EQ(fx.getNumSteps(1), 0.0f);
        EXPECT_EQ(fx.status, 0);
        EXPECT_EQ(tb.memory.entries.size(), 10u);  // two stages of four values, two buffers
        EXPECT_TRUE(tb.hasEntry(fx.bufferL));

        struct Case {
            float v;
            int length;
        } cases[] = {{69.0f / 126.0f, 100}, {0.5f, 141}, {0.0f, 5393}, {1.0f, 3}, {-4.0f, 5393}, {9.0f, 3}};
        for (const Case& c : cases) {
            fx.setParameter(0, c.v);
            EXPECT_EQ(fx.delayLength, c.length) << c.v;
        }
        EXPECT_EQ(fxtest::text(fx, 0, 0.5f), "D#3");
        EXPECT_EQ(fxtest::text(fx, 0, 1.0f), "F#8");
        EXPECT_EQ(fxtest::text(fx, 2, 0.25f), "25.00 %");
        EXPECT_EQ(fxtest::text(fx, 4, 0.5f), "50.00 %");
        EXPECT_EQ(fxtest::text(fx, 5, 0.5f), "<untouched>");

        fx.setParameter(3, 0.5f);
        EXPECT_EQ(fx.filterL->frequency, 0.0625);
        // A fourth power past 1 changes nothing; -1 gives 1.
        for (float past : {1.5f, -1.5f, INFINITY}) {
            fx.setParameter(3, past);
            EXPECT_EQ(fx.filterR->frequency, 0.0625) << past;
            EXPECT_EQ(fx.filterL->frequency, 0.0625) << past;
        }
        EXPECT_EQ(fx.values[3], INFINITY);
        fx.setParameter(3, -1.0f);
        EXPECT_EQ(fx.filterR->frequency, 1.0);
        // The wet level is stored as given (2 doubles what enters and leaves the comb); past
        // 1e15, whose square passes 1e30, it acts as 1e15. Feedback is used as given too.
        fx.setdrywet(2.0f);
        EXPECT_EQ(fx.wetGain, 2.0f);
        fx.setdrywet(1e30f);
        EXPECT_EQ(fx.wetGain, 1e15f);
        fx.setdrywet(-INFINITY);
        EXPECT_EQ(fx.wetGain, -1e15f);
        fx.setParameter(1, 2.0f);
        EXPECT_EQ(fx.feedbackGain, 1.94f);
        fx.setParameter(1, 1.0f);
        EXPECT_EQ(fx.feedbackGain, 0.97f);
        fx.update(true);
        EXPECT_EQ(fx.feedbackGain, 0.97f);
        fx.update(false);
        EXPECT_EQ(fx.feedbackGain, 0.5f);
        EXPECT_EQ(fx.filterL->frequency, 0.0);

        fx.setAttribute(0, 0);
        EXPECT_EQ(fx.glideMode, 1);
        fx.setAttribute(-1, 0);
        EXPECT_EQ(fx.glideMode, 0);
    }
    EXPECT_TRUE(tb.memory.entries.empty());
}

TEST(QLTonalDelay, JumpAndGlideModesAndTheClockServo)
{
    TimeBase tb;
    QLTonalDelay fx(1, tb.info);
    fx.setAttribute(-1, 0);
    fx.writePos = 10;
    fx.setParameter(0, 69.0f / 126.0f);
    EXPECT_EQ(fx.readPos, (float)(10 - 100 + 21576));
    EXPECT_EQ(fx.readRate, 1.0f);

    fx.setAttribute(-1, 1);
    fx.writePos = 300;
    fx.readPos = 200.0f;
    // A note of period 200: 44100 / 200 = 220.5 Hz lies between notes 57 and 58.
    fx.delayLength = 0;
    fx.setParameter(0, 57.0f / 126.0f);
    const int target = fx.delayLength;
    EXPECT_EQ(fx.readRate, 116.0f / (float)(target + 16));

    struct Case {
        int distance;
        bool squared;
    } cases[] = {{target - 16, false}, {target - 17, true}, {target + 40, false}};
    for (const Case& c : cases) {
        fx.writePos = 1000;
        fx.readPos = (float)(1000 - c.distance);
        fx.clock();
        const float plain = (float)(c.distance + 16) / (float)(target + 16);
        EXPECT_EQ(fx.readRate, c.squared ? plain * plain : plain) << c.distance;
    }
    // A distance within one sample above the target counts as equal: the rate stays.
    fx.readRate = 0.97f;
    fx.readPos = (float)(1000 - target) - 0.5f;
    fx.clock();
    EXPECT_EQ(fx.readRate, 0.97f);
}

// Until the levels move, blocks pass untouched (even above 2); processed samples
// are soft-clipped; a failed construction passes the input dry.
TEST(QLTonalDelay, UntouchedClippedAndFailedBlocks)
{
    TimeBase tb;
    QLTonalDelay fx(1, tb.info);
    float l[3] = {3.0f, 1.0f, -2.0f}, r[3] = {3.0f, 1.0f, -2.0f};
    fxtest::run(fx, l, r, 3);
    EXPECT_EQ(l[0], 3.0f);
    EXPECT_EQ(fx.wetLevel, 0.0f);
    fx.setdrywet(1e-30f);  // a wet level that moves the effect but adds nothing audible
    fxtest::run(fx, l, r, 3);
    EXPECT_FLOAT_EQ(l[0], 1.0f);
    EXPECT_FLOAT_EQ(l[1], 0.75f);
    EXPECT_FLOAT_EQ(l[2], -1.0f);

    QLTonalDelay failed(2, tb.info);
    failed.status = QLEffect::kStatusAllocFailed;
    failed.setdrywet(1.0f);
    failed.setParameter(4, 0.0f);
    std::vector<float> a = fxtest::noise(64, 4), b = fxtest::noise(64, 5), a0 = a;
    fxtest::run(failed, a.data(), b.data(), 64);
    EXPECT_EQ(a, a0);
}

// The comb's loop gain is held for the wet level its mix ramp reaches within a call, not
// only the level the call starts with: the shortest comb at "Feedback" 1, the mix stepped
// from 1 to 2, one clock and one call of 4096 frames ringing from a small impulse. A
// loop held at the starting level (0.97 x 2 per pass) leaves the clipper's range within
// a few hundred frames.
TEST(QLTonalDelay, LoopGainHeldForTheLevelTheRampReaches)
{
    TimeBase tb;
    QLTonalDelay fx(1, tb.info);
    fx.setParameter(0, 1.0f);
    fx.setParameter(1, 1.0f);
    fx.setParameter(4, 0.0f);
    fx.setdrywet(1.0f);
    fx.prepare();
    std::vector<float> l(4096, 0.0f), r(4096, 0.0f);
    fxtest::run(fx, l.data(), r.data(), 64);
    ASSERT_EQ(fx.wetLevel, 1.0f);
    fx.setdrywet(2.0f);
    l[0] = r[0] = 0.01f;
    fx.clock();
    fx.blockprocess(l.data(), r.data(), 4096);
    EXPECT_EQ(fx.wetLevel, 2.0f);
    float peak = 0.0f;
    for (size_t k = 0; k < l.size(); ++k) {
        ASSERT_TRUE(std::isfinite(l[k]) && std::isfinite(r[k])) << k;
        peak = std::fmax(peak, std::fmax(std::fabs(l[k]), std::fabs(r[k])));
    }
    EXPECT_LT(peak, 0.5f);
    EXPECT_GT(peak, 0.0f);
}

// "Cutoff" 1 and back to 0 closes the stages to 0 Hz: they let go of what they held, so
// the output has no offset left and follows a twin that stayed at 0 (the stages' tiny
// denormal offsets aside). A steady "Cutoff" keeps its output: the twin is that case.
TEST(QLTonalDelay, ClosedFilterLetsGoOfItsStates)
{
    TimeBase ta, tb;
    QLTonalDelay fx(1, ta.info), twin(1, tb.info);
    for (QLTonalDelay* d : {&fx, &twin}) {
        d->setParameter(0, 0.5f);
        d->setParameter(1, 0.5f);
        d->setParameter(3, 0.0f);
        d->setdrywet(1.0f);
        d->prepare();
    }
    const int warm = 4096, hold = 8192, settle = 22050, judged = 4096;
    const int total = warm + hold + settle + judged;
    std::vector<float> l = fxtest::noise((size_t)total, 31), r = fxtest::noise((size_t)total, 32);
    std::vector<float> tl = l, tr = r;
    fxtest::run(twin, tl.data(), tr.data(), total);
    fxtest::run(fx, l.data(), r.data(), warm);
    fx.setParameter(3, 1.0f);
    fxtest::run(fx, l.data() + warm, r.data() + warm, hold);
    fx.setParameter(3, 0.0f);
    fxtest::run(fx, l.data() + warm + hold, r.data() + warm + hold, settle + judged);
    double offset = 0.0, worst = 0.0;
    for (int k = total - judged; k < total; ++k) {
        offset += (double)l[(size_t)k] - tl[(size_t)k];
        worst = std::fmax(worst, std::fabs((double)r[(size_t)k] - tr[(size_t)k]));
        worst = std::fmax(worst, std::fabs((double)l[(size_t)k] - tl[(size_t)k]));
    }
    EXPECT_LT(std::fabs(offset / judged), 1e-4);
    EXPECT_LT(worst, 1e-3);
}

// At 192 kHz the lowest notes' periods pass the buffer: the period stays below it,
// so a jump-mode read stays inside.
TEST(QLTonalDelay, PeriodStaysBelowTheBuffer)
{
    TimeBase tb(192000.0f);
    QLTonalDelay fx(1, tb.info);
    fx.setAttribute(-1, 0);
    fx.setParameter(0, 0.0f);
    EXPECT_LT(fx.delayLength, fx.bufferLength);
    fx.setdrywet(1.0f);
    std::vector<float> l = fxtest::noise(512, 6), r = fxtest::noise(512, 7);
    fxtest::run(fx, l.data(), r.data(), 512);
    EXPECT_TRUE(fxtest::allFinite(l));
}

// The comb rings at the note's period: pulse spacing by numpy, both rates.
TEST(QLTonalDelay, RingsAtNotePeriods)
{
    testsupport::TempDir dir(false);
    std::string prog;
    std::vector<double> expected;
    for (float sr : {44100.0f, 96000.0f})
        for (int note : {33, 45, 57, 69, 81}) {
            TimeBase tb(sr);
            QLTonalDelay fx(1, tb.info);
            fx.setAttribute(-1, 0);
            fx.setParameter(0, (float)note / 126.0f);
            fx.setParameter(1, 0.9f);
            fx.setParameter(4, 0.0f);
            fx.setdrywet(1.0f);
            fx.prepare();
            // The period is the note's, in whole samples.
            const double period = sr / (440.0 * std::pow(2.0, (note - 69) / 12.0));
            EXPECT_NEAR(fx.delayLength, period, 1.0) << note;
            std::vector<float> l(fx.delayLength * 8 + 64, 0.0f), r(l.size(), 0.0f);
            l[32] = 0.3f;
            fxtest::run(fx, l.data(), r.data(), (int)l.size());
            const std::string file = dir.file("t" + std::to_string(expected.size()) + ".raw");
            delaytest::writeRaw(file, l);
            prog += "x = np.abs(np.fromfile('" + file + "', np.float32).astype(float))\n"
                    "p, _ = scipy.signal.find_peaks(x, height=0.02, distance=2)\n"
                    "print(repr(float(np.median(np.diff(p)))))\n";
            expected.push_back(fx.delayLength);
        }
    const std::vector<double> got = delaytest::judge(prog);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], expected[i]) << i;
}

// The percent texts of a far value (1e30 x 100 has 33 digits) are cut to the room a
// caller gives for a display text; the bytes after it stay as they were.
TEST(DelayTexts, FarValuesAreCutToTheTextRoom)
{
    TimeBase tb;
    QLTonalDelay tonal(1, tb.info);
    QLFilterDelayTamo filter(1, tb.info, nullptr);
    const struct {
        QLEffect* fx;
        unsigned int index;
    } cases[] = {{&tonal, 1}, {&tonal, 4}, {&filter, 1}, {&filter, 3}};
    for (const auto& c : cases)
        for (float v : {1e30f, -3e36f, 0.375f}) {
            std::string shown;
            EXPECT_TRUE(fxtest::textKeepsToItsRoom(*c.fx, c.index, v, &shown));
            if (v == 0.375f)
                EXPECT_EQ(shown, "37.50 %");
            else
                EXPECT_EQ(shown.size(), (size_t)kQLEffectTextSize - 1) << c.fx->effectName << " " << v;
        }
}

}  // namespace
