// Every basic effect on every way in a host may hand it samples: a burst of input samples
// that are not finite is taken as silence through blockprocess, through blockprocess at a
// mix of 0 and through blockprocessWet, so that the effect plays as a twin given zeros in
// their place does, bit for bit; and once any burst (loud finite passages too) has passed,
// the effect plays the very samples of a twin that never got it: a burst moves no LFO
// phase, read position or glide.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/QLLib/effects/EffectSubjects.h"
#include "tests/QLLib/effects/InputPaths.h"

namespace inputpathtest {

using fxtest::Entry;
using fxtest::RecoveryPlan;
using fxtest::Setting;
using fxtest::Subject;

// The family's subjects but the test effect, which touches no sample (its own test hands
// every burst back bit for bit). The lo-fi's wet entry draws from the C library's
// generator: seeded from the frame as well, the effect and its twin draw the same noise.
std::vector<Subject> subjects()
{
    std::vector<Subject> v;
    for (Subject s : fxtest::effects::subjects()) {
        if (s.name == "Btest")
            continue;
        const std::function<void(QLEffect&, int)> own = s.plan.onPeriod;
        s.plan.onPeriod = [own](QLEffect& fx, int frame) {
            std::srand(1u + (unsigned int)frame);
            if (own)
                own(fx, frame);
        };
        v.push_back(s);
    }
    return v;
}

const Subject& subject(const std::string& name)
{
    static const std::vector<Subject> all = subjects();
    for (const Subject& s : all)
        if (s.name == name)
            return s;
    return all.front();
}

// Frames judged after the burst: past the longest echo the values give (a delay's line at
// 480 bpm, the flanger's ring) and a few repeats of it.
constexpr int kAfter = 8192;

class EffectInputPath : public ::testing::TestWithParam<Subject> {};

TEST_P(EffectInputPath, BurstsThroughBlockprocessPlayAsTwinGivenZeros)
{
    EXPECT_TRUE(fxtest::burstsPlayAsTwinGivenZeros(GetParam(), Entry::Mixed, kAfter));
}

// The second reverb passes its input by only with its own Dry at 1 as well.
TEST_P(EffectInputPath, BurstsAtAMixOfZeroPlayAsTwinGivenZeros)
{
    const std::vector<Setting> dry = GetParam().name == "Reverb2" ? std::vector<Setting>{{5, 1.0f}} : std::vector<Setting>{};
    EXPECT_TRUE(fxtest::burstsPlayAsTwinGivenZeros(GetParam(), Entry::Bypassed, kAfter, dry));
}

// Every class, also one whose wet entry leaves the block as it is (the second reverb's, the
// pitch shifter's and the looper's are the base's): a sample that is no number leaves as
// silence there too.
TEST_P(EffectInputPath, BurstsThroughBlockprocessWetPlayAsTwinGivenZeros)
{
    EXPECT_TRUE(fxtest::burstsPlayAsTwinGivenZeros(GetParam(), Entry::WetOnly, kAfter));
}

// Judged sample by sample once back where the subject's plan for far values judges less (an
// LFO phase or a read position a far value moves): a burst moves neither, nor a glide. The
// recovery test's own bursts judge the other subjects so already.
TEST_P(EffectInputPath, BurstsLeaveTheTwinsVerySamples)
{
    Subject s = GetParam();
    if (s.plan.sameSamples)
        return;
    s.plan.sameSamples = true;
    EXPECT_TRUE(fxtest::burstsRecover(s, 4));
}

INSTANTIATE_TEST_SUITE_P(Library, EffectInputPath, ::testing::ValuesIn(subjects()),
                         [](const ::testing::TestParamInfo<Subject>& info) { return info.param.name; });

// The paths that once handed a sample that is not finite out, or kept it in a line that was
// wiped when it came back, each as the case that showed it.
TEST(EffectInputPathKnown, PathsThatOnceLetABurstThrough)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* subject;
        Entry entry;
        std::vector<Setting> values;
        fxtest::Burst burst;
        int warm = 0;  // frames before the burst (0: the subject's own)
    } rows[] = {
        // The wet entry wrote the sample into a line unseen; read back, the line was wiped.
        {"Flanger0", Entry::WetOnly, {{-1, 1.0f}, {1, 0.5f}}, {nan}},
        {"Delay0", Entry::WetOnly, {{-1, 1.0f}, {1, 0.5f}, {0, 0.05f}}, {inf, 3, 1}},
        {"Chorus0", Entry::WetOnly, {{-1, 1.0f}}, {nan}},
        {"Reverb", Entry::WetOnly, {{-1, 1.0f}, {0, 0.5f}}, {-inf}},
        // A mix of 0 passed the input by, the sample with it.
        {"Chorus0", Entry::Bypassed, {}, {nan}},
        {"Phaser0", Entry::Bypassed, {}, {inf}},
        {"Loop0", Entry::Bypassed, {{0, 0.2f}, {1, 1.0f}, {2, 0.5f}}, {nan, 1, 0}},
        {"Lofi", Entry::Bypassed, {}, {-inf}},
        {"Reverb2", Entry::Bypassed, {{0, 0.5f}, {5, 1.0f}}, {nan}},
        {"Reverb", Entry::Bypassed, {{0, 0.5f}}, {inf}},
        // The delay's line kept the sample and was wiped when it came back, echoes and all.
        {"Delay0", Entry::Mixed, {{-1, 1.0f}, {1, 1.0f}, {0, 0.05f}}, {nan}},
        // The looper's capture kept the sample, and its frame was silenced on every pass.
        {"Loop0", Entry::Mixed, {{-1, 0.5f}, {0, 0.2f}, {1, 1.0f}, {2, 0.5f}}, {nan}, 256},
        // The same on the right alone: the recorder checks both channels before it captures.
        {"Loop0", Entry::Mixed, {{-1, 0.5f}, {0, 0.2f}, {1, 1.0f}, {2, 0.5f}}, {nan, 20, 1}, 256},
    };
    for (const auto& row : rows) {
        const Subject& s = subject(row.subject);
        ASSERT_EQ(s.name, row.subject);
        fxtest::TimeBase ta(44100.0f, s.bpm), tb(44100.0f, s.bpm);
        std::unique_ptr<QLEffect> fx = fxtest::readied(s, ta.info), twin = fxtest::readied(s, tb.info);
        std::vector<Setting> values = fxtest::middleSettings(*fx, false);
        values.insert(values.end(), row.values.begin(), row.values.end());
        RecoveryPlan plan = s.plan;
        if (row.warm > 0)
            plan.warm = row.warm;
        EXPECT_TRUE(fxtest::playsAsTwinGivenZeros(*fx, *twin, values, row.burst, row.entry, plan, kAfter))
            << row.subject;
    }
}

