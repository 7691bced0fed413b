// What the ten guitar effects share, checked on each: the five-byte "todo" text,
// indices at or above the parameter count, the right input left unread, a control
// period split into several calls, full-scale noise at extreme settings followed by
// silence, and steps of the sample rate with and without the parameters re-applied.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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

}  // namespace
