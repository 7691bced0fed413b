// The two four-tap choruses: construction and rings, parameter mappings, the LFOs and
// ramps of a control tick, the mixing laws, the tap delays measured from outside by
// windowed cross-correlation, reads held inside the ring after a fall of the sample
// rate, tap goals held inside it for depths far outside their range, and a ring that
// cannot be allocated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "QLLib/guitar/QLChorusX.h"
#include "QLLib/guitar/QLChorusXStereo.h"
#include "tests/QLLib/effects/EffectTestSupport.h"
#include "tests/QLLib/guitar/GuardedBuffers.h"
#include "tests/QLLib/guitar/GuitarEffectsTestSupport.h"

namespace {

using fxtest::TimeBase;
using guitartest::num;

TEST(QLChorusX, ConstructionRingsAndMappings)
{
    struct Rate {
        float rate;
        int length;
    } rates[] = {{44100.0f, 1000}, {48000.0f, 1088}, {88200.0f, 2000}, {96000.0f, 2176}, {192000.0f, 4353}};
    for (const Rate& r : rates) {
        TimeBase tb(r.rate);
        QLChorusX mono(1, tb.info, nullptr);
        QLChorusXStereo stereo(2, tb.info, nullptr);
        EXPECT_EQ(mono.ringLength, r.length);
        EXPECT_EQ(stereo.ringLength, r.length);
        ASSERT_EQ(tb.memory.entries.size(), 5u);
        EXPECT_EQ(tb.memory.entries[0].block, mono.ring.getData());
        EXPECT_EQ(tb.memory.entries[0].bytes, 4 * r.length);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(tb.memory.entries[1 + k].block, stereo.rings[k].getData());
        EXPECT_EQ(mono.status, 0);
        EXPECT_EQ(stereo.status, 0);
    }
    TimeBase tb(44100.0f);
    QLChorusX fx(1, tb.info, nullptr);
    EXPECT_STREQ(fx.effectName, "QLChorusX");
    EXPECT_EQ(fxtest::paramName(fx, 2), "ster");
    EXPECT_EQ(fx.getDefaultValue(1), 1.0f);
    EXPECT_NEAR(fx.inputGain, 0.57735, 1e-6);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(fx.tapLengths) % 16, 0u);
    struct Case {
        unsigned int index;
        float v;
        float* field;
        double expected;
    } cases[] = {
        {0, 1.0f, &fx.lfoRate, 4.16},       {0, 1.0f, &fx.lfo2Rate, 3.365511},  {0, 0.0f, &fx.lfoRate, 0.16},
        {0, 0.0f, &fx.lfo2Rate, 0.129443},  {1, 0.0f, &fx.centerDelay, 8.82},   {1, 0.0f, &fx.sweep, 4.41},
        {1, 0.0f, &fx.centerDelay2, 10.504}, {1, 1.0f, &fx.centerDelay, 185.22}, {1, 1.0f, &fx.sweep, 92.61},
        {1, 1.0f, &fx.centerDelay2, 220.594}, {2, 0.3f, &fx.stereoTarget, 0.3},
    };
    for (const Case& c : cases) {
        fx.setParameter(c.index, c.v);
        EXPECT_NEAR(*c.field, c.expected, 1e-5 * c.expected + 1e-3) << c.index << " " << c.v;
    }
    // The second LFO's rate and the second centre delay: the first's times 0.809017 and
    // 1.190985 in single precision, to the last digit, in both choruses.
    QLChorusXStereo wide(2, tb.info, nullptr);
    for (float v : {0.0f, 0.37f, 1.0f}) {
        fx.setParameter(0, v);
        fx.setParameter(1, v);
        wide.setParameter(0, v);
        wide.setParameter(1, v);
        EXPECT_EQ(fx.lfo2Rate, fx.lfoRate * 0.809017f) << v;
        EXPECT_EQ(fx.depthMs2, fx.depthMs * 1.190985f) << v;
        EXPECT_EQ(wide.lfo2Rate, wide.lfoRate * 0.809017f) << v;
        EXPECT_EQ(wide.depthMs2, wide.depthMs * 1.190985f) << v;
    }
}

