// What each effect does with the audio, checked sample by sample on constructed
// signals: captures at known frames, repeats and their gains, reversed slices, fades,
// decays, re-triggers and the states after a stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "tests/QLLib/loopers/LooperTestSupport.h"

namespace {

using fxtest::TimeBase;
using looptest::ramp;

// Looper: the bar before the gate lands in the pre-gate buffer oldest first, the
// input after it in the loop buffer, both sample-exactly.
TEST(QLLooperX, CapturesAroundTheGate)
{
    TimeBase tb;
    QLLooperX fx(1, tb.info, nullptr);
    const size_t gate = 4096;
    std::vector<float> in = ramp(gate + 2048);
    looptest::gated(fx, 4, in, gate);
    const int N = fx.barLength;
    for (int i = 1; i <= (int)gate; ++i)
        ASSERT_EQ(fx.preGateLeft.getData()[N - i], in[gate - i]) << i;
    EXPECT_EQ(fx.preGateLeft.getData()[N - gate - 1], 0.0f);  // older than any input
    for (int k = 0; k < 2048; ++k)
        ASSERT_EQ(fx.bufferRight.getData()[k], in[gate + k]) << k;
    EXPECT_EQ(fx.recordPosition, 2048);
    EXPECT_EQ(fx.loopLength, 11025);
}

// Looper: gate closed passes bit-exactly; a re-trigger fades from the held sample over
// 64 samples; the same gate twice does nothing; closing passes the next block; decay 0
// silences the loop within 45 ms; direction 0 holds one sample.
TEST(QLLooperX, GateRetriggerDecayAndDirection)
{
    TimeBase tb;
    QLLooperX fx(1, tb.info, nullptr);
    fx.setdrywet(1.0f);
    std::vector<float> l = fxtest::noise(4096, 1), r = fxtest::noise(4096, 2);
    const std::vector<float> l0 = l, r0 = r;
    fxtest::run(fx, l.data(), r.data(), 4096);
    EXPECT_EQ(l, l0);
    EXPECT_EQ(r, r0);

    fx.setParameter(4, 0.7f);
    std::vector<float> a = fxtest::noise(1024, 3), b = a;
    fxtest::run(fx, a.data(), b.data(), 1024);
    EXPECT_EQ(fx.declickCount, 0.0f);
    fx.setParameter(4, 0.8f);
    EXPECT_EQ(fx.declickCount, 64.0f);
    EXPECT_EQ(fx.recordPosition, 0);
    fx.setParameter(4, 0.8f);
    EXPECT_EQ(fx.declickCount, 64.0f);
    const float held = fx.heldLeft;
    std::vector<float> c = fxtest::noise(1, 4), d = c;
    fxtest::run(fx, c.data(), d.data(), 1);
    // Fully wet, no decay set: the first faded frame is 63/64 of the held sample and
    // 1/64 of the new filter output.
    EXPECT_FLOAT_EQ(c[0], 63.0f / 64.0f * held + (1.0f - 63.0f / 64.0f) * fx.lpLeft);
    EXPECT_EQ(fx.declickCount, 63.0f);
    EXPECT_EQ(fx.heldLeft, held);

    fx.setParameter(4, 0.0f);
    std::vector<float> e = fxtest::noise(32, 5), f = e;
    const std::vector<float> e0 = e;
    fxtest::run(fx, e.data(), f.data(), 32);
    EXPECT_EQ(e, e0);

    // Decay 0: 45 ms of fade, then only the dry part (none at full wet).
    QLLooperX dec(1, tb.info, nullptr);
    dec.setdrywet(1.0f);
    dec.setParameter(3, 0.0f);
    std::vector<float> g = fxtest::noise(6000, 6), h = g;
    dec.setParameter(4, 1.0f);
    fxtest::run(dec, g.data(), h.data(), 6000);
    EXPECT_NE(g[1900], 0.0f);
    for (int i = 2000; i < 6000; ++i)
        ASSERT_EQ(g[i], 0.0f) << i;

    // Direction 0: the loop holds its first sample through the closed filter.
    QLLooperX hold(1, tb.info, nullptr);
    hold.setdrywet(1.0f);
    hold.setParameter(1, 0.0f);
    std::vector<float> s(8000, 0.5f), t(8000, 0.5f);
    hold.setParameter(4, 1.0f);
    fxtest::run(hold, s.data(), t.data(), 8000);
    EXPECT_EQ(hold.readPosition, 0.0f);
    EXPECT_NEAR(s[7999], 0.5f, 1e-4f);  // the low-pass at 0.1 has settled on the held sample
}

// Looper: a Size change waits for the loop boundary; one within 32 samples of the
// running loop changes nothing, even over an earlier pending length.
TEST(QLLooperX, SizeTakesEffectAtTheBoundary)
{
    TimeBase tb;
    QLLooperX fx(1, tb.info, nullptr);
    fx.setParameter(4, 1.0f);
    EXPECT_EQ(fx.loopLength, 11025);
    fx.setParameter(0, 1.0f);  // "bar"
    EXPECT_EQ(fx.syncedSize, 88200);
    EXPECT_EQ(fx.loopLength, 11025);
    std::vector<float> l(11040, 0.1f), r = l;
    fxtest::run(fx, l.data(), r.data(), 11040);
    EXPECT_EQ(fx.loopLength, 88200);
    EXPECT_FLOAT_EQ(fx.xfadeLength, 0.2f * 88199.0f);
    // While the bar plays, "1\\8" is pending; "bar" again lies within 32 samples of the
    // running loop, so the pending length stands.
    fx.setParameter(0, 0.6f);
    fx.setParameter(0, 1.0f);
    EXPECT_EQ(fx.syncedSize, 11025);
    QLLooperX near(1, tb.info, nullptr);
    near.setParameter(4, 1.0f);
    near.setParameter(0, 1.0f);
    near.setParameter(0, 0.6f);
    EXPECT_EQ(near.syncedSize, 88200);
}

// The loopers whose wet signal cross-fades recorded samples (the looper into its pre-roll,
// the reversers' slice windows, the stretcher's grain tails) put out no frame past the
// level of what they recorded, whatever XFade and the read position are. The looper's
// low-pass may lift its samples by the sum of its impulse response's magnitudes (computed
// here for the coefficients that Directions within +-1 give; a quarter more for a
// coefficient that moves between calls, which lifts these runs by up to 6 %). Every value
// moves on a seeded random process between calls of random length, one clock a period,
// gates at random frames, at two rates; XFade either 1e-7 to 1e-4 or anywhere in 0..1.
// Half the looper's Directions creep: a slow backward pass from the gate wraps onto the
// loop's end and stays there until Direction turns forward, where a cross-fade shorter
// than a frame once weighed the pre-roll by about -1/x (thousands of times the level).
TEST(Loopers, NoFramePassesTheLevelOfTheirRecordingForAnyCrossfade)
{
    double gain = 0.0;
    for (int step = 0; step <= 90; ++step) {
        const double f = 0.1 + 0.01 * step;
        double bp = 0.0, lp = 0.0, sum = 0.0;
        for (int n = 0; n < 20000; ++n) {
            const double hp = (n == 0 ? 1.0 : 0.0) - 0.73 * bp - lp;
            bp += f * hp;
            lp += f * bp;
            sum += std::fabs(lp);
        }
        gain = std::max(gain, sum);
    }
    ASSERT_LT(gain, 2.0);
    struct Row {
        const char* name;
        int xfade, gate, direction;  // parameter indices (-1: none)
        double lift;                 // the most the wet path may lift a recorded sample
    } rows[] = {{"QLLooperX", 2, 4, 1, gain * 1.25},
                {"QLReverserX", 1, 3, -1, 1.0 + 1e-6},
                {"QLReverserX2", 1, 3, -1, 1.0 + 1e-6},
                {"QLBeatStretcher", 2, 3, -1, 1.0 + 1e-6}};
    const float level = 0.5f;
    for (const Row& row : rows)
        for (float rate : {44100.0f, 96000.0f})
            for (bool shortFades : {true, false}) {
                TimeBase tb(rate, 480.0);
                std::unique_ptr<QLEffect> fx;
                for (const looptest::Maker& m : looptest::makers())
                    if (m.name == row.name)
                        fx.reset(m.make(tb.info, nullptr));
                ASSERT_TRUE(fx);
                fx->setdrywet(1.0f);
                uint32_t seed = 9100u + (uint32_t)rate + (shortFades ? 1u : 0u);
                auto draw = [&seed]() {
                    seed = seed * 1664525u + 1013904223u;
                    return (float)(seed >> 8) / 16777216.0f;
                };
                auto xfade = [&]() {
                    const float u = draw();
                    return shortFades ? 1e-7f * std::pow(1e3f, u) : (u < 0.05f ? 0.0f : u > 0.95f ? 1.0f : u);
                };
                const int total = (int)rate * 12;
                // The mix ramps from its starting share to fully wet, equal-power, summing
                // the input and the wet signal on the way; it is judged once there.
                const int settled = (int)rate / 10;
                const std::vector<float> in = fxtest::noise((size_t)total, seed);
                std::vector<float> l(16), r(16);
                float peak = 0.0f, gate = 0.0f;
                int worst = -1;
                for (int at = 0; at < total;) {
                    if (at % 16 == 0)
                        fx->clock();
                    for (int i = 0; i < fx->numParams; ++i) {
                        if (i == row.gate || draw() >= 0.3f)
                            continue;
                        if (i == row.xfade) {
                            fx->setParameter((unsigned)i, xfade());
                        } else if (i == row.direction) {
                            // Half the Directions creep, 1e-8 to 1e-2 either way.
                            const float d = draw();
                            const float slow = 1e-8f * std::pow(1e6f, draw());
                            fx->setParameter((unsigned)i, d < 0.25f ? -slow : d < 0.5f ? slow : 2.0f * d - 1.0f);
                        } else {
                            fx->setParameter((unsigned)i, draw());
                        }
                    }
                    if (draw() < 0.01f) {
                        gate = gate == 0.0f ? 0.5f + 0.5f * draw() : (draw() < 0.3f ? 0.0f : 0.5f + 0.5f * draw());
                        fx->setParameter((unsigned)row.gate, gate);
                    }
                    const int left = 16 - at % 16;
                    int n = 1 + (int)(draw() * (float)left);
                    n = n > left ? left : (n > total - at ? total - at : n);
                    for (int i = 0; i < n; ++i)
                        l[i] = r[i] = level * in[at + i];
                    fx->blockprocess(l.data(), r.data(), n);
                    if (at >= settled)
                        fxtest::trackPeak(l.data(), r.data(), n, at, peak, worst);
                    at += n;
                }
                EXPECT_LE(peak, level * row.lift) << row.name << " at " << rate
                                                  << (shortFades ? " Hz, XFade 1e-7 to 1e-4" : " Hz, XFade 0..1")
                                                  << ": frame " << worst;
            }
}

// Repeat looper: the first repeat starts in step with the input, the next ones at the
// frames that the envelope rules give; each repeat reads the first samples again.
TEST(QLLooperX2, RepeatsStartWhereTheEnvelopeEnds)
{
    TimeBase tb;
    QLLooperX2 fx(1, tb.info, nullptr);
    fx.setdrywet(1.0f);
    EXPECT_FLOAT_EQ(fx.envelopeShare, 0.999999f);
    std::vector<float> in(45000, 0.0f);
    in[40] = 1.0f;  // recorded at index 40: heard 40 frames into every repeat at full gain
    std::vector<float> out = looptest::gated(fx, 4, in, 0);
    std::vector<size_t> peaks;
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] > 0.5f)
            peaks.push_back(i);
    EXPECT_EQ(peaks, (std::vector<size_t>{40, 11064, 22128, 33192, 44256}));

    // Neutral factors at 0.495 and 0.505; a fresh gate on an idle looper begins in sustain.
    fx.setParameter(2, 0.495f);
    fx.setParameter(3, 0.505f);
    EXPECT_EQ(fx.sizeFactor, 1.0f);
    EXPECT_EQ(fx.pitchFactor, 1.0f);
    fx.setParameter(4, 0.0f);
    std::vector<float> l(16, 0.3f), r = l;
    const std::vector<float> l0 = l;
    fxtest::run(fx, l.data(), r.data(), 16);
    EXPECT_EQ(l, l0);
}

