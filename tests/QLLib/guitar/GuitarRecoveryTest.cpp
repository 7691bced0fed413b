// Whatever values a caller gives the guitar effects and echo reverbs, on one index, two or
// all of them and the mix: the output stays finite while they are set, and once they are
// set back the effect sounds again as a twin that never got them does, without a reset.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "QLLib/guitar/RevPelkarEco.h"
#include "QLLib/guitar/RevPelkarEcoShot.h"
#include "tests/QLLib/guitar/GuitarEffectsTestSupport.h"
#include "tests/QLLib/effects/RecoverySubjects.h"
#include "tests/QLLib/guitar/GuitarFamily.h"
#include "tests/QLLib/guitar/GuitarRecoverySupport.h"

namespace {

using fxtest::Setting;
using recoverytest::Subject;

// A short hold, then the effect's own decay: a quarter of a second for the guitar effects
// (the amp model's DC blocker lets go of an output 600 dB up in about a sixth of one), two
// seconds for the echo reverbs at their default reverb time.
std::vector<Subject> guitarSubjects()
{
    std::vector<Subject> subjects;
    fxtest::RecoveryPlan quick = recoverytest::shortPlan(11025);
    for (const guitartest::Kind& k : guitartest::allKinds()) {
        std::vector<int> indices{-1};
        for (int i = 0; i < k.params; ++i)
            indices.push_back(i);
        fxtest::RecoveryPlan plan = quick;
        std::vector<int> memory;
        std::vector<Setting> silenced;
        // The amps' lines go on up to gains of 600 dB (a drive, a peak or a shelf set to
        // 25 or -100): their output reaches 1e30 times the input's level there by law, and
        // the metal amp's bands, each at its limit, multiply to 1e37 at far values. Its
        // drive at -1e18 or below is a gain of 0: silence by law.
        if (k.name == "QLModelAmpA" || k.name == "QLMetalAmp") {
            plan.ceiling = 1e31;
            plan.peakOverTwin = 1e31;
            plan.farPeakOverTwin = 1e38;
        }
        if (k.name == "QLMetalAmp")
            silenced.push_back({0, -1e18f});
        // "F" moves the LFO phases of the choruses and phasers, which stay where it left them.
        if (k.name == "QLChorusX" || k.name == "QLChorusXStereo" || k.name == "QLPhaser2" ||
            k.name == "QLShepherdPhaser_")
            memory.push_back(0);
        // The auto wah's "attack" tunes the envelope smoother, a resonance that rings for
        // seconds with whatever state a far attack left in it.
        if (k.name == "QLAutoWah")
            memory.push_back(0);
        subjects.push_back({k.name, indices, k.make, {{-1, 0.5f}}, plan, memory, silenced});
    }
    // The echo reverbs: warmed up past their first echo (about 2,700 frames at the default
    // room) and held long enough for a room to finish its 35 ms glide before the growth
    // check looks, as a small room with a long reverb time keeps building up after it (to
    // 20 times the input's level, which the default reverb time takes two seconds to let go).
    fxtest::RecoveryPlan reverb = recoverytest::shortPlan(88200);
    reverb.warm = 8192;
    reverb.hold = 16384;
    subjects.push_back({"RevPelkarEco", {-1, 0, 1, 2},
                        [](QLSystemInfo& i) { return new RevPelkarEco(11, i, nullptr); }, {{-1, 0.5f}}, reverb});
    subjects.push_back({"RevPelkarEcoShot", {-1, 0, 1, 2, 3},
                        [](QLSystemInfo& i) { return new RevPelkarEcoShot(12, i, nullptr); },
                        {{-1, 0.5f}, {3, 1.0f}}, reverb});
    return subjects;
}

// One case of each grid per class, so that ctest runs the classes side by side.
class GuitarRecoveryOf : public ::testing::TestWithParam<Subject> {};

TEST_P(GuitarRecoveryOf, EachIndexAloneOverTheGrid)
{
    recoverytest::judgeCases(GetParam(), recoverytest::singleCases(GetParam()));
}

TEST_P(GuitarRecoveryOf, PairsOfIndices)
{
    recoverytest::judgeCases(GetParam(), recoverytest::pairCases(GetParam()));
}

TEST_P(GuitarRecoveryOf, EveryIndexAtOnce)
{
    recoverytest::judgeCases(GetParam(), recoverytest::allAtOnceCases(GetParam()), 1);
}

using guitartest::subjectName;

INSTANTIATE_TEST_SUITE_P(Library, GuitarRecoveryOf, ::testing::ValuesIn(guitarSubjects()),
                         [](const ::testing::TestParamInfo<Subject>& i) { return subjectName(i.param.name); });

// One input sample that is not finite, alone, at the family's middle settings: the block
// hands out no such sample and the effect plays on as its twin does.
TEST(GuitarRecovery, OneInputSampleThatIsNotFinite)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (const Subject& s : guitarSubjects())
        for (float bad : {inf, -inf, std::numeric_limits<float>::quiet_NaN()})
            EXPECT_TRUE(recoverytest::recoversFromOneBadSample(s, bad)) << bad;
}