TEST(QLChorusX, ClockLfosAndRamps)
{
    TimeBase tb;
    QLChorusX fx(1, tb.info, nullptr);
    fx.lfoRate = fx.lfo2Rate = 0.0f;
    fx.lfoPhase = 0.25f;
    fx.clock();
    EXPECT_EQ(fx.lfoValue, 1.0f);
    EXPECT_FLOAT_EQ(fx.tapUp, 1.5f * fx.centerDelay);
    EXPECT_FLOAT_EQ(fx.tapDown, 0.5f * fx.centerDelay);
    EXPECT_EQ(fx.tapTargets[0], fx.tapUp);
    EXPECT_EQ(fx.tapSteps[1], fx.tapDown / 16.0f);
    // A phase landing on 1.0 stays there (point 0); one above 1 wraps.
    fx.lfoPhase = 1.0f;
    fx.clock();
    EXPECT_EQ(fx.lfoPhase, 1.0f);
    EXPECT_EQ(fx.lfoValue, 0.0f);
    fx.lfoPhase = 1.0001f;
    fx.clock();
    EXPECT_NEAR(fx.lfoPhase, 0.0001f, 1e-7f);

    // Mix and width ramp over one control period and snap at the next tick.
    std::vector<float> l(16, 0.0f), r(16, 0.0f);
    fx.blockprocess(l.data(), r.data(), 16);
    fx.clock();
    EXPECT_EQ(fx.dryWetLevel, 1.0f);
    EXPECT_EQ(fx.stereoLevel, 1.0f);
    fx.setdrywet(0.5f);
    fx.clock();
    EXPECT_EQ(fx.dryWetStep, -0.5f / 16.0f);
    fx.blockprocess(l.data(), r.data(), 16);
    EXPECT_FLOAT_EQ(fx.dryWetLevel, 0.5f);
    fx.clock();
    EXPECT_EQ(fx.dryWetStep, 0.0f);
    EXPECT_EQ(fx.dryWetLevel, 0.5f);
}

TEST(QLChorusX, MixingLaws)
{
    const std::vector<float> x = fxtest::noise(64, 5);
    // Before the first clock both width and mix are 0: both outputs are 1.414214 x L.
    {
        TimeBase tb;
        QLChorusX fx(1, tb.info, nullptr);
        std::vector<float> l = x, r(64, 9.0f);
        fx.blockprocess(l.data(), r.data(), 64);
        for (size_t n = 0; n < x.size(); ++n) {
            ASSERT_NEAR(l[n], 1.414214f * x[n], 1e-6f);
            ASSERT_EQ(l[n], r[n]);
        }
        std::vector<float> none = x;
        fx.blockprocess(none.data(), r.data(), 0);
        fx.blockprocess(none.data(), r.data(), -4);
        EXPECT_EQ(none, x);
    }
    // Width 1 and mix 0: both outputs are the left input.
    {
        TimeBase tb;
        QLChorusX fx(1, tb.info, nullptr);
        fx.setdrywet(0.0f);
        std::vector<float> warm(32, 0.0f), wr(32, 0.0f);
        fxtest::run(fx, warm.data(), wr.data(), 32);
        std::vector<float> l = x, r(64, -3.0f);
        fxtest::run(fx, l.data(), r.data(), 64);
        for (size_t n = 0; n < x.size(); ++n) {
            ASSERT_NEAR(l[n], x[n], 1e-6f);
            ASSERT_NEAR(r[n], x[n], 1e-6f);
        }
    }
    // Width 0: both outputs are the mono sum of the two sides.
    {
        TimeBase tb;
        QLChorusX fx(1, tb.info, nullptr);
        fx.setParameter(2, 0.0f);
        std::vector<float> l = fxtest::noise(512, 8), r(512, 0.0f);
        fxtest::run(fx, l.data(), r.data(), 512);
        EXPECT_EQ(l, r);
        EXPECT_EQ(fx.leftOut, fx.monoSum);
    }
}

