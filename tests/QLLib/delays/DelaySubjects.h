#pragma once
// Every delay and Tamo effect as a subject of the call-pattern judges, and the plan of the
// seeded search for each (CallSearch.h): the test of the family and the fuzz target share
// them.
#include <vector>

#include "tests/QLLib/delays/DelayTestSupport.h"
#include "tests/QLLib/effects/CallPatterns.h"

namespace delaytest {

// The delays as subjects, at a tempo that keeps their lines short.
inline std::vector<fxtest::Subject> callSubjects()
{
    std::vector<fxtest::Subject> v;
    for (const delaytest::Maker& m : delaytest::everyDelay()) {
        fxtest::Subject s{m.name, -1000, m.make, {}, true};
        // A fast tempo keeps the synchronised lines short, so that echoes (and whatever a
        // flip fed into them) come round several times within the frames judged.
        s.bpm = 480.0;
        v.push_back(s);
    }
    return v;
}

// The plan of the seeded search (CallSearch.h).
inline fxtest::CallPatternPlan searchPlanFor(const fxtest::Subject& s)
{
    fxtest::CallPatternPlan p;
    if (s.name.rfind("FilterDelay", 0) == 0) {
        // "Size" moved glides the line through every length between its ends, the shortest
        // echo among them, and a draw that plays wet there with the feedback high hears that
        // echo come round many times within a second, where its held ends (a long line, or
        // the dry signal) have barely begun to sound: the shortest echo at top feedback,
        // wet, joins the held reference.
        p.alsoHeld = {{{0, 1.0f}, {1, 1.0f}, {2, 1.0f}, {3, 1.0f}, {-1, 1.0f}}};
    }
    if (s.name == "FilterDelay") {
        // Size, Tone, Resonance and the mix flipped together every few calls of random
        // length: each Size move glides the read across the line within a period, and the
        // read, no longer white noise, drives the resonant filter (switched to its narrow
        // peak at the same moment) harder than the steady noise of any held set. The peak is
        // 5 to 11 at every rate; the held level of the shortest echo wet is lowest at 48 kHz
        // (1.15 against 2.1 at 44.1 and 5.9 at 96 kHz), so the ratio is highest there. Over
        // 160 runs of such flips (four rates, five duties, both random call lengths) it is
        // up to 6.1 within 12 s (the longest the search runs a draw), and one crest in 20 s
        // reaches 9.1 (10.5 against 1.15); 1,550 drawn patterns of 10 minutes of search
        // stay within 3.7. The same with the feedback at 0, and the same with no switch
        // allowance: neither the loop nor the switch guard's credit. It does not grow (20 s
        // runs swing from second to second with no trend); a runaway passes any bound.
        p.few = 10.0;
        // On a tone the line at top feedback holds it at several times its level where the
        // echoes add up, and the filter tuned elsewhere hides it, as in the synchronised
        // delay below: every value flipped on calls of random length after a stay (48 kHz,
        // 1,028 Hz, seed 6 draw 1124) peaks at 7.63 where the sets held on the tone play
        // 0.50, and within `few` of the same sets held on noise.
        p.spreadsItsInput = true;
        // The longest line ("Size" 0, 4 bars: 2 s at this tempo) and the top feedback, in
        // different sets, come back in step with the line where the pattern's cycle divides
        // it (at 48 kHz 96,000 frames are 1,200 cycles of five periods): what is written while
        // the feedback is up reads what was written 2 s before at the same point, a 2 s loop
        // at 0.9 that no set visited holds. Every value and the mix 0 for four periods and 1
        // for one (seed 81 draw 2231) builds up over about 40 s to 7 to 14 a second (16.7 in
        // 180 s) and stays, where the longest line at the top feedback, wet, held 60 s plays
        // 7.86 (and the sets visited 1.16): the loop at 0.9 fills as held; its twofold is the
        // resonance moved on a line of noise (5.8 against 2.3 held with the feedback at 0),
        // the same with no switch allowance. Every value flipped each period in bursts after
        // rests (seed 81 draw 4590, 96,000 frames 3,000 cycles of two periods) crests at 5.2
        // over 180 s, with no trend, where the run on's last second crested. The line's power
        // fills within a hundredth after 22 of its lengths at 0.9 (44 s): each set is also
        // held with the length or the feedback of another set the draw visits, for 60 s. A
        // tone in the shortest echo filled at the top feedback and glided onto the filter's
        // peak (seed 82 draws 5227 and 12767, 2,809 and 3,563 Hz) peaks at 21.5 and 27.5 over
        // 60 s, 2.7 and 3.2 times the line filled (8.55 at 44.1 kHz), falling after its stay:
        // within `few` of it.
        p.loop = {0, 1};
        p.fillsFor = 60.0;
    }
    if (s.name == "FilterDelaySynced") {
        // Its line loops as the unsynced one's does: every value flipped with a duty of one
        // period in four or eight at 22.05 kHz (seed 121 draws 551 and 7080) reads what the
        // line wrote under another set's length and feedback, and builds up within 5 s to 3 to
        // 7 a second (4.1 times the sets visited held), with no trend over 60 s.
        p.loop = {0, 1};
        p.fillsFor = 60.0;
        // On a tone the line at top feedback holds it at up to eight times its level (the
        // echoes add up where the tone fits the line), while the filter, tuned elsewhere,
        // plays a tenth of that: the held output hides most of what the line holds. "Size"
        // moved glides the read across the line within a period, and that read, no longer a
        // tone, rings the filter's narrow peak; the filter moved reads its states anew. Flips
        // of every value, or walks, peak at up to 20 times the held level, and a stay at the
        // top followed by a burst of flips every period at 48 times (26.2 against 0.55,
        // 48 kHz, 5,881 Hz; 10 times with "Size" held), the most of about 52,000 draws on a
        // tone or an impulse train from seven seeds (impulses: at most 2.13 times). Neither
        // switch guard plays a part there: those rows peak the same to four figures with both
        // removed, or with the cap of a stay at 2 or 6 nats. It does not grow. Every such row
        // stays within `few` of the same sets held on noise (the read that glides, and the
        // states read anew, play the line's content across the filter's band), so the tone's
        // and the impulse train's sets are held on noise as well.
        p.spreadsItsInput = true;
        // But a tone the line fits, held at the top feedback, fills the line to up to
        // 1 / (1 - 0.9) = 10 times its level, and a move of "Size" glides the read across it:
        // the glide shifts the tone's pitch onto the filter's peak, which at the top of "Tone"
        // and "Resonance" plays up to 7.4 times what it hears (44.1 kHz). A stay at the top on a
        // 959 Hz tone followed by one move of "Size" alone, no filter move at all, peaks at
        // 24.1; with every value ramped in steps on 7-frame calls at 29.5 (seed 71 draw 7542),
        // 36.75 on a 512 Hz tone, where the loudest set held on noise plays 4.62: 8.0 times,
        // the most such a tone can give (10 x 0.5 x 7.41 = 37.05). At the other rates the
        // peak's gain against the held level is lower (4.2 at 22.05, 3.6 at 48 kHz). The
        // stage guards play no part (the same peak to five figures with the energy guard
        // removed; 31.7 with the edge guard removed too, as the tree before the guards), and
        // it does not grow: 1, 2 and 4 s of moves after the stay peak the same. So draws on a
        // tone are bounded by 8.5 times the held level; impulse trains and noise keep `few`.
        p.fewOnTone = 8.5;
    }
    if (s.name == "DoubleDelay") {
        // "Width" moves the left line's time by up to 32 frames in a counted glide of 32 ms
        // that starts again from where the time stands at every new target: flipped faster
        // than that, the time never arrives and settles between its ends, by the duty (2
        // periods at 0 and 8 at 1 at 44.1 kHz: 2092.7 to 2093.3 frames, where the ends
        // held are 2067.2 and 2099.2), a comb no held set plays. A tone on one of its teeth
        // rings up in the line by the loop's law, toward 1 / (1 - 0.8) times its level at
        // the top "Feedback": 2,275 Hz (seed 91 draw 6947) peaks at 2.12 where the loudest
        // set held on the tone plays 0.51 (4.1 times), and the same set held with "Width"
        // where the glide settles (51/64) plays 2.31. It does not grow (2.03 every second
        // over 16 s), and no tone passes 2.5 (the half-scale tone over 1 - 0.8). The
        // values on the way between the sets bound it (the tone held 6/8 of the way plays
        // 0.99), closer than the same sets held on noise or swept (1.24 and 2.0 at the top):
        // under those flips over tones every 37 Hz from 200 Hz to 20 kHz at the four rates
        // (loudest 2.36), and over 25 duties on tones every 211 Hz, 3 draws of 4,216 pass
        // `few` of the held sets alone, and none of the way between.
        p.glides = true;
    }
    if (s.name == "Flanger") {
        // The flanger's line at a high feedback holds a tone at up to 1 / (1 - feedback) times
        // its level where it fits the comb's teeth, and next to nothing between them: the
        // feedback and the sweep ramped in steps move the teeth across the tone, which plays
        // up to its best held gain (seed 12 draw 7769: 4.26 where the sets held on the 754 Hz
        // tone give 0.53), within `few` of the sets held on noise or on the tone swept over
        // the band, as in the filter delays.
        p.spreadsItsInput = true;
    }
    if (s.name == "BitCrush") {
        // The crusher takes its input once a hold (every 80 frames at the slowest "srate" at
        // 44.1 kHz, 81 where the phase's rounding lengthens one; as many more at a higher
        // rate) and plays what it took until the next: on an impulse train a set held plays
        // the impulse, or nothing, by where the train falls in its holds, and a move of
        // "srate" lays the holds anew. Ramps of "bit" and "srate" after a stay (seed 12 draw
        // 18204, an impulse every 1,802 frames) and "srate" flipped between two slow holds
        // (draw 18268, every 2,287 frames) play the impulse, 0.5, where each set held from
        // the start takes none; held at every phase of its holds each set takes it, and no
        // frame passes the impulse's own level.
        p.holdsSamplesFor = 81;
    }
    return p;
}

}  // namespace delaytest
