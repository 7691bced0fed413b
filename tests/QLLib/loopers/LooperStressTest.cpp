// Every gate-triggered effect under abuse: full-scale noise at its parameter extremes
// (finite output, no subnormal output in the silence after it), tempo steps (including
// 0, negative and NaN tempos and one too slow to allocate for) and sample-rate steps
// while it runs with random parameters and gates, and blocks longer than its scratch
// buffers or its ring. The sanitized build checks every access on the way.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "tests/QLLib/loopers/LooperTestSupport.h"

namespace {

using fxtest::TimeBase;

#if defined(__SANITIZE_ADDRESS__)
const double kNoiseSeconds = 0.25;  // the sanitizer's build is many times slower
#elif defined(NDEBUG)
const double kNoiseSeconds = 10.0;
#else
const double kNoiseSeconds = 1.0;
#endif

bool anySubnormal(const std::vector<float>& v)
{
    for (float x : v)
        if (std::fpclassify(x) == FP_SUBNORMAL)
            return true;
    return false;
}

TEST(LooperStress, NoiseAtExtremesThenSilence)
{
    for (float rate : {44100.0f, 96000.0f}) {
        TimeBase tb(rate, 120.0);
        const size_t n = (size_t)(kNoiseSeconds * rate);
        for (auto& m : looptest::makers())
            for (float extreme : {0.0f, 1.0f}) {
                std::unique_ptr<QLEffect> fx(m.make(tb.info, nullptr));
                looptest::BufferGuard guard(*fx);
                for (int p = 0; p < fx->numParams; ++p)
                    if (p != m.gate)
                        fx->setParameter((unsigned int)p, extreme);
                fx->setdrywet(1.0f);
                if (m.gate >= 0)
                    fx->setParameter((unsigned int)m.gate, 1.0f);
                std::vector<float> l = fxtest::noise(n, 5), r = fxtest::noise(n, 6);
                fxtest::run(*fx, l.data(), r.data(), (int)n);
                EXPECT_TRUE(fxtest::allFinite(l) && fxtest::allFinite(r)) << m.name << " " << extreme << " " << rate;
                std::vector<float> sl((size_t)rate / 2, 0.0f), sr = sl;
                fxtest::run(*fx, sl.data(), sr.data(), (int)sl.size());
                EXPECT_FALSE(anySubnormal(sl) || anySubnormal(sr)) << m.name << " " << extreme << " " << rate;
            }
    }
}

TEST(LooperStress, TempoAndRateStepsWhileRunning)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Step {
        float rate;  // 0: keep
        double bpm;
    } steps[] = {{0, 60.0},   {0, 200.0}, {0, 33.0},    {0, 0.0},    {0, -80.0}, {0, nan},
                 {0, 0.005},  {0, 120.0}, {96000, 120}, {0, 45.0},   {22050, 180}, {0, 1e7},
                 {44100, 120}};
    for (auto& m : looptest::makers()) {
        TimeBase tb;
        std::unique_ptr<QLEffect> fx(m.make(tb.info, nullptr));
        fx->setdrywet(0.8f);
        uint32_t seed = 99;
        auto next = [&]() {
            seed = seed * 1664525u + 1013904223u;
            return (float)(seed >> 8) / 16777216.0f;
        };
        for (const Step& s : steps) {
            if (s.rate > 0.0f) {
                tb.info.setSampleRate(s.rate);
                fx->update(true);
            }
            tb.changeTempo(s.bpm);
            for (int chunk = 0; chunk < 6; ++chunk) {
                for (int p = 0; p < fx->numParams; ++p)
                    if (next() < 0.4f)
                        fx->setParameter((unsigned int)p, next());
                if (m.gate >= 0)
                    fx->setParameter((unsigned int)m.gate, next() < 0.3f ? 0.0f : next());
                std::vector<float> l = fxtest::noise(3000, seed), r = fxtest::noise(3000, seed + 1);
                fxtest::run(*fx, l.data(), r.data(), 3000);
                ASSERT_TRUE(fxtest::allFinite(l) && fxtest::allFinite(r)) << m.name << " " << s.bpm;
            }
        }
        EXPECT_EQ(fx->status, 0) << m.name;
    }
}

// One block longer than the stretcher's wet scratch (one control period) or than a
// reverser's ring gives what the same frames give in blocks that fit.
TEST(LooperStress, LongBlocksGoInPieces)
{
    TimeBase tb(44100.0f, 2000.0);  // a four-beat ring of 5292 samples
    QLReverserX whole(1, tb.info, nullptr), parts(1, tb.info, nullptr);
    QLBeatStretcher sw(1, tb.info, nullptr), sp(1, tb.info, nullptr);
    ASSERT_EQ(whole.ringLength, 5292u);
    for (QLEffect* fx : std::vector<QLEffect*>{&whole, &parts, &sw, &sp}) {
        fx->setdrywet(1.0f);
        fx->setParameter(0, 0.5f);
    }
    std::vector<float> warm = fxtest::noise(8192, 3);
    for (QLEffect* fx : std::vector<QLEffect*>{&whole, &parts, &sw, &sp}) {
        std::vector<float> l = warm, r = warm;
        fxtest::run(*fx, l.data(), r.data(), 8192);
    }
    whole.setParameter(3, 1.0f);
    parts.setParameter(3, 1.0f);
    sw.setParameter(3, 1.0f);
    sp.setParameter(3, 1.0f);
    // Settle the mix so that one ramp per call does not matter.
    for (QLEffect* fx : std::vector<QLEffect*>{&whole, &parts, &sw, &sp}) {
        std::vector<float> l(16, 0.0f), r = l;
        fxtest::run(*fx, l.data(), r.data(), 16);
        fx->clock();
    }
    const std::vector<float> in = fxtest::noise(12000, 4);
    std::vector<float> a = in, b = in, c = in, d = in;
    whole.blockprocess(a.data(), b.data(), 12000);
    for (int at = 0; at < 12000; at += 16)
        parts.blockprocess(c.data() + at, d.data() + at, 16);
    EXPECT_EQ(a, c);
    std::vector<float> e = in, f = in, g = in, h = in;
    sw.blockprocess(e.data(), f.data(), 12000);
    for (int at = 0; at < 12000; at += 16)
        sp.blockprocess(g.data() + at, h.data() + at, 16);
    EXPECT_EQ(e, g);
}

}  // namespace