TEST(QLChorusXStereo, PassesWhileTheMixRestsAtZero)
{
    TimeBase tb;
    QLChorusXStereo fx(1, tb.info, nullptr);
    EXPECT_STREQ(fx.effectName, "QLChorusXStereo");
    const std::vector<float> x = fxtest::noise(64, 1), y = fxtest::noise(64, 2);
    std::vector<float> l = x, r = y;
    fx.blockprocess(l.data(), r.data(), 64);  // before any clock
    EXPECT_EQ(l, x);
    EXPECT_EQ(r, y);
    fxtest::run(fx, l.data(), r.data(), 64);
    EXPECT_NE(l, x);
    const std::vector<float> ring0(fx.rings[0].getData(), fx.rings[0].getData() + fx.ringLength);
    const int write = fx.writeIndex;
    fx.setdrywet(0.0f);
    std::vector<float> a = x, b = y;
    fxtest::run(fx, a.data(), b.data(), 64);  // the ramp down
    fxtest::run(fx, a.data(), b.data(), 16);
    EXPECT_EQ(fx.dryWetLevel, 0.0f);
    const std::vector<float> held(fx.rings[0].getData(), fx.rings[0].getData() + fx.ringLength);
    const int heldWrite = fx.writeIndex;
    a = x;
    b = y;
    fxtest::run(fx, a.data(), b.data(), 64);
    EXPECT_EQ(a, x);
    EXPECT_EQ(b, y);
    EXPECT_EQ(fx.writeIndex, heldWrite);
    EXPECT_EQ(std::vector<float>(fx.rings[0].getData(), fx.rings[0].getData() + fx.ringLength), held);
    EXPECT_NE(held, ring0);
    EXPECT_NE(heldWrite, write);
}

TEST(QLChorusXStereo, ChannelsStayApartAndTapsAddUp)
{
    const std::vector<float> x = fxtest::noise(2048, 3), y = fxtest::noise(2048, 4), z = fxtest::noise(2048, 5);
    // Runs 0 and 1 differ in the right input only, runs 0 and 2 in the left input only.
    std::vector<float> out[3][2];
    for (int k = 0; k < 3; ++k) {
        TimeBase tb;
        QLChorusXStereo fx(1, tb.info, nullptr);
        std::vector<float> l = k == 2 ? z : x, r = k == 1 ? z : y;
        fxtest::run(fx, l.data(), r.data(), 2048);
        out[k][0] = l;
        out[k][1] = r;
        // At mix 1, left = 0.57735 L + tap 0 + tap 1.
        std::vector<float> one(1, 0.3f), other(1, -0.2f);
        fx.blockprocess(one.data(), other.data(), 1);
        EXPECT_NEAR(one[0], fx.inputGain * 0.3f + fx.tapValues[0] + fx.tapValues[1], 1e-6f);
        EXPECT_NEAR(other[0], fx.inputGain * -0.2f + fx.tapValues[2] + fx.tapValues[3], 1e-6f);
    }
    EXPECT_EQ(out[0][0], out[1][0]);  // the left output does not hear the right input
    EXPECT_NE(out[0][1], out[1][1]);
    EXPECT_EQ(out[0][1], out[2][1]);  // nor the right output the left input
    EXPECT_NE(out[0][0], out[2][0]);

    // A delay of exactly 0 reads the sample written in the same frame; targets below 0
    // are raised to 0.
    TimeBase tb;
    QLChorusXStereo fx(1, tb.info, nullptr);
    fx.setParameter(1, -1.0f);
    fx.clock();
    for (int k = 0; k < 4; ++k)
        EXPECT_GE(fx.tapTargets[k], 0.0f);
    for (int k = 0; k < 4; ++k)
        fx.tapLengths[k] = fx.tapSteps[k] = 0.0f;
    std::vector<float> l(1, 0.5f), r(1, 0.25f);
    fx.blockprocess(l.data(), r.data(), 1);
    EXPECT_EQ(fx.tapValues[0], fx.preEmphasisLeft);
    EXPECT_EQ(fx.tapValues[3], fx.preEmphasisRight);
}

namespace onebuffer {

// Both choruses of a pair by one calling pattern: a clock() per control period, whose
// frames go over in calls of 0 to 7 frames, or now and then in one call of up to 64 (the
// ramps held at their targets past the period); the rate and depth set anew every few
// periods. The first chorus is handed one buffer as both channels, the second two copies.
struct Drive {
    QLChorusXStereo& one;
    QLChorusXStereo& two;
    std::vector<float>& mono;
    std::vector<float>& left;
    std::vector<float>& right;
    uint32_t seed = 4321u;
    int leftOnlyClears = 0;  // calls of the pair whose left alone had a sample silenced

