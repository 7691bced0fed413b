#pragma once
// The level a pinned or searched output is judged by: the loudest peak of the sets of values
// it visits, each held over the same input. A run may meet a tail its new values would not
// have built (a longer decay over what a shorter one left, a mix swung to the wet side), but
// not pump it: no pin can keep a runaway, however its hash reads. Shared by every family's
// pins and sweeps; three ways of watching a run stand here, each for the runs that use it:
//  - expectPinnedNearHeld: a seeded pin played through WatchedRun, which keeps its input and
//    the sets it played; the run's peak against the loudest of them held in 16-frame calls;
//  - expectPeakWithinHeld: a pin played through Watched<Fx>, stretch by stretch, each
//    stretch's peak against the sets visited so far, held for the whole run;
//  - expectWithinHeld, expectPinWithinHeld and expectPinnedWithinHeld: a run's peak against
//    the sets it noted (Visits), each played held by the caller's own player (a seeded
//    pin's: pinHeldPeak); stayAndBurst and expectBurstsWithinHeld, a stay followed by a
//    burst of flips.
// The bound itself, and the sets and their cache, stand in HeldBound.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "QLLib/effects/QLEffect.h"
#include "tests/QLLib/effects/EffectTestSupport.h"
#include "tests/QLLib/effects/HeldBound.h"
#include "tests/QLLib/effects/OutputPins.h"

namespace heldlevel {

using Maker = std::function<QLEffect*(QLSystemInfo&)>;

inline void applySet(QLEffect& fx, const Set& set)
{
    for (const auto& s : set)
        fxtest::setValue(fx, s.first, s.second);
}

// The peak of the effect with `set` held over the input, at `rate`, played on a copy of the
// input in `l` and `r` (the caller's scratch, whose memory one run after another reuses).
inline double heldLevelOf(const Maker& make, float rate, const Set& set, const std::vector<float>& inL,
                          const std::vector<float>& inR, std::vector<float>& l, std::vector<float>& r)
{
    l.assign(inL.begin(), inL.end());
    r.assign(inR.begin(), inR.end());
    fxtest::TimeBase tb(rate);
    std::unique_ptr<QLEffect> fx(make(tb.info));
    fx->prepare();
    applySet(*fx, set);
    fxtest::run(*fx, l.data(), r.data(), (int)l.size());
    return fxtest::peakOf(l, r);
}

inline double heldLevelOf(const Maker& make, float rate, const Set& set, const std::vector<float>& inL,
                          const std::vector<float>& inR)
{
    std::vector<float> l, r;
    return heldLevelOf(make, rate, set, inL, inR, l, r);
}

// Held peaks measured once for each (input, rate, length, set): `feed` names the input.
class HeldCache {
public:
    double loudest(const Maker& make, float rate, const std::vector<Set>& sets, const std::vector<float>& l,
                   const std::vector<float>& r, uint32_t feed)
    {
        double most = 0.0;
        for (const Set& set : sets) {
            const Key key{feed, rate, l.size(), set};
            auto it = peaks.find(key);
            if (it == peaks.end())
                it = peaks.emplace(key, heldLevelOf(make, rate, set, l, r, scratchL, scratchR)).first;
            most = std::max(most, it->second);
        }
        return most;
    }

