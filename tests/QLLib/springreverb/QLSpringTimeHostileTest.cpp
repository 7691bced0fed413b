// The spring reverb under values a broken automation lane can send: every parameter
// and the mix at NaN, infinities, -1, 2 and 1e30 keep the output finite, and once the
// value is set back the reverb sounds again without a new instance. Values in 0..1 are
// taken as they are.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "QLLib/springreverb/QLSpringTime.h"
#include "tests/QLLib/effects/EffectTestSupport.h"

namespace {

using fxtest::TimeBase;

TEST(QLSpringTime, HostileValuesOnEveryIndex)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, -1.0f, 2.0f, 1e30f};
    // Index 4 is the mix through setParameter, 5 the mix through setdrywet.
    for (unsigned int index = 0; index <= 5; ++index)
        for (float v : bad) {
            SCOPED_TRACE("index " + std::to_string(index) + " at " + std::to_string(v));
            TimeBase tb;
            auto fx = std::make_unique<QLSpringTime>(1, tb.info, nullptr);
            fx->setdrywet(0.5f);
            std::vector<float> l = fxtest::noise(512, 1), r(512, 0.0f);
            fxtest::run(*fx, l.data(), r.data(), 512);
            const auto set = [&](float x) {
                if (index == 5)
                    fx->setdrywet(x);
                else
                    fx->setParameter(index, x);
            };
            set(v);
            l = fxtest::noise(2048, 2);
            r.assign(2048, 0.0f);
            fxtest::run(*fx, l.data(), r.data(), 2048);
            EXPECT_TRUE(fxtest::allFinite(l) && fxtest::allFinite(r)) << "while set";

            set(index < 4 ? fx->defaults[index] : 0.5f);
            l = fxtest::noise(8192, 3);
            r.assign(8192, 0.0f);
            fxtest::run(*fx, l.data(), r.data(), 8192);
            EXPECT_TRUE(fxtest::allFinite(l) && fxtest::allFinite(r)) << "after";
            double energy = 0.0;
            for (size_t n = 4096; n < l.size(); ++n)
                energy += (double)l[n] * l[n];
            EXPECT_GT(std::sqrt(energy / 4096.0), 1e-3) << "silent after";
        }

    // In range: the value is stored and the output matches a twin that never saw a
    // hostile value.
    TimeBase ta, tb;
    auto a = std::make_unique<QLSpringTime>(1, ta.info, nullptr);
    auto b = std::make_unique<QLSpringTime>(1, tb.info, nullptr);
    for (unsigned int i = 0; i < 4; ++i) {
        a->setParameter(i, 1e30f);
        a->setParameter(i, 0.37f);
        b->setParameter(i, 0.37f);
        EXPECT_EQ(a->values[i], 0.37f);
    }
    a->setdrywet(-inf);
    a->setdrywet(0.63f);
    b->setdrywet(0.63f);
    std::vector<float> la = fxtest::noise(4096, 4), ra(4096, 0.0f), lb = la, rb = ra;
    fxtest::run(*a, la.data(), ra.data(), 4096);
    fxtest::run(*b, lb.data(), rb.data(), 4096);
    EXPECT_EQ(la, lb);
}

// Each value is stored as given, infinities included (not a number: the default), and
// applying the stored values again gives what the first setting gave: the law's guard
// is met again, not stored.
TEST(QLSpringTime, ValuesAreStoredAsGiven)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (unsigned int index = 0; index < 4; ++index)
        for (float v : {inf, -inf, 1e30f, -7.0f, std::numeric_limits<float>::quiet_NaN()}) {
            SCOPED_TRACE("index " + std::to_string(index) + " at " + std::to_string(v));
            TimeBase ta, tb;
            auto a = std::make_unique<QLSpringTime>(1, ta.info, nullptr);
            auto b = std::make_unique<QLSpringTime>(1, tb.info, nullptr);
            a->setParameter(index, v);
            b->setParameter(index, v);
            EXPECT_EQ(a->values[index], v == v ? v : a->defaults[index]);
            a->resetParameter();
            EXPECT_EQ(a->values[index], b->values[index]);
            a->setdrywet(0.5f);
            b->setdrywet(0.5f);
            std::vector<float> la = fxtest::noise(2048, 7), ra(2048, 0.0f), lb = la, rb = ra;
            fxtest::run(*a, la.data(), ra.data(), 2048);
            fxtest::run(*b, lb.data(), rb.data(), 2048);
            EXPECT_TRUE(fxtest::allFinite(la));
            EXPECT_EQ(la, lb);
        }
}

}  // namespace