    uint32_t next()
    {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    }
    void call(int at, int n)
    {
        one.blockprocess(mono.data() + at, mono.data() + at, n);
        two.blockprocess(left.data() + at, right.data() + at, n);
        const auto silenced = [&](const std::vector<float>& v) {
            return std::count(v.begin() + at, v.begin() + at + n, 0.0f) > 0;
        };
        leftOnlyClears += silenced(left) && !silenced(right);
    }
    // Frames [from, to) at the mix given.
    void play(int from, int to, float mix)
    {
        one.setdrywet(mix);
        two.setdrywet(mix);
        for (int at = from, period = 0; at < to; ++period) {
            if (period % 3 == 0) {
                const float rate = (float)(next() % 1000) / 999.0f, depth = (float)(next() % 1000) / 999.0f;
                fxtest::setParameters<QLChorusXStereo>({&one, &two}, {{0, rate}, {1, depth}});
            }
            one.clock();
            two.clock();
            if (next() % 8 == 0) {
                const int n = std::min(16 + (int)(next() % 49), to - at);
                call(at, n);
                at += n;
                continue;
            }
            for (const int end = std::min(at + 16, to); at < end;) {
                const int n = std::min((int)(next() % 8), end - at);
                call(at, n);
                at += n;
            }
        }
    }
};

}  // namespace onebuffer

// One buffer handed over as both channels, as a mono insert may: it takes the right
// output of the same call given two copies of it, and every state moves as for that call,
// through calls of any length, changing values, input samples that are not finite, a far
// mix with a loud input whose overflow on the left alone clears the rings, and a mix
// resting at 0.
TEST(QLChorusXStereo, OneBufferAsBothChannelsTakesTheRightOutputOfTwoCopies)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f}) {
        TimeBase ta(rate), tb(rate);
        QLChorusXStereo one(1, ta.info, nullptr), two(2, tb.info, nullptr);
        std::vector<float> mono = fxtest::noise(7000, 12);
        for (int i = 1500; i < 3000; i += 97)
            mono[i] = i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : (i % 3 == 1 ? inf : -inf);
        for (int i = 3000; i < 4500; ++i)
            mono[i] *= 2e8f;
        for (int i = 5000; i < 5500; i += 61)
            mono[i] = std::numeric_limits<float>::quiet_NaN();
        std::vector<float> left = mono, right = mono;
        onebuffer::Drive drive{one, two, mono, left, right};
        drive.play(0, 3000, 0.7f);
        drive.play(3000, 4500, 1e30f);
        drive.play(4500, 6000, 0.0f);
        drive.play(6000, 7000, 1.0f);
        EXPECT_GT(drive.leftOnlyClears, 0) << rate;
        EXPECT_NE(left, right) << rate;
        EXPECT_TRUE(fxtest::allFinite(mono)) << rate;
        ASSERT_EQ(mono.size(), right.size());
        for (size_t i = 0; i < mono.size(); ++i)
            ASSERT_EQ(mono[i], right[i]) << rate << " frame " << i;
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(one.tapLengths[k], two.tapLengths[k]) << rate;
            EXPECT_EQ(one.tapValues[k], two.tapValues[k]) << rate;
            EXPECT_TRUE(std::equal(one.rings[k].getData(), one.rings[k].getData() + one.ringLength,
                                   two.rings[k].getData()))
                << rate << " ring " << k;
        }
        EXPECT_EQ(one.preEmphasisLeft, two.preEmphasisLeft) << rate;
        EXPECT_EQ(one.preEmphasisRight, two.preEmphasisRight) << rate;
        EXPECT_EQ(one.dryWetLevel, two.dryWetLevel) << rate;
        EXPECT_EQ(one.writeIndex, two.writeIndex) << rate;
    }
}

