#pragma once
// Every class of the filters family as a subject of the shared judges: the multi-type
// filter in each type and in vowel mode, the classic, the analog filter, and the direct
// filter in each mode (driven by an engine with a cutoff and a resonance per block, tried
// through a small effect that hands it its two values).
#include <string>
#include <vector>

#include "QLLib/filters/QLAnalogFilter.h"
#include "QLLib/filters/QLDirectFilter.h"
#include "QLLib/filters/QLVYRClassic.h"
#include "QLLib/filters/QLVYRFilter.h"
#include "tests/QLLib/effects/RecoverySubjects.h"
#include "tests/QLLib/filters/FilterTestSupport.h"

namespace flttest {

// The recovery judge's plan for the family: short decays, so a shorter run than an echo's.
inline fxtest::RecoveryPlan filterPlan()
{
    fxtest::RecoveryPlan p;
    p.warm = 1024;
    p.hold = 2048;
    p.settle = 4096;
    p.judged = 2048;
    return p;
}

inline std::vector<fxtest::Subject> filterSubjects()
{
    std::vector<fxtest::Subject> s;
    for (int t = 0; t <= 9; ++t)
        for (float vowel : {0.0f, 1.0f}) {
            const float type = 0.1f * (float)t;
            const std::string name = "VYRFilter_type" + std::to_string(t) + "_vowel" + std::to_string((int)vowel);
            s.push_back({name, -1000, [](QLSystemInfo& i) { return new QLVYRFilter(1, i, nullptr); }, filterPlan(),
                         true, {{2, type}, {3, vowel}}});
        }
    s.push_back({"VYRClassic", -1000, [](QLSystemInfo& i) { return new QLVYRClassic(1, i, nullptr); }, filterPlan(),
                 true});
    s.push_back({"AnalogFilter", -1000, [](QLSystemInfo& i) { return new QLAnalogFilter(1, i); }, filterPlan(),
                 true});
    for (int mode = 0; mode <= 4; ++mode)
        s.push_back({"DirectFilter_mode" + std::to_string(mode), -1000,
                     [mode](QLSystemInfo& i) { return new DirectFilterEffect(i, mode); }, filterPlan(), false});
    return s;
}

// The subject of that name (the first one when there is none).
inline const fxtest::Subject& familySubject(const std::string& name)
{
    static const std::vector<fxtest::Subject> all = filterSubjects();
    for (const fxtest::Subject& s : all)
        if (s.name == name)
            return s;
    return all.front();
}

}  // namespace flttest