// Repeat looper: S.Chng 0 halves each repeat down to 1931 samples, then takes three
// quarters, and stops at 322; with Env 0.5 the repeats are separated by silence.
TEST(QLLooperX2, SizeChangeShortensTheRepeats)
{
    TimeBase tb;
    QLLooperX2 fx(1, tb.info, nullptr);
    fx.setdrywet(1.0f);
    fx.setParameter(1, 0.5f);
    fx.setParameter(2, 0.0f);
    const std::vector<float> in = fxtest::noise(40000, 9);
    std::vector<float> out = looptest::gated(fx, 4, in, 0);
    std::vector<size_t> onsets{0};
    size_t zeros = 0;
    for (size_t i = 1; i < out.size(); ++i) {
        if (out[i] == 0.0f) {
            ++zeros;
        } else {
            if (zeros >= 16)
                onsets.push_back(i - 1);  // the fade-in's first frame has gain 0
            zeros = 0;
        }
    }
    std::vector<size_t> spacing;
    for (size_t i = 1; i < onsets.size() && i < 12; ++i)
        spacing.push_back(onsets[i] - onsets[i - 1]);
    EXPECT_EQ(spacing, (std::vector<size_t>{11024, 5512, 2756, 1378, 1033, 774, 580, 435, 326, 322, 322}));
}