// With both LFOs held at a quarter cycle the four taps stand at their extremes: the
// first side at 1.5 x the centre delays, the second at half of them. Cross-correlating
// each output with the input in Hann windows finds the dry voice at lag 0 and the two
// taps of its side.
TEST(QLChorusX, TapDelaysByWindowedCrossCorrelation)
{
    const std::string py = testsupport::requireScipyPython();
    ASSERT_FALSE(py.empty());
    testsupport::TempDir dir;
    std::string prog =
        "import numpy as np\n"
        "def lags(x, y, count):\n"
        "    w = np.hanning(2048)\n"
        "    acc = np.zeros(800)\n"
        "    for at in range(800, len(x) - 2048, 1024):\n"
        "        a, b = x[at - 800:at + 2048], y[at:at + 2048] * w\n"
        "        acc += np.abs(np.array([np.dot(b, a[800 - k:800 - k + 2048]) for k in range(800)]))\n"
        "    return sorted(np.argsort(acc)[-count:])\n"
        "for f, g, n in [\n";
    for (float rate : {44100.0f, 96000.0f}) {
        TimeBase tb(rate);
        QLChorusX fx(1, tb.info, nullptr);
        fx.lfoRate = fx.lfo2Rate = 0.0f;
        fx.lfoPhase = fx.lfo2Phase = 0.25f;
        const std::vector<float> x = fxtest::noise(24576, 9);
        std::vector<float> l = x, r(x.size(), 0.0f);
        fxtest::run(fx, l.data(), r.data(), (int)x.size());
        EXPECT_NEAR(fx.tapLengths[0], 1.5f * fx.centerDelay, 1e-3f);
        EXPECT_NEAR(fx.tapLengths[3], 0.5f * fx.centerDelay2, 1e-3f);
        const std::string base = dir.file("c" + std::to_string((int)rate));
        guitartest::writeFloats(base + "x.f32", x);
        guitartest::writeFloats(base + "l.f32", l);
        guitartest::writeFloats(base + "r.f32", r);
        prog += "  ('" + base + "', " + num(rate) + ", 0),\n";
    }
    prog +=
        "]:\n"
        "    x = np.fromfile(f + 'x.f32', np.float32).astype(float)\n"
        "    for side in 'lr':\n"
        "        y = np.fromfile(f + side + '.f32', np.float32).astype(float)\n"
        "        print(*lags(x, y, 3))\n";
    const std::vector<double> v = guitartest::runJudge(py, prog);
    ASSERT_EQ(v.size(), 12u);
    // Expected: 0, then 277.8 and 330.9 on the left, 92.6 and 110.3 on the right (44.1 kHz);
    // at 96 kHz the same times in samples.
    const double ms[2][2] = {{1.5 * 4.2, 1.5 * 4.2 * 1.190985}, {0.5 * 4.2, 0.5 * 4.2 * 1.190985}};
    for (int rate = 0; rate < 2; ++rate)
        for (int side = 0; side < 2; ++side) {
            const double spm = rate == 0 ? 44.1 : 96.0;
            const double* got = &v[6 * rate + 3 * side];
            EXPECT_EQ(got[0], 0.0);
            EXPECT_NEAR(got[1], ms[side][0] * spm, 1.0) << rate << side;
            EXPECT_NEAR(got[2], ms[side][1] * spm, 1.0) << rate << side;
        }
    EXPECT_NEAR(v[4], 92.6, 1.0);
    EXPECT_NEAR(v[2], 330.9, 1.0);
}

// update at the same rate keeps the ring and the write index; at a lower rate it keeps
// the contents, shortens the length in use and restarts a write index beyond it.
TEST(QLChorusX, UpdateKeepsTheRing)
{
    TimeBase tb(96000.0f);
    QLChorusX fx(1, tb.info, nullptr);
    std::vector<float> l = fxtest::noise(2100, 1), r(2100, 0.0f);
    fxtest::run(fx, l.data(), r.data(), 2100);
    const float* block = fx.ring.getData();
    const std::vector<float> contents(block, block + fx.ringLength);
    const int write = fx.writeIndex;
    fx.update(false);
    EXPECT_EQ(fx.ring.getData(), block);
    EXPECT_EQ(fx.writeIndex, write);
    ASSERT_GT(write, 1000);
    tb.info.setSampleRate(44100.0f);
    fx.update(false);
    EXPECT_EQ(fx.ringLength, 1000);
    EXPECT_EQ(fx.ring.getData(), block);
    EXPECT_EQ(fx.writeIndex, 0);
    EXPECT_EQ(std::vector<float>(block, block + 2176), contents);
    EXPECT_EQ(tb.memory.entries.size(), 1u);
}