// The cases found before the effects were mended, each judged in every build.
TEST(GuitarRecovery, KnownCases)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Known {
        const char* name;
        std::vector<Setting> hostile;
    } known[] = {
        // The clipper's inf / inf left the metal amp's filter states NaN after the set back.
        {"QLMetalAmp", {{3, 25.0f}, {0, 5.0f}}},
        {"QLMetalAmp", {{2, 17.0f}, {0, 4.0f}}},
        {"QLMetalAmp", {{0, inf}, {1, inf}, {2, inf}, {3, inf}}},
        {"QLMetalAmp", {{0, -inf}, {1, -inf}, {2, -inf}, {3, -inf}}},
        {"QLMetalAmp", {{0, 1e30f}, {1, 1e30f}, {2, 1e30f}, {3, 1e30f}}},
        // The chorus's width and mix together overflowed its output.
        {"QLChorusX", {{2, 1e21f}, {-1, 1e21f}}},
        {"QLChorusX", {{2, -1e30f}, {-1, 1e30f}}},
    };
    const std::vector<Subject> subjects = guitarSubjects();
    for (const Known& k : known)
        for (const Subject& s : subjects) {
            if (s.name != k.name)
                continue;
            EXPECT_TRUE(fxtest::recovers(s.make, s.base, k.hostile, recoverytest::planFor(s, k.hostile))) << s.name;
        }
}

// Bursts of input samples (not a number, the infinities, loud finite passages) at seeded
// settings inside 0..1, and at a mix of 0: every sample handed out is finite, the burst's
// ring never grows nor passes the passage, and once the input is ordinary again the
// effect plays its twin's very samples (a burst moves no LFO phase or glide). One case
// per class, so that they run side by side.
std::vector<fxtest::Subject> burstSubjects()
{
    fxtest::RecoveryPlan quick;
    quick.warm = 2048;
    quick.hold = 2048;
    quick.settle = 11025;
    quick.judged = 4096;
    // A burst moves no LFO phase, glide or envelope: once back, every class plays the
    // twin's very samples.
    quick.sameSamples = true;
    std::vector<fxtest::Subject> s = guitartest::guitarSubjects(quick);
    for (fxtest::Subject& x : s) {
        // The envelope wahs smooth their envelope with a resonance that rings for seconds: a
        // loud burst moves their sweep for about as long.
        if (x.name == "QLAutoWah" || x.name == "QLPhaseWah")
            x.plan.settle = 132300;
        // The echo reverbs' tails fall about 30 dB a second at these settings: a burst 66 dB
        // above the noise has died away far below it after six seconds.
        if (x.name == "RevPelkarEco" || x.name == "RevPelkarEcoShot")
            x.plan.settle = 264600;
    }
    return s;
}

// The same at a mix of 0 (set after the seeded values).
std::vector<fxtest::Subject> dryBurstSubjects()
{
    std::vector<fxtest::Subject> s = burstSubjects();
    for (fxtest::Subject& x : s)
        x.base.push_back({-1, 0.0f});
    return s;
}

class GuitarInputBursts : public ::testing::TestWithParam<fxtest::Subject> {};

TEST_P(GuitarInputBursts, ComeBackAsTheTwin)
{
    EXPECT_TRUE(fxtest::burstsRecover(GetParam(), 4));
}