// A delay or looper whose tempo gives no line (an infinite host tempo: no samples per beat)
// plays nothing and passes its input by: a sample that is not finite goes out as silence,
// every other as it came.
TEST(EffectInputPathKnown, EffectsWithoutTheirLinesPassTheInputBy)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const char* name : {"Delay0", "Loop0"})
        for (bool wet : {false, true}) {
            const Subject& s = subject(name);
            fxtest::TimeBase tb(44100.0f, inf);
            std::unique_ptr<QLEffect> fx = fxtest::readied(s, tb.info);
            for (const Setting& v : fxtest::middleSettings(*fx, true))
                fxtest::apply(*fx, v);
            std::vector<float> l = fxtest::noise(256, 5u), r = fxtest::noise(256, 6u);
            l[10] = nan;
            r[20] = inf;
            l[30] = -inf;
            std::vector<float> el = l, er = r;
            el[10] = er[20] = el[30] = 0.0f;
            fxtest::run(*fx, l.data(), r.data(), 256, wet);
            EXPECT_EQ(std::memcmp(l.data(), el.data(), l.size() * 4), 0) << name << (wet ? " wet" : "");
            EXPECT_EQ(std::memcmp(r.data(), er.data(), r.size() * 4), 0) << name << (wet ? " wet" : "");
        }
}

}  // namespace inputpathtest