// Repeat looper: a re-trigger during a sounding repeat fades it out over 40 frames and
// starts the new loop at the position that matches the time since the re-trigger; the
// reads never leave the recorded bar, even at rate 4 on buffers grown to the bar + 1.
TEST(QLLooperX2, RetriggerAndReadsInsideTheBar)
{
    TimeBase tb;
    QLLooperX2 fx(1, tb.info, nullptr);
    fx.setdrywet(1.0f);
    const std::vector<float> in = ramp(30000);
    std::vector<float> l = in, r = in;
    fx.setParameter(4, 1.0f);
    looptest::runStereo(fx, l, r, 0, 4000);
    fx.setParameter(4, 0.5f);
    EXPECT_EQ(fx.fadingOut, 1);
    EXPECT_EQ(fx.retriggerMark, 4000u);
    EXPECT_EQ(fx.recordPosition, 0u);
    looptest::runStereo(fx, l, r, 4000, 4048);
    // After 40 release frames the restart reads at 40 (the time since the re-trigger).
    EXPECT_EQ(fx.fadingIn, 1);
    EXPECT_EQ(fx.repeatPosition, 40u);  // the fade-in does not count
    EXPECT_EQ(fx.readPosition, 48.0f);
    looptest::runStereo(fx, l, r, 4048, 8000);
    // Sustaining on the new recording: output is the input of the same frame.
    EXPECT_FLOAT_EQ(l[7000], in[7000]);

    // Buffers grown to exactly the bar + 1 (a tempo halved after construction) and a
    // loop of a whole bar: at rate 1.15 the second repeat's fade-out runs 45 samples past
    // the bar (guard rows around the buffers catch a read past them).
    QLLooperX2 fast(1, tb.info, nullptr);
    tb.changeTempo(60.0);
    EXPECT_EQ(fast.bufferLeft.getCapacity(), 176401u);
    looptest::BufferGuard guard(fast);
    fast.setdrywet(1.0f);
    fast.setParameter(3, 1.0f);
    fast.setParameter(0, 1.0f);  // "bar"
    std::vector<float> x = fxtest::noise(360000, 3), y = x;
    fast.setParameter(4, 1.0f);
    fxtest::run(fast, x.data(), y.data(), (int)x.size());
    EXPECT_FLOAT_EQ(fast.readRate, 1.15f * 1.15f);
    EXPECT_EQ(fast.waiting + fast.fadingIn + fast.sustaining, 1);
    EXPECT_TRUE(fxtest::allFinite(x));
}

