// Whatever values a caller gives the guitar effects and echo reverbs, on one index, two or
// all of them and the mix: the output stays finite while they are set, and once they are
// set back the effect sounds again as a twin that never got them does, without a reset.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "QLLib/guitar/RevPelkarEco.h"
#include "QLLib/guitar/RevPelkarEcoShot.h"
#include "tests/QLLib/guitar/GuitarEffectsTestSupport.h"
#include "tests/QLLib/guitar/GuitarRecoverySupport.h"

namespace {

using fxtest::Setting;
using recoverytest::Subject;

// A short hold, then the effect's own decay: a quarter of a second for the guitar effects
// (the amp model's DC blocker lets go of an output 600 dB up in about a sixth of one), a
// second for the echo reverbs at their default reverb time.
std::vector<Subject> guitarSubjects()
{
    std::vector<Subject> subjects;
    const fxtest::RecoveryPlan quick = recoverytest::shortPlan(11025);
    for (const guitartest::Kind& k : guitartest::allKinds()) {
        std::vector<int> indices{-1};
        for (int i = 0; i < k.params; ++i)
            indices.push_back(i);
        subjects.push_back({k.name, indices, k.make, {{-1, 0.5f}}, quick});
    }
    const fxtest::RecoveryPlan reverb = recoverytest::shortPlan(44100);
    subjects.push_back({"RevPelkarEco", {-1, 0, 1, 2},
                        [](QLSystemInfo& i) { return new RevPelkarEco(11, i, nullptr); }, {{-1, 0.5f}}, reverb});
    subjects.push_back({"RevPelkarEcoShot", {-1, 0, 1, 2, 3},
                        [](QLSystemInfo& i) { return new RevPelkarEcoShot(12, i, nullptr); },
                        {{-1, 0.5f}, {3, 1.0f}}, reverb});
    return subjects;
}

TEST(GuitarRecovery, EachIndexAloneOverTheGrid)
{
    for (const Subject& s : guitarSubjects())
        recoverytest::judgeCases(s, recoverytest::singleCases(s));
}

TEST(GuitarRecovery, PairsOfIndices)
{
    for (const Subject& s : guitarSubjects())
        recoverytest::judgeCases(s, recoverytest::pairCases(s));
}

TEST(GuitarRecovery, EveryIndexAtOnce)
{
    for (const Subject& s : guitarSubjects())
        recoverytest::judgeCases(s, recoverytest::allAtOnceCases(s), 1);
}

// Whatever made a recursive state overflow (here an input sample that is not finite), the
// block hands out no such sample and the effect plays again.
TEST(GuitarRecovery, AStateThatOverflowedIsCleared)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (const Subject& s : guitarSubjects())
        for (float bad : {inf, -inf, std::numeric_limits<float>::quiet_NaN()})
            EXPECT_TRUE(recoverytest::recoversFromInput(s, bad)) << bad;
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
            EXPECT_TRUE(fxtest::recovers(s.make, s.base, k.hostile, s.plan)) << s.name;
        }
}

}  // namespace
