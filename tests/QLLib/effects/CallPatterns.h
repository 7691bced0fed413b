#pragma once
// Whether an effect stays near the level its steady values give whatever the call length
// and however often its values change. An owner may hand over blocks of 1 to 4096 frames
// (with a clock() per call where the effect asks for one) and set any value on any call:
// each value alone, and all of them together, is flipped between two values on every call
// (and, for calls shorter than a control period, once every control period); the peak of the
// output must stay within a few times the larger peak of the same values held steady in
// 16-frame calls. A ramp that runs past its target in a long call, or a coefficient switch
// that pumps energy into a resonator, runs away here long before its output stops being a
// number.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/QLLib/effects/RecoverySubjects.h"

namespace fxtest {

struct CallPatternPlan {
    std::vector<int> lengths = {1, 7, 16, 17, 64, 512, 4096};
    int frames = 16384;     // frames each case runs
    double few = 4.0;       // the flipped peak may be this many times the held one ...
    double slack = 0.05;    // ... plus this much (a held pair that is nearly silent)
    float low = 0.0f;       // the two values flipped between
    float high = 1.0f;
    // The values tried: empty for the mix (when the subject has one) and every parameter.
    std::vector<int> indices;
    bool together = true;   // all of them flipped at once as well
    // Further steady values whose held peaks join the reference (applied after the
    // subject's own): a flip may combine values no held pair of the set has, as a delay's
    // short echo with its top feedback, whose loop the law lets ring up.
    std::vector<std::vector<Setting>> alsoHeld;
    // Called before each call with the frame it starts at (a gate opened, an owner's set).
    std::function<void(QLEffect&, int frame)> onCall;
};

enum class Flip { Held, EveryCall, EveryPeriod };

namespace detail {

inline const char* flipName(Flip f)
{
    return f == Flip::Held ? "held" : f == Flip::EveryCall ? "flipped every call" : "flipped every period";
}

// Runs `fx` over half-scale noise in calls of `length` frames, the indices starting at
// plan.low and flipped as `flip` says; returns the peak of both channels and where it was.
inline double runPattern(const Subject& s, const std::vector<int>& idx, int length, Flip flip, float start,
                         const CallPatternPlan& plan, int* where = nullptr)
{
    TimeBase tb(44100.0f, s.bpm);
    std::unique_ptr<QLEffect> fx = readied(s, tb.info);
    std::vector<Setting> base = middleSettings(*fx, s.mix);
    base.insert(base.end(), s.base.begin(), s.base.end());
    for (const Setting& b : base)
        apply(*fx, b);
    std::vector<float> l = noise((size_t)plan.frames, 0xca11u), r = noise((size_t)plan.frames, 0xca12u);
    for (size_t i = 0; i < l.size(); ++i) {
        l[i] *= 0.5f;
        r[i] *= 0.5f;
    }
    float value = start;
    for (int index : idx)
        apply(*fx, {index, value});
    int lastPeriod = 0;
    for (int at = 0; at < plan.frames; at += length) {
        const int n = std::min(length, plan.frames - at);
        const bool turn = flip == Flip::EveryCall ? at > 0 : flip == Flip::EveryPeriod && at / 16 != lastPeriod;
        if (turn) {
            value = value == plan.low ? plan.high : plan.low;
            for (int index : idx)
                apply(*fx, {index, value});
            lastPeriod = at / 16;
        }
        if (plan.onCall)
            plan.onCall(*fx, at);
        if (fx->needsClock())
            fx->clock();
        fx->blockprocess(l.data() + at, r.data() + at, n);
    }
    double p = 0.0;
    for (size_t i = 0; i < l.size(); ++i) {
        const double m = std::max(std::fabs((double)l[i]), std::fabs((double)r[i]));
        // A sample that is no number is as far from bounded as any.
        if (!(m <= p)) {
            p = std::isnan(m) ? HUGE_VAL : m;
            if (where)
                *where = (int)i;
        }
    }
    return p;
}

}  // namespace detail

// Every value alone and all together, at every call length: flipped on every call, once
// every control period (calls shorter than one) and held from the first call. Reports every
// pattern whose peak passes plan.few times the larger held peak (16-frame calls) plus slack.
inline ::testing::AssertionResult staysBoundedUnderCallPatterns(const Subject& s, const CallPatternPlan& plan = {})
{
    std::vector<std::vector<int>> sets;
    const std::vector<int> idx = plan.indices.empty() ? indicesOf(s) : plan.indices;
    for (int i : idx)
        sets.push_back({i});
    if (plan.together && idx.size() > 1)
        sets.push_back(idx);
    std::string failures;
    int failed = 0;
    for (const std::vector<int>& set : sets) {
        double held = std::max(detail::runPattern(s, set, 16, Flip::Held, plan.low, plan),
                               detail::runPattern(s, set, 16, Flip::Held, plan.high, plan));
        for (const std::vector<Setting>& also : plan.alsoHeld) {
            Subject steady = s;
            steady.base.insert(steady.base.end(), also.begin(), also.end());
            held = std::max(held, detail::runPattern(steady, {}, 16, Flip::Held, plan.low, plan));
        }
        const double bound = plan.few * held + plan.slack;
        for (int length : plan.lengths)
            for (Flip flip : {Flip::Held, Flip::EveryCall, Flip::EveryPeriod}) {
                if (flip == Flip::EveryPeriod && length >= 16)
                    continue;  // every call starts a period of its own
                if (flip == Flip::Held && length == 16)
                    continue;  // the reference itself
                int where = 0;
                const double p = detail::runPattern(s, set, length, flip, plan.low, plan, &where);
                if (p <= bound)
                    continue;
                if (++failed <= 40) {
                    std::ostringstream o;
                    o << "\n  ";
                    for (int i : set)
                        o << (i < 0 ? std::string("mix") : "index " + std::to_string(i)) << " ";
                    o << detail::flipName(flip) << " in " << length << "-frame calls: peak " << p << " at frame " << where
                      << ", held steady " << held;
                    failures += o.str();
                }
            }
    }
    if (failed == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << s.name << ": " << failed << " patterns run away" << failures;
}

}  // namespace fxtest
