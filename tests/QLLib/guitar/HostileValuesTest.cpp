// Parameter and mix values a broken automation lane can send (not a number,
// infinities, -1, 2, 1e30) on every index of the guitar effects and echo reverbs: the
// output stays finite while the value is set, and the effect sounds again once the
// value is set back. Values in 0..1 are taken as they are; values outside it follow
// their laws as far as those stay finite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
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

// Every value is stored as given (not a number: the default). Outside 0..1 each law goes
// on as far as it stays finite; past that the law takes the value held where it ends (a
// gain of 600 dB, a base frequency above 0 Hz, a finite depth gain), and so it does again
// when the stored values are applied once more. A mix that is not a number takes the
// effect's starting mix: the choruses' 1, the base's 0.5 where the gains start at 0.
TEST(HostileValues, OutsideTheRangeTheLawsGoOn)
{
    using Field = std::function<double(QLEffect&)>;
    const auto as = [](auto get) -> Field { return get; };
    struct Law {
        int kind;   // index into guitartest::allKinds()
        int index;  // -1: the mix
        float v, stored;
        Field field;
        double want;
    };
    enum { kModel, kMetal, kAuto, kPhaseWah, kCry, kPhaser, kShepherd, kTone, kChorus, kChorusStereo };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Law laws[] = {
        {kModel, 0, 2.0f, 2.0f, as([](QLEffect& e) { return static_cast<QLModelAmpA&>(e).driveDb; }), 102.0},
        {kModel, 0, -1.0f, -1.0f, as([](QLEffect& e) { return static_cast<QLModelAmpA&>(e).levelDb; }), 16.0},
        {kModel, 0, 100.0f, 100.0f, as([](QLEffect& e) { return static_cast<QLModelAmpA&>(e).driveDb; }), 600.0},
        {kModel, 0, -1e30f, -1e30f, as([](QLEffect& e) { return static_cast<QLModelAmpA&>(e).levelDb; }),
         600.0},
        // Far out, the mid peak reaches its limit of Q.
        {kMetal, 2, 10.0f, 10.0f, as([](QLEffect& e) { return static_cast<QLMetalAmp&>(e).midQ; }), 0.01},
        {kMetal, 1, -1.0f, -1.0f, as([](QLEffect& e) { return static_cast<QLMetalAmp&>(e).lowDb; }), -42.0},
        {kMetal, 3, 30.0f, 30.0f, as([](QLEffect& e) { return static_cast<QLMetalAmp&>(e).trebleDb; }), 600.0},
        {kMetal, 0, inf, inf, as([](QLEffect& e) { return static_cast<QLMetalAmp&>(e).driveDb; }), 600.0},
        {kMetal, 2, nan, 0.5999f, as([](QLEffect& e) { return static_cast<QLMetalAmp&>(e).midDb; }),
         0.5999 * 36.0 - 18.0},
        {kMetal, 0, -1e30f, -1e30f, as([](QLEffect& e) { return static_cast<QLMetalAmp&>(e).driveTarget; }), 0.0},
        {kAuto, 1, -0.3f, -0.3f, as([](QLEffect& e) { return static_cast<QLAutoWah&>(e).baseFrequency; }), 95.0},
        {kAuto, 1, -1.0f, -1.0f, as([](QLEffect& e) { return static_cast<QLAutoWah&>(e).baseFrequency; }),
         3.0517578e-5},
        {kAuto, 2, 2.0f, 2.0f, as([](QLEffect& e) { return static_cast<QLAutoWah&>(e).depthGain; }),
         std::pow(10.0, 102.0 / 20.0)},
        {kAuto, 2, 1e30f, 1e30f, as([](QLEffect& e) { return static_cast<QLAutoWah&>(e).depthGain; }),
         std::pow(10.0, (double)((14.38f * 54.0f - 6.0f) / 20.0f))},
        {kAuto, -1, 2.0f, 0.0f, as([](QLEffect& e) { return static_cast<QLAutoWah&>(e).dryGain; }), -1.0},
        {kAuto, -1, nan, 0.0f, as([](QLEffect& e) { return static_cast<QLAutoWah&>(e).dryGain; }), std::sqrt(0.5)},
        {kPhaseWah, 1, 2.0f, 2.0f, as([](QLEffect& e) { return static_cast<QLPhaseWah&>(e).colorNote; }), 118.0},
        {kPhaseWah, -1, 2.0f, 0.0f, as([](QLEffect& e) { return static_cast<QLPhaseWah&>(e).wetGain; }), 1.0},
        {kPhaser, 1, 2.0f, 2.0f, as([](QLEffect& e) { return static_cast<QLPhaser2&>(e).colorNote; }), 118.0},
        {kPhaser, -1, nan, 0.0f, as([](QLEffect& e) { return static_cast<QLPhaser2&>(e).dryGain; }),
         std::sin(0.75 * M_PI / 2.0)},
        {kShepherd, 0, -1.0f, -1.0f, as([](QLEffect& e) { return static_cast<QLShepherdPhaser&>(e).oscStep; }),
         -1.95 / 44100.0},
        {kShepherd, 1, 1.7f, 1.7f,
         as([](QLEffect& e) {
             auto& s = static_cast<QLShepherdPhaser&>(e);
             return (double)(s.directionTerm == &s.sineProductNegative);
         }),
         1.0},
        // A negative mix has no square root: it counts as 0 (dry only); 4 reaches the law's
        // equal mix.
        {kShepherd, -1, -1.0f, 0.0f, as([](QLEffect& e) { return static_cast<QLShepherdPhaser&>(e).dryGain; }), 1.0},
        {kShepherd, -1, 4.0f, 0.0f, as([](QLEffect& e) { return static_cast<QLShepherdPhaser&>(e).wetGain; }), 1.0},
        {kChorus, 1, 2.0f, 2.0f, as([](QLEffect& e) { return static_cast<QLChorusX&>(e).centerDelay; }),
         2.05 * 4.0 * 44.1},
        {kChorus, 0, -1.0f, -1.0f, as([](QLEffect& e) { return static_cast<QLChorusX&>(e).lfoRate; }), -3.84},
        {kChorus, 2, 2.0f, 2.0f, as([](QLEffect& e) { return static_cast<QLChorusX&>(e).stereoTarget; }), 2.0},
        {kChorus, -1, 2.0f, 0.0f, as([](QLEffect& e) { return static_cast<QLChorusX&>(e).dryWetTarget; }), 2.0},
        {kChorus, -1, nan, 0.0f, as([](QLEffect& e) { return static_cast<QLChorusX&>(e).dryWetTarget; }), 1.0},
        {kChorusStereo, 1, 2.0f, 2.0f, as([](QLEffect& e) { return static_cast<QLChorusXStereo&>(e).centerDelay; }),
         2.05 * 4.0 * 44.1},
        {kChorusStereo, -1, nan, 0.0f,
         as([](QLEffect& e) { return static_cast<QLChorusXStereo&>(e).dryWetTarget; }), 1.0},
    };
    const std::vector<Kind> kinds = guitartest::allKinds();
    for (const Law& c : laws) {
        const Kind& k = kinds[(size_t)c.kind];
        SCOPED_TRACE(k.name + (c.index < 0 ? " mix" : " index " + std::to_string(c.index)) + " at " +
                     std::to_string(c.v));
        TimeBase tb;
        std::unique_ptr<QLEffect> fx(k.make(tb.info));
        if (c.index < 0) {
            fx->setdrywet(c.v);
        } else {
            fx->setParameter((unsigned int)c.index, c.v);
            EXPECT_EQ(fx->values[c.index], c.stored);
            fx->resetParameter();
            EXPECT_EQ(fx->values[c.index], c.stored);
        }
        EXPECT_NEAR(c.field(*fx), c.want, 2e-6 * std::max(1.0, std::fabs(c.want)));
        fx->setdrywet(c.index < 0 ? c.v : 0.5f);
        std::vector<float> l = fxtest::noise(4096, 7), r = fxtest::noise(4096, 8);
        fxtest::run(*fx, l.data(), r.data(), 4096);
        EXPECT_TRUE(fxtest::allFinite(l) && fxtest::allFinite(r));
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
