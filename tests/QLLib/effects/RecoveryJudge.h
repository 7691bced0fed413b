#pragma once
// Whether an effect comes back from values a caller should never send: an effect and its
// twin are fed the same noise with the same values; the effect alone is given the hostile
// values (on one index, several, or the mix) for a while, then every one of them is set
// back. While they are set its output must stay finite; once they are set back and the
// effect's own decay has passed, it must sound as its twin does: finite, about as loud, and
// moving (not held on one sample).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "QLLib/effects/QLEffect.h"
#include "tests/QLLib/effects/EffectTestSupport.h"

namespace fxtest {

// The sanitized build runs every n-th case of the larger grids only.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kGridStride = 5;
#else
constexpr int kGridStride = 1;
#endif

// A value on an index; index -1 is the dry/wet mix.
struct Setting {
    int index;
    float value;
};

inline void apply(QLEffect& fx, const Setting& s)
{
    if (s.index < 0)
        fx.setdrywet(s.value);
    else
        fx.setParameter((unsigned int)s.index, s.value);
}

inline std::string describe(const std::vector<Setting>& s)
{
    std::ostringstream o;
    for (const Setting& x : s)
        o << (x.index < 0 ? std::string("mix") : "index " + std::to_string(x.index)) << "=" << x.value << " ";
    return o.str();
}

// The values every grid tries on an index: -4..4 in quarter steps, the far values, not a
// number and the infinities.
inline std::vector<float> hostileGrid()
{
    std::vector<float> v;
    for (int i = -16; i <= 16; ++i)
        v.push_back((float)i * 0.25f);
    const float inf = std::numeric_limits<float>::infinity();
    const float big = std::numeric_limits<float>::max();
    for (float x : {std::numeric_limits<float>::quiet_NaN(), inf, -inf, big, -big, 1e30f, -1e30f, 1e18f, -1e18f,
                    1e-30f, 1.3f, 1.05f, -0.3f, 25.0f, 17.0f, 100.0f, -100.0f})
        v.push_back(x);
    return v;
}

// The smaller set that pairs of indices take together.
inline std::vector<float> hostilePairSet()
{
    const float inf = std::numeric_limits<float>::infinity();
    return {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e30f, -1e30f, 4.0f, -4.0f, 1.3f};
}

// Every index given at once (the mix included when it is among them): `count` cases, each
// index taking a value drawn from the pair set and a few more far and near values, from a
// fixed sequence, so that the cases are the same on every run.
inline std::vector<std::vector<Setting>> everyIndexAtOnce(const std::vector<int>& indices, int count,
                                                          uint32_t seed = 0x0a11u)
{
    std::vector<float> pool = hostilePairSet();
    const float big = std::numeric_limits<float>::max();
    pool.insert(pool.end(), {big, -big, 1e18f, -1e18f, 100.0f, -100.0f, 2.0f, -1.0f, -0.3f, 0.0f, 1.0f, 1e-30f});
    std::vector<std::vector<Setting>> cases((size_t)count);
    for (std::vector<Setting>& c : cases)
        for (int index : indices) {
            seed = seed * 1664525u + 1013904223u;
            c.push_back({index, pool[(seed >> 8) % pool.size()]});
        }
    return cases;
}

struct RecoveryPlan {
    int warm = 2048;     // frames before the hostile values
    int hold = 4096;     // frames while they are set
    int settle = 22050;  // frames after the set back that are not judged (the effect's decay)
    int judged = 4096;   // frames judged against the twin
    double louder = 8.0;     // the effect may be at most this much louder than its twin (RMS)
    double quieter = 8.0;    // ... or this much quieter
    double floor = 1e-4;     // RMS below which a twin counts as silent (then the effect must be too)
    // Called before each control period of both effects, with the frame it starts at
    // (a gate opened and closed, say). May be empty.
    std::function<void(QLEffect&, int frame)> onPeriod;
};

namespace detail {

inline void runPlanned(QLEffect& fx, std::vector<float>& l, std::vector<float>& r, int from, int to, int& frame,
                       const RecoveryPlan& plan)
{
    for (int at = from; at < to; at += 16) {
        const int n = to - at < 16 ? to - at : 16;
        if (plan.onPeriod)
            plan.onPeriod(fx, frame);
        if (fx.needsClock())
            fx.clock();
        fx.blockprocess(l.data() + at, r.data() + at, n);
        frame += n;
    }
}

inline double rms(const std::vector<float>& v, size_t from, size_t to)
{
    double s = 0.0;
    for (size_t i = from; i < to; ++i)
        s += (double)v[i] * v[i];
    return std::sqrt(s / (double)(to - from));
}

// RMS of the first difference: a held output has none.
inline double motion(const std::vector<float>& v, size_t from, size_t to)
{
    double s = 0.0;
    for (size_t i = from + 1; i < to; ++i) {
        const double d = (double)v[i] - v[i - 1];
        s += d * d;
    }
    return std::sqrt(s / (double)(to - from - 1));
}

inline bool finite(const std::vector<float>& v, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

}  // namespace detail

// Both effects get `base` first (the values they play with); the first also gets `hostile`
// after plan.warm frames and, plan.hold frames later, every index of `hostile` set back to
// its value in `base` (or, for an index not in `base`, to the value it held before).
inline ::testing::AssertionResult recovers(QLEffect& fx, QLEffect& twin, const std::vector<Setting>& base,
                                           const std::vector<Setting>& hostile, const RecoveryPlan& plan = {})
{
    for (const Setting& s : base) {
        apply(fx, s);
        apply(twin, s);
    }
    std::vector<Setting> back;
    for (const Setting& h : hostile) {
        // The value in `base`, else the one the effect holds now (an index past the
        // stored values, which some effects take for their mix, counts as the mix).
        bool inBase = false;
        Setting b{h.index, 0.0f};
        for (const Setting& s : base)
            if (s.index == h.index) {
                b.value = s.value;
                inBase = true;
            }
        if (!inBase)
            b.value = h.index >= 0 && h.index < fx.numParams ? fx.values[h.index] : fx.drywet;
        back.push_back(b);
    }
    const int total = plan.warm + plan.hold + plan.settle + plan.judged;
    std::vector<float> l = noise((size_t)total, 0x5eed1u), r = noise((size_t)total, 0x5eed2u);
    std::vector<float> tl = l, tr = r;
    int frame = 0, twinFrame = 0;
    detail::runPlanned(fx, l, r, 0, plan.warm, frame, plan);
    for (const Setting& h : hostile)
        apply(fx, h);
    detail::runPlanned(fx, l, r, plan.warm, plan.warm + plan.hold, frame, plan);
    for (const Setting& b : back)
        apply(fx, b);
    detail::runPlanned(fx, l, r, plan.warm + plan.hold, total, frame, plan);
    detail::runPlanned(twin, tl, tr, 0, total, twinFrame, plan);

    const std::string what = describe(hostile);
    const size_t setFrom = (size_t)plan.warm, setTo = (size_t)(plan.warm + plan.hold);
    if (!detail::finite(l, setFrom, setTo) || !detail::finite(r, setFrom, setTo))
        return ::testing::AssertionFailure() << what << ": not finite while set";
    if (!detail::finite(l, setTo, (size_t)total) || !detail::finite(r, setTo, (size_t)total))
        return ::testing::AssertionFailure() << what << ": not finite after the set back";
    const size_t from = (size_t)(total - plan.judged), to = (size_t)total;
    const std::vector<float>* sides[2][2] = {{&l, &tl}, {&r, &tr}};
    for (auto& side : sides) {
        const double a = detail::rms(*side[0], from, to), t = detail::rms(*side[1], from, to);
        if (t < plan.floor) {
            if (a > plan.floor * plan.louder)
                return ::testing::AssertionFailure() << what << ": RMS " << a << " where the twin is silent";
            continue;
        }
        if (a > t * plan.louder || a < t / plan.quieter)
            return ::testing::AssertionFailure() << what << ": RMS " << a << " against the twin's " << t;
        const double ma = detail::motion(*side[0], from, to), mt = detail::motion(*side[1], from, to);
        if (ma < mt / plan.quieter)
            return ::testing::AssertionFailure() << what << ": held (motion " << ma << " against " << mt << ")";
    }
    return ::testing::AssertionSuccess();
}

// The same, with the effect and its twin made by `make` on time bases of their own.
inline ::testing::AssertionResult recovers(const std::function<QLEffect*(QLSystemInfo&)>& make,
                                           const std::vector<Setting>& base, const std::vector<Setting>& hostile,
                                           const RecoveryPlan& plan = {}, float sampleRate = 44100.0f)
{
    TimeBase ta(sampleRate), tb(sampleRate);
    std::unique_ptr<QLEffect> fx(make(ta.info)), twin(make(tb.info));
    fx->prepare();
    twin->prepare();
    return recovers(*fx, *twin, base, hostile, plan);
}

}  // namespace fxtest
