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
#include "tests/QLLib/effects/CallPatterns.h"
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

// The search's plan for a class: the family's (every class, the classic's too, held to its
// bound), with the bound a class's own law needs where the search's free timing finds peaks
// past the family's.
inline fxtest::CallPatternPlan searchPlan(const fxtest::Subject& s)
{
    fxtest::CallPatternPlan plan;
    // The direct filter's resonant band-pass takes its new coefficients at once, its states
    // kept (and scaled down where the new pair would read them as more energy). Switched
    // between a narrow peak (Cutoff 0.047, 58 Hz, Resonance 1: a gain of about 17 over a band
    // of 3.5 Hz) and a wide low one (0 and 0) on every call, it is a filter whose input weights
    // alternate frame by frame: that mixes the noise near half the rate, where the band-pass's
    // input difference is loudest, down into the narrow band, which rings it out. On 1-frame
    // calls that is 9.6 times the narrow band's held level at 22.05 kHz, 8.1 at 44.1, 6.4 at
    // 48 and below the held level at 96 kHz; flipped once a period for six periods in seven
    // (seed 11101 draw 693) 4.5 times. None of it grows (60 s of each stay level from the
    // first second), and it ends with the flips: a stable pair at every setting, moved faster
    // than any hand moves it.
    if (s.name == "DirectFilter_mode1")
        plan.few = 12.0;
    // The analog filter feeds its ladder's output back at about unit gain below its corner,
    // the 30 Hz low cuts keeping the loop just short of ringing on: held, it lifts the band
    // between about 50 and 150 Hz up to 21 times, and what it hears there reaches the
    // ladder's clipping. A tone far above its corner (4908 Hz, 0.0116 of it passing at
    // Frequency 0.43, 48 kHz) or an impulse train, heard while the corner moves at the pace
    // of the flips, leaves sidebands of itself in that band: the loop plays them up to the
    // level its values give on noise (6.1 where the tone held gives 0.14 and noise 6.0); the
    // draws that showed it fall away once the input stops, the moves going on. Frequency
    // flipped between far values every few hundred frames or faster can also keep the loop
    // ringing at the ladder's clipping once anything excites it (8 to 9.4, where no setting
    // held rings on below 96 kHz): that ring stays within the level its values give on
    // noise, so this reference does not see it, and the loop has no guard of its own yet.
    if (s.name == "AnalogFilter")
        plan.spreadsItsInput = true;
    return plan;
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
