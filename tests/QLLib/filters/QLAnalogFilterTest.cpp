// The analog-modelled filter: section tuning per rate, the parameter laws, the wiring of
// its two instances, the clipped ladder and the flushing of subnormal states.
#include <gtest/gtest.h>

#include <cmath>

#include "QLLib/filters/QLAnalogFilter.h"
#include "tests/QLLib/filters/FilterTestSupport.h"

namespace {

using flttest::TimeBase;

// Each row is one sample rate with the g and k expected of the sections tuned at 30 Hz and at 2000
// Hz. In every row g + k comes to 2 within rounding, so a new row can be checked by that sum.
TEST(QLAnalogFilter, SectionsTunedFromRowZeroOfTheTables)
{
    struct Case {
        float rate, g30, k30, g2000, k2000;
    };
    // g falls as the rate rises: 0.0038339 * 44100 / 48000 gives 0.0035224. The 2000 Hz value at
    // 22050 Hz leaves that proportion, which would give 0.5111836 and not 0.4626169, because it is
    // extrapolated.
    const Case cases[] = {
        {44100.0f, 0.0038339f, 1.9961662f, 0.2555918f, 1.7444081f},
        {48000.0f, 0.0035224f, 1.9964776f, 0.2348250f, 1.7651750f},
        {22050.0f, 0.0076678f, 1.9923322f, 0.4626169f, 1.5373831f},  // past column 1: extrapolated
        {32000.0f, 0.0052836f, 1.9947164f, 0.3522375f, 1.6477625f},
    };
    for (const Case& c : cases) {
        TimeBase tb(c.rate);
        QLAnalogFilter fx(0, tb.info);
        for (const QLAnalogFilter::AnalogLadderInstance& a : fx.instance) {
            // Three of the four sections share the 30 Hz tuning; only feedbackHighPass takes the
            // 2000 Hz one.
            for (const QLAnalogFilter::HighPassSection* s : {&a.inputHighPass, &a.feedbackLowCut, &a.outputHighPass}) {
                EXPECT_NEAR(s->g, c.g30, 1e-7) << c.rate;
                EXPECT_NEAR(s->k, c.k30, 1e-7) << c.rate;
            }
            EXPECT_NEAR(a.feedbackHighPass.g, c.g2000, 1e-7) << c.rate;
            EXPECT_NEAR(a.feedbackHighPass.k, c.k2000, 1e-7) << c.rate;
            EXPECT_FLOAT_EQ(a.shelfGain, 0.8413951f);
            // At 44100 Hz this is 6.28319 / 132300 = 4.7492e-5, the number the default time base
            // must give below.
            EXPECT_FLOAT_EQ(a.ladderRadiansPerHz, 6.28319f / (3.0f * c.rate));
            for (float low : a.stageLow)
                EXPECT_EQ(low, -1.0f);
        }
    }
    TimeBase tb;
    QLAnalogFilter fx(0, tb.info);
    EXPECT_STREQ(fx.effectName, "QLAnalogFilter");
    EXPECT_NEAR(fx.instance[0].ladderRadiansPerHz, 4.7492e-5, 1e-9);
    EXPECT_EQ(fx.getDefaultValue(0), 0.5f);
    EXPECT_TRUE(tb.memory.entries.empty());
}

TEST(QLAnalogFilter, FrequencyAndResonanceLaws)
{
    TimeBase tb;
    QLAnalogFilter fx(0, tb.info);
    struct Freq {
        float v, gain, decay;
    };
    // In each row decay is 2 * gain - 1: a gain of 0.1308998 gives -0.7382004. The rows at 0.07
    // and 0.01 share one result, as do 0.98, 1.0 and 1.5, so the law is flat at both ends.
    const Freq freqs[] = {
        {0.07f, 0.0051313f / 2.0f, 0.0051313f - 1.0f}, {0.01f, 0.0051313f / 2.0f, 0.0051313f - 1.0f},
        {0.5f, 0.1308998f, -0.7382004f},               {1.0f, 0.5f, 0.0f},
        {0.98f, 0.5f, 0.0f},                           {1.5f, 0.5f, 0.0f},
    };
    for (const Freq& f : freqs) {
        fx.setParameter(0, f.v);
        // The value is stored as given, 1.5 included; only the coefficients derived from it are
        // limited.
        EXPECT_EQ(fx.values[0], f.v);
        for (const auto& a : fx.instance) {
            EXPECT_NEAR(a.ladderGain, f.gain, 2e-7) << f.v;
            EXPECT_NEAR(a.ladderDecay, f.decay, 2e-7) << f.v;
        }
    }
    // The rows lie on 1.3182 + 0.1806 r - 0.1376 r^2, with r held to 0..1. Its top is at r =
    // 0.1806 / 0.2752 = 0.65625, so the gain falls again towards 1, and -1 and 2 repeat the rows
    // of 0 and 1.
    const float res[][2] = {{0.0f, 1.3182f}, {0.5f, 1.3741f}, {1.0f, 1.3612f}, {0.65625f, 1.3774593f},
                            {-1.0f, 1.3182f}, {2.0f, 1.3612f}};
    for (const auto& r : res) {
        fx.setParameter(1, r[0]);
        EXPECT_NEAR(fx.instance[0].resGain, r[1], 1e-4) << r[0];
        EXPECT_EQ(fx.instance[1].resGain, fx.instance[0].resGain);
    }
    fx.setParameter(2, 0.3f);  // no third parameter: nothing stored, nothing changed
    EXPECT_EQ(fx.values[1], 2.0f);

    // A rate change retunes the sections but keeps the ladder until Frequency is set again.
    fx.setParameter(0, 0.5f);
    tb.info.setSampleRate(96000.0f);
    fx.update(false);
    fx.update(true);
    // Still the gain worked out at 44100 Hz, although the line below shows the new rate has been
    // taken in.
    EXPECT_NEAR(fx.instance[0].ladderGain, 0.1308998f, 2e-7);
    EXPECT_FLOAT_EQ(fx.instance[0].ladderRadiansPerHz, 6.28319f / (3.0f * 96000.0f));
}

TEST(QLAnalogFilter, RightInputAloneFeedsBothOutputsInSeries)
{
    TimeBase tb;
    QLAnalogFilter fresh(0, tb.info);
    std::vector<float> l = flttest::noise(256, 1u), r = flttest::noise(256, 2u);
    fresh.blockprocess(l.data(), r.data(), 256);  // parameters never set: exact silence
    for (size_t i = 0; i < l.size(); ++i)
        ASSERT_TRUE(l[i] == 0.0f && r[i] == 0.0f);

    QLAnalogFilter a(0, tb.info), b(0, tb.info), single(0, tb.info);
    for (QLAnalogFilter* fx : {&a, &b, &single}) {
        fx->setParameter(0, 0.4f);
        fx->setParameter(1, 0.7f);
    }
    std::vector<float> la = flttest::noise(2048, 3u), ra = flttest::noise(2048, 4u);
    // The right input is copied before any call, since blockprocess overwrites its buffers with
    // the output.
    std::vector<float> lb(2048, 0.0f), rb = ra;
    a.blockprocess(la.data(), ra.data(), 2048);
    b.blockprocess(lb.data(), rb.data(), 2048);  // another left input: the same outputs
    EXPECT_EQ(la, lb);
    EXPECT_EQ(ra, rb);
    // The right output is the left output filtered by the second instance alone.
    std::vector<float> again = flttest::noise(2048, 4u), leftOnly = flttest::noise(2048, 9u);
    single.blockprocess(leftOnly.data(), again.data(), 2048);
    EXPECT_EQ(leftOnly, la);

    std::vector<float> quiet(2048, 0.0f), loud = flttest::noise(2048, 5u);
    QLAnalogFilter c(0, tb.info);
    // Both parameters are set here, so the silence comes from the left input being ignored and not
    // from unset parameters, as it did for the fresh filter.
    c.setParameter(0, 0.4f);
    c.setParameter(1, 0.7f);
    c.blockprocess(loud.data(), quiet.data(), 2048);  // a left signal alone: silence
    for (size_t i = 0; i < quiet.size(); ++i)
        ASSERT_TRUE(loud[i] == 0.0f && quiet[i] == 0.0f);
}

TEST(QLAnalogFilter, LadderStagesClipAndSubnormalStatesFlushToZero)
{
    TimeBase tb;
    QLAnalogFilter fx(0, tb.info);
    fx.setParameter(0, 1.0f);
    fx.setParameter(1, 1.0f);
    std::vector<float> l = flttest::noise(4096, 7u), r = flttest::noise(4096, 8u);
    // Only the right channel is driven hard, as the left one never reaches the ladder.
    for (float& x : r)
        x *= 40.0f;
    // One frame a call lets the bound be checked after every frame; a whole block would show only
    // the last state.
    for (size_t i = 0; i < r.size(); ++i) {
        fx.blockprocess(&l[i], &r[i], 1);
        for (const auto& a : fx.instance)
            ASSERT_LE(std::fabs(a.ladderOut), 1.0f);
    }
    // A subnormal input leaves no subnormal state behind.
    QLAnalogFilter tiny(0, tb.info);
    tiny.setParameter(0, 0.5f);
    tiny.setParameter(1, 0.5f);
    for (int i = 0; i < 64; ++i) {
        // 1e-39 lies below the smallest normal float, about 1.18e-38. Both variables are set anew
        // each pass because the call overwrites them.
        float x = 0.0f, y = 1e-39f;
        tiny.blockprocess(&x, &y, 1);
        for (const auto& a : tiny.instance) {
            for (const auto* s : {&a.inputHighPass, &a.feedbackHighPass, &a.feedbackLowCut, &a.outputHighPass}) {
                // Zero and normal values both pass; only a subnormal left in a state fails.
                ASSERT_NE(std::fpclassify(s->band), FP_SUBNORMAL);
                ASSERT_NE(std::fpclassify(s->low), FP_SUBNORMAL);
            }
            for (float st : a.stageState)
                ASSERT_NE(std::fpclassify(st), FP_SUBNORMAL);
        }
    }
}

}  // namespace
