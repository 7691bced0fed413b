// Ten seconds of full-scale noise through every type, variant and mode at the extreme
// settings, at 44.1 and 96 kHz: the output stays finite, and the silence after it
// decays to zero or to the guard offsets, never into subnormal numbers (which would
// slow the filters down).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "QLLib/filters/QLAnalogFilter.h"
#include "QLLib/filters/QLDirectFilter.h"
#include "QLLib/filters/QLVYRClassic.h"
#include "QLLib/filters/QLVYRFilter.h"
#include "tests/QLLib/filters/FilterTestSupport.h"

namespace {

using flttest::TimeBase;

constexpr int kBlock = 512;

// The four corners of the settings: cutoff 1 and 0, resonance 1 and 0, a quarter of the
// run each (the cutoff changes glide or ramp as they do in use).
struct Corner {
    float cutoff, resonance;
};
constexpr Corner kCorners[4] = {{1.0f, 1.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};

// Runs the noise through `process` in blocks, `set` applying each corner in turn, then
// one second of silence; checks every sample.
void noiseThenSilence(float rate, const std::function<void(const Corner&)>& set,
                      const std::function<void(float*, float*, int)>& process, const std::string& what)
{
    const int frames = (int)(10.0f * rate);
    std::vector<float> l = flttest::noise(kBlock, 17u), r = flttest::noise(kBlock, 23u);
    uint32_t seed = 1u;
    for (int at = 0, corner = -1; at < frames; at += kBlock) {
        const int c = at * 4 / frames;
        if (c != corner)
            set(kCorners[corner = c]);
        // Fresh noise for each block from a cheap generator (the test stays quick).
        for (int i = 0; i < kBlock; ++i) {
            seed = seed * 1664525u + 1013904223u;
            l[i] = (float)((double)(seed >> 8) / 8388608.0 - 1.0);
            seed = seed * 1664525u + 1013904223u;
            r[i] = (float)((double)(seed >> 8) / 8388608.0 - 1.0);
        }
        process(l.data(), r.data(), kBlock);
        for (int i = 0; i < kBlock; ++i)
            ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << what << " at " << (at + i);
    }
    for (int at = 0; at < (int)rate; at += kBlock) {
        std::fill(l.begin(), l.end(), 0.0f);
        std::fill(r.begin(), r.end(), 0.0f);
        process(l.data(), r.data(), kBlock);
        for (int i = 0; i < kBlock; ++i)
            ASSERT_TRUE(flttest::finiteAndNormal(l[i]) && flttest::finiteAndNormal(r[i]))
                << what << " in the silence at " << (at + i) << ": " << l[i] << " " << r[i];
    }
}

class VYRFilterNoise : public ::testing::TestWithParam<std::tuple<int, float>> {};

TEST_P(VYRFilterNoise, FiniteAndNoSubnormalsAfter)
{
    const int index = std::get<0>(GetParam());  // 0..9 types, 10..19 variants
    const float rate = std::get<1>(GetParam());
    TimeBase tb(rate);
    QLVYRFilter fx(0, tb.info, nullptr);
    fx.setParameter(3, index < 10 ? 0.0f : 1.0f);
    fx.setParameter(2, (float)(index % 10) / 10.0f + 0.05f);
    noiseThenSilence(
        rate,
        [&](const Corner& c) {
            fx.setParameter(0, c.cutoff);
            fx.setParameter(1, c.resonance);
        },
        [&](float* l, float* r, int n) { flttest::run(fx, l, r, n); },
        (index < 10 ? "type " : "variant ") + std::to_string(index % 10));
}

INSTANTIATE_TEST_SUITE_P(TypesAndVariants, VYRFilterNoise,
                         ::testing::Combine(::testing::Range(0, 20), ::testing::Values(44100.0f, 96000.0f)));

class OtherFilterNoise : public ::testing::TestWithParam<std::tuple<int, float>> {};

TEST_P(OtherFilterNoise, FiniteAndNoSubnormalsAfter)
{
    const int which = std::get<0>(GetParam());  // 0 classic, 1 analog, 2.. direct mode which - 2
    const float rate = std::get<1>(GetParam());
    TimeBase tb(rate);
    if (which == 0) {
        QLVYRClassic fx(0, tb.info, nullptr);
        int corner = 0;
        noiseThenSilence(
            rate,
            [&](const Corner& c) {
                fx.setParameter(0, c.cutoff);
                fx.setParameter(2, c.resonance);
                fx.setParameter(1, (float)(corner++ % 3) * 0.5f);  // low-, band- and high-pass in turn
            },
            [&](float* l, float* r, int n) { flttest::run(fx, l, r, n); }, "classic");
    } else if (which == 1) {
        QLAnalogFilter fx(0, tb.info);
        noiseThenSilence(
            rate,
            [&](const Corner& c) {
                fx.setParameter(0, c.cutoff);
                fx.setParameter(1, c.resonance);
            },
            [&](float* l, float* r, int n) { flttest::run(fx, l, r, n); }, "analog");
    } else {
        const int mode = which - 2;
        QLDirectFilter fx(tb.info);
        Corner now{0.0f, 0.0f};
        fx.prepare(mode, 1.0f, 1.0f);
        noiseThenSilence(
            rate, [&](const Corner& c) { now = c; },
            [&](float* l, float* r, int n) {
                for (int at = 0; at < n; at += 64)
                    fx.blockprocessWet(l + at, r + at, 64, mode, now.cutoff, now.resonance);
            },
            "direct mode " + std::to_string(mode));
    }
}

INSTANTIATE_TEST_SUITE_P(ClassicAnalogAndDirectModes, OtherFilterNoise,
                         ::testing::Combine(::testing::Range(0, 7), ::testing::Values(44100.0f, 96000.0f)));

}  // namespace