// After a fall of the sample rate without "depth" set again the delays in samples stay
// those of the higher rate, longer than the ring now in use: the reads are held inside.
// The rings in use lie between rows of NaN, so a read beyond them (still inside the
// capacity of the higher rate) shows as NaN output in every build.
TEST(QLChorusX, ReadsStayInsideTheRingAfterARateFall)
{
    for (bool stereo : {false, true}) {
        TimeBase tb(96000.0f);
        std::unique_ptr<QLEffect> fx(stereo ? (QLEffect*)new QLChorusXStereo(1, tb.info, nullptr)
                                            : (QLEffect*)new QLChorusX(1, tb.info, nullptr));
        std::vector<float> l = fxtest::noise(9600, 1), r = fxtest::noise(9600, 2);
        fxtest::run(*fx, l.data(), r.data(), 9600);
        tb.info.setSampleRate(22050.0f);
        fx->update(false);
        guitartest::GuardedBuffers guarded;
        if (stereo) {
            auto& s = static_cast<QLChorusXStereo&>(*fx);
            for (QLResetBuffer& ring : s.rings)
                guarded.guard(ring, s.ringLength);
        } else {
            auto& m = static_cast<QLChorusX&>(*fx);
            guarded.guard(m.ring, m.ringLength);
        }
        l = fxtest::noise(22050, 3);
        r = fxtest::noise(22050, 4);
        fxtest::run(*fx, l.data(), r.data(), 22050);
        float peak = 0.0f;
        for (size_t n = 0; n < l.size(); ++n)
            peak = std::max(peak, std::max(std::fabs(l[n]), std::fabs(r[n])));
        EXPECT_LT(peak, 4.0f) << stereo;
        EXPECT_TRUE(fxtest::allFinite(l) && fxtest::allFinite(r)) << stereo;
        EXPECT_TRUE(guarded.rowsIntact()) << stereo;
    }
}

// A depth far outside its range (an infinity counts as the largest value) sends the
// law's tap goals out of the ring or to infinity; the goals are held inside the ring,
// so once the depth is set back every tap returns to the goals of a twin that never
// saw it.
TEST(QLChorusX, FarDepthsKeepTheTapGoalsInsideTheRing)
{
    for (bool stereo : {false, true})
        for (float far : {std::numeric_limits<float>::infinity(), 1e38f, -1e30f, 30.0f}) {
            SCOPED_TRACE(std::string(stereo ? "stereo " : "mono ") + std::to_string(far));
            TimeBase ta, tb;
            const auto make = [stereo](TimeBase& t) {
                return std::unique_ptr<QLEffect>(stereo ? (QLEffect*)new QLChorusXStereo(1, t.info, nullptr)
                                                        : (QLEffect*)new QLChorusX(1, t.info, nullptr));
            };
            std::unique_ptr<QLEffect> a = make(ta), b = make(tb);
            const auto tapsOf = [stereo](QLEffect& fx, bool goals) {
                const float* p;
                if (stereo) {
                    auto& s = static_cast<QLChorusXStereo&>(fx);
                    p = goals ? s.tapTargets : s.tapLengths;
                } else {
                    auto& m = static_cast<QLChorusX&>(fx);
                    p = goals ? m.tapTargets : m.tapLengths;
                }
                return std::vector<float>(p, p + 4);
            };
            const float longest = 999.0f;  // 1000 samples at 44.1 kHz
            a->setParameter(1, far);
            for (QLEffect* fx : {a.get(), b.get()}) {
                std::vector<float> l = fxtest::noise(1024, 1), r = fxtest::noise(1024, 2);
                fxtest::run(*fx, l.data(), r.data(), 1024);
            }
            for (float t : tapsOf(*a, true)) {
                EXPECT_GE(t, 0.0f);
                EXPECT_LE(t, longest);
            }
            a->setParameter(1, 1.0f);
            for (QLEffect* fx : {a.get(), b.get()}) {
                std::vector<float> l = fxtest::noise(1024, 3), r = fxtest::noise(1024, 4);
                fxtest::run(*fx, l.data(), r.data(), 1024);
            }
            const std::vector<float> got = tapsOf(*a, false), want = tapsOf(*b, false);
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(got[k], want[k], 1e-3f) << k;
        }
}

