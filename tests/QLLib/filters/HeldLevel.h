#pragma once
// The level an output is judged by: the loudest peak of the sets of values it visited, each
// held over the same input in 16-frame calls (a clock before each where the effect asks for
// one). A test that pins an output to its bits bounds the output's peak by a few times that
// level, so that no pin can keep a runaway: `Watched` plays an effect for a pin and keeps
// the input, the sets of values it played with and its peak; `HeldCache` measures (once
// for each set) and compares; `expectPinnedNearHeld` does both for a seeded output pin.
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
#include "tests/QLLib/effects/OutputPins.h"

namespace heldlevel {

using Maker = std::function<QLEffect*(QLSystemInfo&)>;
// Values by index (-1 the mix), set in order.
using Set = std::vector<std::pair<int, float>>;

// A pinned output's peak may reach this many times the loudest held level of its values.
constexpr double kFew = 4.0;

// Values on the grid of 1/n that cover lo..hi, with lo and hi themselves.
inline std::vector<float> gridOver(float lo, float hi, int n)
{
    if (hi < lo)
        std::swap(lo, hi);
    std::vector<float> v = {lo, hi};
    for (int k = (int)std::floor(lo * n); k <= (int)std::ceil(hi * n); ++k)
        if (k >= 0 && k <= n)
            v.push_back((float)k / (float)n);
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

inline void applySet(QLEffect& fx, const Set& set)
{
    for (const auto& s : set)
        fxtest::setValue(fx, s.first, s.second);
}

// The peak of the effect with `set` held over the input (copied), at `rate`.
inline double heldLevelOf(const Maker& make, float rate, const Set& set, std::vector<float> l, std::vector<float> r)
{
    fxtest::TimeBase tb(rate);
    std::unique_ptr<QLEffect> fx(make(tb.info));
    fx->prepare();
    applySet(*fx, set);
    fxtest::run(*fx, l.data(), r.data(), (int)l.size());
    return fxtest::peakOf(l, r);
}

// Held peaks measured once for each (input, rate, set): `feed` names the input.
class HeldCache {
public:
    double loudest(const Maker& make, float rate, const std::vector<Set>& sets, const std::vector<float>& l,
                   const std::vector<float>& r, uint32_t feed)
    {
        double most = 0.0;
        for (const Set& set : sets) {
            const Key key{feed, rate, set};
            auto it = peaks.find(key);
            if (it == peaks.end())
                it = peaks.emplace(key, heldLevelOf(make, rate, set, l, r)).first;
            most = std::max(most, it->second);
        }
        return most;
    }

private:
    using Key = std::tuple<uint32_t, float, Set>;
    std::map<Key, double> peaks;
};

// What a watched run kept: the input, each distinct set of values played (all indices and
// the mix, in the order first played) and the output's peak.
struct Watch {
    std::vector<float> inL, inR;
    std::vector<Set> sets;
    double peak = 0.0;
};

// Plays `fx` as it is, keeping in `watch` what the level's judge needs.
class Watched : public QLEffect {
public:
    Watched(QLSystemInfo& info, QLEffect* inner, Watch& sink)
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

// Plays the pin `p` (its maker `make`) through Watched, compares its hash with its row, and
// holds its peak within kFew times the loudest level of the sets of values it played,
// each held over the same input.
template <size_t N>
void expectPinnedNearHeld(const pins::Pin& p, const Maker& make, const pins::Row (&rows)[N])
{
    Watch watch;
    pins::Pin watched = p;
    watched.make = [&](QLSystemInfo& i) { return new Watched(i, make(i), watch); };
    pins::expectPinned(watched, rows);
    HeldCache cache;
    const double held = cache.loudest(make, p.sampleRate, watch.sets, watch.inL, watch.inR, 0u);
    if (std::getenv("VYR2_PRINT_PINS"))
        std::printf("    %s: peak %.4g, %zu sets held at %.4g at most\n", p.name.c_str(), watch.peak, watch.sets.size(),
                    held);
    EXPECT_LE(watch.peak, kFew * held) << p.name << ": the pinned run peaks at " << watch.peak << ", its "
                                       << watch.sets.size() << " sets of values held at " << held << " at most";
}

}  // namespace heldlevel
