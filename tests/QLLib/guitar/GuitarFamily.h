#pragma once
// Every class of the guitar effects and echo reverbs as the shared judges take them: the
// mix among the values tried, and the second echo reverb playing with its shot value at 1.
#include <string>
#include <vector>

#include "QLLib/guitar/RevPelkarEco.h"
#include "QLLib/guitar/RevPelkarEcoShot.h"
#include "tests/QLLib/effects/RecoverySubjects.h"
#include "tests/QLLib/guitar/GuitarEffectsTestSupport.h"

namespace guitartest {

// Each with `plan` (a caller may tune one class's plan afterwards).
inline std::vector<fxtest::Subject> guitarSubjects(const fxtest::RecoveryPlan& plan = {})
{
    std::vector<fxtest::Subject> s;
    for (const Kind& k : allKinds())
        s.push_back({k.name, -1000, k.make, plan, true});
    s.push_back({"RevPelkarEco", -1000, [](QLSystemInfo& i) { return new RevPelkarEco(11, i, nullptr); }, plan, true});
    s.push_back({"RevPelkarEcoShot", -1000, [](QLSystemInfo& i) { return new RevPelkarEcoShot(12, i, nullptr); },
                 plan, true, {{3, 1.0f}}});
    return s;
}

// A test name without the underscores some class names carry.
inline std::string subjectName(const std::string& name)
{
    std::string n;
    for (char c : name)
        if (c != '_')
            n += c;
    return n;
}

}  // namespace guitartest