// The size change bends at a repeat length of 1931: up to it a factor s below 1 acts as
// 1 - (1 - s)^2, above it as s.
TEST(QLLooperX2, SizeChangeKneeAt1931)
{
    struct Case {
        unsigned int length, next;
    };
    const Case cases[] = {{1931u, 1448u}, {1932u, 966u}};
    for (const Case& c : cases) {
        TimeBase tb;
        QLLooperX2 fx(1, tb.info, nullptr);
        fx.setdrywet(1.0f);
        fx.setParameter(2, 0.0f);  // factor 0.5
        fx.setParameter(4, 1.0f);
        fx.loopLength = c.length;
        fx.envelopeEnd = 100u;  // the first repeat ends early and waits for its length
        std::vector<float> l = fxtest::noise(2048, 1), r = l;
        looptest::runStereo(fx, l, r, 0, l.size());
        EXPECT_EQ(fx.fadingIn + fx.sustaining, 1) << c.length;
        EXPECT_EQ(fx.loopLength, c.next) << c.length;
    }
}

// Repeater: the slice recorded after the gate comes back from the block after the
// recording ends, pass after pass at gains 1, F, F^2, ...; a repeat that ends inside a
// block is followed at once by the next at the lower gain.
TEST(QLRepeater, RepeatsTheSliceAtFallingGains)
{
    TimeBase tb;
    QLRepeater fx(1, tb.info, nullptr);
    EXPECT_EQ(fx.dryGain, 0.0f);
    fx.setParameter(3, 1.0f);     // dry at full level
    fx.setParameter(1, 0.0f);     // 0 x 15 + 1 = one repeat ... of the first capture
    fx.setParameter(1, 2.0f / 15.0f);  // three repeats
    fx.setParameter(2, 0.5f);
    const size_t gate = 1600;
    const std::vector<float> in = ramp(30000);
    std::vector<float> out = looptest::gated(fx, 4, in, gate);
    ASSERT_EQ(fx.sliceLength, 3674u);  // "1\16T": a little under a sixth of a beat
    EXPECT_EQ(fx.repeatsLeft, 0);
    const size_t first = gate + 3680;  // the block after the one that completes the slice
    for (size_t i = gate; i < first; ++i)
        ASSERT_EQ(out[i], in[i]) << i;
    const float gains[] = {1.0f, 0.5f, 0.25f};
    for (int rep = 0; rep < 3; ++rep)
        for (size_t j = 0; j < 3674; ++j) {
            const size_t at = first + (size_t)rep * 3674 + j;
            ASSERT_EQ(out[at], in[at] + gains[rep] * in[gate + j]) << rep << " " << j;
        }
    for (size_t i = first + 3 * 3674; i < out.size(); ++i)
        ASSERT_EQ(out[i], in[i]) << i;

    // A second gate value only restores the gain; closing passes the next block untouched.
    fx.setParameter(4, 0.5f);
    EXPECT_EQ(fx.repeatGain, 1.0f);
    EXPECT_EQ(fx.recording, 0);
    fx.setParameter(4, 0.0f);
    std::vector<float> l(16, 0.2f), r = l;
    fxtest::run(fx, l.data(), r.data(), 16);
    EXPECT_EQ(l, std::vector<float>(16, 0.2f));
}

// Reversers at full wet, no fades, no decay: QLReverserX plays the slice before the
// trigger backwards from the next-to-last sample on; QLReverserX2 waits one slice.
TEST(QLReverser, SlicesBackwardsOneSliceBehind)
{
    TimeBase tb;
    for (int second = 0; second < 2; ++second) {
        std::unique_ptr<QLReverserCore> fx(second ? (QLReverserCore*)new QLReverserX2(1, tb.info, nullptr)
                                                  : (QLReverserCore*)new QLReverserX(1, tb.info, nullptr));
        fx->setdrywet(1.0f);
        fx->setParameter(0, 1.0f - 4.0f / 15.0f);  // "1\4": 22050 samples
        fx->setParameter(1, 0.0f);
        fx->setParameter(2, 1.0f);
        const size_t G = 30000, L = 22050;
        const std::vector<float> in = ramp(G + 4 * L, 1e-6f);
        std::vector<float> out = looptest::gated(*fx, 3, in, G, 0.6f);
        for (size_t k = (size_t)second; k < 3; ++k) {
            for (size_t i = (k == 0 ? 16 : 0); i < L; ++i) {
                const size_t at = G + k * L + i;
                ASSERT_EQ(out[at], in[at - 2 - 2 * i]) << second << " " << k << " " << i;
            }
        }
        if (second) {
            for (size_t i = 16; i < L; ++i) {
                ASSERT_EQ(out[G + i], 0.0f) << i;
            }
        }
    }
}

