#pragma once
// Whether an effect comes back from values a caller should never send: an effect and its
// twin are fed the same noise with the same values; the effect alone is given the hostile
// values (on one index, several, or the mix) for a while, then every one of them is set
// back. While they are set its output must stay finite, must not keep growing nor run far
// past the twin's level, and no block of it may be silenced where the twin sounds; once they
// are set back and the effect's own decay has passed, it must sound as its twin does:
// finite, as loud, with the same mean, moving as much and, for an effect that forgets within
// the settle, sample by sample the twin's output.
#include <gtest/gtest.h>

#include <algorithm>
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
    setValue(fx, s.index, s.value);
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
    int warm = 2048;     // frames before the hostile values (or the input burst)
    int hold = 4096;     // frames while they are set
    int settle = 22050;  // frames after the set back that are not judged (the effect's decay)
    int judged = 4096;   // frames judged against the twin
    double louder = 2.0;     // once back, the effect may be at most this much louder than its twin (RMS)
    double quieter = 2.0;    // ... or this much quieter
    double floor = 1e-4;     // RMS below which a twin counts as silent (then the effect must be too)
    double meanShare = 0.1;  // once back, its mean may differ from the twin's by this share of the twin's RMS
    double motionRatio = 2.0;  // once back, its motion (RMS of the first difference) within this factor either way
    // Whether the effect forgets within the settle (no LFO phase, loop position or long tail
    // the hostile values could have moved): then, once back, it must play the twin's very
    // samples, a correlation of at least `correlation` on each channel.
    bool sameSamples = true;
    double correlation = 0.98;
    // While set: the output must not keep growing (the last eighth of the hold at most `growth`
    // times as loud as the louder of its third and fourth eighths, when those sound at all: a
    // path a gate opens later rises from silence by its law). Its peak is judged against the
    // twin's over the same frames (or the input's, where the twin is quieter): while every
    // hostile value is within +-100 it stays within `peakOverTwin` times that and below
    // `ceiling`; a farther value may drive a law harder, up to `farPeakOverTwin` times it.
    // A finite runaway to the float range fails either way.
    double growth = 4.0;
    double ceiling = 1e15;
    double peakOverTwin = 1e5;
    double farPeakOverTwin = 1e35;
    // While set, a block of exact silence where the twin sounds is a path the guards
    // silenced, amid sound or for the whole hold. An effect whose own laws silence its
    // output (a looper's gate, a wet path a value turns off) allows it.
    bool silentBlocksAllowed = false;
    // After an input burst: the burst's ring (the difference from the twin) may end the
    // hold and settle at most `ringGrowth` times as loud as its loudest eighth before, and
    // the output may peak at `burstPeak` times the burst's own peak times the twin's gain.
    double ringGrowth = 1.5;
    double burstPeak = 2.0;
    // Called before each control period of both effects, with the frame it starts at
    // (a gate opened and closed, say). May be empty.
    std::function<void(QLEffect&, int frame)> onPeriod;
    // Called at the end with the effect and its twin, to judge lines and states that the
    // output may hide (each channel alone). May be empty.
    std::function<::testing::AssertionResult(QLEffect& fx, QLEffect& twin)> inspect;
};

// The shorter plan most subjects run under: half the default warm-up, hold and judged
// frames, and the settle their decay needs.
inline RecoveryPlan shortPlan(int settle = 2048)
{
    RecoveryPlan p;
    p.warm = 1024;
    p.hold = 2048;
    p.settle = settle;
    p.judged = 2048;
    return p;
}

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

inline double mean(const std::vector<float>& v, size_t from, size_t to)
{
    double s = 0.0;
    for (size_t i = from; i < to; ++i)
        s += (double)v[i];
    return s / (double)(to - from);
}

