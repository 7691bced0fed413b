#pragma once
// Every class of the filters family as a subject of the shared judges: the multi-type
// filter in each type and in vowel mode, the classic, the analog filter, and the direct
// filter in each mode (driven by an engine with a cutoff and a resonance per block, tried
// through a small effect that hands it its two values).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "QLLib/filters/QLAnalogFilter.h"
#include "QLLib/filters/QLDirectFilter.h"
#include "QLLib/filters/QLVYRClassic.h"
#include "QLLib/filters/QLVYRFilter.h"
#include "QLLib/foundation/QLSystemInfo.h"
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

// How long the classic rings on at its values: the time its slowest stage pair (the first
// low-pass's, the second's, the band-pass's and the high-pass's, as a clock reads them) takes
// to fall 60 dB without input; a pair that stops or does not settle rings on for ever.
inline double classicRingsOn(QLEffect& readied)
{
    QLVYRClassic& c = dynamic_cast<QLVYRClassic&>(readied);
    c.clock();
    const float f1 = c.frequencyCoeff < QLVYRClassic::kFirstLowPassMaxF ? c.frequencyCoeff : QLVYRClassic::kFirstLowPassMaxF;
    const double slowest = std::max({qlStageGrowthPerFrame(f1, 0.45), qlStageGrowthPerFrame(c.frequencyCoeff, c.lowpassDamping),
                                     qlStageGrowthPerFrame(c.frequencyCoeff, c.bandpassDamping),
                                     qlStageGrowthPerFrame(c.highpassFrequency, c.highpassDamping)});
    return slowest < 0.0 ? std::log(1000.0) / -slowest / (double)c.systemInfo->sampleRate : HUGE_VAL;
}