// Reverser windows and decay: XFade 1 gives a triangle per slice; "dec" 0 silences the
// first reverser 45 ms after the start until a re-trigger, while the second starts
// every slice at full gain.
TEST(QLReverser, WindowAndDecay)
{
    TimeBase tb;
    QLReverserX tri(1, tb.info, nullptr);
    tri.setdrywet(1.0f);
    tri.setParameter(0, 1.0f - 8.0f / 15.0f);  // "1\16": 5512
    tri.setParameter(1, 1.0f);
    std::vector<float> ones(40000, 1.0f);
    std::vector<float> out = looptest::gated(tri, 3, ones, 20000);
    // Slice position p is at frame 20000 + p (the first slice from the start on).
    EXPECT_EQ(out[20000 + 5512], 0.0f);                    // first sample of the next slice
    EXPECT_NEAR(out[20000 + 5512 + 2756], 1.0f, 1e-3f);    // its middle
    EXPECT_NEAR(out[20000 + 5512 + 1378], 0.5f, 1e-3f);

    QLReverserX once(1, tb.info, nullptr);
    QLReverserX2 every(1, tb.info, nullptr);
    for (QLReverserCore* fx : std::vector<QLReverserCore*>{&once, &every}) {
        fx->setdrywet(1.0f);
        fx->setParameter(0, 1.0f - 6.0f / 15.0f);  // "1\8": 11025
        fx->setParameter(2, 0.0f);
    }
    EXPECT_FLOAT_EQ(once.decayAmount, 0.03f);
    std::vector<float> a = looptest::gated(once, 3, ones, 20000);
    std::vector<float> b = looptest::gated(every, 3, ones, 20000);
    EXPECT_GT(a[20100], 0.5f);
    EXPECT_EQ(a[20000 + 2000], 0.0f);
    EXPECT_EQ(a[20000 + 11025 + 100], 0.0f);   // no restart without a re-trigger
    EXPECT_GT(b[20000 + 11025 + 100], 0.5f);   // a new slice, a new decay
    EXPECT_EQ(b[20000 + 11025 + 2000], 0.0f);
}

// Beat stretcher: Amount 1 plays the input since the gate without delay; a re-trigger
// fades over 100 samples; closing the gate passes the next block unchanged.
// QLReverserX2's wet ramp stands still through its silent first slice: the first
// reversed sample after it takes a single wet step, wherever in the block it falls.
TEST(QLReverser, SecondVersionHoldsItsWetRampWhileItWaits)
{
    TimeBase tb;
    QLReverserX2 fx(1, tb.info, nullptr);
    fx.setParameter(0, 0.0f);  // "1\128T": 459 samples
    std::vector<float> l(8000, 1.0f), r = l;
    fx.blockprocess(l.data(), r.data(), 8000);
    fx.setParameter(3, 1.0f);
    for (int b = 0; b < 28; ++b) {  // 448 frames of the silent slice, the mix still at 0
        std::vector<float> a(16, 1.0f), c = a;
        fx.blockprocess(a.data(), c.data(), 16);
    }
    fx.setdrywet(1.0f);
    fx.clock();
    const float m1 = std::fmin(1.0f, 16.0f * fx.wetStep);
    const float ws = sqrtf(m1) / 17.0f, ds = (sqrtf(1.0f - m1) - 1.0f) / 17.0f;
    std::vector<float> a(16, 1.0f), c = a;
    fx.blockprocess(a.data(), c.data(), 16);
    float dry = 1.0f, wet = 0.0f;
    for (int i = 0; i < 16; ++i) {
        dry += ds;
        if (i > 10)  // frame 10 ends the silent slice
            wet += ws;
        EXPECT_NEAR(a[i], dry + wet, 1e-6f) << i;
    }
}

TEST(QLBeatStretcher, AmountOneFollowsTheInput)
{
    TimeBase tb;
    QLBeatStretcher fx(1, tb.info, nullptr);
    fx.setdrywet(1.0f);
    fx.setParameter(0, 1.0f);
    const std::vector<float> in = fxtest::noise(40000, 11);
    std::vector<float> out = looptest::gated(fx, 3, in, 8000);
    for (size_t i = 8016; i < out.size(); ++i)
        ASSERT_NEAR(out[i], in[i], 2e-6f) << i;
    // The history before the gate heads the recording, oldest sample first.
    for (unsigned int i = 1; i <= 5512; ++i)
        ASSERT_EQ(fx.frozenLeft.getData()[5512 - i], in[8000 - i]) << i;
    fx.setParameter(3, 0.5f);
    EXPECT_EQ(fx.declickCount, 100);
    fx.setParameter(3, 0.0f);
    std::vector<float> l(16, 0.1f), r = l;
    fxtest::run(fx, l.data(), r.data(), 16);
    EXPECT_EQ(l, std::vector<float>(16, 0.1f));
    EXPECT_EQ(fx.recording, 1);  // the recording goes on while the gate is closed
}

