#pragma once
// The family-wide recovery cases over the shared judge: an effect class (with the
// attribute it runs in) is given each hostile value on each index and the mix alone, and
// pairs of hostile values on pairs of them, and must come back as its twin does.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/QLLib/effects/RecoveryJudge.h"

namespace fxtest {

struct Subject {
    std::string name;
    int attribute;  // attribute 0 set around prepare(); -1000 for none
    std::function<QLEffect*(QLSystemInfo&)> make;
    RecoveryPlan plan;
    bool mix;  // whether the mix is one of the values tried
    std::vector<Setting> base = {};  // values that differ from middleSettings' (a shorter delay, say)
    double bpm = 120.0;              // a faster tempo keeps tempo-sized lines small
};

inline void PrintTo(const Subject& s, std::ostream* os) { *os << s.name; }

// The values both the effect and its twin play with: every index at 0.5, the mix fully wet
// (so that the dry signal cannot hide a wet path that stopped).
inline std::vector<Setting> middleSettings(const QLEffect& fx, bool mix)
{
    std::vector<Setting> s;
    if (mix)
        s.push_back({-1, 1.0f});
    for (int i = 0; i < fx.numParams; ++i)
        s.push_back({i, 0.5f});
    return s;
}

// Made and readied as an owner does: the attribute before and after prepare() (an effect
// whose reset forgets it keeps it so).
inline std::unique_ptr<QLEffect> readied(const Subject& s, QLSystemInfo& info)
{
    std::unique_ptr<QLEffect> fx(s.make(info));
    if (s.attribute != -1000)
        fx->setAttribute(0, s.attribute);
    // The subject's own values before prepare() too: a looper's trigger reads its direction.
    for (const Setting& b : s.base)
        apply(*fx, b);
    fx->prepare();
    if (s.attribute != -1000)
        fx->setAttribute(0, s.attribute);
    return fx;
}

inline ::testing::AssertionResult oneCase(const Subject& s, const std::vector<Setting>& hostile)
{
    TimeBase ta(44100.0f, s.bpm), tb(44100.0f, s.bpm);
    std::unique_ptr<QLEffect> fx = readied(s, ta.info), twin = readied(s, tb.info);
    std::vector<Setting> base = middleSettings(*fx, s.mix);
    base.insert(base.end(), s.base.begin(), s.base.end());
    return recovers(*fx, *twin, base, hostile, s.plan);
}

// Runs every case (every kGridStride-th one in the sanitized build) and reports all that fail.
inline ::testing::AssertionResult allRecover(const Subject& s, const std::vector<std::vector<Setting>>& cases)
{
    std::string failures;
    int failed = 0;
    for (size_t c = 0; c < cases.size(); c += (size_t)kGridStride) {
        const ::testing::AssertionResult r = oneCase(s, cases[c]);
        if (!r) {
            if (++failed <= 40)
                failures += std::string("\n  ") + r.message();
        }
    }
    if (failed == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << s.name << ": " << failed << " cases fail" << failures;
}

// The indices a subject's cases set: the mix (-1) when it has one, then each parameter.
inline std::vector<int> indicesOf(const Subject& s)
{
    TimeBase t;
    std::unique_ptr<QLEffect> fx(s.make(t.info));
    std::vector<int> v;
    if (s.mix)
        v.push_back(-1);
    for (int i = 0; i < fx->numParams; ++i)
        v.push_back(i);
    return v;
}

inline ::testing::AssertionResult singlesRecover(const Subject& s)
{
    std::vector<std::vector<Setting>> cases;
    for (int index : indicesOf(s))
        for (float v : hostileGrid())
            cases.push_back({{index, v}});
    return allRecover(s, cases);
}

// Both of a pair take each value of the pair set together, and a few mixed combinations.
inline ::testing::AssertionResult pairsRecover(const Subject& s)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float mixed[][2] = {{inf, -inf}, {-inf, inf}, {nan, 1e30f}, {1e30f, -4.0f}, {-4.0f, -1e30f}, {4.0f, inf}};
    const std::vector<int> idx = indicesOf(s);
    std::vector<std::vector<Setting>> cases;
    for (size_t a = 0; a < idx.size(); ++a)
        for (size_t b = a + 1; b < idx.size(); ++b) {
            for (float v : hostilePairSet())
                cases.push_back({{idx[a], v}, {idx[b], v}});
            for (const auto& m : mixed)
                cases.push_back({{idx[a], m[0]}, {idx[b], m[1]}});
        }
    return allRecover(s, cases);
}

// Seeded settings inside 0..1 for every index (and the mix, when the subject has one):
// `count` of them, the same on every run.
inline std::vector<std::vector<Setting>> seededSettings(const Subject& s, int count, uint32_t seed = 0x5e77u)
{
    std::vector<std::vector<Setting>> v((size_t)count);
    const std::vector<int> idx = indicesOf(s);
    for (std::vector<Setting>& c : v)
        for (int index : idx) {
            seed = seed * 1664525u + 1013904223u;
            c.push_back({index, (float)((seed >> 8) & 0xffff) / 65535.0f});
        }
    return v;
}

// A judge of one burst case: a readied effect and its twin, the values both get, the burst.
using BurstJudge = std::function<::testing::AssertionResult(QLEffect& fx, QLEffect& twin,
                                                            const std::vector<Setting>& values, const Burst& burst)>;

// Every burst of hostileBursts() at each of `settings` seeded settings (after them the
// subject's own base values, then `extra`), judged on an effect and twin readied for the
// case. Every case is run (every kGridStride-th in the sanitized build) and all that fail
// are reported.
inline ::testing::AssertionResult eachBurstCase(const Subject& s, int settings, const std::vector<Setting>& extra,
                                                const BurstJudge& judge)
{
    std::string failures;
    int failed = 0, at = 0;
    for (const std::vector<Setting>& values : seededSettings(s, settings))
        for (const Burst& b : hostileBursts()) {
            if (at++ % kGridStride != 0)
                continue;
            TimeBase ta(44100.0f, s.bpm), tb(44100.0f, s.bpm);
            std::unique_ptr<QLEffect> fx = readied(s, ta.info), twin = readied(s, tb.info);
            std::vector<Setting> base = values;
            base.insert(base.end(), s.base.begin(), s.base.end());
            base.insert(base.end(), extra.begin(), extra.end());
            const ::testing::AssertionResult r = judge(*fx, *twin, base, b);
            if (!r && ++failed <= 40)
                failures += std::string("\n  ") + describe(values) + "| " + r.message();
        }
    if (failed == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << s.name << ": " << failed << " cases fail" << failures;
}

// Every burst at each of `settings` seeded settings: the effect must come back as its twin does.
inline ::testing::AssertionResult burstsRecover(const Subject& s, int settings = 4)
{
    return eachBurstCase(s, settings, {},
                         [&s](QLEffect& fx, QLEffect& twin, const std::vector<Setting>& values, const Burst& b) {
                             return recoversFromInput(fx, twin, values, b, s.plan);
                         });
}

}  // namespace fxtest