// The search's plan for a class: the family's (every class, the classic's too, held to its
// bound), with the bound a class's own law needs where the search's free timing finds peaks
// past the family's.
inline fxtest::CallPatternPlan searchPlan(const fxtest::Subject& s)
{
    fxtest::CallPatternPlan plan;
    // The direct filter's resonant band-pass takes its new coefficients at once, its states
    // kept; a switch adds no more than they earned, and a stay lends at most e (QLSwitchEnergy.h,
    // the band-pass's family). Switched from a wide band to a narrow one after a stay, it rings
    // what the wide band left in its states through the narrow one, louder than the narrow
    // band plays its input held, where its law plays far louder still: Cutoff 1 at Resonance 0
    // for a call, then Cutoff 0 at Resonance 1 for ten (48 kHz, seed 8403 draw 2319) 5.0 times
    // the narrow band's held level (0.32 against 0.065; the law 58.7), both flipped every
    // call on 64-frame calls with onsets of rest (44.1 kHz, draw 2281) 9.2 times (the law
    // runs away). Within four times, 14 of 22,969 drawn rows were not; within twelve, none of
    // 21,513 (seed 8402).
    if (s.name == "DirectFilter_mode1")
        plan.few = 12.0;
    // The filters' stages ring down once the input stops, whatever the moves. The multi-type
    // filter's type or mode turns to stages that stopped where they stood when another ran,
    // and a mix that arrives at 0 stops them all (the block passes by): they ring on from
    // there once they run again. Two loops are left out: the analog filter's, whose frequency
    // moved at about twice its resonance is pumped to where its stages clip, as its law is,
    // and the direct filter's ladder (mode 4), which takes its new coefficients at once, its
    // states kept: moved on short calls, both go on at their clip's level through the silence
    // (5.7 to 7.5 and about 0.8 to 0.94, where their sets held fall to nothing).
    plan.fallsSilent = s.name != "AnalogFilter" && s.name != "DirectFilter_mode4";
    if (s.name.rfind("VYRFilter", 0) == 0)
        plan.wakes = {2, 3, -1};
    // Its coefficients change at once, the states kept: a switch hears the tone's value of
    // the moment as a step, which rings the new band out. Cutoff 0 (20 Hz) with Resonance
    // flipped between 0 and 1 on a tone of 5,891 Hz (seed 3 draw 1034) rings at about 0.2
    // from the switch where either setting held plays the tone at 0.0017; a single move at
    // the tone's peak does the same, and the rings do not grow from switch to switch.
    // The ladder (mode 4) takes its new coefficients at once as well, its states kept. Its
    // cutoff flipped between 0.875 and 0.359 on every 1-frame call at 96 kHz and its
    // resonance between the same every four periods, over an impulse every 1,535 frames
    // (seed 191 draw 4536): each impulse's ring stepped on every frame plays 0.79, where the
    // sets held play the train at 0.15 and noise at up to 0.87; the same moves on noise play
    // 0.94, and 20 s of them peak at 0.79 in every second.
    if (s.name == "DirectFilter_mode1" || s.name == "DirectFilter_mode4")
        plan.stepsOnSwitch = true;
    // Modes 0, 2 and 3 glide to their new coefficients across the block: a resonance swept
    // between two cutoffs passes every cutoff between, and a tone among them rings at the
    // resonance's gain. Cutoff flipped between 1 and 0 every period at Resonance 1 on a tone
    // of 6,021 Hz (mode 0, seed 3 draw 321) peaks at 2.23, where the cutoff of 0.634 that
    // puts the resonance on the tone, held, plays it at 2.75.
    if (s.name == "DirectFilter_mode0" || s.name == "DirectFilter_mode2" || s.name == "DirectFilter_mode3")
        plan.glides = true;
    // The high-pass (mode 0) and the low-pass (mode 2) moved at the pace of the flips put
    // sidebands of a tone into their band, where the held response that hides the tone
    // plays it loud, and the resonance rings them up over some tens of moves. The low-pass
    // at a low cutoff and high resonance, ramped on every 1-frame call at 22.05 kHz (a tone
    // of 5,073 Hz, seed 12 draw 185): up to 0.119 over 3 s, where the sets held play the
    // tone at 0.0107, noise at 1.10 and the tone swept at 2.14; one move at its worst
    // moment played 0.013, 16 moves 0.083, 64 and more 0.109, level over 12 s (before the
    // steps of a move on a short call were read about the input's part).
    // Flipped every period at 96 kHz (3,216 Hz, seed 12 draw 3674): 0.20 against 0.019 on
    // the tone, 0.11 on noise, 0.86 swept; one move 0.026, 16 moves 0.17, level after. The
    // high-pass with cutoff and resonance flipped 1/0 on every call of random length at
    // 48 kHz (454 Hz, seed 5 draw 37812, 1 s): 3.19, where the sets held play the tone at
    // 0.53 and noise or the tone swept at up to 6.64. The same moves on noise stay within
    // their held level; without the switch guards the three rows play 0.145, 0.203 and 4.07.
    if (s.name == "DirectFilter_mode0" || s.name == "DirectFilter_mode2")
        plan.spreadsItsInput = true;
    if (s.name == "VYRClassic") {
        // Its low-pass, band-pass and high-pass run whatever typ10 picks, and what the one
        // hidden builds is heard once typ10 turns to it. Every value flipped on every call
        // after a stay (48 kHz, seed 3 draw 243) moves from the low-pass at f 1, res 0 to the
        // high-pass at f 0, res 1: the high-pass stages, loud at f 1 (7.41 held there), stop at
        // f 0 and play what they hold, 5.64, where the sets' own responses are 1.19 and 0.5.
        plan.paths = {1};
        // Its stages stop at f 0 (a cutoff of 0 Hz) and, near it, take seconds to fall: what
        // they held when f came down plays on for as long as f stays (at 96 kHz, seed 3 draw
        // 265, 1.89 in the silences after a burst that left f at 0, on for seconds).
        plan.ringsOnAt = classicRingsOn;
        // f takes effect at once and the dampings at the next clock, so f and resonance moved
        // together between clocks play the new f with the dampings of the values before until
        // the clock: from f 0, res 1 to f 1 at 22.05 kHz a band-pass pair of f 1.0 and damping
        // 0.12 (a peak near 3.7 kHz), where every resonance held at f 1 has a damping of 1.
        // One such move on a tone of 3,484 Hz at the worst moment of a period peaks at 9.8
        // (the louder set held plays 0.45 on that tone, 1.9 on noise); flipped on every call
        // with a clock a period, the stages at f 0 stop and keep what the pair built and the
        // next move builds on it: 16 at 3 flips, 23 at 16 and 27 from 256 on, within 1.5
        // times that pair held (18.6 on the tone, 19 on noise). The switches' credit plays no
        // part (capped at 0.5 instead of 4, the same flips peak at 27.1). At 96 kHz the pair
        // is f 0.82 with damping 0.12 (16 held on noise): seed 4 draw 836 (6.2 on a tone) and
        // seed 1 draw 665 (4.8 on noise), f and resonance flipped against each other after a
        // stay; seed 4 draws 585 and 1125 and seed 1 draws 233 and 475 on tones.
        plan.crosses = true;
        // At f 1 its pairs stand next to the edge, ringing near the Nyquist frequency: held on
        // noise they play it at 122 (48 kHz, res 1, the high-pass), held on a tone of 5,796 Hz
        // at 0.029. A lone move onto them from a set held 0.5 s (f 0 to 0.95, set at a clock,
        // where the switch's credit lets the law play) rings them at 0.5 to 28 on that tone,
        // the unguarded filter the same: what a tone shows of such a set is not its level.
        plan.spreadsItsInput = true;
    }
    // The analog filter feeds its ladder's output back at about unit gain below its corner,
    // the 30 Hz low cuts keeping the loop just short of ringing on: held, it lifts the band
    // between about 50 and 150 Hz up to 21 times, and what it hears there reaches the
    // ladder's clipping. A tone far above its corner (4908 Hz, 0.0116 of it passing at
    // Frequency 0.43, 48 kHz) or an impulse train, heard while the corner moves at the pace
    // of the flips, leaves sidebands of itself in that band: the loop plays them up to the
    // level its values give on noise (6.1 where the tone held gives 0.14 and noise 6.0); the
    // draws that showed it fall away once the input stops, the moves going on. Frequency
    // flipped between far values every few hundred frames or faster once pumped the loop to
    // the ladder's clipping (8 to 9.4) after its input stopped; the filter's own bound on its
    // loop brings that down once the input stops (QLAnalogFilterFlipsTest). While it hears
    // noise, Frequency moved between a low value and one near where the loop starts to ring
    // (0.2 to 0.36), flipped or swept on a sine alike, at about twice the loop's resonance
    // (some 75 to 100 Hz), pumps the loop up to its clipping, where the held sets play far
    // less: flips every 256 frames between 0 and 0.2 at 48 kHz play 5.5 (0.51 held), every
    // 112 between 0 and 0.3 at 22.05 kHz 6.0 (0.76), a sine of 75 Hz over the latter 5.7;
    // none of it grows, and a lone flip between the same sets plays no more than they do held
    // (2.3 where 0 and 0.36 play 1.65 in a second and 2.4 in ten at 22.05 kHz). The loop
    // clipped is the level the top Frequency held plays on noise (7.0 to 7.5 up to 48 kHz,
    // the pumped loop 9.9 at most), which joins the reference (seed 101 draw 4175: 7.15 from
    // sets held at 1.65).
    if (s.name == "AnalogFilter") {
        plan.spreadsItsInput = true;
        plan.alsoHeld = {{{0, 1.0f}, {1, 1.0f}}};
    }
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