// A grain keeps the size latched at its start: "Grainsize" changed in the middle of a
// grain moves neither its cross-fade zone nor its end, so up to the zone (5512 - 1545
// samples in) the wet signal is the recording read straight on.
TEST(QLBeatStretcher, GrainKeepsItsLatchedSize)
{
    TimeBase tb;
    QLBeatStretcher fx(1, tb.info, nullptr);
    fx.setParameter(0, 0.5f);
    fx.setdrywet(1.0f);
    fx.wetLevel = 1.0f;  // fully wet from the start: no dry part, the wet signal unscaled
    const size_t gate = 6000, n = gate + 5600;
    const std::vector<float> in = ramp(n);
    std::vector<float> l = in, r = in;
    looptest::runStereo(fx, l, r, 0, gate);
    fx.setParameter(3, 1.0f);
    EXPECT_EQ(fx.readers[0].crossfadeSamples, 1545u);
    looptest::runStereo(fx, l, r, gate, gate + 2000);
    fx.setParameter(1, 0.0f);  // 1760 samples, from the next grain on
    looptest::runStereo(fx, l, r, gate + 2000, n);
    for (size_t k = 0; k < 5512 - 1545; ++k)
        ASSERT_EQ(l[gate + k], in[gate + k]) << k;
    EXPECT_EQ(fx.readers[0].grainSamples, 1760u);
}

// Scratch looper: the capture holds the ring in time order with the newest 800 samples
// faded out and two silent guards; playback starts from that silence.
TEST(QLScratchLooper, CaptureFadesTheNewestEnd)
{
    TimeBase tb;
    QLScratchLooper fx(1, tb.info, nullptr);
    const int N = fx.ringLength;
    const size_t gate = 60000;  // beyond one ring: the write position is inside it
    const std::vector<float> in = ramp(gate + 32, 1e-6f);
    looptest::gated(fx, 5, in, gate);
    const float* s = fx.snapshotLeft.getData();
    for (int k = 0; k < N - 800; ++k)
        ASSERT_EQ(s[k], in[gate - (size_t)N + (size_t)k]) << k;
    for (int i = 1; i < 800; ++i)
        ASSERT_EQ(s[N - i], in[gate - (size_t)i] * ((float)i / 800.0f)) << i;
    EXPECT_EQ(s[N], 0.0f);
    EXPECT_EQ(s[N + 1], 0.0f);
    EXPECT_EQ(fx.sliceLength, 44100u);
    EXPECT_EQ(fx.retriggerPending, 0);
    // Fwd Spin 1 at the capture: 0.5 + 3.75 of the recorded speed; 0.5 + 3 after a change.
    const float q = 1.5707964f / 22050.0f;
    fx.setParameter(1, 1.0f);
    fx.setParameter(5, 0.0f);
    fx.setParameter(5, 1.0f);
    EXPECT_FLOAT_EQ(fx.fwdIncrement, q * 4.25f);
    fx.setParameter(3, 1.0f);
    std::vector<float> l(16, 0.0f), r = l;
    fxtest::run(fx, l.data(), r.data(), 16);
    EXPECT_FLOAT_EQ(fx.bwdIncrement, q * 3.5f);
    EXPECT_EQ(fx.declickCount, 1024 - 16);
}

// Scratch looper, the read position sample by sample: a triangle and a sharpened sine
// approximation blended by each half's slope, the phase advancing by each half's spin,
// the window's oldest 512 samples faded in, the snapshot read with linear
// interpolation. The expected output is worked out here from those laws and their
// constants written out in full, and compared bit for bit over four swings.
TEST(QLScratchLooper, ReadPositionFollowsItsCurve)
{
    TimeBase tb;  // 120 bpm: a ring of two beats, 44100 samples
    QLScratchLooper fx(1, tb.info, nullptr);
    const float spinF = 0.8f, slopeF = 0.2f, spinB = 0.3f, slopeB = 0.7f;
    fx.setParameter(0, 0.75f);  // the third entry, a quarter bar: one beat
    fx.setParameter(1, spinF);
    fx.setParameter(2, slopeF);
    fx.setParameter(3, spinB);
    fx.setParameter(4, slopeB);
    fx.setdrywet(1.0f);
    const size_t gate = 60000, frames = 132300;
    const std::vector<float> in = ramp(gate + frames, 1e-6f);
    const std::vector<float> out = looptest::gated(fx, 5, in, gate);
    const int N = fx.ringLength;
    const unsigned int W = fx.sliceLength;
    ASSERT_EQ(N, 44100);
    ASSERT_EQ(W, 22050u);
    std::vector<float> snap((size_t)N + 2, 0.0f);
    for (int k = 0; k < N; ++k)
        snap[(size_t)k] = in[gate - (size_t)N + (size_t)k];
    for (int i = 1; i < 800; ++i)
        snap[(size_t)(N - i)] *= (float)i / 800.0f;
    const float halfPi = 1.5707964f, pi = 3.1415927f, threeHalfPi = 4.712389f, twoPi = 6.2831855f;
    const float q = halfPi / (float)(W / 2u);
    const float incF = q * 0.5f + q * spinF * 3.75f;  // spin above 0.5 at the capture
    const float incB = q * spinB + q * 0.5f;
    const float oldest = (float)(N - (int)W);
    float phase = halfPi;
    int compared = 0;
    for (size_t j = 0; j < frames; ++j) {
        float t;
        if (phase < halfPi)
            t = phase / halfPi;
        else if (phase < pi)
            t = 1.0f - (phase - halfPi) / halfPi;
        else if (phase < threeHalfPi)
            t = -(phase - pi) / halfPi;
        else
            t = (phase - threeHalfPi) / halfPi - 1.0f;
        const float x = pi - phase;
        const float s0 = 1.2732395f * x - 0.4052847f * x * std::fabs(x);
        const float s = 0.225f * (std::fabs(s0) * s0 - s0) + s0;
        const bool forward = phase < halfPi || phase >= threeHalfPi;
        const float slope = forward ? slopeF : slopeB;
        const float y = slope * (2.0f * t - s) + (1.0f - slope) * s;
        phase += forward ? incF : incB;
        if (phase >= twoPi)
            phase -= twoPi;
        const float p = (float)W * (0.5f * y + 0.5f) + oldest;
        const float e = p - oldest < 512.0f ? (p - oldest) * (1.0f / 512.0f) : 1.0f;
        const unsigned int k = (unsigned int)p;
        const float f = p - (float)k;
        const float expected = ((snap[k + 1] - snap[k]) * f + snap[k]) * e;
        if (j < 16)
            continue;  // the first block ramps the mix in
        ASSERT_EQ(out[gate + j], expected) << "frame " << j << " read position " << p;
        ++compared;
    }
    EXPECT_EQ(compared, (int)frames - 16);
}