inline double peak(const std::vector<float>& v, size_t from, size_t to)
{
    double p = 0.0;
    for (size_t i = from; i < to; ++i)
        p = std::fabs((double)v[i]) > p ? std::fabs((double)v[i]) : p;
    return p;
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

inline double correlation(const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t to)
{
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t i = from; i < to; ++i) {
        ab += (double)a[i] * b[i];
        aa += (double)a[i] * a[i];
        bb += (double)b[i] * b[i];
    }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : (aa == bb ? 1.0 : 0.0);
}

inline bool finite(const std::vector<float>& v, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

inline bool silentBlock(const std::vector<float>& v, size_t at, size_t n)
{
    for (size_t i = at; i < at + n; ++i)
        if (v[i] != 0.0f)
            return false;
    return true;
}

const char* const kSide[2] = {"left", "right"};

// While the values are set (frames from..to): no growth, no peak past the ceiling when the
// values are near nor past the twin's level (or the input's) times the plan's factor, no
// block silenced where the twin sounds.
inline ::testing::AssertionResult judgeWhileSet(const std::vector<float>* sides[2][2], const std::vector<float>* input[2],
                                                size_t from, size_t to, const RecoveryPlan& plan, bool near,
                                                const std::string& what)
{
    for (int c = 0; c < 2; ++c) {
        const std::vector<float>& a = *sides[c][0];
        const std::vector<float>& t = *sides[c][1];
        const size_t eighth = (to - from) / 8;
        if (eighth >= 16) {
            const double early = std::max(rms(a, from + 2 * eighth, from + 3 * eighth),
                                          rms(a, from + 3 * eighth, from + 4 * eighth));
            const double late = rms(a, from + 7 * eighth, to);
            if (early > plan.floor && late > plan.growth * early)
                return ::testing::AssertionFailure() << what << ": " << kSide[c] << " grows while set (RMS "
                                                     << early << " then " << late << ")";
        }
        const double top = peak(a, from, to);
        if (near && top > plan.ceiling)
            return ::testing::AssertionFailure() << what << ": " << kSide[c] << " peaks at " << top
                                                 << " while set, past the ceiling of " << plan.ceiling;
        const double level = std::max(peak(t, from, to), peak(*input[c], from, to));
        const double over = near ? plan.peakOverTwin : plan.farPeakOverTwin;
        if (top > over * level)
            return ::testing::AssertionFailure() << what << ": " << kSide[c] << " peaks at " << top
                                                 << " while set, past " << over << " times the twin's " << level;
        if (plan.silentBlocksAllowed)
            continue;
        // Blocks on the control period's grid, past the first 64 frames of the set.
        size_t silent = 0, sounding = 0, firstSilent = 0;
        for (size_t at = from + 64 - (from + 64) % 16; at + 16 <= to; at += 16) {
            if (!silentBlock(a, at, 16)) {
                ++sounding;
                continue;
            }
            // The twin sounds there (not just its anti-denormal offset).
            if (rms(t, at, at + 16) > plan.floor && silent++ == 0)
                firstSilent = at;
        }
        if (silent > 0 && sounding == 0)
            return ::testing::AssertionFailure() << what << ": " << kSide[c] << " silenced in every block while set";
        if (silent > 0)
            return ::testing::AssertionFailure() << what << ": " << kSide[c] << " silenced for " << silent
                                                 << " blocks while set, the first at frame " << firstSilent;
    }
    return ::testing::AssertionSuccess();
}

// Once back (frames from..to): finite, as loud, the same mean, moving as much and, for an
// effect that forgets within the settle, the twin's own samples.
inline ::testing::AssertionResult judgeBack(const std::vector<float>* sides[2][2], size_t from, size_t to,
                                            const RecoveryPlan& plan, const std::string& what)
{
    for (int c = 0; c < 2; ++c) {
        const std::vector<float>& a = *sides[c][0];
        const std::vector<float>& t = *sides[c][1];
        const double ra = rms(a, from, to), rt = rms(t, from, to);
        if (rt < plan.floor) {
            if (ra > plan.floor * plan.louder)
                return ::testing::AssertionFailure() << what << ": " << kSide[c] << " RMS " << ra
                                                     << " where the twin is silent";
            continue;
        }
        if (ra > rt * plan.louder || ra < rt / plan.quieter)
            return ::testing::AssertionFailure() << what << ": " << kSide[c] << " RMS " << ra << " against the twin's "
                                                 << rt;
        const double ma = mean(a, from, to), mt = mean(t, from, to);
        if (std::fabs(ma - mt) > plan.meanShare * rt)
            return ::testing::AssertionFailure() << what << ": " << kSide[c] << " mean " << ma << " against the twin's "
                                                 << mt << " (RMS " << rt << ")";
        const double da = motion(a, from, to), dt = motion(t, from, to);
        if (da < dt / plan.motionRatio || da > dt * plan.motionRatio)
            return ::testing::AssertionFailure() << what << ": " << kSide[c] << " motion " << da << " against "
                                                 << dt << " (held or rougher)";
        if (plan.sameSamples) {
            const double k = correlation(a, t, from, to);
            if (k < plan.correlation)
                return ::testing::AssertionFailure() << what << ": " << kSide[c] << " correlates " << k
                                                     << " with the twin";
        }
    }
    return ::testing::AssertionSuccess();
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
    bool near = true;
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
        near = near && std::fabs(h.value) <= 100.0f;
    }
    const int total = plan.warm + plan.hold + plan.settle + plan.judged;
    std::vector<float> l = noise((size_t)total, 0x5eed1u), r = noise((size_t)total, 0x5eed2u);
    const std::vector<float> il = l, ir = r;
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
    const std::vector<float>* sides[2][2] = {{&l, &tl}, {&r, &tr}};
    const std::vector<float>* input[2] = {&il, &ir};
    ::testing::AssertionResult set = detail::judgeWhileSet(sides, input, setFrom, setTo, plan, near, what);
    if (!set)
        return set;
    ::testing::AssertionResult back2 = detail::judgeBack(sides, (size_t)(total - plan.judged), (size_t)total, plan, what);
    if (!back2 || !plan.inspect)
        return back2;
    ::testing::AssertionResult states = plan.inspect(fx, twin);
    if (!states)
        return ::testing::AssertionFailure() << what << ": " << states.message();
    return states;
}

