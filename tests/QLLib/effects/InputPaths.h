#pragma once
// Whether an effect takes an input sample that is not finite (not a number, an infinity) as
// silence on every way in: through blockprocess at its own mix, through blockprocess at a
// mix of 0 (where an effect may pass its input by) and through blockprocessWet. The effect
// gets a burst in the middle of half-scale noise; its twin gets the same noise with zeros in
// place of the samples that are not finite. Both play the same samples bit for bit, from the
// first frame to the last: a line, ring or state that kept the burst, or was wiped for it,
// plays otherwise when it is read back. The burst's own frames alone may come out silent
// (an effect that takes the sample at its hand-out silences the whole frame).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/QLLib/effects/RecoverySubjects.h"

namespace fxtest {

enum class Entry { Mixed, Bypassed, WetOnly };

inline const char* entryName(Entry e)
{
    return e == Entry::Mixed ? "blockprocess" : e == Entry::Bypassed ? "blockprocess at a mix of 0" : "blockprocessWet";
}

// Runs frames from..to in control periods, as runPlanned does, through the entry given.
inline void runEntry(QLEffect& fx, std::vector<float>& l, std::vector<float>& r, int from, int to, bool wetOnly,
                     const RecoveryPlan& plan)
{
    for (int at = from; at < to; at += 16) {
        const int n = to - at < 16 ? to - at : 16;
        if (plan.onPeriod)
            plan.onPeriod(fx, at);
        if (fx.needsClock())
            fx.clock();
        if (wetOnly)
            fx.blockprocessWet(l.data() + at, r.data() + at, n);
        else
            fx.blockprocess(l.data() + at, r.data() + at, n);
    }
}

// The effect and its twin (both readied, neither given values yet) get `values`, then
// plan.warm frames of noise, the burst, and `after` frames more.
inline ::testing::AssertionResult playsAsTwinGivenZeros(QLEffect& fx, QLEffect& twin, const std::vector<Setting>& values,
                                                        const Burst& burst, Entry entry, const RecoveryPlan& plan,
                                                        int after)
{
    std::vector<Setting> v = values;
    if (entry == Entry::Bypassed)
        v.push_back({-1, 0.0f});
    for (const Setting& s : v) {
        apply(fx, s);
        apply(twin, s);
    }
    const int total = plan.warm + after;
    std::vector<float> l = noise((size_t)total, 0x5eed1u), r = noise((size_t)total, 0x5eed2u);
    for (size_t i = 0; i < l.size(); ++i) {
        l[i] *= 0.5f;
        r[i] *= 0.5f;
    }
    const int burstEnd = plan.warm + burst.length < total ? plan.warm + burst.length : total;
    for (int i = plan.warm; i < burstEnd; ++i) {
        if (burst.channel != 1)
            l[(size_t)i] = burst.value;
        if (burst.channel != 0)
            r[(size_t)i] = burst.value;
    }
    std::vector<float> tl = l, tr = r;
    for (size_t i = 0; i < tl.size(); ++i) {
        tl[i] = std::isfinite(tl[i]) ? tl[i] : 0.0f;
        tr[i] = std::isfinite(tr[i]) ? tr[i] : 0.0f;
    }
    const bool wetOnly = entry == Entry::WetOnly;
    runEntry(fx, l, r, 0, total, wetOnly, plan);
    runEntry(twin, tl, tr, 0, total, wetOnly, plan);

    std::ostringstream what;
    what << describe(burst) << " through " << entryName(entry) << " at " << describe(v);
    const std::vector<float>* sides[2][2] = {{&l, &tl}, {&r, &tr}};
    for (int c = 0; c < 2; ++c) {
        const std::vector<float>& a = *sides[c][0];
        const std::vector<float>& t = *sides[c][1];
        int unlike = 0, silenced = 0, first = -1, last = -1, nonFinite = 0;
        for (int i = 0; i < total; ++i) {
            const float x = a[(size_t)i], y = t[(size_t)i];
            if (!std::isfinite(x))
                ++nonFinite;
            if (std::memcmp(&x, &y, sizeof x) == 0)
                continue;
            if (x == 0.0f && i >= plan.warm && i < burstEnd)
                continue;  // the burst's own frame, silenced at the hand-out
            if (first < 0)
                first = i;
            last = i;
            ++unlike;
            silenced += x == 0.0f && y != 0.0f;
        }
        if (nonFinite > 0)
            return ::testing::AssertionFailure() << what.str() << ": " << detail::kSide[c] << " hands out "
                                                 << nonFinite << " samples that are not finite";
        if (unlike > 0)
            return ::testing::AssertionFailure()
                   << what.str() << ": " << detail::kSide[c] << " " << unlike << " samples unlike the twin given zeros ("
                   << silenced << " of them silent where it sounds), frames " << first << " to " << last
                   << " (the burst at " << plan.warm << ")";
    }
    return ::testing::AssertionSuccess();
}

// Every burst of hostileBursts() at `settings` seeded settings (after the subject's own
// values, then `extra`), through the entry given (eachBurstCase).
inline ::testing::AssertionResult burstsPlayAsTwinGivenZeros(const Subject& s, Entry entry, int after,
                                                             const std::vector<Setting>& extra = {}, int settings = 4)
{
    return eachBurstCase(s, settings, extra,
                         [&s, entry, after](QLEffect& fx, QLEffect& twin, const std::vector<Setting>& values,
                                            const Burst& b) {
                             return playsAsTwinGivenZeros(fx, twin, values, b, entry, s.plan, after);
                         });
}

}  // namespace fxtest