// Tape stop: at full speed the wet signal is the input through the open filter; after
// the stop the dry share or the whole input remains, as attribute 0 says; a re-trigger
// fades from the last output, one after a closed gate does not.
TEST(QLTapeFingerX, StopStatesAndAttribute)
{
    TimeBase tb;
    QLTapeFingerX fx(1, tb.info, nullptr);
    std::vector<float> l = fxtest::noise(64, 1), r = l;
    const std::vector<float> l0 = l;
    fxtest::run(fx, l.data(), r.data(), 64);
    EXPECT_EQ(l, l0);  // wet 0: untouched, nothing recorded
    EXPECT_EQ(fx.writeIndex, 0u);
    EXPECT_NEAR(fx.slopeExponent, 0.9996f, 1e-6f);
    fx.setParameter(1, 1.0f);
    EXPECT_FLOAT_EQ(fx.slopeExponent, 2.5f);
    fx.setParameter(1, 0.0f);
    EXPECT_FLOAT_EQ(fx.slopeExponent, 0.3f);
    fx.setParameter(0, 1.0f - 12.0f / 15.0f);  // "1\32": 0.125 beat, 31.25 ms
    EXPECT_NEAR(fx.stopTicks, 31.25f * 2.75625f, 1e-3f);

    fx.setdrywet(0.5f);
    fx.setParameter(2, 0.7f);
    EXPECT_EQ(fx.heldLeft, 0.0f);  // nothing was heard yet: the fade starts from silence
    std::vector<float> a(4000, 0.5f), b = a;
    fxtest::run(fx, a.data(), b.data(), 4000);
    EXPECT_EQ(fx.stopped, 1);
    EXPECT_FLOAT_EQ(a[3999], 0.25f);  // the dry half
    fx.setAttribute(0, 1);
    EXPECT_EQ(fx.getAttribute(0), 1);
    EXPECT_EQ(fx.getAttribute(5), -1);
    std::vector<float> c(16, 0.5f), d = c;
    fxtest::run(fx, c.data(), d.data(), 16);
    EXPECT_EQ(c, std::vector<float>(16, 0.5f));  // passed unchanged

    fx.setParameter(2, 0.9f);
    EXPECT_EQ(fx.holdFade, 1.0f);
    EXPECT_FLOAT_EQ(fx.holdFadeStep, -0.25f / 16.0f);
    fx.setParameter(2, 0.0f);
    fx.setParameter(2, 0.7f);
    EXPECT_EQ(fx.holdFade, 0.0f);
    EXPECT_EQ(fx.heldLeft, 0.0f);
}

