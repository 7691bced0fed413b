#pragma once
// The cases of the recovery tests of the guitar effects, echo reverbs and spring reverb:
// each index and the mix alone over the shared hostile grid, each pair of indices over the
// pair set (the same value on both, and a few mixed combinations), and every index at once.
// The sanitized build takes every kGridStride-th case of each list.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "QLLib/effects/QLEffect.h"
#include "tests/QLLib/effects/RecoveryJudge.h"

namespace recoverytest {

using fxtest::Setting;

struct Subject {
    std::string name;
    std::vector<int> indices;  // the indices that take values (-1: the mix through setdrywet)
    std::function<QLEffect*(QLSystemInfo&)> make;
    std::vector<Setting> base;  // what both effects play with
    fxtest::RecoveryPlan plan;
    // Indices whose values move a memory the settle does not forget (an LFO phase, a
    // smoother that rings for seconds): a case that sets one is judged without the twin's
    // very samples, by level, mean and motion only.
    std::vector<int> memory = {};
    // An index whose law silences the output at or below a value (a drive of -1e18 dB
    // and less): a case that sets it there may hand out silence while set.
    std::vector<Setting> silencedAtOrBelow = {};
};

inline void PrintTo(const Subject& s, std::ostream* os) { *os << s.name; }

// The plan of one case: the subject's, without the sample-by-sample check when the case
// sets an index that moves a lasting memory.
inline fxtest::RecoveryPlan planFor(const Subject& s, const std::vector<Setting>& hostile)
{
    fxtest::RecoveryPlan p = s.plan;
    for (const Setting& h : hostile) {
        for (int m : s.memory)
            if (h.index == m)
                p.sameSamples = false;
        for (const Setting& q : s.silencedAtOrBelow)
            if (h.index == q.index && h.value <= q.value)
                p.silentBlocksAllowed = true;
    }
    return p;
}

using Case = std::vector<Setting>;

// A warm-up of 1,024 frames, the values held for 2,048, then `settle` frames of the
// effect's own decay before 2,048 frames are judged.
using fxtest::shortPlan;

// Each index alone at each value of the grid.
inline std::vector<Case> singleCases(const Subject& s)
{
    std::vector<Case> cases;
    for (int index : s.indices)
        for (float v : fxtest::hostileGrid())
            cases.push_back({{index, v}});
    return cases;
}

// The mixed pairs of values tried on two indices besides the same value on both.
inline std::vector<std::pair<float, float>> mixedPairs()
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    return {{inf, -inf}, {-inf, inf}, {1e30f, -4.0f}, {-1e30f, 4.0f}, {nan, inf}, {4.0f, 1e30f}};
}

// Each pair of indices at the pair set's values, the same on both, and the mixed pairs.
inline std::vector<Case> pairCases(const Subject& s)
{
    std::vector<Case> cases;
    for (size_t a = 0; a < s.indices.size(); ++a)
        for (size_t b = a + 1; b < s.indices.size(); ++b) {
            for (float v : fxtest::hostilePairSet())
                cases.push_back({{s.indices[a], v}, {s.indices[b], v}});
            for (const auto& p : mixedPairs())
                cases.push_back({{s.indices[a], p.first}, {s.indices[b], p.second}});
        }
    return cases;
}

// Every index at once: the pair set's values on all of them, then alternating signs.
inline std::vector<Case> allAtOnceCases(const Subject& s)
{
    std::vector<Case> cases;
    for (float v : fxtest::hostilePairSet()) {
        Case c;
        for (int index : s.indices)
            c.push_back({index, v});
        cases.push_back(c);
    }
    const float inf = std::numeric_limits<float>::infinity();
    for (float v : {inf, 1e30f, 4.0f}) {
        Case c;
        float sign = 1.0f;
        for (int index : s.indices) {
            c.push_back({index, sign * v});
            sign = -sign;
        }
        cases.push_back(c);
    }
    return cases;
}

// An effect and its twin play the same noise, but one input sample of the effect carries
// `bad` (an infinity, say, or not a number) on both channels: the shared judge of input
// bursts holds it to every sample handed out finite and, after plan.settle frames, to
// its twin's output. This shows that such a sample leaves no state without a number,
// whether it is taken as silence where it enters or a state it reached is cleared.
inline ::testing::AssertionResult recoversFromOneBadSample(const Subject& s, float bad)
{
    fxtest::TimeBase ta, tb;
    std::unique_ptr<QLEffect> fx(s.make(ta.info)), twin(s.make(tb.info));
    fx->prepare();
    twin->prepare();
    fxtest::Burst burst{bad};
    burst.length = 1;
    const ::testing::AssertionResult r = fxtest::recoversFromInput(*fx, *twin, s.base, burst, s.plan);
    if (!r)
        return ::testing::AssertionFailure() << s.name << ": " << r.message();
    return r;
}

// Judges every stride-th case; returns how many were judged.
inline int judgeCases(const Subject& s, const std::vector<Case>& cases, int stride = fxtest::kGridStride)
{
    int judged = 0;
    for (size_t i = 0; i < cases.size(); i += (size_t)stride) {
        EXPECT_TRUE(fxtest::recovers(s.make, s.base, cases[i], planFor(s, cases[i]))) << s.name;
        ++judged;
    }
    return judged;
}

}  // namespace recoverytest