// A sample that is not finite is silenced in the block it arrives in; from the next block
// on no state or line holds it, so no sample handed out is silenced where the twin sounds
// (past the few frames a restart from silence takes to reach the output).
TEST_P(GuitarInputBursts, LeaveNothingNotFiniteBehindTheirBlock)
{
    const fxtest::Subject& s = GetParam();
    const float inf = std::numeric_limits<float>::infinity();
    for (const std::vector<Setting>& values : fxtest::seededSettings(s, 2))
        for (float bad : {std::numeric_limits<float>::quiet_NaN(), inf, -inf})
            for (int at : {4100, 4111}) {  // inside a block, and its last frame
                fxtest::TimeBase ta, tb;
                std::unique_ptr<QLEffect> fx = fxtest::readied(s, ta.info), twin = fxtest::readied(s, tb.info);
                std::vector<Setting> base = values;
                base.insert(base.end(), s.base.begin(), s.base.end());
                for (const Setting& b : base) {
                    fxtest::apply(*fx, b);
                    fxtest::apply(*twin, b);
                }
                const int total = 16384;
                std::vector<float> l = fxtest::noise(total, 3), r = fxtest::noise(total, 4);
                std::vector<float> tl = l, tr = r;
                l[at] = r[at] = bad;
                fxtest::run(*fx, l.data(), r.data(), total);
                fxtest::run(*twin, tl.data(), tr.data(), total);
                int silenced = 0, first = -1;
                // An effect that restarts from silence may hand out one exact zero first (the
                // amp model's filters and decimation, the wah pedal's late sample).
                for (int i = at - at % 16 + 16 + 1; i < total; ++i) {
                    const size_t k = (size_t)i;
                    const int n = (l[k] == 0.0f && tl[k] != 0.0f) + (r[k] == 0.0f && tr[k] != 0.0f);
                    if (n && first < 0)
                        first = i;
                    silenced += n;
                }
                EXPECT_EQ(silenced, 0) << s.name << " " << fxtest::describe(values) << bad << " at " << at
                                       << ", the first silenced at " << first;
            }
}

INSTANTIATE_TEST_SUITE_P(Library, GuitarInputBursts, ::testing::ValuesIn(burstSubjects()),
                         [](const ::testing::TestParamInfo<fxtest::Subject>& i) { return subjectName(i.param.name); });
INSTANTIATE_TEST_SUITE_P(MixAtZero, GuitarInputBursts, ::testing::ValuesIn(dryBurstSubjects()),
                         [](const ::testing::TestParamInfo<fxtest::Subject>& i) { return subjectName(i.param.name); });

// An input sample that is not finite is taken as silence where it enters: the effect
// plays, from the first sample to the last, the very samples of a twin given zeros there,
// at seeded settings and at a mix of 0 (which hands every finite sample out untouched
// where an effect bypasses). Nothing is cleared that a silent sample would not clear, so
// no envelope, glide or ring is thrown back to silence.
class GuitarNonFiniteInput : public ::testing::TestWithParam<fxtest::Subject> {};

TEST_P(GuitarNonFiniteInput, IsTakenAsSilence)
{
    const fxtest::Subject& s = GetParam();
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::vector<Setting>> settings = fxtest::seededSettings(s, 2);
    settings.push_back(settings.front());
    settings.back().push_back({-1, 0.0f});
    for (const std::vector<Setting>& values : settings)
        for (const fxtest::Burst& b : {fxtest::Burst{nan}, fxtest::Burst{inf, 3, 1}, fxtest::Burst{-inf, 1, 0}}) {
            fxtest::TimeBase ta, tb;
            std::unique_ptr<QLEffect> fx = fxtest::readied(s, ta.info), twin = fxtest::readied(s, tb.info);
            std::vector<Setting> base = values;
            base.insert(base.end(), s.base.begin(), s.base.end());
            for (const Setting& v : base) {
                fxtest::apply(*fx, v);
                fxtest::apply(*twin, v);
            }
            const int total = 16384, at = 4100;
            std::vector<float> l = fxtest::noise(total, 3), r = fxtest::noise(total, 4);
            std::vector<float> tl = l, tr = r;
            for (int i = at; i < at + b.length; ++i) {
                if (b.channel != 1) {
                    l[(size_t)i] = b.value;
                    tl[(size_t)i] = 0.0f;
                }
                if (b.channel != 0) {
                    r[(size_t)i] = b.value;
                    tr[(size_t)i] = 0.0f;
                }
            }
            fxtest::run(*fx, l.data(), r.data(), total);
            fxtest::run(*twin, tl.data(), tr.data(), total);
            int differ = 0, first = -1;
            for (size_t i = 0; i < (size_t)total; ++i)
                if (std::memcmp(&l[i], &tl[i], 4) != 0 || std::memcmp(&r[i], &tr[i], 4) != 0) {
                    differ += 1;
                    first = first < 0 ? (int)i : first;
                }
            EXPECT_EQ(differ, 0) << s.name << " " << fxtest::describe(values) << "| " << fxtest::describe(b)
                                 << ": frames unlike the twin's, the first at " << first;
        }
}

INSTANTIATE_TEST_SUITE_P(Library, GuitarNonFiniteInput, ::testing::ValuesIn(burstSubjects()),
                         [](const ::testing::TestParamInfo<fxtest::Subject>& i) { return subjectName(i.param.name); });

}  // namespace
