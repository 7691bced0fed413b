// One bad automation value (NaN, an infinity, a value far outside 0..1) on any parameter
// or on the dry/wet mix of a gate-triggered effect: the output stays finite while the
// value is set, and once the value is set back the effect sounds again, as a fresh
// instance would. Values inside 0..1 keep what they gave before (the playback and
// frame tests pin those).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "QLLib/foundation/QLConvert.h"
#include "tests/QLLib/loopers/LooperTestSupport.h"

namespace {

using fxtest::TimeBase;

double rms(const std::vector<float>& v, size_t from)
{
    double s = 0.0;
    for (size_t i = from; i < v.size(); ++i)
        s += (double)v[i] * v[i];
    return std::sqrt(s / (double)(v.size() - from));
}

// The effect runs wet only with its gate open; the bad value comes after 8192 frames, the
// gate closes and opens again while it is set, and it is set back 6144 frames later.
// Where the same run with the in-range value the bad one stands for sounds in its last
// 8192 frames (a tape held stopped does not), the run with the bad value sounds there too.
// One case per class, so that they can run side by side.
class LooperHostileValues : public ::testing::TestWithParam<int> {};

TEST_P(LooperHostileValues, EveryIndexRecoversFromABadValue)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, -1.0f, 2.0f, 1e30f};
    TimeBase tb(22050.0f, 240.0);  // a short bar and a low rate keep the buffers small
    {
        const looptest::Maker m = looptest::makers()[(size_t)GetParam()];
        const std::unique_ptr<QLEffect> fx0(m.make(tb.info, nullptr));
        const int params = fx0->numParams;
        for (int p = 0; p <= params; ++p) {  // p == params: the dry/wet mix
            // Returns the wet sum of both channels after the value is set back.
            auto run = [&](const float* v) {
                std::unique_ptr<QLEffect> fx(m.make(tb.info, nullptr));
                looptest::BufferGuard guard(*fx);  // a read outside a buffer shows as NaN
                fx->prepare();
                fx->setdrywet(1.0f);
                if (m.gate >= 0)
                    fx->setParameter((unsigned int)m.gate, 1.0f);
                auto set = [&](float x) {
                    if (p == params)
                        fx->setdrywet(x);
                    else
                        fx->setParameter((unsigned int)p, x);
                };
                const float before = p == params ? 1.0f : fx->values[p];
                std::vector<float> l = fxtest::noise(8192, 11), r = fxtest::noise(8192, 12);
                fxtest::run(*fx, l.data(), r.data(), 8192);
                if (v)
                    set(*v);
                l = fxtest::noise(6144, 13);
                r = fxtest::noise(6144, 14);
                // A gate closed and opened again starts the effect with the bad value.
                const bool retrigger = m.gate >= 0 && m.gate != p;
                fxtest::run(*fx, l.data(), r.data(), 2048);
                if (retrigger)
                    fx->setParameter((unsigned int)m.gate, 0.0f);
                fxtest::run(*fx, l.data() + 2048, r.data() + 2048, 2048);
                if (retrigger)
                    fx->setParameter((unsigned int)m.gate, 1.0f);
                fxtest::run(*fx, l.data() + 4096, r.data() + 4096, 2048);
                EXPECT_TRUE(fxtest::allFinite(l) && fxtest::allFinite(r))
                    << m.name << " index " << p << " while " << (v ? *v : 0.0f);
                set(before);
                l = fxtest::noise(16384, 15);
                r = fxtest::noise(16384, 16);
                fxtest::run(*fx, l.data(), r.data(), 16384);
                EXPECT_TRUE(fxtest::allFinite(l) && fxtest::allFinite(r))
                    << m.name << " index " << p << " after " << (v ? *v : 0.0f);
                return rms(l, 8192) + rms(r, 8192);
            };
            // The in-range reference of a bad value: the nearer end, NaN the default (the mix
            // its start, a fresh effect's target); a gate takes any value, so its reference
            // has no bad value.
            std::map<float, bool> sounds;
            for (const float& v : bad) {
                const double after = run(&v);
                const bool gate = p == m.gate;
                const float fallback = p == params ? fx0->wetGain : fx0->getDefaultValue(p);
                const float near = gate ? -9.0f : qlClampParam(v, 0.0f, 1.0f, fallback);
                if (!sounds.count(near))
                    sounds[near] = run(gate ? nullptr : &near) > 1e-3;
                if (sounds[near]) {
                    EXPECT_GT(after, 1e-3) << m.name << " index " << p << " silent after " << v;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Loopers, LooperHostileValues, ::testing::Range(0, (int)looptest::makers().size()),
                         [](const ::testing::TestParamInfo<int>& i) { return looptest::makers()[(size_t)i.param].name; });

}  // namespace