// A ring that cannot be allocated: status 1, and every block passes unchanged until an
// update finds the memory.
TEST(QLChorusX, RingThatCannotBeAllocated)
{
    for (bool stereo : {false, true}) {
        TimeBase tb(44100.0f);
        tb.info.sampleRateRatio = 1e6f;  // a ring of 1e9 samples
        std::unique_ptr<QLEffect> fx(stereo ? (QLEffect*)new QLChorusXStereo(1, tb.info, nullptr)
                                            : (QLEffect*)new QLChorusX(1, tb.info, nullptr));
        EXPECT_EQ(fx->status, 1) << stereo;
        EXPECT_TRUE(tb.memory.entries.empty());
        const std::vector<float> x = fxtest::noise(256, 1), y = fxtest::noise(256, 2);
        std::vector<float> l = x, r = y;
        fxtest::run(*fx, l.data(), r.data(), 256);
        EXPECT_EQ(l, x);
        EXPECT_EQ(r, y);
        tb.info.sampleRateRatio = 1.0f;
        fx->update(false);
        EXPECT_EQ(fx->status, 0);
        fxtest::run(*fx, l.data(), r.data(), 256);
        EXPECT_NE(l, x);
    }
}

// An input sample that is not finite reaches the output through the dry voice in the
// block it arrives in; that block starts the rings again, so that from the next block on
// no tap reads it back (a silenced sample amid the noise) and every ring holds numbers.
// It is never handed out, not even by a stereo chorus whose mix rests at 0.
TEST(QLChorusX, AnInputSampleThatIsNotFiniteLeavesNoTraceInTheRings)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), inf, -inf}) {
        TimeBase ta, tb;
        QLChorusX mono(1, ta.info, nullptr);
        QLChorusXStereo stereo(2, tb.info, nullptr);
        QLEffect* const fx[2] = {&mono, &stereo};
        for (QLEffect* e : fx) {
            e->prepare();
            e->setdrywet(0.5f);
            std::vector<float> l = fxtest::noise(4096, 7), r = fxtest::noise(4096, 8);
            l[1000] = r[1000] = bad;
            fxtest::run(*e, l.data(), r.data(), 4096);
            int silenced = 0;
            for (size_t i = 1008; i < l.size(); ++i)
                silenced += (l[i] == 0.0f) + (r[i] == 0.0f);
            EXPECT_EQ(silenced, 0) << e->effectName << " " << bad;
        }
        const auto finite = [](const QLResetBuffer& b) {
            for (unsigned int i = 0; i < b.getCapacity(); ++i)
                if (!std::isfinite(b.getData()[i]))
                    return false;
            return true;
        };
        EXPECT_TRUE(finite(mono.ring)) << bad;
        for (const QLResetBuffer& ring : stereo.rings)
            EXPECT_TRUE(finite(ring)) << bad;

        // The stereo chorus with its mix at rest at 0 passes the block untouched, but for
        // such a sample, which becomes silence.
        TimeBase tc;
        QLChorusXStereo dry(3, tc.info, nullptr);
        dry.prepare();
        dry.setdrywet(0.0f);
        std::vector<float> l = fxtest::noise(256, 7), r = fxtest::noise(256, 8);
        const std::vector<float> l0 = l, r0 = r;
        l[100] = r[200] = bad;
        fxtest::run(dry, l.data(), r.data(), 256);
        for (size_t i = 0; i < l.size(); ++i) {
            EXPECT_EQ(l[i], i == 100 ? 0.0f : l0[i]) << i << " " << bad;
            EXPECT_EQ(r[i], i == 200 ? 0.0f : r0[i]) << i << " " << bad;
        }
    }
}

// A far width with a far mix of the other sign: the width keeps to what the mix leaves of
// the reach, so their product stays finite and no frame is silenced while they are set.
TEST(QLChorusX, AFarWidthWithAFarNegativeMixSilencesNoFrame)
{
    const float pairs[][2] = {{-1e20f, 1e20f}, {1e20f, -1e20f}, {-1e30f, 1e30f}, {-1e20f, -1e20f}};
    for (const auto& p : pairs) {
        TimeBase tb;
        QLChorusX chorus(1, tb.info, nullptr);
        chorus.prepare();
        chorus.setdrywet(p[0]);
        chorus.setParameter(2, p[1]);
        std::vector<float> l = fxtest::noise(8192, 9), r = fxtest::noise(8192, 10);
        fxtest::run(chorus, l.data(), r.data(), (int)l.size());
        int silenced = 0;
        for (size_t i = 0; i < l.size(); ++i)
            silenced += (l[i] == 0.0f) + (r[i] == 0.0f);
        EXPECT_EQ(silenced, 0) << "mix " << p[0] << " width " << p[1];
    }
}

}  // namespace
