// What the ten guitar effects share, checked on each: the five-byte "todo" text,
// indices at or above the parameter count, the right input left unread, a control
// period split into several calls, full-scale noise at extreme settings followed by
// silence, and steps of the sample rate with and without the parameters re-applied.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/QLLib/effects/EffectTestSupport.h"
#include "tests/QLLib/guitar/GuitarEffectsTestSupport.h"

namespace {

using fxtest::TimeBase;
using guitartest::Kind;

// Parameters all at v, fully wet where the effect's law allows.
void setAll(QLEffect& fx, float v)
{
    for (int i = 0; i < fx.numParams; ++i)
        fx.setParameter((unsigned int)i, v);
    fx.setdrywet(1.0f);
}

TEST(GuitarEffects, NamesTextsAndIndicesPastTheCount)
{
    for (const Kind& k : guitartest::allKinds()) {
        SCOPED_TRACE(k.name);
        TimeBase tb;
        std::unique_ptr<QLEffect> fx(k.make(tb.info));
        EXPECT_EQ(fx->effectName, k.name);
        EXPECT_EQ(fx->numParams, k.params);
        EXPECT_TRUE(fx->needsClock());
        for (unsigned int index : {0u, (unsigned int)k.params, 99u}) {
            char text[8];
            std::memset(text, 'x', sizeof text);
            fx->getParameterValueString(index, 0.37f, text);
            EXPECT_EQ(std::memcmp(text, "todo\0", 5), 0);
            EXPECT_EQ(text[5], 'x');  // five bytes exactly
        }

        // An index at or above the count changes nothing: the same output as a twin.
        TimeBase tb2;
        std::unique_ptr<QLEffect> twin(k.make(tb2.info));
        setAll(*fx, 0.7f);
        setAll(*twin, 0.7f);
        const std::vector<float> before(fx->values, fx->values + fx->numParams);
        fx->setParameter((unsigned int)k.params, 0.01f);
        fx->setParameter((unsigned int)k.params + 3, 0.99f);
        EXPECT_EQ(std::vector<float>(fx->values, fx->values + fx->numParams), before);
        std::vector<float> a = fxtest::noise(1024, 4), b = a, ra(1024, 0.0f), rb(1024, 0.0f);
        fxtest::run(*fx, a.data(), ra.data(), 1024);
        fxtest::run(*twin, b.data(), rb.data(), 1024);
        EXPECT_EQ(a, b);
        EXPECT_EQ(ra, rb);
    }
}

TEST(GuitarEffects, RightInputAndSplitControlPeriods)
{
    const std::vector<float> x = fxtest::noise(4096, 21);
    for (const Kind& k : guitartest::allKinds()) {
        SCOPED_TRACE(k.name);
        std::vector<float> left[3], right[3];
        for (int run = 0; run < 3; ++run) {
            TimeBase tb;
            std::unique_ptr<QLEffect> fx(k.make(tb.info));
            setAll(*fx, 0.6f);
            left[run] = x;
            right[run] = fxtest::noise(4096, run == 1 ? 77 : 78);
            if (run < 2) {
                fxtest::run(*fx, left[run].data(), right[run].data(), 4096);
                continue;
            }
            // The same control periods handed over in calls of 5, 7 and 4 frames.
            for (int at = 0; at < 4096; at += 16) {
                fx->clock();
                int done = 0;
                for (int n : {5, 7, 4}) {
                    fx->blockprocess(left[run].data() + at + done, right[run].data() + at + done, n);
                    done += n;
                }
            }
        }
        EXPECT_EQ(left[0], left[2]);
        EXPECT_EQ(right[0], right[2]);
        EXPECT_EQ(left[0], left[1]);
        if (!k.readsRight) {
            EXPECT_EQ(right[0], right[1]);
        }
        if (!k.readsRight && k.name != "QLChorusX") {
            EXPECT_EQ(left[0], right[0]);
        }
    }
}

// Ten seconds of full-scale noise with every parameter at 1 (and two at 0) stay
// finite; the silence that follows holds no subnormal sample.
TEST(GuitarEffects, NoiseAtExtremesThenSilence)
{
    const std::vector<float> noiseL = fxtest::noise(441000, 31), noiseR = fxtest::noise(441000, 32);
    for (const Kind& k : guitartest::allKinds())
        for (float setting : {1.0f, 0.0f}) {
            SCOPED_TRACE(k.name + " " + std::to_string(setting));
            TimeBase tb;
            std::unique_ptr<QLEffect> fx(k.make(tb.info));
            setAll(*fx, setting);
            const int frames = setting == 1.0f ? 441000 : 88200;
            std::vector<float> l(noiseL.begin(), noiseL.begin() + frames), r(noiseR.begin(), noiseR.begin() + frames);
            fxtest::run(*fx, l.data(), r.data(), frames);
            EXPECT_TRUE(fxtest::allFinite(l) && fxtest::allFinite(r));
            std::vector<float> sl(44100, 0.0f), sr(44100, 0.0f);
            fxtest::run(*fx, sl.data(), sr.data(), 44100);
            int subnormal = 0;
            for (size_t n = 0; n < sl.size(); ++n)
                subnormal += std::fpclassify(sl[n]) == FP_SUBNORMAL || std::fpclassify(sr[n]) == FP_SUBNORMAL;
            EXPECT_EQ(subnormal, 0);
            EXPECT_TRUE(fxtest::allFinite(sl));
        }
}

// 44.1 -> 96 -> 22.05 kHz, the parameters re-applied after each update or not: every
// read stays inside its buffer or table (the sanitized build checks the slack of the
// aligned blocks and every float conversion) and the output stays finite.
TEST(GuitarEffects, SampleRateSteps)
{
    for (const Kind& k : guitartest::allKinds())
        for (bool reapply : {false, true}) {
            SCOPED_TRACE(k.name + (reapply ? " re-applied" : " kept"));
            TimeBase tb(44100.0f);
            std::unique_ptr<QLEffect> fx(k.make(tb.info));
            setAll(*fx, 1.0f);
            for (float rate : {44100.0f, 96000.0f, 22050.0f}) {
                if (rate != 44100.0f) {
                    tb.info.setSampleRate(rate);
                    fx->update(false);
                    if (reapply)
                        fx->setSyncMode(fx->syncMode);
                }
                const int frames = (int)(rate * 0.15f);
                std::vector<float> l = fxtest::noise(frames, 41), r = fxtest::noise(frames, 42);
                fxtest::run(*fx, l.data(), r.data(), frames);
                EXPECT_TRUE(fxtest::allFinite(l) && fxtest::allFinite(r)) << rate;
                EXPECT_EQ(fx->status, 0);
            }
        }
}

// A phase wrapped the way the loops of the effects do it, one cycle at a time
// (keepOne: a phase landing on exactly 1 stays there).
float wrapOneByOne(float phase, bool keepOne)
{
    while (keepOne ? phase > 1.0f : phase >= 1.0f)
        phase -= 1.0f;
    return phase;
}

// "F" far outside 0..1 must not hold the audio thread in an LFO's wrap. A rate of
// several cycles per step still wraps to the phase that subtracting the cycles one at a
// time gives; one too large to lose a cycle, an infinite one and one that is not a
// number restart the phase, and a rate put back in range runs on with finite output.
TEST(GuitarEffects, LfoRatesFarOutsideTheirRange)
{
    {
        TimeBase tb;
        QLPhaser2 ph(1, tb.info, nullptr);
        ph.setParameter(0, 50.0f);  // 1 MHz: about 363 cycles per control period
        for (int tick = 0; tick < 32; ++tick) {
            const float expected = wrapOneByOne(ph.lfoPhase + ph.lfoRate * tb.info.controlPeriodSeconds, true);
            ph.clock();
            ASSERT_EQ(ph.lfoPhase, expected) << tick;
        }
    }
    for (bool stereo : {false, true}) {
        TimeBase tb;
        std::unique_ptr<QLEffect> fx(stereo ? (QLEffect*)new QLChorusXStereo(1, tb.info, nullptr)
                                            : (QLEffect*)new QLChorusX(1, tb.info, nullptr));
        fx->setParameter(0, 2000.0f);  // 8 kHz: about 2.9 cycles per control period
        float& p1 = stereo ? static_cast<QLChorusXStereo&>(*fx).lfoPhase : static_cast<QLChorusX&>(*fx).lfoPhase;
        float& p2 = stereo ? static_cast<QLChorusXStereo&>(*fx).lfo2Phase : static_cast<QLChorusX&>(*fx).lfo2Phase;
        const float r1 = stereo ? static_cast<QLChorusXStereo&>(*fx).lfoRate : static_cast<QLChorusX&>(*fx).lfoRate;
        const float r2 = stereo ? static_cast<QLChorusXStereo&>(*fx).lfo2Rate : static_cast<QLChorusX&>(*fx).lfo2Rate;
        for (int tick = 0; tick < 32; ++tick) {
            const float e1 = wrapOneByOne(fmaf(r1, tb.info.controlPeriodSeconds, p1), true);
            const float e2 = wrapOneByOne(fmaf(r2, tb.info.controlPeriodSeconds, p2), true);
            fx->clock();
            ASSERT_EQ(p1, e1) << stereo << " " << tick;
            ASSERT_EQ(p2, e2) << stereo << " " << tick;
        }
    }
    {
        TimeBase tb;
        QLShepherdPhaser ph(1, tb.info, nullptr);
        ph.setParameter(0, 2e5f);  // about 9 cycles per frame
        for (int n = 0; n < 64; ++n) {
            const float expected = wrapOneByOne(ph.oscPhase + ph.oscStep, false);
            float l = 0.1f, r = 0.0f;
            ph.blockprocess(&l, &r, 1);
            ASSERT_EQ(ph.oscPhase, expected) << n;
        }
    }

    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (const Kind& k : guitartest::allKinds()) {
        if (k.name != "QLPhaser2" && k.name != "QLShepherdPhaser_" && k.name != "QLChorusX" && k.name != "QLChorusXStereo")
            continue;
        for (float rate : {inf, 1e30f, nan}) {
            SCOPED_TRACE(k.name + " " + std::to_string(rate));
            TimeBase tb;
            std::unique_ptr<QLEffect> fx(k.make(tb.info));
            fx->setdrywet(1.0f);
            fx->setParameter(0, rate);
            std::vector<float> l = fxtest::noise(256, 5), r = fxtest::noise(256, 6);
            fxtest::run(*fx, l.data(), r.data(), 256);
            std::vector<float> phases;
            if (auto* ph = dynamic_cast<QLPhaser2*>(fx.get()))
                phases = {ph->lfoPhase};
            else if (auto* sh = dynamic_cast<QLShepherdPhaser*>(fx.get()))
                phases = {sh->oscPhase};
            else if (auto* ch = dynamic_cast<QLChorusX*>(fx.get()))
                phases = {ch->lfoPhase, ch->lfo2Phase};
            else if (auto* cs = dynamic_cast<QLChorusXStereo*>(fx.get()))
                phases = {cs->lfoPhase, cs->lfo2Phase};
            ASSERT_FALSE(phases.empty());
            for (float p : phases)
                EXPECT_TRUE(p >= 0.0f && p <= 1.0f) << p;
            fx->setParameter(0, 0.5f);
            l = fxtest::noise(4096, 7);
            r = fxtest::noise(4096, 8);
            fxtest::run(*fx, l.data(), r.data(), 4096);
            EXPECT_TRUE(fxtest::allFinite(l) && fxtest::allFinite(r));
        }
    }
}

}  // namespace