// A burst of input samples: `length` samples of `value` on the left channel (0), the
// right (1) or both (-1), from frame plan.warm on.
struct Burst {
    float value;
    int length = 20;
    int channel = -1;
};

inline std::string describe(const Burst& b)
{
    std::ostringstream o;
    o << b.length << " input samples of " << b.value << " on "
      << (b.channel < 0 ? "both channels" : b.channel == 0 ? "the left" : "the right");
    return o.str();
}

// The bursts every family tries: not a number, the infinities and loud finite passages.
inline std::vector<Burst> hostileBursts()
{
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<Burst> v;
    for (float x : {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 50.0f, -1000.0f})
        v.push_back({x});
    v.push_back({std::numeric_limits<float>::quiet_NaN(), 1, 0});
    v.push_back({inf, 3, 1});
    v.push_back({1000.0f, 20, 1});
    return v;
}

// Whether an effect comes back from hostile input samples: both effects get `base` and the
// same noise at half scale; the effect alone gets the burst. Every output sample must be
// finite; from the burst on, the difference the burst made must not still be growing at the
// end of the hold and settle (its last eighth no more than plan.ringGrowth times as loud as
// the loudest eighth before it: an echo may arrive late, a loop that runs away keeps rising),
// and the output never passes plan.burstPeak times the burst's own peak (half scale for a
// burst that is no number) times the twin's gain (at least 1); after the settle it must
// sound as its twin does (judged as after a set back).
inline ::testing::AssertionResult recoversFromInput(QLEffect& fx, QLEffect& twin, const std::vector<Setting>& base,
                                                    const Burst& burst, const RecoveryPlan& plan = {})
{
    for (const Setting& s : base) {
        apply(fx, s);
        apply(twin, s);
    }
    const int total = plan.warm + plan.hold + plan.settle + plan.judged;
    std::vector<float> l = noise((size_t)total, 0x5eed1u), r = noise((size_t)total, 0x5eed2u);
    for (size_t i = 0; i < l.size(); ++i) {
        l[i] *= 0.5f;
        r[i] *= 0.5f;
    }
    std::vector<float> tl = l, tr = r;
    for (int i = plan.warm; i < plan.warm + burst.length && i < total; ++i) {
        if (burst.channel != 1)
            l[(size_t)i] = burst.value;
        if (burst.channel != 0)
            r[(size_t)i] = burst.value;
    }
    int frame = 0, twinFrame = 0;
    detail::runPlanned(fx, l, r, 0, total, frame, plan);
    detail::runPlanned(twin, tl, tr, 0, total, twinFrame, plan);

    const std::string what = describe(burst);
    if (!detail::finite(l, 0, (size_t)total) || !detail::finite(r, 0, (size_t)total))
        return ::testing::AssertionFailure() << what << ": not finite";
    const std::vector<float>* sides[2][2] = {{&l, &tl}, {&r, &tr}};
    const size_t from = (size_t)plan.warm, to = (size_t)(plan.warm + plan.hold + plan.settle);
    const double twinGain = std::max(1.0, std::max(detail::peak(tl, 0, (size_t)total), detail::peak(tr, 0, (size_t)total)) / 0.5);
    const double loudest = std::isfinite(burst.value) ? std::max(0.5, (double)std::fabs(burst.value)) : 0.5;
    for (int c = 0; c < 2; ++c) {
        const std::vector<float>& a = *sides[c][0];
        const std::vector<float>& t = *sides[c][1];
        if (detail::peak(a, from, to) > plan.burstPeak * twinGain * loudest)
            return ::testing::AssertionFailure() << what << ": " << detail::kSide[c] << " peaks at "
                                                 << detail::peak(a, from, to) << ", louder than the passage";
        // Samples silenced where the twin sounds, from the block after the burst's on: a
        // sample a guard silenced, or a line that kept the burst and is read back as
        // silence. The burst's own samples may come back as silence once or twice (an
        // input that is no number is taken as silence), no more.
        if (!plan.silentBlocksAllowed) {
            size_t silenced = 0, first = 0;
            const size_t after = (size_t)(plan.warm + burst.length + 31) / 16 * 16;
            for (size_t i = after; i < to; ++i)
                if (a[i] == 0.0f && std::fabs(t[i]) > plan.floor && silenced++ == 0)
                    first = i;
            if (silenced > (size_t)(2 * burst.length + 16))
                return ::testing::AssertionFailure() << what << ": " << detail::kSide[c] << " " << silenced
                                                     << " samples silenced where the twin sounds, the first at frame "
                                                     << first;
        }
        // The burst's own contribution, eighth by eighth.
        const size_t eighth = (to - from) / 8;
        double before = 0.0, last = 0.0;
        for (int k = 0; k < 8 && eighth > 0; ++k) {
            double s = 0.0;
            for (size_t i = from + k * eighth; i < from + (k + 1) * eighth; ++i) {
                const double d = (double)a[i] - t[i];
                s += d * d;
            }
            const double e = std::sqrt(s / (double)eighth);
            if (k < 7)
                before = std::max(before, e);
            else
                last = e;
        }
        if (last > plan.ringGrowth * before + plan.floor)
            return ::testing::AssertionFailure() << what << ": " << detail::kSide[c] << " the burst's ring grows (RMS "
                                                 << before << " at most before, then " << last << ")";
    }
    ::testing::AssertionResult back = detail::judgeBack(sides, (size_t)(total - plan.judged), (size_t)total, plan, what);
    if (!back || !plan.inspect)
        return back;
    ::testing::AssertionResult states = plan.inspect(fx, twin);
    if (!states)
        return ::testing::AssertionFailure() << what << ": " << states.message();
    return states;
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
