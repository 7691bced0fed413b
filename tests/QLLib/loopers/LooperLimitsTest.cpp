// Lengths, reads and values at their limits: sync entries of zero length and entries
// longer than the buffers, values outside 0..1, loops and delays from another tempo or
// sample rate, stops longer than the tape, slices that start inside a long block, and
// the stretcher below 14 kHz. Each case keeps every length within its buffers and at
// least one sample, and every read inside: guard rows of NaN around the buffers make a
// read outside turn the output non-finite in every build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "QLLib/foundation/DefSyncListCreator.h"
#include "QLLib/loopers/QLLooperSupport.h"
#include "tests/QLLib/loopers/LooperTestSupport.h"

namespace {

using fxtest::TimeBase;

void runNoise(QLEffect& fx, int frames, uint32_t seed = 1)
{
    std::vector<float> l = fxtest::noise((size_t)frames, seed), r = fxtest::noise((size_t)frames, seed + 1);
    fxtest::run(fx, l.data(), r.data(), frames);
    ASSERT_TRUE(fxtest::allFinite(l) && fxtest::allFinite(r)) << fx.effectName;
}

// The first list of the library starts with "Off" (no length) and then "4 bars".
TEST(LooperLimits, ZeroLengthAndOverlongEntries)
{
    TimeBase tb;
    QLPowerSyncList* list = getDefaultPowerSyncList();
    const float off = 1.0f, fourBars = 14.0f / 15.0f;  // counted from the end of the list

    QLLooperX looper(1, tb.info, list);
    looptest::BufferGuard guardLooper(looper);
    looper.setdrywet(1.0f);
    looper.setParameter(4, 1.0f);  // the default Size: three quarters of a bar
    looper.setParameter(0, off);
    runNoise(looper, 70000);       // past the loop boundary, where "Off" takes over
    EXPECT_EQ(looper.loopLength, 1);
    runNoise(looper, 2000);
    looper.setParameter(0, fourBars);
    runNoise(looper, 2000);
    EXPECT_LE(looper.loopLength, looper.barLength);

    QLRepeater repeater(1, tb.info, list);
    looptest::BufferGuard guardRepeater(repeater);
    repeater.setParameter(4, 1.0f);  // Size 0.6 counts upwards; set "Off" below
    repeater.setParameter(4, 0.0f);
    repeater.setParameter(0, 0.0f);
    repeater.setParameter(3, 1.0f);
    repeater.setParameter(4, 1.0f);
    EXPECT_EQ(repeater.sliceLength, 1u);
    runNoise(repeater, 2000);
    repeater.setParameter(4, 0.0f);
    repeater.setParameter(0, 1.0f / 15.0f);
    repeater.setParameter(4, 1.0f);
    EXPECT_EQ(repeater.sliceLength, repeater.bufferLeft.getCapacity());
    runNoise(repeater, 2000);

    QLReverserX reverser(1, tb.info, list);
    looptest::BufferGuard guardReverser(reverser);
    reverser.setdrywet(1.0f);
    reverser.setParameter(0, off);
    reverser.setParameter(3, 1.0f);
    EXPECT_EQ(reverser.sliceLength, 1u);
    runNoise(reverser, 2000);
    reverser.setParameter(0, fourBars);
    EXPECT_EQ(reverser.nextSliceLength, reverser.ringLength);
    runNoise(reverser, 2000);

    QLScratchLooper scratch(1, tb.info, list);
    looptest::BufferGuard guardScratch(scratch);
    scratch.setdrywet(1.0f);
    scratch.setParameter(0, fourBars);
    EXPECT_EQ(scratch.nextSliceLength, scratch.ringLength);
    scratch.setParameter(5, 1.0f);
    runNoise(scratch, 3000);
    scratch.setParameter(0, off);
    EXPECT_EQ(scratch.nextSliceLength, 2);
    runNoise(scratch, 3000);
    EXPECT_EQ(scratch.sliceLength, 2u);

    QLVinyl vinyl(1, tb.info, list);
    looptest::BufferGuard guardVinyl(vinyl);
    vinyl.setParameter(0, 0.0f);  // "Off": the oscillator stands still
    EXPECT_EQ(vinyl.lfoRate, 0.0f);
    vinyl.setdrywet(1.0f);
    runNoise(vinyl, 2000);

    QLTapeFingerX tape(1, tb.info, list);
    looptest::BufferGuard guardTape(tape);
    tape.setParameter(0, off);
    tape.setdrywet(1.0f);
    tape.setParameter(2, 1.0f);
    runNoise(tape, 64);
    EXPECT_EQ(tape.stopped, 1);  // a stop of no length ends at the first tick

    // The repeat looper's restart after a re-trigger takes its sounding length from the
    // pending length, at least 40 samples of it.
    QLLooperX2 looper2(1, tb.info, list);
    looptest::BufferGuard guardLooper2(looper2);
    looper2.setdrywet(1.0f);
    looper2.setParameter(0, off);
    looper2.setParameter(4, 1.0f);
    runNoise(looper2, 64);
    looper2.setParameter(4, 0.5f);
    runNoise(looper2, 64);
    EXPECT_EQ(looper2.fadingIn, 1);
    EXPECT_EQ(looper2.envelopeEnd, 40u);
    EXPECT_EQ(looper2.loopLength, 322u);
}

// Values outside 0..1 pick an end of the list, never an entry outside it; NaN picks the
// default's entry.
TEST(LooperLimits, ValuesOutsideTheRangePickAnEnd)
{
    TimeBase tb;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto lengthAfter = [&](auto make, auto read, float v) {
        std::unique_ptr<QLEffect> fx(make());
        fx->setParameter(0, v);
        return read(*fx);
    };
    struct Case {
        std::function<QLEffect*()> make;
        std::function<double(QLEffect&)> read;
        float low, high;  // the value that picks each end
    } cases[] = {
        {[&] { return new QLLooperX(1, tb.info, nullptr); },
         [](QLEffect& f) { return (double)static_cast<QLLooperX&>(f).syncedSize; }, 0.0f, 1.0f},
        {[&] { return new QLLooperX2(1, tb.info, nullptr); },
         [](QLEffect& f) { return (double)static_cast<QLLooperX2&>(f).syncedSize; }, 0.0f, 1.0f},
        {[&] { return new QLReverserX(1, tb.info, nullptr); },
         [](QLEffect& f) { return (double)static_cast<QLReverserX&>(f).nextSliceLength; }, 0.0f, 1.0f},
        {[&] { return new QLScratchLooper(1, tb.info, nullptr); },
         [](QLEffect& f) { return (double)static_cast<QLScratchLooper&>(f).nextSliceLength; }, 0.0f, 1.0f},
        {[&] { return new QLTapeFingerX(1, tb.info, nullptr); },
         [](QLEffect& f) { return (double)static_cast<QLTapeFingerX&>(f).stopTicks; }, 0.0f, 1.0f},
        {[&] { return new QLVinyl(1, tb.info, nullptr); },
         [](QLEffect& f) { return (double)static_cast<QLVinyl&>(f).lfoRate; }, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const double low = lengthAfter(c.make, c.read, c.low);
        const double high = lengthAfter(c.make, c.read, c.high);
        EXPECT_EQ(lengthAfter(c.make, c.read, -7.0f), low);
        EXPECT_EQ(lengthAfter(c.make, c.read, 9.0f), high);
        // NaN takes the parameter's default.
        const double fallback = lengthAfter(c.make, c.read, std::unique_ptr<QLEffect>(c.make())->getDefaultValue(0));
        EXPECT_EQ(lengthAfter(c.make, c.read, nan), fallback);
    }
    // The stretcher's grains and the scratch's read stay in reach whatever the values:
    // an amount below 0 steps the grains back through the history, one above 1 runs
    // them ahead of the recording.
    for (float amount : {-2.0f, 5.0f}) {
        QLBeatStretcher st(1, tb.info, nullptr);
        looptest::BufferGuard guardSt(st);
        st.setParameter(0, amount);
        EXPECT_EQ(st.amount, amount);
        st.setdrywet(1.0f);
        st.setParameter(3, 1.0f);
        runNoise(st, 20000);
    }
    QLScratchLooper sc(1, tb.info, nullptr);
    looptest::BufferGuard guardSc(sc);
    const float wild[] = {0.3f, -3.0f, 6.0f, 9.0f, -4.0f};
    for (unsigned int p = 0; p < 5; ++p)
        sc.setParameter(p, wild[p]);
    sc.setdrywet(1.0f);
    sc.setParameter(5, 1.0f);
    runNoise(sc, 20000);

    // Every parameter NaN or huge: no conversion or index goes astray (the sanitized
    // build checks the float casts), whatever the audio becomes.
    for (auto& m : looptest::makers())
        for (float v : {nan, 1e30f, -1e30f}) {
            std::unique_ptr<QLEffect> fx(m.make(tb.info, nullptr));
            looptest::BufferGuard guard(*fx);
            for (int p = 0; p < fx->numParams; ++p)
                if (p != m.gate)
                    fx->setParameter((unsigned int)p, v);
            fx->setdrywet(1.0f);
            if (m.gate >= 0)
                fx->setParameter((unsigned int)m.gate, 1.0f);
            std::vector<float> l = fxtest::noise(4000, 3), r = l;
            fxtest::run(*fx, l.data(), r.data(), 4000);
            EXPECT_TRUE(fxtest::allFinite(l) && fxtest::allFinite(r)) << m.name << " " << v;
        }

    // The repeater reads Size at the capture.
    QLRepeater rep(1, tb.info, nullptr);
    rep.setParameter(0, 9.0f);
    rep.setParameter(4, 1.0f);
    EXPECT_EQ(rep.sliceLength, 459u);  // "1\128T", the last entry
    runNoise(rep, 1000);
}

// A loop chosen at a slower tempo never outgrows the bar of a faster one.
TEST(LooperLimits, LoopFromASlowerTempoStaysInTheBar)
{
    TimeBase tb(44100.0f, 60.0);
    QLLooperX fx(1, tb.info, nullptr);
    fx.setdrywet(1.0f);
    fx.setParameter(0, 1.0f);  // "bar": 176400
    fx.setParameter(2, 1.0f);
    fx.setParameter(4, 1.0f);
    runNoise(fx, 3200);
    tb.changeTempo(240.0);  // bar 44100: the running loop becomes 44099, "bar" stays pending
    EXPECT_EQ(fx.barLength, 44100);
    looptest::BufferGuard guard(fx);
    runNoise(fx, 50000, 7);
    EXPECT_LE(fx.loopLength, fx.barLength);
    EXPECT_GE(fx.loopLength, 1);
}

// A faster tempo shortens the running loop under its read position: the cross-fade
// then reads the last pre-roll sample of the new bar, never the one behind it (which
// here holds a spike from the old, longer bar).
TEST(LooperLimits, PreRollReadStaysInTheBar)
{
    TimeBase tb(44100.0f, 60.0);
    QLLooperX fx(1, tb.info, nullptr);
    fx.setdrywet(1.0f);
    fx.setParameter(0, 1.0f);  // "bar": 176400
    std::vector<float> before(176400, 0.0f), r;
    before[88200] = 100.0f;  // lands at pre-roll index 88200
    r = before;
    fxtest::run(fx, before.data(), r.data(), 176400);
    fx.setParameter(4, 1.0f);
    std::vector<float> silent(88199, 0.0f), s2 = silent;
    fxtest::run(fx, silent.data(), s2.data(), 88199);
    EXPECT_EQ(fx.preGateLeft.getData()[88200], 100.0f);
    EXPECT_EQ(fx.readPosition, 88199.0f);
    tb.changeTempo(120.0);  // bar 88200: the loop in force becomes 88199
    EXPECT_EQ(fx.loopLength, 88199);
    looptest::BufferGuard guard(fx);
    std::vector<float> l(16, 0.0f), rr = l;
    fxtest::run(fx, l.data(), rr.data(), 16);
    for (float x : l)
        EXPECT_LT(std::fabs(x), 1e-3f);
}

// A stop longer than the tape (a bar at 5 bpm is 48 s; the tape holds 21.3 s) reads
// around the rings as the writes do: after 27 s the read has covered 25 s of tape.
TEST(LooperLimits, TapeStopLongerThanTheTape)
{
    TimeBase tb(11050.0f, 5.0);
    QLTapeFingerX fx(1, tb.info, nullptr);
    looptest::BufferGuard guard(fx);
    fx.setParameter(0, 1.0f);
    fx.setParameter(1, 1.0f);  // exponent 2.5: near full speed for long
    fx.setdrywet(1.0f);
    fx.setParameter(2, 1.0f);
    const float capacity = (float)fx.bufferLeft.getCapacity();
    runNoise(fx, 300000);
    EXPECT_EQ(fx.stopped, 0);
    EXPECT_LT(fx.readPosition, capacity);
    EXPECT_LT(fx.writeIndex, fx.bufferLeft.getCapacity());
}

// After a fall of the sample rate the vinyl's largest delay follows the new rate, and
// the delay gliding down from the old one never reaches past the ring.
TEST(LooperLimits, VinylDelayAfterARateChange)
{
    TimeBase tb(96000.0f, 120.0);
    QLVinyl fx(1, tb.info, nullptr);
    fx.setParameter(2, 0.0f);  // exponent 0.5: a long delay most of the cycle
    fx.setdrywet(1.0f);
    runNoise(fx, 20000);
    EXPECT_FLOAT_EQ(fx.depth, 16800.0f);
    tb.info.setSampleRate(22050.0f);
    fx.update(true);
    EXPECT_EQ(fx.ringLength, 4000u);
    EXPECT_FLOAT_EQ(fx.depthTarget, 22050.0f * 0.175f);
    looptest::BufferGuard guard(fx);
    runNoise(fx, 4000, 5);
}

// A slice that a re-anchor starts inside a long block keeps its window factor in 0..1:
// with a constant input and no dry part the output never turns negative.
TEST(LooperLimits, ReverserWindowInsideALongBlock)
{
    TimeBase tb;
    QLReverserX fx(1, tb.info, nullptr);
    looptest::BufferGuard guard(fx);
    fx.setdrywet(1.0f);
    fx.setParameter(0, 0.0f);  // "1\128T": 459 samples
    fx.setParameter(1, 1.0f);  // triangle windows
    std::vector<float> ones(8000, 1.0f), r = ones;
    fxtest::run(fx, ones.data(), r.data(), 8000);
    fx.setParameter(3, 1.0f);
    std::vector<float> a(48, 1.0f), b = a;
    fxtest::run(fx, a.data(), b.data(), 48);
    fx.setParameter(0, 1.0f - 6.0f / 15.0f);  // "1\8" waits for the slice end
    fx.clock();
    std::vector<float> l(2000, 1.0f), rr = l;
    fx.blockprocess(l.data(), rr.data(), 2000);
    EXPECT_EQ(fx.sliceLength, 11025u);
    EXPECT_GE(*std::min_element(l.begin(), l.end()), 0.0f);
    EXPECT_LE(*std::max_element(l.begin(), l.end()), 1.0f + 1e-6f);
}

// A control period so long that 15 ms is less than one tick: the vinyl's glides still
// last one tick instead of dividing by zero.
TEST(LooperLimits, VinylGlideOfLessThanATick)
{
    TimeBase tb(22050.0f, 120.0);
    tb.info.controlPeriod = 2048.0f;
    tb.info.controlPeriodInt = 2048;
    tb.info.invControlPeriod = 1.0f / 2048.0f;
    tb.info.setSampleRate(22050.0f);
    QLVinyl fx(1, tb.info, nullptr);
    fx.setdrywet(1.0f);
    std::vector<float> l = fxtest::noise(8192, 1), r = l;
    fxtest::run(fx, l.data(), r.data(), 8192, false, 2048);
    EXPECT_TRUE(fxtest::allFinite(l));
    EXPECT_EQ(fx.exponentRamp, fx.exponentTarget);
    EXPECT_EQ(fx.depthRamp, fx.depthTarget);
}

// Below about 14.08 kHz the history is shorter than the shortest grain: the grain takes
// the whole history.
TEST(LooperLimits, StretcherBelowFourteenKilohertz)
{
    TimeBase tb(11050.0f, 120.0);
    QLBeatStretcher fx(1, tb.info, nullptr);
    looptest::BufferGuard guard(fx);
    EXPECT_EQ(fx.grainMax, 1381u);
    fx.setParameter(1, 0.5f);
    EXPECT_EQ(fx.grainSize, 1381u);
    fx.setParameter(0, 0.3f);
    fx.setdrywet(1.0f);
    fx.setParameter(3, 1.0f);
    runNoise(fx, 30000);
}

// A grain chain that began before the sample rate rose, with grains longer than its
// start: the cross-fade never reads before the recording.
TEST(LooperLimits, StretcherGrainsAcrossARateRise)
{
    TimeBase tb(44100.0f, 120.0);
    QLBeatStretcher fx(1, tb.info, nullptr);
    fx.setParameter(0, 0.0f);  // the first grain repeats
    fx.setParameter(2, 1.0f);  // cross-fades over the whole grain
    fx.setdrywet(1.0f);
    fx.setParameter(3, 1.0f);
    runNoise(fx, 8000);
    tb.info.setSampleRate(96000.0f);
    tb.changeTempo(120.0);
    EXPECT_EQ(fx.grainMax, 11998u);
    looptest::BufferGuard guard(fx);
    fx.setParameter(1, 1.0f);
    runNoise(fx, 30000, 3);
}

}  // namespace

