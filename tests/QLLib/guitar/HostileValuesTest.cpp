// Parameter and mix values a broken automation lane can send (not a number,
// infinities, -1, 2, 1e30) on every index of the guitar effects and echo reverbs: the
// output stays finite while the value is set, and the effect sounds again once the
// value is set back. Values in 0..1 are taken as they are.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "QLLib/guitar/QLTone.h"
#include "QLLib/guitar/RevPelkarEco.h"
#include "QLLib/guitar/RevPelkarEcoShot.h"
#include "tests/QLLib/effects/EffectTestSupport.h"
#include "tests/QLLib/guitar/GuitarEffectsTestSupport.h"

namespace {

using fxtest::TimeBase;
using guitartest::Kind;

// The ten guitar effects and both echo reverbs.
std::vector<Kind> everyKind()
{
    std::vector<Kind> kinds = guitartest::allKinds();
    kinds.push_back({"RevPelkarEco", 3, true, [](QLSystemInfo& i) { return new RevPelkarEco(11, i, nullptr); }});
    kinds.push_back({"RevPelkarEcoShot", 4, true, [](QLSystemInfo& i) { return new RevPelkarEcoShot(12, i, nullptr); }});
    return kinds;
}

// Every effect, every parameter and the mix, each of the values a broken automation
// lane can send: the output stays finite while the value is set, and once the value is
// set back the effect runs on, finite and sounding, without a new instance.
TEST(HostileValues, EveryIndexOfEveryEffect)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, -1.0f, 2.0f, 1e30f};
    for (const Kind& k : everyKind())
        for (int index = -1; index < k.params; ++index)  // -1: the mix
            for (float v : bad) {
                SCOPED_TRACE(k.name + (index < 0 ? " mix" : " index " + std::to_string(index)) + " at " +
                             std::to_string(v));
                TimeBase tb;
                std::unique_ptr<QLEffect> fx(k.make(tb.info));
                fx->setdrywet(0.5f);
                std::vector<float> l = fxtest::noise(512, 1), r = fxtest::noise(512, 2);
                fxtest::run(*fx, l.data(), r.data(), 512);
                if (index < 0)
                    fx->setdrywet(v);
                else
                    fx->setParameter((unsigned int)index, v);
                l = fxtest::noise(2048, 3);
                r = fxtest::noise(2048, 4);
                fxtest::run(*fx, l.data(), r.data(), 2048);
                EXPECT_TRUE(fxtest::allFinite(l) && fxtest::allFinite(r)) << "while set";

                if (index < 0)
                    fx->setdrywet(0.5f);
                else
                    fx->setParameter((unsigned int)index, fx->defaults[index]);
                l = fxtest::noise(4096, 5);
                r = fxtest::noise(4096, 6);
                fxtest::run(*fx, l.data(), r.data(), 4096);
                EXPECT_TRUE(fxtest::allFinite(l) && fxtest::allFinite(r)) << "after";
                double energy = 0.0;
                for (size_t n = 2048; n < l.size(); ++n)
                    energy += (double)l[n] * l[n];
                EXPECT_GT(std::sqrt(energy / 2048.0), 1e-3) << "silent after";
            }
}

// Values in 0..1 are taken as they are: the stored value and the output match a twin
// that never saw a hostile value.
TEST(HostileValues, ValuesInsideTheRangeAreTakenAsTheyAre)
{
    for (const Kind& k : everyKind()) {
        SCOPED_TRACE(k.name);
        TimeBase ta, tb;
        std::unique_ptr<QLEffect> a(k.make(ta.info)), b(k.make(tb.info));
        for (int i = 0; i < k.params; ++i) {
            a->setParameter((unsigned int)i, 2.0f);
            a->setParameter((unsigned int)i, 0.37f);
            b->setParameter((unsigned int)i, 0.37f);
            EXPECT_EQ(a->values[i], 0.37f);
        }
        a->setdrywet(-5.0f);
        a->setdrywet(0.63f);
        b->setdrywet(0.63f);
        std::vector<float> la = fxtest::noise(2048, 9), ra = fxtest::noise(2048, 10), lb = la, rb = ra;
        fxtest::run(*a, la.data(), ra.data(), 2048);
        fxtest::run(*b, lb.data(), rb.data(), 2048);
        EXPECT_EQ(la, lb);
        EXPECT_EQ(ra, rb);
    }
}

// A tone past either end of its parts plays that end, with no fraction beyond it: the
// output of an infinite tone is the output of the last part's own setting.
TEST(HostileValues, ToneBeyondItsPartsPlaysTheEnd)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float v, same;
    } cases[] = {{inf, 2.0f}, {-inf, -0.5f}, {1e30f, 2.0f}, {-1e30f, -0.5f}};
    const std::vector<float> x = fxtest::noise(1024, 11);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.v));
        TimeBase ta, tb;
        QLTone a(1, ta.info, nullptr), b(1, tb.info, nullptr);
        a.setParameter(0, c.v);
        b.setParameter(0, c.same);
        std::vector<float> la = x, ra(1024), lb = x, rb(1024);
        fxtest::run(a, la.data(), ra.data(), 1024);
        fxtest::run(b, lb.data(), rb.data(), 1024);
        EXPECT_TRUE(fxtest::allFinite(la));
        EXPECT_EQ(la, lb);
    }
    // Not a number: the tone's default.
    TimeBase ta, tb;
    QLTone a(1, ta.info, nullptr), b(1, tb.info, nullptr);
    a.setParameter(0, std::numeric_limits<float>::quiet_NaN());
    b.setParameter(0, a.defaults[0]);
    std::vector<float> la = x, ra(1024), lb = x, rb(1024);
    fxtest::run(a, la.data(), ra.data(), 1024);
    fxtest::run(b, lb.data(), rb.data(), 1024);
    EXPECT_EQ(la, lb);
}

}  // namespace
