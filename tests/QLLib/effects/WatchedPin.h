#pragma once
// A pinned run judged by the level of the values it visits: the effect is watched as the run
// plays it (every set of values it is handed, and the loudest sample played while each set
// stood), and the sets are played held over the same input, each alone for the whole run.
// No pinned output may keep a runaway: every stretch peaks within a few times the loudest
// level of the sets visited so far, held.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "tests/QLLib/effects/OutputPins.h"

namespace pins {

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
inline void expectPeakWithinHeld(const Pin& p, const WatchedMaker& make, double times = 4.0)
{
    const auto play = [&p, &make](const std::vector<float>* hold) {
        auto record = std::make_shared<Visited>();
        Pin w = p;
        w.make = [&make, record, hold](QLSystemInfo& info) { return make(info, record, hold); };
        runPinned(w);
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

}  // namespace pins
