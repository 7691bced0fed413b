#pragma once
// The effects family's subjects: every basic effect class (each attribute it runs in) with
// the values it plays at and the recovery plan its laws need. The recovery and the
// call-pattern tests run over this one list.
#include <functional>
#include <string>
#include <vector>

#include "QLLib/effects/QL3StateFilter.h"
#include "QLLib/effects/QLAmp.h"
#include "QLLib/effects/QLBtest.h"
#include "QLLib/effects/QLChorus.h"
#include "QLLib/effects/QLDelay.h"
#include "QLLib/effects/QLEQ.h"
#include "QLLib/effects/QLFlanger.h"
#include "QLLib/effects/QLLofi.h"
#include "QLLib/effects/QLLoop.h"
#include "QLLib/effects/QLPhaser.h"
#include "QLLib/effects/QLPitcher.h"
#include "QLLib/effects/QLReverb.h"
#include "QLLib/effects/QLReverb2.h"
#include "QLLib/foundation/QLLIB.h"
#include "tests/QLLib/effects/CallPatterns.h"
#include "tests/QLLib/effects/RecordingLoop.h"
#include "tests/QLLib/effects/RecoverySubjects.h"

namespace fxtest {
namespace effects {

// The amp's parameters act per call, like modulation: its owner sets them every period.
inline void everyPeriod(QLEffect& fx, int)
{
    for (int i = 0; i < fx.numParams; ++i)
        fx.setParameter((unsigned int)i, fx.values[i]);
}

inline RecoveryPlan longPlan(int settle) { return shortPlan(settle); }

inline std::vector<Subject> subjects()
{
    std::vector<Subject> s;
    auto add = [&](const std::string& name, int attribute, std::function<QLEffect*(QLSystemInfo&)> make,
                   RecoveryPlan plan) { s.push_back({name, attribute, std::move(make), plan, true}); };
    RecoveryPlan amp = shortPlan();
    amp.onPeriod = everyPeriod;
    // A pan at 1 (a value inside 0..1) silences the right channel by its law.
    amp.silentBlocksAllowed = true;
    add("Amp", -1000, [](QLSystemInfo& i) { return new QLAmp(1, i); }, amp);
    add("EQ", -1000, [](QLSystemInfo& i) { return new QLEQ(1, i); }, shortPlan());
    // A far pitch moves the read offset, which runs on at the same step once set back: the
    // taps read from another point of the span than the twin's for good.
    RecoveryPlan pitcher = shortPlan();
    pitcher.sameSamples = false;
    add("Pitcher", -1000, [](QLSystemInfo& i) { return new QLPitcher(1, i); }, pitcher);
    add("Btest", -1000, [](QLSystemInfo& i) { return new QLBtest(1, nullptr, i); }, shortPlan());
    // The reverbs' Size stays at 0.5 under the seeded settings of the input bursts: a
    // burst of 1000 rings 66 dB over the noise, and at the top Sizes the tank's law takes
    // many seconds to bring that below the twin's tail (about 1.5 s at 0.5).
    s.push_back({"Reverb", -1000, [](QLSystemInfo& i) { return new QLReverb(1, i); }, longPlan(88200), true,
                 {{0, 0.5f}}});
    // A far mix scales the tank's input and its output at once: the output takes the new
    // gain at once, the tank's own build-up to it lasts about a third of a second, which the
    // judge of growth must not take for a loop running away. The tank then holds up to 60 dB
    // over its usual level, which takes about 1.5 s to fall below the twin's tail.
    RecoveryPlan reverb2 = longPlan(88200);
    reverb2.hold = 16384;
    s.push_back({"Reverb2", -1000, [](QLSystemInfo& i) { return new QLReverb2(1, i); }, reverb2, true, {{0, 0.5f}}});
    // The lo-fi draws its noise from the library's shared generator: seeded from the frame
    // at every period, the effect and its twin draw the same noise. Without a hold (SampleRate
    // 0) no hold grid's phase outlives a far SampleRate.
    // The seed is the frame scrambled: the generator only multiplies, so seeds a period apart
    // (1 + frame) give draws at one place in the period that step by a constant from period
    // to period, and a hold whose length is a whole number of periods (80 frames at SampleRate
    // 1) took the first draw after each seed, 16807 (1 + frame) / 2^31, below one step of the
    // quantiser for the first half second: the reference held such sets silent where they
    // play their noise.
    // A far Noise drives the distorted copy's high-pass stage far, which decays by its own
    // law for about a third of a second.
    RecoveryPlan lofi = longPlan(22050);
    lofi.onPeriod = [](QLEffect&, int frame) {
        uint32_t h = (uint32_t)frame * 0x9e3779b1u;
        h = (h ^ h >> 16) * 0x85ebca6bu;
        QLLIB::setRandStart((int)((h ^ h >> 13) >> 1 | 1u));
    };
    s.push_back({"Lofi", -1000, [](QLSystemInfo& i) { return new QLLofi(1, i); }, lofi, true, {{1, 0.0f}}});
    // A far Resonance (damping 0.01) or a burst of 1000 into a low cutoff rings by the
    // stage's law for a few thousand frames.
    for (int a : {0, 2})
        add("SVFFilter" + std::to_string(a), a, [](QLSystemInfo& i) { return new QL3StateFilter(1, i); },
            longPlan(11025));
    // A far rate moves the LFO phase (and the chorus's LFO stands while its mix is at 0 or
    // below): once set back it sweeps as the twin's does, from another point of its cycle.
    RecoveryPlan lfo = longPlan(8192);
    lfo.sameSamples = false;
    for (int a : {0, 1}) {
        add("Flanger" + std::to_string(a), a, [](QLSystemInfo& i) { return new QLFlanger(1, i); }, lfo);
        add("Chorus" + std::to_string(a), a, [](QLSystemInfo& i) { return new QLChorus(1, i); }, lfo);
        // A far Feedback holds the loop gain at 1, where the all-pass chain (a gain of 1 at
        // every frequency) integrates what it is fed: its level wanders as a random walk
        // does (up to six times between the judged eighths of the hold; over 20 s it
        // wanders between 25 and 200 times the input's level), without running away.
        RecoveryPlan phaser = lfo;
        phaser.growth = 8.0;
        add("Phaser" + std::to_string(a), a, [](QLSystemInfo& i) { return new QLPhaser(1, i, nullptr); }, phaser);
    }
    for (int a : {0, 1, 2}) {
        // A short echo (at 480 bpm 25 ms free, a 1/128 synchronised, a low note) lets what the
        // hostile values left die away within the settle.
        // Free and note times glide: the read position changes speed until it reaches the
        // new distance, which takes the glide to a long time (nearly stopping the read) about
        // 10,000 frames, and the read step keeps its last value once there, so that the echo
        // hunts around its distance for good (its tempo-synchronised time is set at once).
        RecoveryPlan delay = longPlan(22050);
        // From the values at 0.5 to the short echo the read glides for about 3,000 frames
        // in the note mode before it sounds: the hostile values come once the echo plays.
        delay.warm = 4096;
        if (a != 1) {
            delay.hold = 32768;
            delay.sameSamples = false;
        }
        s.push_back({"Delay" + std::to_string(a), a, [](QLSystemInfo& i) { return new QLDelay(1, i); }, delay, true,
                     {{0, a == 1 ? 0.3f : 0.05f}}, 480.0});
        // Direction 1 plays it at full speed. At 480 bpm the loop (882 frames free at Size 0.2, a 1/16 synchronised) wraps while the
        // values are set; it plays what it captured after the trigger, which no value changes.
        // XFade comes again after Size: its length is a share of the loop as it stands then.
        RecoveryPlan loop = shortPlan();
        loop.hold = 6144;
        // The capture that prepare() starts fills two bars (a second at 480 bpm): until it
        // has, a far Direction reads ahead of it into silence that no twin plays.
        loop.warm = 45056;
        // The loop stands while its mix is at 0 or below, and a far Size or Direction moves
        // its read position: once back it plays its loop from another point.
        loop.sameSamples = false;
        s.push_back({"Loop" + std::to_string(a), a, [](QLSystemInfo& i) { return new fxtest::RecordingLoop(i); }, loop, true,
                     {{0, a == 1 ? 0.4f : 0.2f}, {1, 1.0f}, {2, 0.5f}}, 480.0});
    }
    return s;
}


// The searching judge's plan for a class of the family (CallSearch.h): the common bounds,
// with what a class's own law needs.
inline CallPatternPlan effectsSearchPlan(const Subject& s)
{
    CallPatternPlan plan;
    // The state-variable filter at its lowest Cutoff (a step of 6.4e-5 in the free mode)
    // hardly moves its states: what the stage held when the Cutoff fell there rings on at
    // about half a hertz, falling by f q of its energy a frame, 60 dB in 490 s at Resonance 1
    // (about 20 s on the note curve at 96 kHz), against a held level of a few thousandths, as a
    // lone move from a loud resonant setting plays it (2.9 a second and more after Cutoff and
    // Resonance 1 fell to Cutoff 0 at 48 kHz). So every set a draw played before a stretch
    // bounds it. A Cutoff moved while a tone plays slips the stage's phase against the tone
    // (held at the lowest Cutoff, the stage waits while the tone runs on) and puts sidebands
    // of the tone where the stage rings: the tone plays up to what a tone at the stage's
    // resonance gives (22.5 where a tone of 7138 Hz held gives 5.5, noise 9.7; 42.7 where a
    // tone of 6620 Hz held gives 7.4, a tone at that set's resonance 50.6 and one swept over
    // the band 32.5; the stage falls away once the tone stops, the moves going on).
    if (s.name.rfind("SVFFilter", 0) == 0) {
        plan.ringsOn = 600.0;
        plan.spreadsItsInput = true;
    }
    // The reverb's tank runs the same whatever its Strength (how much of it is heard) and its
    // Cutoff (the wet high-pass stage, whose states hold what it keeps from the output): what
    // the tank built up under one set is heard under the Strength and Cutoff of the next, so
    // each set is also held at every Strength and every Cutoff the draw visits. A tone of
    // 3605 Hz at 48 kHz, Size and Strength flipped 1/0 and 0/1 (one call in six): 2.64, where
    // the sets held give 0.37 and 0.31 and Size 1 held at Strength 1 gives 1.13 (the tone on
    // a comb's resonance). A tone of 1187 Hz at 96 kHz, every value flipped 0.98 / 0.17 (one
    // call in seven): 5.44, where the sets held give 0.066 and 0.43 and the first held at
    // Cutoff 0.17 gives 4.67 (at Cutoff 0.98 the stage's states carry the tone it cuts, and
    // hand it out when the Cutoff falls). The tank cannot pump: each comb's damping store
    // blends what it held with what its line gives (Damp in 0..1), and the line takes that
    // times the feedback plus the input, at any switch. At Cutoff 0 (frequency 0) the stage
    // stands and hands out what its states held as a constant for as long as the Cutoff
    // stays there, as a coupling capacitor whose corner falls keeps its charge: 0.059 at
    // Strength 0 after a burst of moves at Strength 1 (the set held gives 7e-7), 0.14 after a
    // lone move of Cutoff from 1 to 0 at the middle Strength and mix, 0.087 to Cutoff 0.05.
    if (s.name == "Reverb")
        plan.paths = {1, 4};
    // The second reverb runs the same tank and wet stage: at Cutoff 0 the stage stands and
    // hands out what it held under Strength 1 while Strength rests at 0, whose set held plays
    // the dry signal alone. Strength, Cutoff and Damp flipped 1 / 0 on every call at 96 kHz,
    // resting at 0 between bursts: 1.85 for as long as the rest, where that set held gives
    // 0.41, the set it left 2.82 and Strength 1 at Cutoff 0 2.28. Nothing grows: bursts of 16
    // to 3456 frames peak at the level of the set they leave (2.82), runs of 6 and 12 s alike.
    if (s.name == "Reverb2")
        plan.paths = {1};
    // The lo-fi's sample-and-hold keeps what it took before the quantiser, which steps it at
    // each frame's Bit: a sample taken under one set plays under the next set's Bit for up to
    // 80 frames, and the quantiser hides whatever lies under its step. So each set is also
    // held at every Bit the draw visits. Bit and Noise flipped together between 1 / 0.52 and
    // 0 / 0 every period on silence, SampleRate 0.61 / 0.94: held, each set plays nothing
    // (the noise under Bit 1's step, no noise at Bit 0); the moves play Noise 0.52's samples
    // through Bit 0 (0.29, where that set held gives 0.28; SampleRate 0, no hold, plays
    // nothing).
    if (s.name == "Lofi")
        plan.paths = {0};
    // The phaser's sweep carries its place from set to set: at Rate 0 it stands wherever the
    // set before left it, and the chain's notches and feedback peaks stand with it. A set at
    // the top Feedback and Stages held on a tone of 1138 Hz at 96 kHz plays from 0.43 to 1.55,
    // as the sweep stands; held from the sweep's start, 0.50, where the draw that left it
    // elsewhere plays 2.14 (seed 121 draw 2463). On noise a set plays every peak it has, so
    // the tone's sets are held on noise as well.
    if (s.name.rfind("Phaser", 0) == 0)
        plan.spreadsItsInput = true;
    // The flanger's and the delay's lines at a high feedback hold a tone at up to
    // 1 / (1 - feedback) times its level where it fits the comb's teeth, and next to nothing
    // between them; the reverb's combs do the same to a low tone. A move that changes the
    // line's time (the flanger's rate, its LFO standing wherever it was at rate 0; the delay's
    // time gliding) lands the tone on a tooth, or reads across what the line holds: a tone
    // plays up to its best held gain, and what the moves carry spans the band as noise does
    // (a flanger at rate 0 after one move at its worst moment: 11.4 where the set held on the
    // tone gives 0.58, on noise 6.1 and the tone swept 9.8; flips of every value 2.2 to
    // 6.8 times the sets held on the tone, within 4 of those held on noise or swept, and the
    // same moves on noise stay at the noise's held level). It does not grow with the number
    // of moves (runs four times as long peak within 1.1 times, the reverb's 1.45 below its
    // swept level). The first reverb's combs alike: a tone of 76 Hz at 48 kHz, Size flipped
    // 0.92 / 0.66 every period and Width 0.25 / 0.75 (seed 131 draw 180), 0.33 in the first
    // second and 0.25 a second over 20 s, where the sets held on the tone give 0.05 and the
    // same moves on noise 0.86 to 1.07.
    // The synchronised delay stretches what its line holds into each new time, by its law:
    // the stretched tone plays a tooth of the comb the same way (a tone of 1069 Hz at 44.1
    // kHz, every value flipped every 6 and 2 periods: 3.04, where the sets held on the tone
    // give 0.62 and on noise 3.42; over 4 s 3.04, 2.35, 2.88, 2.26 a second, no growth).
    if (s.name.rfind("Flanger", 0) == 0 || s.name == "Delay0" || s.name == "Delay1" || s.name == "Reverb" ||
        s.name == "Reverb2")
        plan.spreadsItsInput = true;
    // The free delay's time flipped between a long and a short one every period settles
    // where the glide toward the short one reads at twice the write's pace for a period
    // and the glide toward the long one all but stands for the next (at 96 kHz, 480 bpm a
    // distance between 256 and 272 frames that no held time has): a comb no held set plays,
    // whose tone is read an octave up half the time, near where the Cutoff's stage at 1
    // rings. A tone on one of its teeth rings up in the line by the loop's law, toward
    // 1 / (1 - 0.98) times its level, where the sets held on it, on noise and swept play it
    // between teeth: a tone of 7878 Hz at 96 kHz, every value flipped every period: 15.1,
    // where the loudest set held gives 3.55 (4.3 times). It rises with the number of moves
    // (0.93 after 32, 4.3 after 128, 15.7 after 512, 17.9 after 2,048 and still after 8,000)
    // and stops there: no growth over 4 s; a lone move at any moment plays 0.5. Over tones
    // every 37 Hz from 200 Hz to 20 kHz under the same flips the worst is 3.4 times the held
    // level at 22.05 kHz, 2.3 at 44.1, 6.7 at 48 and 6.5 at 96 kHz.
    if (s.name == "Delay0")
        plan.fewOnTone = 7.0;
    // The note delay's lines are a few frames to a period of the note long, so that the
    // comb's tooth at 0 Hz is wide: a low tone rings up in the line to nearly 1 / (1 -
    // feedback) times its level under a set held, while the Cutoff's high-pass stage, which
    // sits on what is heard and not in the loop, hides it (a tone of 92 Hz at 44.1 kHz with
    // every value at 1 plays 0.40, where that line heard at Cutoff 0 plays 12.2). A move
    // reads the line anew and the stage hears its step: a lone move of Delay plays up to 24,
    // every value flipped 23.6 (no growth over 12 s). The line runs the same whatever the
    // Cutoff, so each set is also held at every Cutoff the draw visits.
    // Its time glides as the free delay's does, and carries a tone across the band the same
    // way (a tone of 46 Hz at 44.1 kHz, Delay flipped 0 / 1 every 11 and 1 calls: 1.27, where
    // the sets held on the tone give 0.23 and on noise 2.01; no growth over 4 s).
    if (s.name == "Delay2") {
        plan.paths = {3};
        plan.spreadsItsInput = true;
    }
    return plan;
}

}  // namespace effects
}  // namespace fxtest