    // The loudest held peak of `sets` as far as a verdict needs it: the sets already held
    // first, then the others in the order given, stopping once `enough(loudest so far)`
    // holds. A bound that the loudest so far meets is met by the loudest of all, so a
    // verdict of the form "peak within a bound that grows with the held level" reads the
    // same; where it never holds, every set is played and this is loudest().
    template <class Enough>
    double loudestAsNeeded(const Maker& make, float rate, const std::vector<Set>& sets, const std::vector<float>& l,
                           const std::vector<float>& r, uint32_t feed, Enough&& enough)
    {
        double most = 0.0;
        for (const Set& set : sets) {
            const auto it = peaks.find(Key{feed, rate, l.size(), set});
            if (it != peaks.end())
                most = std::max(most, it->second);
        }
        for (const Set& set : sets) {
            if (enough(most))
                return most;
            const Key key{feed, rate, l.size(), set};
            if (peaks.find(key) == peaks.end())
                most = std::max(most, peaks.emplace(key, heldLevelOf(make, rate, set, l, r, scratchL, scratchR)).first->second);
        }
        return most;
    }

private:
    using Key = std::tuple<uint32_t, float, size_t, Set>;
    std::map<Key, double> peaks;
    std::vector<float> scratchL, scratchR;
};

// What a watched run kept: the input, each distinct set of values played (all indices and
// the mix, in the order first played) and the output's peak.
struct Watch {
    std::vector<float> inL, inR;
    std::vector<Set> sets;
    double peak = 0.0;
};

// Plays `fx` as it is, keeping in `watch` what the level's judge needs.
class WatchedRun : public QLEffect {
public:
    WatchedRun(QLSystemInfo& info, QLEffect* inner, Watch& sink)
        : QLEffect(1, inner->numParams, info, nullptr), fx(inner), watch(sink)
    {
        for (int i = 0; i < numParams; ++i)
            values[i] = fx->values[i];
    }
    bool prepare() override { return fx->prepare(); }
    void setAttribute(int attribute, int value) override { fx->setAttribute(attribute, value); }
    void setParameter(unsigned int index, float value) override
    {
        if ((int)index < numParams)
            values[index] = value;
        fx->setParameter(index, value);
    }
    void setdrywet(float f) override
    {
        mix = f;
        fx->setdrywet(f);
    }
    bool needsClock() const override { return fx->needsClock(); }
    void clock() override { fx->clock(); }
    void blockprocess(float* left, float* right, int frames) override
    {
        Set set = {{-1, mix}};
        for (int i = 0; i < numParams; ++i)
            set.push_back({i, values[i]});
        if (std::find(watch.sets.begin(), watch.sets.end(), set) == watch.sets.end())
            watch.sets.push_back(set);
        watch.inL.insert(watch.inL.end(), left, left + frames);
        watch.inR.insert(watch.inR.end(), right, right + frames);
        fx->blockprocess(left, right, frames);
        const std::vector<float> l(left, left + frames), r(right, right + frames);
        watch.peak = std::max(watch.peak, fxtest::peakOf(l, r));
    }

private:
    std::unique_ptr<QLEffect> fx;
    Watch& watch;
    float mix = 1.0f;
};

// Plays the pin `p` (its maker `make`) through WatchedRun, compares its hash with its row, and
// holds its peak within kFew times the loudest level of the sets of values it played,
// each held over the same input.
template <size_t N>
void expectPinnedNearHeld(const pins::Pin& p, const Maker& make, const pins::Row (&rows)[N])
{
    Watch watch;
    pins::Pin watched = p;
    watched.make = [&](QLSystemInfo& i) { return new WatchedRun(i, make(i), watch); };
    pins::expectPinned(watched, rows);
    HeldCache cache;
    const double held = cache.loudest(make, p.sampleRate, watch.sets, watch.inL, watch.inR, 0u);
    if (std::getenv("VYR2_PRINT_PINS"))
        std::printf("    %s: peak %.4g, %zu sets held at %.4g at most\n", p.name.c_str(), watch.peak, watch.sets.size(),
                    held);
    EXPECT_LE(watch.peak, kFew * held) << p.name << ": the pinned run peaks at " << watch.peak << ", its "
                                       << watch.sets.size() << " sets of values held at " << held << " at most";
}

// ---- Stretch by stretch ----

// The sets of values a run handed the effect (every index, then the mix), in turn, and the
// loudest sample played while each stood.
struct Visited {
    std::vector<std::vector<float>> sets;
    std::vector<double> peaks;
};

// The effect `Fx` with its values and output watched into a shared record; given a set to
// hold, it plays that set whatever values it is handed.
template <class Fx>
class Watched : public Fx {
public:
    template <class... Args>
    Watched(std::shared_ptr<Visited> record, const std::vector<float>* hold, Args&&... args)
        : Fx(std::forward<Args>(args)...), seen(std::move(record)), held(hold),
          now((size_t)this->numParams + 1, 0.5f)
    {
    }
    void setParameter(unsigned int index, float value) override
    {
        if (index < (unsigned int)this->numParams)
            value = note(index, value);
        Fx::setParameter(index, value);
    }
    void setdrywet(float value) override { Fx::setdrywet(note((unsigned int)this->numParams, value)); }
    void blockprocess(float* left, float* right, int frames) override
    {
        if (changed) {
            seen->sets.push_back(now);
            seen->peaks.push_back(0.0);
            changed = false;
        }
        Fx::blockprocess(left, right, frames);
        double& peak = seen->peaks.back();
        for (int i = 0; i < frames; ++i)
            peak = std::max({peak, (double)std::fabs(left[i]), (double)std::fabs(right[i])});
    }

private:
    float note(unsigned int slot, float value)
    {
        if (held)
            value = (*held)[slot];
        changed = changed || now[slot] != value;
        now[slot] = value;
        return value;
    }
    std::shared_ptr<Visited> seen;
    const std::vector<float>* held;
    std::vector<float> now;
    bool changed = true;
};

// Makes the watched class of a pin: into `record`, holding `hold` where it is given.
using WatchedMaker =
    std::function<QLEffect*(QLSystemInfo&, const std::shared_ptr<Visited>& record, const std::vector<float>* hold)>;

// Plays the pinned run of `p` through its watched class and expects every stretch's peak
// within `times` the loudest level of the sets visited so far, held (a loop or a ringing
// stage still sounds what earlier sets put in). A set is played held only where a stretch
// would pass the bound without it, so that a clean run plays few.
inline void expectPeakWithinHeld(const pins::Pin& p, const WatchedMaker& make, double times = kFew)
{
    const auto play = [&p, &make](const std::vector<float>* hold) {
        auto record = std::make_shared<Visited>();
        pins::Pin w = p;
        w.make = [&make, record, hold](QLSystemInfo& info) { return make(info, record, hold); };
        pins::runPinned(w);
        return record;
    };
    const std::shared_ptr<Visited> run = play(nullptr);
    double level = 0.0, worst = 0.0;
    size_t pending = 0, at = 0;
    for (size_t k = 0; k < run->sets.size(); ++k) {
        for (; run->peaks[k] > times * level && pending <= k; ++pending) {
            const std::shared_ptr<Visited> held = play(&run->sets[pending]);
            for (double peak : held->peaks)
                level = std::max(level, peak);
        }
        if (run->peaks[k] > worst * level) {
            worst = run->peaks[k] / level;
            at = k;
        }
    }
    EXPECT_LE(worst, times) << p.name << ": stretch " << at << " of " << run->sets.size() << " peaks at " << worst
                            << " times the loudest of its values held so far";
}

// ---- The sets a run notes ----

// The run's peak within kFew of the loudest set it visited, each played held by `held`
// (a set's peak) on what `on` names, as far as the verdict needs (loudestHeld); `what` names
// the run in a failure. With VYR2_PRINT_PINS set, every set is played and the run's peak is
// printed against the loudest of them.
template <class Held>
void expectWithinHeld(double peak, const Visits& visits, Held&& held, const std::string& what, Cache& cache,
                      const std::string& on)
{
    const bool print = std::getenv("VYR2_PRINT_PINS") != nullptr;
    const Loudest most = loudestHeld(peak, visits, held, cache, on, print);
    if (print)
        std::printf("    %s: peak %.4g, %.3g times the loudest of its %zu sets held (%.4g)\n", what.c_str(), peak,
                    peak / most.level, visits.sets.size(), most.level);
    EXPECT_LE(peak, kFew * most.level) << what << ": peak " << peak << " against " << most.level << " held at "
                                       << describeSet(most.at) << "(" << visits.sets.size() << " sets visited)";
}

// The peak of the seeded pin `p` (pins::runPinned) with `set` held from its first period,
// over the same input, at the same rate, tempo, attributes and gate.
inline double pinHeldPeak(const pins::Pin& p, const Set& set)
{
    pins::Pin held = p;
    held.changing = false;
    held.onPeriod = [&](QLEffect& fx, int frame) {
        if (p.onPeriod)
            p.onPeriod(fx, frame);
        if (frame == 0)
            for (const auto& v : set)
                pins::set(fx, v.first, v.second);
    };
    return pins::runPinned(held).peak;
}

// A seeded output pin's run (pins::runPinned) within kFew of the loudest set of values
// it visits, each held from the first period over the same input; `values` reads the set an
// effect stands at (its parameters and mix).
inline void expectPinWithinHeld(const pins::Pin& p, const std::function<Set(QLEffect&)>& values)
{
#if defined(__SANITIZE_ADDRESS__)
    // Two hundred held runs a class: the plain build judges them.
    (void)p;
    (void)values;
    return;
#endif
    Visits visits;
    pins::Pin watched = p;
    watched.onPeriod = [&](QLEffect& fx, int frame) {
        if (p.onPeriod)
            p.onPeriod(fx, frame);
        visits.note(values(fx));
    };
    const pins::Played played = pins::runPinned(watched);
    Cache cache;
    expectWithinHeld(played.peak, visits, [&](const Set& set) { return pinHeldPeak(p, set); }, p.name, cache, p.name);
}

// A seeded output pin played once: its hash as its row, and its peak within kFew of the
// loudest set of values the run handed the effect, each held from the first period over the
// same input (pinHeldPeak). A run that passes plays only the held sets it needs, most often
// one.
template <size_t N>
void expectPinnedWithinHeld(const pins::Pin& p, const pins::Row (&rows)[N])
{
    const pins::Played played = pins::expectPinned(p, rows);
    Visits visits;
    for (const Set& set : played.visited)
        visits.note(set);
    Cache cache;
    expectWithinHeld(played.peak, visits, [&](const Set& set) { return pinHeldPeak(p, set); }, p.name, cache, p.name);
}

// A stay and a burst: set `stay` held for `staySeconds` of half-scale noise, then flipped
// between `other` and `stay` at the start of every `every` control periods of 16 frames for
// `burstSeconds`, in calls of `call` frames (a clock at each period's start; calls of 16
// frames or more are periods of their own). The burst's peak, and (`held`) the louder of the
// two sets held over the same input (kept in `cache`).
struct Burst {
    double peak = 0.0, held = 0.0;
};

inline Burst stayAndBurst(const std::function<QLEffect*(QLSystemInfo&)>& make, float rate, int call, int every,
                          const Set& stay, const Set& other, double staySeconds, double burstSeconds, Cache& cache)
{
    const int stayFrames = (int)(staySeconds * rate), frames = stayFrames + (int)(burstSeconds * rate);
    const std::vector<float> inL = fxtest::noise((size_t)frames, 0xb057u), inR = fxtest::noise((size_t)frames, 0xb058u);
    const auto play = [&](const Set* flipTo, const Set& first, double* peak) {
        *peak = 0.0;
        fxtest::TimeBase tb(rate);
        std::unique_ptr<QLEffect> fx(make(tb.info));
        fx->update(false);
        fx->prepare();
        for (const auto& v : first)
            pins::set(*fx, v.first, v.second);
        std::vector<float> l(inL), r(inR);
        for (size_t i = 0; i < l.size(); ++i) {
            l[i] *= 0.5f;
            r[i] *= 0.5f;
        }
        int period = 0;
        bool flipped = false;
        for (int at = 0; at < frames;) {
            const bool starts = call >= 16 || at % 16 == 0;
            int n = std::min(call, frames - at);
            if (call < 16)
                n = std::min(n, 16 - at % 16);
            if (starts) {
                if (flipTo && at >= stayFrames && period % every == 0) {
                    flipped = !flipped;
                    for (const auto& v : flipped ? *flipTo : first)
                        pins::set(*fx, v.first, v.second);
                }
                ++period;
                fx->clock();
            }
            fx->blockprocess(l.data() + at, r.data() + at, n);
            if (!flipTo || at >= stayFrames)
                *peak = fxtest::peakOf(l.data() + at, n, fxtest::peakOf(r.data() + at, n, *peak));
            at += n;
        }
    };
    Burst b;
    play(&other, stay, &b.peak);
    for (const Set* s : {&stay, &other}) {
        const std::string key = std::to_string(rate) + " " + std::to_string(frames) + " " + describeSet(*s);
        if (cache.find(key) == cache.end())
            play(nullptr, *s, &cache[key]);
        b.held = std::max(b.held, cache[key]);
    }
    return b;
}

// Two sets a stay and its burst flip between.
struct BurstPair {
    const char* name;
    Set stay, other;
};

// Each pair stayed two seconds and flipped for one, every period or every second one, at
// the four rates in calls of 1, 7, 16 and 64 frames in turn (the sanitized build: 44.1 kHz):
// the burst within kFew of the louder set held.
inline void expectBurstsWithinHeld(const std::function<QLEffect*(QLSystemInfo&)>& make, const std::string& name,
                                   const std::vector<BurstPair>& pairs)
{
    const int calls[] = {1, 7, 16, 64};
    Cache cache;
    int row = 0;
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f})
        for (const BurstPair& p : pairs)
            for (int every : {1, 2}) {
                const int call = calls[row++ % 4];
#if defined(__SANITIZE_ADDRESS__)
                if (rate != 44100.0f)
                    continue;
#endif
                const Burst b = stayAndBurst(make, rate, call, every, p.stay, p.other, 2.0, 1.0, cache);
                EXPECT_LE(b.peak, kFew * b.held) << name << " at " << rate << " Hz, " << p.name << ", flipped every "
                                                    << every << " periods in calls of " << call;
            }
}

// The set an effect stands at: its parameters, and the mix `mix` reads.
inline Set standing(QLEffect& fx, float mix)
{
    Set s{{-1, mix}};
    for (int i = 0; i < fx.numParams; ++i)
        s.push_back({i, fx.values[i]});
    return s;
}

}  // namespace heldlevel