// A start blends from the last output. Formed at a mix outside 0..1 (1.2, or 1e30 where
// it is about 1e27), that output comes back as what a mix of 1 would have left, so a
// start made once the mix is back inside (0.9) fades from where a tape run at a mix of 1
// would, instead of clicking in from silence.
TEST(QLTapeFingerX, StartBlendsFromAHeldSampleFormedOutsideTheMix)
{
    for (float far : {1.2f, 1.5f, 1e30f, -0.5f}) {
        TimeBase ta, tb;
        QLTapeFingerX fx(1, ta.info, nullptr), twin(1, tb.info, nullptr);
        std::vector<float> l = fxtest::noise(4096 + 256, 41), r = fxtest::noise(4096 + 256, 42);
        std::vector<float> tl = l, tr = r;
        for (QLTapeFingerX* t : {&fx, &twin}) {
            t->setParameter(0, 1.0f);  // a stop of a bar: still at full speed 4096 frames on
            t->setdrywet(t == &fx ? far : 1.0f);
            t->setParameter(2, 1.0f);
        }
        fxtest::run(fx, l.data(), r.data(), 4096);
        fxtest::run(twin, tl.data(), tr.data(), 4096);
        ASSERT_NEAR(fx.heldLeft, twin.heldLeft * far, 1e-5 * std::fabs(far)) << far;
        for (QLTapeFingerX* t : {&fx, &twin}) {
            t->setdrywet(0.9f);
            t->setParameter(2, 0.5f);  // a start
        }
        EXPECT_NEAR(fx.heldLeft, twin.heldLeft, 1e-6) << far;
        EXPECT_NEAR(fx.heldRight, twin.heldRight, 1e-6) << far;
        EXPECT_NE(fx.heldLeft, 0.0f) << far;
        fxtest::run(fx, l.data() + 4096, r.data() + 4096, 256);
        fxtest::run(twin, tl.data() + 4096, tr.data() + 4096, 256);
        // Once the mixes have met and the blend is over, the twin's very samples.
        for (size_t i = 4096 + 96; i < l.size(); ++i) {
            EXPECT_NEAR(l[i], tl[i], 1e-5) << far << " at " << i;
            EXPECT_NEAR(r[i], tr[i], 1e-5) << far << " at " << i;
        }
    }
}

// Once divided by the mix it was formed at, the held sample is what a mix of 1 leaves: a
// second start before any frame plays (two gate moves between calls) blends from the same
// sample, not from one divided again.
TEST(QLTapeFingerX, TwoStartsInARowDivideTheHeldSampleOnce)
{
    TimeBase tb;
    QLTapeFingerX fx(1, tb.info, nullptr);
    std::vector<float> l = fxtest::noise(4096, 43), r = fxtest::noise(4096, 44);
    fx.setParameter(0, 1.0f);
    fx.setdrywet(1.5f);
    fx.setParameter(2, 1.0f);
    fxtest::run(fx, l.data(), r.data(), 4096);
    const float formed = fx.heldLeft;
    ASSERT_NE(formed, 0.0f);
    fx.setdrywet(0.9f);
    fx.setParameter(2, 0.5f);
    const float once = fx.heldLeft;
    EXPECT_NEAR(once, formed / 1.5f, 1e-6f * std::fabs(formed));
    fx.setParameter(2, 0.7f);
    EXPECT_EQ(fx.heldLeft, once);
}

// Vinyl: a fresh one records and passes; "g" restarts the oscillator at its peak once
// armed; "size" 0 gives the input one frame late; the wet share stops at 0.99.
TEST(QLVinyl, GateSizeAndMix)
{
    TimeBase tb;
    QLVinyl fx(1, tb.info, nullptr);
    EXPECT_NEAR(fx.exponentTarget, 3.93964f, 1e-4f);
    EXPECT_NEAR(fx.lfoRate, 48.0f, 1e-3f);  // "1\64T" at 120 bpm
    std::vector<float> l = fxtest::noise(100, 2), r = l;
    const std::vector<float> l0 = l;
    fxtest::run(fx, l.data(), r.data(), 100);
    EXPECT_EQ(l, l0);
    EXPECT_EQ(fx.writeIndex, 100u);
    fx.setParameter(3, 0.95f);
    EXPECT_EQ(fx.lfoPhase, 0.0f);
    fx.setParameter(3, 0.0f);
    fx.setParameter(3, 0.5f);
    EXPECT_EQ(fx.lfoPhase, 0.25f);
    EXPECT_EQ(fx.gateState, -1.0f);
    fx.setdrywet(1.0f);
    EXPECT_FLOAT_EQ(fx.wetGain, 0.99f);

    QLVinyl late(1, tb.info, nullptr);
    late.setParameter(1, 0.0f);
    late.setdrywet(1.0f);
    std::vector<float> in = fxtest::noise(3000, 7), x = in, y = in;
    fxtest::run(late, x.data(), y.data(), 3000);
    for (size_t i = 2000; i < 3000; ++i)
        ASSERT_NEAR(x[i], 0.99f * in[i - 1] + 0.01f * in[i], 1e-5f) << i;
}

// A read that falls between the two newest samples of a ring started at 0 (write index
// 1, delay 1.5) stays on them; only a position of -1 or below wraps to the ring's end.
TEST(QLVinyl, ReadJustBeforeTheRingStartStaysOnItsFirstSamples)
{
    TimeBase tb;
    QLVinyl fx(1, tb.info, nullptr);
    looptest::BufferGuard guard(fx);
    fx.lfoRate = 0.0f;
    fx.lfoPhase = 0.25f;  // the top of the sine: the delay is the depth
    fx.exponent = 1.0f;
    fx.depth = 1.5f;
    fx.wetLevel = 0.5f;
    float l[2] = {1.0f, 3.0f}, r[2] = {1.0f, 3.0f};
    fx.blockprocess(l, r, 2);
    EXPECT_EQ(l[0], 0.5f);  // p = -1.5 wraps to the silent end of the ring
    EXPECT_EQ(l[1], 1.5f);  // p = -0.5: 1 + (3 - 1) x -0.5 = 0, then the dry half of 3
}

}  // namespace
