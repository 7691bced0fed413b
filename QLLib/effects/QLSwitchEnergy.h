#pragma once
// The rule every coefficient switch of the library keeps, then its forms: the library's
// state-variable stages, a two-pole resonator, a chain of first-order all-passes, a damping
// one-pole and a low cut's one-pole, each with the share and the cap its family uses.
//
// The rule. A recursive filter or a loop whose coefficients stay put only loses energy
// between what its input brings. A switch keeps the states as they stand, and the new
// coefficients may read more energy in them than the old ones did: coefficients rocked
// between two stable settings fast enough would pump the loop up without bound. So a switch
// may leave the states holding more energy, as the new coefficients read it, than the old
// coefficients read in them only by what the loop has earned by its own decay:
//  - earned: a share of what its free decay took out over the frames run since (the
//    family's share, below). Frames are counted, whatever the clock, the control period, a
//    class's own tick or the call boundaries; no window keyed to them decides whether a
//    switch is kept in check, but the windows named below.
//  - carried: what one switch leaves unspent is there for the next (some forms also carry
//    on what a switch took away, so that values rocked to and fro give back what they
//    took);
//  - capped: what is carried is held to the most a lone move inside the values' range asks
//    (the family's cap, with the figure it was measured at), so that a long stay lends a
//    burst of moves no more than one move asks.
// A move after a stay has earned more than it can ask and plays as the filter's law plays
// it; moves in quick succession, at any timing, give back at most a share of what the loop
// lost between them, so the loop falls on balance and no sequence of switches pumps it. A
// loop whose states the input has just filled (an onset after silence, before any decay has
// been earned) may also draw, once, on the energy that input brought in and that still rings
// there: what a switch draws is taken out of that share and no switch raises it, so it is
// given back at most once. What passes the allowance is scaled out of the states, which keep
// their shape (the sound goes on, quieter), never cleared.
//
// The windows. Five guards beside the rule are keyed to the clock, the control period, a
// tick or the calls, and each decides output: taking one away changes bits that are pinned,
// and some let moves ring loud. Each is named here with what it decides and why it stays.
//
// The classic filter's switch pace (QLSwitchPace in QLVYRClassic::switchStages): a switch
// of its stages' pairs within a control period of the one before adds no energy at all to
// what rings in its stages (its own keepDrivenStage: qlKeepStageEnergy's reading, about the
// input's part below) where the values are flipped (it and the switch before it each a
// move past kPacedMove, it turning back a value the one before so moved: f and resonance
// jumped on lanes of their own a few frames apart, taken for flipped, clicked at up to 8.6
// times the law over a tone) or moved faster than a player (the switches since the clock
// that were no such move moved past kPacedMove in all), the latter but for a switch that is no
// such move itself in a group whose stages follow their input (the largest `high` of the
// group within half its largest input), which switches as the law does (with no such
// group, walks of 0.002 a frame over 220 Hz and 1 kHz on 1-frame calls play 2.4 times the
// law; taking groups up to 32 times their input for such, the walk of 0.015 a call below
// peaks at 159.9 against 38.1 held; at twice, 403 of 600 drawn walks faster than a player
// over tones about the cutoff and noise play otherwise, nearer the law, none past a bound);
// any other switch spends its groups' credit as a later one does. Without it a walk of f at full resonance on 7-frame calls at 22.05 kHz
// (0.015 a call) peaks at 159.8 against 38.1 held, past the four times of
// ClassicSweepsTest.cpp's rows that once ran away; values flipped on every call (seeded
// flips over noise, the four rates) peak at 3.0 times their louder setting held on 1-frame
// calls and 7.1 on 7-frame calls without it, where they peak at 2.1 and 6.0. Taken for a
// move on instead (a turn back read as the jump before carried on), 3,012 of 4,000 drawn
// flips on every call or every few frames (after a stay and at once, over noise and tones,
// the four rates, 1- to 16-frame calls) played otherwise, 1,712 of them the law bit for bit
// (28 so now), but 8 past four times their settings held, which they keep within now: f
// flipped on every frame at full resonance over 1.1 kHz at 48 kHz after a stay played 3.47
// against 0.461 held, where the law runs away (ClassicSweepsTest.cpp); one went the other
// way (f and resonance flipped together 0.99 <-> 0.27 on 7-frame calls over 146 Hz at
// 22.05 kHz: 0.541 now, against the law's 0.264 and 0.0789 held). No pinned
// player-paced row of ClassicAutomationPinsTest.cpp rests on it. Kept at every switch
// within a period, as it once was, it scaled the band a tone drives in the stages at a
// player's moves on short calls and rang them: walks of f over a tone at 22.05 kHz played
// up to 2.7 times the law, a sawtooth's reset over a low tone at 48 kHz 2.8 times; kept in
// stages that follow a tone, a walk faster than a player (0.002 a frame) 2.4 times.
//
// The direct filter's switch pace and call length (QLSwitchPace and the call's length in
// QLDirectFilter::keepStageEnergies, modes 0 and 2): a change of cutoff or resonance in a
// call of a period or more, a period or more after the last, glides as the law plays it.
// One in a shorter call is read about the part of the stages' states the input holds:
// a period or more after the switch before, its glide's first step plays the law's
// arithmetic on an allowance of its own, earned as the later steps' is (its cap is the
// filter's); within a period of it, the first step adds no energy. The later steps add no
// more than the stages earned (qlGlideStepOnAllowance). Without the call length, cutoff
// and resonance flipped every period on 1-frame calls pump mode 0 to 4.4 times its level
// held (24.4 against 5.53 at 44.1 kHz, 31.2 against 6.04 at 48 kHz); without the pace
// (every first step on its allowance), flipped on every 1-frame call, to 23.3 against 5.53
// at 44.1 kHz and mode 2 to 20.9 against 2.08, though a player's moves on short calls then
// play the law's bits throughout (with it, 10 to 20 of DirectSweeps.h's 60 renders per mode
// and rate do).
//
// The filter delay's grid pace (gridMovedFast in QLFilterDelayTamo::evaluateGrid): a move
// of Tone or Resonance within a control period of the grid's move before, or one that finds
// too little edge credit (the frames a stay earns, kFilterDelayEdgeShare below, against the
// frames left to the tick), keeps the pair the stages run until the tick where the move's
// mixed pair (its new frequency with the last tick's damping) stands less than half as far
// from the edge as the tick's pair; otherwise the mixed pair runs until the tick, as the
// law plays it. Without the period, a move within a period runs its mixed pair on the
// credit alone: no bound fails, but a move a frame short of a period after the last runs it
// (FilterDelayStagesTest.cpp) and the searched draws that loop the longest line at the top
// feedback play other output (CallPatternsTest.cpp).
//
// The classic filter's paced move (kPacedMove in QLVYRClassic::switchStages): f and
// resonance moved by more than 0.02 in all since the last clock, where the pair a switch
// meets would not settle or would stand less than an eighth as far from the edge as the
// completed one, keep the pair the stages run until the clock where a switch moved them
// past 0.02 itself (a jump: through the rest of that period, so that it lands at the clock,
// up to a period late; every switch after it until the clock is kept so too, whatever it
// moves, holdingF), and have their reading completed at once otherwise (moved faster
// than a player, or inside an unsettled run on credit); a move at a player's pace runs the
// pair the law gives, an unsettled one on the credit of the stages' decay, and one the
// credit cannot pay keeps the f the stages ran until the clock completes the reading (inside
// an unsettled run too, whose end pays what the kept frames raised with the rest)
// (completed at once, a walk of f over a 4 kHz tone on 1-frame calls at 22.05 kHz played
// 1.18 times the law; a jump completed at once, f and resonance jumped together over a tone
// on calls shorter than a period, up to 4 times).
// A kept jump lands whole at the clock, a period of latency at most; it does not land where
// the law would have landed it, and a jump the law plays at once (its pair settles) does
// not wait with it. Where a jump into stopped stages (f near 0) is played at once and the
// jump out of them is kept, the stages meet the input at the clock at another phase than
// the law's would: over a tone, f and resonance jumped together between 0 and 1 at 48 kHz
// click up to 1.8 times what the law plays with the same jumps on the clocks, and within
// 1.17 times what it plays there with each jump landing at its own clock or the next.
// With every move taken as paced, the pinned player-paced rows keep their bits, but
// resonance 0.094 -> 0.72 at f 0.72 within a period at 22.05 kHz peaks at 59.7 against 4.91
// held (QLVYRClassicTest.cpp) and a sweep of f at full resonance on 7-frame calls at
// 22.05 kHz at 215 against 38.1 held (ClassicSweepsTest.cpp).
//
// The classic filter's edge run (edgeRunStaysQuiet in QLVYRClassic::switchStages): a jump
// whose pair settles but stands next to the edge, which the paced move would keep until the
// clock, runs as the law runs it where the clock is so near that the pair cannot build its
// ringing before it (driven at the Nyquist frequency from rest over the frames left, or the
// call's where it is longer, it rings no more than twice as loud as the completed pair): a
// run of a few frames. Kept instead, the reset of a sawtooth of f and resonance on lanes of
// their own a frame before a clock, over a 1 kHz tone at 96 kHz, clicked at 1.68 against
// the law's 0.77; at four times instead of twice, the known noise row (resonance 0.094 <->
// 0.72 at f 0.72, 22.05 kHz) rang at 8.87 against 5.39 held (QLVYRClassicTest.cpp).
//
// The input's part. Two owners read a stage's switches about the part of its states that
// its input holds there, not the whole states: a stage fed a steady x rests at band 0 and
// low x whatever its pair, a switch leaves that offset the input's own, and scaling it with
// what rings about it would throw the stage off the input (a click over DC or a low tone
// that the law does not play). Both read it about the point (band 0, low a x), a within
// 0..1, that the old pair's form reads the states nearest to, so that a stage whose low
// stands near 0 (one a tone above its f leaves so, or one fed another stage's band or high)
// is read whole:
//  - the direct filter's glide (qlStageInputsLow and qlGlideStepOnAllowance, below; its
//    first step in QLDirectFilter.cpp), each frame run as the law's block loop runs it;
//  - the classic filter (heldLowOf, readDriven, keepDrivenStage and limitDrivenStage in
//    QLVYRClassic.cpp); a switch that spends the credit is read across the new f's first
//    frame, which runs on the damping before, as the law plays it.
// The glide's later steps once read (band, low - x), x the whole input: a stage at a low f
// fed a tone far above it, whose low stands near 0, read the tone's whole sample as
// distance and was scaled towards it. Over 20,000 seeded draws (modes 0 to 4, jumps, flips,
// ramps and sines of Cutoff and Resonance over tones, DC and noise, calls of 1 to 64 frames
// cut at each period, the four rates) 14 of modes 0 and 2 played louder than 1.15 times the
// filter before its switch guards + 0.001 (the low-pass at Cutoff 0, Resonance flipped
// 0 <-> 1 every 68 frames over a 242 Hz tone on 21-frame calls at 44.1 kHz: 0.066 against
// 0.015); read about the point, none does, and no pinned render changes. In the classic,
// (band, low - x) changes 16 of the 39 pinned player-paced rows of
// ClassicAutomationPinsTest.cpp.
//
// Computed in double; plain arithmetic, no allocation, no lock, safe on the audio thread
// (it runs where coefficients change, not per sample).
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

// A guarded class's switch for its tests: with `playLaw` set (before its first block), the
// class runs none of its switch guards and plays its law, as it played before them, so that
// a test can play a pattern both ways and judge the guards by what the law does with it. No
// owner sets it; it costs the audio path one branch a block.
struct QLSwitchGuards {
    bool playLaw = false;
};

namespace qlswitch {

// Frame counts since a switch stop here (over six minutes at 44.1 kHz: long ago).
constexpr int kLongAgo = 1 << 24;

// Adds a block's frames to a count of frames since a switch, held at kLongAgo.
inline void countFrames(int& count, int frames)
{
    if (frames > 0)
        count = frames < kLongAgo - count ? count + frames : kLongAgo;
}

// ---- The families: each one's share and cap ----
//
// A share is the part of a loop's own decay, as its form reads it, that its frames earn; a
// cap is the most that is carried from a stay to the switches after it. Each figure says how
// it was measured.

// The 3-state filter's stage (qlStageSwitchPair): a frame earns half of what the stage's
// free decay takes out, and what is carried is held, when a switch draws on it, to
// kThreeStateCreditCap times the highest reading of late: the recent peak reading once
// over. A lone switch asks at most 0.76 of what the states read (the worst direction of
// the readings' ratio over a 1/64 grid of Cutoff and Resonance, both cutoff curves, at
// 22.05, 44.1, 48 and 96 kHz); jumps of the Cutoff between its ends every quarter second at
// Resonance 1, where the stage hardly decays between them, draw up to 0.72 of it each and
// keep their law from a hold at 0.9 on. Four times the peak let the Cutoff drawn among
// quarter steps on every 2-frame call at Resonance 1 ring a fifth louder than the loudest
// of its values held (15.4 against 12.8 at 44.1 kHz); once over keeps it at their level.
constexpr double kStageSwitchGiveBack = 0.5;
constexpr double kThreeStateCreditCap = 1.0;

// The classic filter's groups of stages (first low-pass, second low-pass, band-pass,
// high-pass), each reading its switches by the stage's energy form across the new f's first
// frame, about the input's part (limitDrivenStage in QLVYRClassic.cpp): a frame earns half
// of the least the group's energy falls under the pair it runs, as a logarithm, and a stay
// lends at most kClassicMostSwitchCredit (a reading about 55 times larger, 7 in level).
// That is no more than a lone in-range move asks of a group after a stay: f and resonance
// moved from and to every point of a grid of 1/8 at every rate, after 0.1 s of half-scale
// noise, the switch's own reading unlimited, ask up to 3.5 (first low-pass), 4.3 (second
// low-pass), 4.5 (band-pass) and 4.4 (high-pass) when set at a clock, and up to 5.9 when f
// is set within a period. A stay followed by a dense burst (values flipped every period or
// call) then stays within 4 times the held level. With no cap, a stay after a switch that
// spent some credit lends without limit (a filter starts at the cap, so a stay from the start
// earns nothing): f flipped at full resonance on calls of random length after ten seconds
// of it rang 5.7 to 8.4 times (their law 6.7 to 8.5).
constexpr double kClassicEarnedShare = 0.5;
constexpr double kClassicMostSwitchCredit = 4.0;
// The classic filter's pairs that do not settle (a high f of full resonance with the
// damping of none), which run only on credit: a quarter of what the low-pass and band-pass
// stages' decay took out while they ran pairs that settle, up to 2 nats, so that an
// unsettled run raises the stages' energy at most e^2 (7.4) times, their level e (2.7)
// times, over what the last settling pair read. A sweep's own ringing peaks at up to 2 times
// the loudest f held (a 0.5 Hz sine of f at full resonance); with the runs' growth, sines,
// sawtooths and walks of f over noise stay within 3.2 times it at every rate and call
// length. A larger cap let a long unsettled stretch run away (16 nats: a 3 Hz sine of f in
// 1-frame calls at 22.05 kHz peaked at 435 times the loudest f held).
constexpr double kClassicCreditShare = 0.25;
constexpr double kClassicMostCredit = 2.0;

// The filter delay's stages (QLStageAllowance): a frame earns a quarter of what the pair it
// runs takes out. A stay earns at most kFilterDelayMostAMoveAsks, lent to the one switch
// that next spends: a little more than the most one move of values in 0..1 asked of its own
// switch (to the new frequency with the last tick's damping) over some 400,000 random lone
// moves on noise at the four rates a host runs, each after a stay of 50 to 250 ms: 11.2
// nats, at 96 kHz (the states' worst direction reads up to 15.6 over a 1/64 grid, a pair by
// the edge, so that no cap covers every direction). What is left once a switch has spent is
// held to kFilterDelayCarriedOn: a little more than the most the tick that completes a move
// asks (1.044 nats, at 22.05 kHz, in the states' worst direction over the same grid). A
// stay then lends a burst of moves what one move asks and no more (13 nats carried from
// switch to switch let a stay and 64 flips of both values on 16-frame calls ring 17 times
// their level held at 22.05 kHz). A switch of both coefficients at once runs its first
// sample with the new frequency on the input as the old damping formed it, a pair that need
// not settle: what that sample throws into the states (as the new pair reads them, against
// what its own damping would leave) is spent too, past what is left, and owed until the
// stage's decay earns it back; the next switch before then scales it out. A lone move
// earns it back long before the next (a stay and a burst of flips of Tone and Resonance,
// one frame after the tick or at random frames, rang up to 5.4 times their sets held at
// 48 kHz over the draws of their test while that sample went unpaid, 3.2 since).
constexpr double kFilterDelayGiveBack = 0.25;
constexpr double kFilterDelayMostAMoveAsks = 12.0;
constexpr double kFilterDelayCarriedOn = 1.05;
// The filter delay's edge credit (QLFilterDelayTamo::edgeCredit): the frames of mixed pairs
// (a move's new frequency with the last tick's damping, by the edge, run until the tick
// completes it) that moves a period or more apart may still run. Every frame earns
// kFilterDelayEdgeShare of one (a frame in 256), up to kFilterDelayEdgeCap, and a move that
// runs its mixed pair spends the frames left to the tick; one that finds too little keeps
// the pair the stages run until the tick. Without the credit, values flipped once a period
// nine frames off the tick ring at 6.0 times their held level (6.90 against 1.15 at 48 kHz,
// 4- and 1-frame calls), flips 3 frames after the tick at 1.5 times their held RMS, and a
// stay and a burst at 4.07 times their sets held. A frame in 512 let the first ring at 4.5
// times (5.15); a frame in 128 passes the tests but plays other output in the searched draws
// that loop the longest line at the top feedback. The cap is two control periods of 16
// frames: a lone move asks at most the frames to the tick, under a period, and two moves a
// period apart keep their law (with one period's worth the second is held, and those draws
// play other output).
constexpr double kFilterDelayEdgeShare = 1.0 / 256.0;
constexpr double kFilterDelayEdgeCap = 32.0;

// The direct filter's glides (the later steps of a kept glide in modes 0 and 2,
// qlGlideStepOnAllowance): a frame earns a quarter of what the stage's free decay takes out
// of its reading, as the filter delay's stages do (within a glide, a frame multiplies the
// allowance by 1 and a quarter of the pair's share, which is no more than that). What a
// stay earns is held to kGlideMostAStayLends, a factor of the reading (2.5 nats): a little
// more than the most the later steps of one move ask, 2.03 nats (Cutoff and Resonance moved
// from and to every point of a grid of eighths and halves after 0.1 s of noise, on calls of
// 2, 3, 5, 8 and 15 frames, both modes, 22.05 to 96 kHz, the allowance full: Cutoff 0.125
// to 0.75 at Resonance 1 on a 2-frame call at 22.05 kHz), so that a stay lends a burst of
// moves no more than one move asks. A stage earns as slowly as it decays: after a second's
// stay every such move plays its later steps unscaled; after 0.1 s, 287 of the 28,080 do
// not, all from Cutoff 0 (20 Hz), where a stage loses next to nothing a frame (measured
// with the later steps reading (band, low - x)).
// The share is qlGlideShare's, f q over the trace of the pair's form, where the other
// stages read qlStageDecayShare's, f q over its largest eigenvalue: no square root at every
// step, and no more than the decay (0.51 to 0.93 of qlStageDecayShare's over the pairs
// modes 0 and 2 run and the glides between them, at the four rates). These figures (with
// the later steps reading (band, low - x), before they read about the input's part) and the
// pinned renders were measured with it: qlStageDecayShare in its place earns more and
// changes 473 of 1,152 renders of moves on calls of 1 to 15 frames (jumps, flips and sines
// of Cutoff and Resonance over noise, DC and tones, modes 0 and 2, the four rates; one of
// bench/direct_bitexact's 4,200 renders): jumps over a 55 Hz tone on 2-frame calls by up to
// -6 dB of their peak (0.189 against 0.135), a 0.5 Hz sine of Cutoff over DC by -47 dB.
constexpr double kGlideGiveBack = 0.25;
constexpr double kGlideMostAStayLends = 12.182493960703473;  // e^2.5

// The direct filter's band-pass (mode 1, keepBandEnergy in QLDirectFilter.cpp), its form
// P of A'PA - P = -I times 1 - r^2: the frames since its last switch earn a quarter of what
// the pair they ran is sure to take out of any states over them (the most its form keeps
// over those frames, whatever the states: at a low cutoff far less than a ring loses over
// its cycle, r^2 a frame), carried and spent from switch to switch. A stay lends at most
// kBandMostAStayLends (1 nat). A lone move asks up to 13.1 nats after noise (Cutoff 1 -> 0 at
// Resonance 0.875, 48 kHz: the wide band's states read as a ring at 20 Hz), so no cap covers
// every move; what a stay lends, a switch from a wide band to a narrow one rings through the
// narrow one. Lending e^2.5, a call of Cutoff 1 at Resonance 0 after a stay at 0 and 1 rang
// at 20 times the narrow band's held level (2.50 against 0.123 at 22.05 kHz) and 5 of 17,988
// searched draws (seed 8402) went past the band-pass's plan; lending e^1.5, 1.53; lending e,
// none of 21,513 (FilterCallPatternsTest.cpp). Over 2,200 seeded stays and bursts (two pairs
// over 0..1, the ends exact a fifth of the time each, flipped every 1 to 4 periods after 0.05
// or 1 s, noise then silence, 8 s, calls of 16 or 1 to 16 frames, the four rates), none plays
// past 1.15 times the law + 0.001 (four times their pairs held + 0.05 where the law runs
// away), the loudest 0.99 times it (bench_limits_replay bandpass-stays). When the cap was
// chosen (before the cutoff's switches read about the input's part), draws of that kind
// played 22 past, as many as with nothing lent or e^2.5 lent; uncapped, 239, some running to
// 3e38; lending e^2.5 and left unspent, 10, four of them running away (1.8e38); and a
// player's moves (DirectSweeps.h's renders, calls of 1 to 15 frames) played the law's bits in
// 201 of 240: 18 with nothing lent, 213 lending e^2.5.
// A switch that leaves the pair's cosine term as it is (the resonance moved alone, or a
// cutoff too near the last to move it) keeps the states as the law does: every pair of one
// cosine term c keeps one form, Q = y1^2 - 2 c y1 y2 + y2^2, which a frame without input
// lowers by the damping times (y - y2)^2 and the damping never enters, and which bounds the
// states themselves (y1^2 + y2^2 <= Q / (1 - c)); so such switches pump nothing. That holds in
// the arithmetic the filter runs (the argument is beside kPreciseCosine in QLDirectFilter.cpp):
// over every half cycle of the ring, what the rounding of the coefficients and of each frame
// can add to Q is less than the slowest pair takes out, where the cosine term lies more than
// 2^-16 below 1 in single precision; nearer 1 (the lowest cutoffs) the pairs run in double
// precision, where it holds with room to spare down to the least cutoff the filter takes.
// Their change of the reading the cutoff's switches spend from is carried in the account, so
// that the account holds by construction: call the states' reading times the allowance the
// ceiling. A frame without input lowers the reading by at least the pair's keep and raises
// the allowance by at most its keep to the -1/4: the ceiling falls. A switch of the cutoff
// leaves the reading at most the ceiling over kBandDebtFloor, and the allowance at least that
// floor (a debt, an allowance below 1, is paid over the frames that follow, below).
// A switch of the resonance alone keeps the ceiling (a
// rise spent, below 1 a debt) or lowers it (a fall gives back what the rises since the last
// switch of the cutoff took, never past a stay's lending). So after every switch of the cutoff
// the reading is within the ceiling over the floor, and in between the states keep their Q: the reading of
// any pair of that cosine term is within a fixed factor of Q (the ratio of the most to the
// least the scaled forms of its resonances read a ring), so the states stay within that
// factor of where the last switch of the cutoff left them, and the ceiling never rises.
// A debt is paid over the frames after the cutoff's switch rather than at once: the states,
// which over a tone far above a low band hold the tone's forced response, scaled down at the
// switch rang at the band what the scaling took out of that response. At the switch the
// states are scaled down only as far as keeps the reading within the ceiling over
// kBandDebtFloor (where the debt is deeper than that floor), and the rest is paid by scaling
// both output states by the same factor every frame for kBandDebtMs milliseconds, so that
// the reading times the allowance stays as it was, and the allowance is back at 1 by the end
// (a switch in between pays what those frames paid and spreads what is left over the frames
// left). So a switch of the cutoff leaves the reading at most the ceiling over the floor, on
// any schedule, a switch of the cutoff on every frame among them, and the ceiling never rises.
// The floor is what bounds the states where switches of the cutoff come faster than a debt is
// paid: each finds a debt, may add what a stay lends, and plans the payment afresh, so that
// the reading can stay above the ceiling for as long as they go on, up to the ceiling over
// the floor. The floor is 1/16, the states within four times the ceiling's: at 1/64 and
// deeper, the resonance flipped on every frame and the cutoff every period across the lowest
// cutoffs' edge rang at 14 times its level held (FilterCallPatternsTest.cpp, seed 91202 draw
// 518). Over 4,000 drawn rows of the band-pass with both values moving (bench_band_draws,
// seeds 9101 and 9202, judged by bench/band_draws_compare.py against 1.15 times the filter
// without guards + 0.001), 1/16 over 20 ms leaves 112 and 93 rows past that, 1/1024 over 20 ms
// 73 and 58, none of them rows the tree before the payment (fc362fd, with 306 and 295) plays
// within it; the worst of each seed, 36.6 and 27.7 times the bound (36.6 and 25.5 at 1/1024),
// ring from the cutoff's own switches over a forced response, not from a debt.
constexpr double kBandGiveBack = 0.25;
constexpr double kBandMostAStayLends = 2.718281828459045;  // e
constexpr double kBandDebtFloor = 1.0 / 16.0;
constexpr double kBandDebtMs = 20.0;
// The band-pass reads the states about the last input's part where the old pair reads them
// as less so, weighed by where the band lies (QLDirectFilter.cpp, readBandSwitch and
// inputRatio): exp(-(w / kBandInputAngle)^2) of it for a pair of angle w, reduced to 1/e at 0.1
// radian a frame (1.6 % of the rate: 700 Hz at 44.1 kHz). Over 6,000 drawn rows
// (bench_band_draws, seeds 9101, 9202 and 9303, 2,000 each) it leaves 7, 8 and 7 past the
// bound, none a row the tree before the payment (fc362fd) plays within it, the worst 1.51
// times the bound; the bare reading (the tree before, 2d48ba1) left 112, 93 and 98, the worst
// 36.6 times. Unweighed, 8, 7 and 6, one of each seed newly past (a jump from a low band to a
// high one over a tone below it, up to 1.55 times); at 0.05, 15, 10 and 14 (the worst 2.22
// times); at 0.2, 6, 5 and 5, but Cutoff flipped between 0.35 and 1 at Resonance 1 over a
// 55 Hz tone at 96 kHz rings past four times its settings held (DirectFirstStepTest.cpp).
constexpr double kBandInputAngle = 0.1;
// The band-pass reads the input's part apart in full only where the input's step (the larger
// of its last and the middle one of its last three) moves at least sqrt(kBandInputStep) times
// the band's turn over its last sample (w x1), else in proportion to the square of that step
// (QLDirectFilter.cpp, inputShare and readBandSwitch), and the way the states are read is
// chosen by the old pair's whole part, unweighed. With the step read so, on bench_limits_replay's
// 1,500 onsets at or below the band (bandpass-now, seed 9501) 2 rows play past the bound, one
// that fc362fd plays past too (a 20.7 Hz tone under Cutoff 0.584 and 0.773 at 22.05 kHz, 1.05
// times) and one of the resonance alone at 1.04 times, where the pairs held play past the bound
// themselves; none of its 2,000 cutoff switches over low inputs (bandpass-low, seed 9802), none
// of its 3,840 onsets inside fast flips from a low band and 2 of its 1,440 aimed at the edge of
// the step, at most 1.07 times (bandpass-onsets); bench_band_draws' seeds 9101, 9202 and 9303
// (bandpass-draws) 7, 8 and 7, the rows and peaks of the tree before. The tree before (a40c772, as recorded) read the last step
// alone unless the old pair's whole part took out all but 5 % of its reading, where it read
// each pair's weighed part whole (the states' step then the forced response of an input far
// above the band): 3 onsets past (a 59.7 Hz tone under Cutoff 0.259 and 0 at 96 kHz, 1.27
// times), 270, 249, 207 and 144 of the onsets inside flips from Cutoff 0, 0.01, 0.03 and 0.06
// (up to 30 times; the forced reading took the onset's own step in the low band's states for a
// tone far above it) and 154 of those at the step's edge (up to 13.7 times). Recorded before
// it: at kBandInputStep 0.3 with every such step read by the last step alone, a slow sine of a
// low Cutoff over a 5 to 9 kHz tone rang at each crest (seed 9101, 29 rows past, up to 18.9
// times the bound); at 0.1, 4 onsets and 0 low switches. With the choice so and the input's
// step not read (every share 1), 7, 0 and 7 of the onsets, low switches and seed 9101, the
// loudest onset a 5 Hz tone under Cutoff 0.106 and 0 at 96 kHz, 2.34 times; with the share
// and the choice weighed as the parts are, 8 and 7 onsets and low switches (1.37 and 1.99
// times); neither (the tree before those), 58 and 145 (12.0 and 20.6 times) and 7.
constexpr double kBandInputStep = 0.3;

// The cry baby's resonator (keepTwoPoleEnergy): a switch may raise the ring by a quarter of
// what (in decibels) the old ring has decayed since the switch before; nothing is carried.
constexpr double kRingGiveBack = 0.25;

// The phasers' all-pass chains (keepAllpassLoopOnAllowance): half of what the loop's
// feedback gain took out is the energy credit, fading 60 dB in two seconds so that a loud
// passage long past lends nothing, and an eighth of the least the loop's free ring loses a
// frame earns the allowance for a lone move's factor beyond it.
constexpr double kAllpassGiveBack = 0.5;
constexpr double kAllpassCreditFade = 3.453878;  // ln(1000) / 2: 60 dB in two seconds
constexpr double kAllpassMoveShare = 0.125;
// The energy credit a switch may spend is held to kAllpassCreditCap times what the chains it
// moves read before it: a loud stay's credit (half of what the gain took out over the last
// second or so, many times what the chains hold) would otherwise pay for a whole burst of
// jumps that follows it (the phaser's values held 3 s, then flipped between 0 and 1 every
// second clocked 1-frame call at 22.05 kHz: 5.0 times its values held; with the hold, no
// stay and burst of the phasers passes 1.23).
constexpr double kAllpassCreditCap = 4.0;
// The allowances' caps: the most one move asked of the allowance, ln(new reading / (old
// reading + credit)), with the credit held as above, over colour and depth jumped
// 0.9 <-> 0.1 and 0 <-> 1 with the other values at 0, 0.1, 0.5, 0.9, 1 and their defaults,
// 0 to 400 ms after an onset that follows 1.3 s of silence (half-scale noise, a burst
// falling 60 dB in 0.35 s, a 220 Hz sine), in calls of 1, 7 and 64 frames at 22.05, 44.1, 48
// and 96 kHz: 3.16 nats in the phaser, 5.04 in the phase wah (each rounded up here).
constexpr double kPhaserMoveCap = 3.2;
constexpr double kPhaseWahMoveCap = 5.1;
// The phaser lets a move of four semitones pass untouched: a sweep's step is far smaller
// (the phaser's fastest LFO clocked on every frame at 22.05 kHz moves about 1.1 semitones,
// 2.8 prewarped); values flipped to and fro by less do not pump the chain, while the jumps
// that do move it by tens of semitones.
constexpr double kFourSemitones = 0.115013;  // tanh(ln(2) / 6)

// The echo reverbs' damping lanes (keepOnePoleEnergyOnCredit): a quarter of what a lane
// loses is its credit, fading as the room's energy does; nothing caps it but that fade.
constexpr float kOnePoleGiveBack = 0.25f;
// The echo reverbs' gliding reads (what a read hands out beyond what it takes from its line,
// paid in nats of what the lines hold): a quarter of what the loops' free decay takes out
// each frame, held to what a lone move over the whole room asks: its reads come back over
// ten times the room's shortest lengths, ln(10) nats. Measured (the all-pass lines' squares
// weighed as their stage keeps them), a room moved from 0 to 1 after two seconds of noise
// takes at most 2.25 nats from a full account (Reverb Time 0.5, all four rates, every frame's
// earnings counted; 0.88 from 0.61 to 1, a fall next to nothing). The account holds no more
// (it held 3), so that a long stay lends a burst of moves no more than that one move asks.
constexpr double kEchoReadGiveBack = 0.25;
constexpr double kEchoReadCap = 2.302585092994046;

// The spring reverb's low cut (keepCutEnergy): a frame earns a sixteenth of what the cut's
// free decay takes out, in the logarithm of what its state holds, held to kCutCredit (a move
// over the whole note table and a few more). The spring holds it tighter, to what the
// largest lone move of LoCut within 0..1 asks at its rate: the fall from the top to the
// bottom, which raises what the state reads by the most (3.04 nats at 22.05 kHz, 3.03 at
// 44.1, 3.02 at 48, 2.87 at 96; it was held to 12 before), so that a long stay lends a
// burst of moves no more than that one move asks.
constexpr double kCutGiveBack = 0.0625;
constexpr double kCutCredit = 12.0;

// The multi-type filter's stages (QLVYRFilter): a frame earns half of what the pair it runs
// takes out at least (qlStageDecayShare, as a logarithm), a switch's fall gives back what it
// took, and what is carried is held to kMultiTypeMostCredit: a little more than the most a
// lone move of values in 0..1 drew from a full account, over 200,000 random lone moves of
// Resonance or Cutoff on a grid of 1/8 and 300,000 on a grid of 1/64 (every type and variant
// but the combs, both modes, after half a second of noise, set on calls of 1 to 16 frames at
// 22.05, 44.1, 48 and 96 kHz): 10.2 nats, Resonance 0.25 to 0.75 at Cutoff 1 at 44.1 kHz,
// whose stages run the new f on the old q until the clock, a pair by the edge (the 1/64 grid's
// worst is 4.5). Flips of Resonance on every short call then fall silent within a second of
// their input stopping at any cap; the output's clip bounds what a burst plays.
constexpr double kMultiTypeGiveBack = 0.5;
constexpr double kMultiTypeMostCredit = 10.5;

}  // namespace qlswitch

// ---- The form of the state-variable stage (the filters, the filter delay, the 3-state filter) ----
//
// The energy a Chamberlin state-variable stage holds. A stage (band += f * high;
// low += f * band; high = input - low - q * band) whose f and q change keeps its band and
// low, which the new pair may read as more energy than the old one held: switched back and
// forth fast enough (a value flipped on every short call), the switches alone pump the stage
// up without bound, although each pair is stable. Its switches, by what they may spend:
// nothing (qlKeepStageEnergy: the new pair reads no more than the old one held, the direct
// filter's first glide step; the classic filter's switches within a period read the same
// about the input's part, by its own keepDrivenStage); an allowance in nats earned by the
// stage's decay a frame (QLStageAllowance: the filter delay; the multi-type filter's own
// account in QLVYRFilter.cpp; the classic filter's groups, by its own limitDrivenStage about
// the input's part); a factor earned the same way and spent by a glide's later steps
// (qlGlideStepOnAllowance, below: the direct filter); earnings carried from switch to
// switch, with what the input brought in (qlStageSwitchPair, below: the 3-state filter).

// Whether a stage with coefficients f and q settles: q >= 0, f q < 2 and f^2 + 2 f q < 4
// (false for not a number).
inline bool qlStagePairStable(double f, double q)
{
    return f >= 0.0 && q >= 0.0 && f * q < 2.0 && f * f + 2.0 * f * q < 4.0;
}

// The determinant of the rows (a0 a1 a2), (b0 b1 b2), (c0 c1 c2), expanded along the first.
inline double qlStageDet3(double a0, double a1, double a2, double b0, double b1, double b2, double c0, double c1,
                          double c2)
{
    return a0 * (b1 * c2 - b2 * c1) - a1 * (b0 * c2 - b2 * c0) + a2 * (b0 * c1 - b1 * c0);
}

// The solution p of the three equations m p = r by Cramer's rule; false where m is singular.
// Written out (each column of m in turn replaced by r), as it runs on every switch.
inline bool qlStageSolve3(const double (&m)[3][3], const double (&r)[3], double (&p)[3])
{
    const double d = qlStageDet3(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
    if (!(d != 0.0))
        return false;
    p[0] = qlStageDet3(r[0], m[0][1], m[0][2], r[1], m[1][1], m[1][2], r[2], m[2][1], m[2][2]) / d;
    p[1] = qlStageDet3(m[0][0], r[0], m[0][2], m[1][0], r[1], m[1][2], m[2][0], r[2], m[2][2]) / d;
    p[2] = qlStageDet3(m[0][0], m[0][1], r[0], m[1][0], m[1][1], r[1], m[2][0], m[2][1], r[2]) / d;
    return true;
}

// A quadratic form of a stage's two states, bb band^2 + 2 bl band low + ll low^2; `stable`
// says whether the form was found (a stable pair).
struct QLStageQuadratic {
    double bb = 0.0, bl = 0.0, ll = 0.0;
    bool stable = false;

    double operator()(double band, double low) const { return bb * band * band + 2.0 * bl * band * low + ll * low * low; }
};

// The quadratic form E(band, low) = bb band^2 + 2 bl band low + ll low^2 of a stage with
// coefficients f and q: the solution P of A'PA - P = -f q I, A the stage's recursion with
// no input. It falls from every sample to the next unless the input feeds it; scaled by
// f q, it stays finite and close to the stage's natural energy across the whole range (as
// q goes to 0 it becomes the form the undamped stage keeps, band^2 - f band low + low^2
// over 1 - f^2 / 4). `stable` is false for a pair outside the stable range (q < 0,
// f q >= 2, f^2 + 2 f q >= 4, or not a number), for which no comparison is made.
struct QLStageEnergyForm : QLStageQuadratic {
    QLStageEnergyForm(double f, double q)
    {
        if (!qlStagePairStable(f, q))
            return;
        if (q * (f + 1.0) < 1e-9) {
            // The undamped stage keeps this form exactly.
            const double k = 1.0 / (1.0 - 0.25 * f * f);
            bb = ll = k;
            bl = -0.5 * f * k;
        } else {
            // The three equations of A'PA - P = -f q I, each divided by f (so that f = 0,
            // where the stage holds its states, has its limit), for bb, bl and ll.
            const double fq = f * q, a = 1.0 - fq, e = 1.0 - f * f;
            const double m[3][3] = {{q * (fq - 2.0), 2.0 * a * a, f * a * a},
                                    {-a, -q - 2.0 * f + 2.0 * f * fq, a * e},
                                    {f, -2.0 * e, f * (f * f - 2.0)}};
            const double r[3] = {-q, 0.0, -q};
            double p[3];
            if (!qlStageSolve3(m, r, p))
                return;
            bb = p[0], bl = p[1], ll = p[2];
        }
        stable = bb > 0.0 && bb * ll - bl * bl > 0.0;
    }
};

// What switches of a stage channel may still add to the energy it holds (as the natural log
// of a factor): earned by qlswitch::kFilterDelayGiveBack of the stage's certain free decay
// over the frames it runs (the decay of each pair it ran, by qlStageDecayShare), up to a
// cap that a stay of any length reaches, and spent by switches that make the new pair read
// more than the old one did. Whatever the timing of the switches, their rises then add up
// to at most the cap and that share of what the stage lost without input between them: it
// falls on balance.
struct QLStageAllowance {
    double nats;

    // `frames` samples run with a pair that loses at least `decay` a frame, up to `cap`.
    void earn(double decay, int frames, double cap)
    {
        nats = std::fmin(cap, nats + qlswitch::kFilterDelayGiveBack * (double)frames * decay);
    }

    // The factor for both states at a switch from the pair of `before` to that of `after`:
    // 1 where the new reading rises by no more than what is left (which the rise spends),
    // else the factor that brings it down to that (which spends all).
    double scaleFor(const QLStageEnergyForm& before, const QLStageEnergyForm& after, double band, double low)
    {
        if (!before.stable || !after.stable)
            return 1.0;
        const double was = before(band, low), is = after(band, low);
        if (!(is > was))
            return 1.0;
        const double rise = std::log(is / was);
        if (rise <= nats) {
            nats -= rise;
            return 1.0;
        }
        const double allowed = was * std::exp(nats);
        nats = 0.0;
        return std::sqrt(allowed / is);
    }
};

// A switch of one stage channel from (oldF, oldQ), the pair its last sample ran with, to
// (newF, newQ), the pair of its next sample. `high` holds the input still to come in
// (high = input - (band * q + low) with the old q): it is formed again with the new q, so
// that the next sample runs the new pair's recursion on it, and keeps that input whatever
// the scaling of the two states.
// The forms of the two pairs are handed in: an owner that switches many stages between the
// same pairs reads each form once.
inline void qlKeepStageEnergy(float& band, float& low, float& high, const QLStageEnergyForm& before,
                              const QLStageEnergyForm& after, float oldQ, float newQ)
{
    double scale = 1.0;
    if (before.stable && after.stable) {
        const double was = before(band, low), is = after(band, low);
        if (is > was)
            scale = std::sqrt(was / is);
    }
    if (scale == 1.0 && newQ == oldQ)
        return;
    const double input = (double)high + ((double)band * oldQ + (double)low);
    band = (float)(band * scale);
    low = (float)(low * scale);
    high = (float)(input - ((double)band * newQ + (double)low));
}

// The least the form of a settling pair (f, q) falls in one sample without input, as a
// logarithm: each sample takes f q |x|^2 out of it, at least f q / (its largest eigenvalue)
// of it. 0 for a pair that does not settle. `e` is the pair's form. It comes in two steps,
// for an owner that needs the logarithm only now and then: the share of the form one
// sample takes out at least (0 for a pair the form cannot read), and the decay it gives,
// qlStageDecayOfShare, which is positive exactly when the share lies within (0, 1).
inline double qlStageDecayShare(const QLStageEnergyForm& e, double f, double q)
{
    if (!e.stable)
        return 0.0;
    const double half = 0.5 * (e.bb - e.ll);
    const double top = 0.5 * (e.bb + e.ll) + std::sqrt(half * half + e.bl * e.bl);
    return f * q / top;
}

// Whether a share gives a decay (one within (0, 1); false for not a number).
inline bool qlStageShareDecays(double share) { return share > 0.0 && share < 1.0; }

inline double qlStageDecayOfShare(double share)
{
    return qlStageShareDecays(share) ? -std::log1p(-share) : 0.0;
}

// Bounds of qlStageDecayOfShare(share) without its logarithm, for an owner whose decision
// they settle: -log(1 - s) lies within [s, s / (1 - s)], and the bounds stand wide of it by
// far more than log1p's error (under an ulp) and their own rounding. The least and the most
// of a share that decays, then both for any share (exactly 0 where the decay is).
inline double qlStageDecayLeast(double share) { return share * (1.0 - 1e-12); }
inline double qlStageDecayMost(double share) { return share / (1.0 - share) * (1.0 + 1e-12); }

inline void qlStageDecayBounds(double share, double& least, double& most)
{
    if (!qlStageShareDecays(share)) {
        least = most = 0.0;
        return;
    }
    least = qlStageDecayLeast(share);
    most = qlStageDecayMost(share);
}

// How fast a stage running (f, q) that does not settle grows over many samples without
// input, as a logarithm of its spectral radius (the larger root of l^2 - (2 - f q - f^2) l
// + 1 - f q); at most 0 for one that settles.
inline double qlStageGrowthPerFrame(double f, double q)
{
    const double t = 2.0 - f * q - f * f, d = 1.0 - f * q;
    const double disc = t * t - 4.0 * d;
    const double radius = disc >= 0.0 ? 0.5 * (std::fabs(t) + std::sqrt(disc)) : std::sqrt(std::fabs(d));
    return std::log(radius);
}

// How far a decaying pair stands from the edge f^2 + 2 f d = 4, where the stage's pole
// reaches the Nyquist frequency and its gain there grows without bound.
inline float qlStageEdgeMargin(float f, float d)
{
    return 4.0f - (f * f + 2.0f * f * d);
}

// ---- A stage switched at any timing, its earnings carried (the 3-state filter) ----
//
// The rule every switch guard of the library keeps, for the stage: a switch may leave the
// states reading more energy (by the new pair's form) than the old pair read in them only
// by what the stage has earned by its own decay, a share of what its free decay took out
// over the frames run since (counted in frames, whatever the calls or clocks). Here the
// earnings of one switch that went unused carry on to the next, as does the reading a
// switch took away (values rocked to and fro give back what they took): the states'
// reading plus what is carried then falls over any sequence of switches, by at least half
// of the stage's own decay, so that no timing of moves between stable pairs pumps the
// stage. What is carried is held, when a switch draws on it, to the owner's cap times the
// highest reading of late (a peak that falls as the stage's free decay does; the 3-state
// filter's cap, qlswitch::kThreeStateCreditCap, is that peak once over): a stage that has
// rung down since its last switch, or that a sweep keeps moving while it loses far more
// than the sweep's steps ask, has earned at least what its states hold, more than a lone
// switch asks of them, and its switches are left as they are, as a player's jumps, sweeps
// and snap-backs play them.

// The form a switch is read by: the undamped stage's invariant, band^2 - f band low + low^2,
// with the least correction (of the order f^2 / 8) that makes it fall from every sample to
// the next for the damped pair (A'PA - P = -f q W, W = [[2 - f q, -f / 2],
// [-f / 2, f^2 / (2 (2 - f q))]], positive definite). It hardly depends on q, so that a
// move of the resonance reads (nearly) the energy the stage holds, and at low frequencies
// a move of the frequency reads little more. `stable` is false outside the stable range.
struct QLStageSwitchForm : QLStageQuadratic {
    QLStageSwitchForm(double f, double q)
    {
        if (!qlStagePairStable(f, q))
            return;
        if (q * (f + 1.0) < 1e-9) {
            bb = ll = 1.0;
            bl = -0.5 * f;
            stable = 1.0 - 0.25 * f * f > 0.0;
            return;
        }
        // The stage's recursion is A = I + f N, N = [[-q, -1], [1 - f q, -f]]; the form P
        // solves A'PA - P = -f q W, divided by f: N'P + PN + f N'PN = -q W.
        const double fq = f * q;
        const double n11 = -q, n12 = -1.0, n21 = 1.0 - fq, n22 = -f;
        const double w11 = 2.0 - fq, w12 = -0.5 * f, w22 = f * f / (2.0 * (2.0 - fq));
        // The coefficients of bb, bl and ll in the entries 11, 12 and 22 of each side.
        double m[3][3], r[3];
        m[0][0] = 2.0 * n11 + f * n11 * n11;
        m[0][1] = 2.0 * n21 + f * 2.0 * n11 * n21;
        m[0][2] = f * n21 * n21;
        m[1][0] = n12 + f * n11 * n12;
        m[1][1] = n11 + n22 + f * (n11 * n22 + n12 * n21);
        m[1][2] = n21 + f * n21 * n22;
        m[2][0] = f * n12 * n12;
        m[2][1] = 2.0 * n12 + f * 2.0 * n12 * n22;
        m[2][2] = 2.0 * n22 + f * n22 * n22;
        r[0] = -q * w11, r[1] = -q * w12, r[2] = -q * w22;
        double p[3];
        if (!qlStageSolve3(m, r, p))
            return;
        bb = p[0], bl = p[1], ll = p[2];
        stable = bb > 0.0 && bb * ll - bl * bl > 0.0;
    }
};

// The stage's free recursion taken `frames` times (by squaring) into `power`: the matrix
// `step` is one frame of it, forwards or backwards. False where the power leaves any
// reasonable size (a long stay run backwards: the energy it held passes any bound).
inline bool qlStagePower(double (&step)[2][2], int frames, double (&power)[2][2])
{
    double r[2][2] = {{1.0, 0.0}, {0.0, 1.0}};
    // r is looked at where it changes, and the step is squared only while a bit is left.
    for (unsigned n = (unsigned)frames; n != 0; n >>= 1) {
        if (n & 1u) {
            const double t[2][2] = {{r[0][0] * step[0][0] + r[0][1] * step[1][0], r[0][0] * step[0][1] + r[0][1] * step[1][1]},
                                    {r[1][0] * step[0][0] + r[1][1] * step[1][0], r[1][0] * step[0][1] + r[1][1] * step[1][1]}};
            std::memcpy(r, t, sizeof r);
            if (!(std::fabs(r[0][0]) + std::fabs(r[0][1]) + std::fabs(r[1][0]) + std::fabs(r[1][1]) < 1e100))
                return false;
        }
        if (n == 1u)
            break;
        const double t[2][2] = {{step[0][0] * step[0][0] + step[0][1] * step[1][0], step[0][0] * step[0][1] + step[0][1] * step[1][1]},
                                {step[1][0] * step[0][0] + step[1][1] * step[1][0], step[1][0] * step[0][1] + step[1][1] * step[1][1]}};
        std::memcpy(step, t, sizeof step);
    }
    std::memcpy(power, r, sizeof r);
    return true;
}

// What a switch of a stage from (oldF, oldQ), run `frames` frames since the switch before,
// to (newF, newQ) reads the same in every channel: the two pairs' forms and the free run
// of those frames, forwards (`on`) and back (`back`, where `backed`: false for a pair out of
// reach, a long stay, or a recursion that cannot be turned back). Computed once a switch;
// an owner may hand in the old pair's form, the new pair's form of the switch before.
struct QLStageSwitchRun {
    QLStageSwitchForm before, after;
    double back[2][2] = {}, on[2][2] = {};
    bool backed = false;
    int frames;

    QLStageSwitchRun(double oldF, double oldQ, double newF, double newQ, int framesRun)
        : QLStageSwitchRun(QLStageSwitchForm(oldF, oldQ), oldF, oldQ, newF, newQ, framesRun)
    {
    }

    QLStageSwitchRun(const QLStageSwitchForm& oldForm, double oldF, double oldQ, double newF, double newQ,
                     int framesRun)
        : before(oldForm), after(newF, newQ), frames(framesRun)
    {
        if (!before.stable || !after.stable)
            return;
        const double det = 1.0 - oldF * oldQ;
        double m[2][2] = {{1.0 - oldF * oldQ, -oldF}, {oldF * (1.0 - oldF * oldQ), 1.0 - oldF * oldF}};
        if (det > 1e-6) {
            // The inverse of [[1 - f q, -f], [f (1 - f q), 1 - f^2]].
            const double inverse[2][2] = {{(1.0 - oldF * oldF) / det, oldF / det}, {-oldF, 1.0}};
            backed = qlStagePowerPair(inverse, m, frames, back, on);
        } else {
            qlStagePower(m, frames, on);
        }
    }

private:
    // qlStagePower of `first` into `firstPower` (returned) and of `second` into
    // `secondPower` (kept as it was where it fails), both at once: each of the two lanes
    // runs the very operations of qlStagePower, so the bits are the same.
    static bool qlStagePowerPair(const double (&first)[2][2], const double (&second)[2][2], int frames,
                                 double (&firstPower)[2][2], double (&secondPower)[2][2])
    {
        typedef double Lanes __attribute__((vector_size(16)));
        typedef long long Bits __attribute__((vector_size(16)));
        Lanes s00 = {first[0][0], second[0][0]}, s01 = {first[0][1], second[0][1]};
        Lanes s10 = {first[1][0], second[1][0]}, s11 = {first[1][1], second[1][1]};
        Lanes r00 = {1.0, 1.0}, r01 = {0.0, 0.0}, r10 = {0.0, 0.0}, r11 = {1.0, 1.0};
        bool firstFits = true, secondFits = true;
        for (unsigned n = (unsigned)frames; n != 0; n >>= 1) {
            if (n & 1u) {
                const Lanes t00 = r00 * s00 + r01 * s10, t01 = r00 * s01 + r01 * s11;
                const Lanes t10 = r10 * s00 + r11 * s10, t11 = r10 * s01 + r11 * s11;
                r00 = t00, r01 = t01, r10 = t10, r11 = t11;
                // The magnitudes by their sign bits cleared, summed in qlStagePower's order.
                const Bits magnitude = {0x7fffffffffffffffll, 0x7fffffffffffffffll};
                const Lanes size = (((Lanes)((Bits)r00 & magnitude) + (Lanes)((Bits)r01 & magnitude)) +
                                    (Lanes)((Bits)r10 & magnitude)) +
                                   (Lanes)((Bits)r11 & magnitude);
                const Bits small = size < (Lanes){1e100, 1e100};
                firstFits = firstFits && small[0] != 0;
                secondFits = secondFits && small[1] != 0;
                if (!firstFits && !secondFits)
                    return false;
            }
            if (n == 1u)
                break;
            const Lanes t00 = s00 * s00 + s01 * s10, t01 = s00 * s01 + s01 * s11;
            const Lanes t10 = s10 * s00 + s11 * s10, t11 = s10 * s01 + s11 * s11;
            s00 = t00, s01 = t01, s10 = t10, s11 = t11;
        }
        if (secondFits) {
            secondPower[0][0] = r00[1], secondPower[0][1] = r01[1];
            secondPower[1][0] = r10[1], secondPower[1][1] = r11[1];
        }
        if (!firstFits)
            return false;
        firstPower[0][0] = r00[0], firstPower[0][1] = r01[0];
        firstPower[1][0] = r10[0], firstPower[1][1] = r11[0];
        return true;
    }
};

// What one stage channel's switches may still add to the reading: `credit`, earned by its
// decay and by switches that took some away (a stage at rest has earned it all), held to
// the owner's cap times `peak`, the highest reading of late (falling with the stage's free
// decay); and what its input brought in and still rings, the states less `kept`, the part
// of them the input did not bring (run on freely from switch to switch; `kept` is
// meaningful once `left` is set by a switch).
struct QLStageEarnings {
    double credit = HUGE_VAL;
    double peak = 0.0;
    double keptBand = 0.0;
    double keptLow = 0.0;
    bool left = false;
};

// The readings a channel's switch decides by: the old and the new pair's readings of its
// states, the share the input brought in (none before the first switch) and the old pair's
// reading of it, the old pair's reading of the states run back to the switch before, and
// the new pair's reading of the input's share.
struct QLStageSwitchReadings {
    double was, is, inBand, inLow, brought, then, reads;
};

// One channel's switch, once its readings are taken (see qlStageSwitchPair).
inline void qlStageSwitchDecide(double& band, double& low, QLStageEarnings& earned, const QLStageSwitchRun& run,
                                const QLStageSwitchReadings& r, double creditCap)
{
    earned.left = true;
    const double was = r.was, is = r.is, brought = r.brought;
    double inBand = r.inBand, inLow = r.inLow;
    if (!run.backed) {
        // So long ago that whatever the states held then has rung away.
        earned.credit = HUGE_VAL;
        earned.peak = was;
    } else {
        const double then = r.then;
        if (then > was) {
            earned.credit += qlswitch::kStageSwitchGiveBack * (then - was);
            earned.peak *= was / then;
        }
        // The higher of the two (the peak where neither is), chosen without a branch.
        earned.peak = was > earned.peak ? was : earned.peak;
    }
    double drawn = 0.0;
    if (!(is > was)) {
        earned.credit += was - is;
    } else {
        if (earned.credit > creditCap * earned.peak)
            earned.credit = creditCap * earned.peak;
        const double rise = is - was;
        if (rise <= earned.credit) {
            earned.credit -= rise;
        } else if (rise <= earned.credit + brought) {
            drawn = rise - earned.credit;
            earned.credit = 0.0;
        } else {
            const double scale = std::sqrt((was + earned.credit + brought) / is);
            earned.credit = 0.0;
            band *= scale;
            low *= scale;
            drawn = brought;
        }
    }
    // What is left of the input's share, read by the new pair as the old one read it at most.
    if (brought > 0.0) {
        const double left = brought - drawn, reads = r.reads;
        const double scale = left > 0.0 ? std::sqrt(left / (reads > brought ? reads : brought)) : 0.0;
        inBand *= scale;
        inLow *= scale;
    }
    earned.keptBand = band - inBand;
    earned.keptLow = low - inLow;
}

// Switches the states (band, low) of the two channels of a stereo stage, which ran
// `frames` frames (the run's) with (oldF, oldQ) since the switch before, to (newF, newQ).
// Where the new pair would read more in a channel than the old one's reading and what the
// channel has earned, both its states are scaled down to that; otherwise they stay as they
// are, bit for bit. What is carried is held to `creditCap` times the channel's peak.
//
// Besides what its decay earned, a switch may draw on the energy the input brought into the
// states and that still rings there (the states less the free run of what they held before,
// summed over the switches in between, as the old pair reads it). An onset into a stage
// that rang down in silence fills it with what the onset gave, and a snap-back of the
// cutoff a few frames later may read that in another form up to about twice as much (at
// Resonance 1 a high cutoff's form reads little of states that turn together): its decay
// has earned little in those frames, but what the states hold came in from the input. What
// a switch draws is taken out of that share, and a switch never raises it (the new pair's
// reading of it is held to the old one's), so that it only holds what the input gave and
// rings down with the stage: switches spending it give the stage at most the input's own
// energy again, and the stage still falls on balance wherever the input stops.
//
// The readings of both channels are taken two lanes at a time, and each channel then
// decides by its own alone.
inline void qlStageSwitchPair(double& bandA, double& lowA, QLStageEarnings& earnedA, double& bandB, double& lowB,
                              QLStageEarnings& earnedB, const QLStageSwitchRun& run, double creditCap)
{
    const QLStageSwitchForm &before = run.before, &after = run.after;
    if (!before.stable || !after.stable) {
        earnedA.left = earnedB.left = false;
        return;
    }
    typedef double Lanes __attribute__((vector_size(16)));
    const Lanes two = {2.0, 2.0};
    const Lanes bb0 = {before.bb, before.bb}, bl0 = {before.bl, before.bl}, ll0 = {before.ll, before.ll};
    const Lanes bb1 = {after.bb, after.bb}, bl1 = {after.bl, after.bl}, ll1 = {after.ll, after.ll};
    const auto read0 = [&](Lanes b, Lanes l) { return bb0 * b * b + two * bl0 * b * l + ll0 * l * l; };
    const auto read1 = [&](Lanes b, Lanes l) { return bb1 * b * b + two * bl1 * b * l + ll1 * l * l; };
    const auto apply = [](const double (&m)[2][2], Lanes& b, Lanes& l) {
        const Lanes m00 = {m[0][0], m[0][0]}, m01 = {m[0][1], m[0][1]}, m10 = {m[1][0], m[1][0]},
                    m11 = {m[1][1], m[1][1]};
        const Lanes nb = m00 * b + m01 * l, nl = m10 * b + m11 * l;
        b = nb;
        l = nl;
    };
    const Lanes band = {bandA, bandB}, low = {lowA, lowB};
    const Lanes was = read0(band, low), is = read1(band, low);
    // The share the input brought in, none in a channel not switched before.
    Lanes keptBand = {earnedA.keptBand, earnedB.keptBand}, keptLow = {earnedA.keptLow, earnedB.keptLow};
    apply(run.on, keptBand, keptLow);
    const Lanes zero = {0.0, 0.0};
    const Lanes ranBand = band - keptBand, ranLow = low - keptLow;
    const Lanes inBand = {earnedA.left ? ranBand[0] : 0.0, earnedB.left ? ranBand[1] : 0.0};
    const Lanes inLow = {earnedA.left ? ranLow[0] : 0.0, earnedB.left ? ranLow[1] : 0.0};
    const Lanes brought = read0(inBand, inLow);
    Lanes b = band, l = low;
    apply(run.back, b, l);
    const Lanes then = run.backed ? read0(b, l) : zero;
    const Lanes reads = read1(inBand, inLow);
    const QLStageSwitchReadings ra{was[0], is[0], inBand[0], inLow[0], brought[0], then[0], reads[0]};
    const QLStageSwitchReadings rb{was[1], is[1], inBand[1], inLow[1], brought[1], then[1], reads[1]};
    qlStageSwitchDecide(bandA, lowA, earnedA, run, ra, creditCap);
    qlStageSwitchDecide(bandB, lowB, earnedB, run, rb, creditCap);
}

namespace qlswitch {

// ---- The form of a two-pole resonator (the cry baby) ----
//
// A resonator whose coefficients stay put rings down, the amplitude of its free
// ring falling by the pole radius every sample. A switch keeps the two output states,
// which the new coefficients may read as a ring of a larger amplitude, so coefficients
// rocked between two stable settings can pump the states up without bound. Here a switch
// may raise the ring by kRingGiveBack (a quarter) of what (in decibels) the old ring has decayed since
// the switch before, and no more: a switch that would raise it further scales both
// states down to that. Input aside, no sequence of switches then leaves a larger ring
// than it found, and an alternation of two settings stays near the level either gives
// alone; a sweep at a player's pace (heel to toe and back twenty times a second, set on
// every sample or every few hundred), whose every step changes the ring far less than
// that, keeps its states as they are.

// The squared amplitude of the free ring of y = a1 y1 + a2 y2 (y1 the newest output) that
// passes through the states (y1, y2): with poles r e^(+-i theta), a1 = 2 r cos(theta) and
// a2 = -r^2, it is (y1^2 - a1 y1 y2 - a2 y2^2) / sin^2(theta), a quadratic (Lyapunov) form
// that every sample without input multiplies by exactly r^2. Usable for a stable pair of
// complex poles only.
struct TwoPoleRing {
    double a1, a2, sine2;
    bool usable;

    TwoPoleRing(double first, double second) : a1(first), a2(second)
    {
        // sin^2(theta) = 1 - a1^2 / (4 r^2); a pair whose poles are (nearly) real has no ring.
        sine2 = -a2 > 0.0 ? 1.0 + a1 * a1 / (4.0 * a2) : 0.0;
        usable = -a2 < 1.0 && sine2 > 1e-12;
    }

    double of(double y1, double y2) const { return (y1 * y1 - a1 * y1 * y2 - a2 * y2 * y2) / sine2; }
};

// Switches the resonator from (oldA1, oldA2) to (newA1, newA2) after `frames` samples with
// the old pair: where the new pair reads a larger ring in the states (y1, y2) than the
// old pair reads times r^(-2 frames kRingGiveBack), both states are scaled down to that.
inline void keepTwoPoleEnergy(float& y1, float& y2, float oldA1, float oldA2, float newA1, float newA2, int frames)
{
    const TwoPoleRing before(oldA1, oldA2), after(newA1, newA2);
    if (!before.usable || !after.usable)
        return;
    const double e0 = before.of(y1, y2), e1 = after.of(y1, y2);
    if (!(e1 > e0))
        return;
    // A long stay makes the allowance infinite: nothing is scaled.
    const double allowed = e0 * std::exp(-kRingGiveBack * (double)frames * std::log(-before.a2));
    if (e1 > allowed) {
        const float scale = (float)std::sqrt(allowed / e1);
        y1 *= scale;
        y2 *= scale;
    }
}

// ---- The form of a chain of first-order all-passes (the phasers) ----
//
// A first-order all-pass o = x1 + a (x - o1) carries one state,
// s = x1 - a o1, whose energy s^2 / (1 - a^2) the stage only passes on (in that measure it
// is lossless for any a: what comes out plus what it holds after a sample is what went in
// plus what it held): a chain holds their sum. Fed back from its output through a gain g
// below 1 (and filters that give back no more than they take), the loop loses at least
// (1 - g^2) times the output's square every sample. A new coefficient reads other states
// from the same memories, so a coefficient moved often enough, at any timing, can pump the
// loop up without bound. A switch may therefore raise the chain's energy only by a credit
// the loop has earned: half of what its gain took out since (kAllpassGiveBack), fading
// 60 dB in two seconds so that a loud passage long past lends nothing. A switch that would
// raise it further scales every memory ({previous input, previous output} of each of
// `stages` stages, in order) down to the old energy plus the credit, and leaves no credit.
// Frames earn it, whatever the clock or the calls: a move after a stay plays as the law
// says, and moves in quick succession give back at most half of what the loop lost between
// them, so the loop falls on balance. A half, as the classic filter's stages: a quarter
// would hold back a lone jump from high in the range to its foot within the first third of
// a second of a run.
//
// `leastMove` lets smaller moves pass untouched: a move of the coefficient by at most
// leastMove (1 - oldA newA), the hyperbolic tangent of half the distance in log frequency
// that a section's bilinear coefficient moves, in the prewarped frequency (which near the
// Nyquist frequency moves up to about two and a half times as far as the true one).

// What a chain's switches may raise its energy by. The owner adds the square of the chain's
// output of every sample to `heard` (in double: a quiet tail's squares stay normal numbers)
// and counts its frames; a switch first brings the credit up to date.
struct AllpassCredit {
    double credit = 0.0;
    double heard = 0.0;
    int frames = 0;

    // The fade of a count of frames at a rate, worked out once for them and kept (an owner
    // clocked every period settles over the same count each time).
    struct Fades {
        int frames = -1;
        float rate = 0.0f;
        double fade = 1.0;
    };

    // Fades the credit over the frames run since, at `rate` frames a second (the fade kept
    // in `fades`), and adds the share of what a feedback gain `gain` took out of what was
    // heard.
    void settle(float gain, float rate, Fades& fades)
    {
        if (fades.frames != frames || fades.rate != rate) {
            fades.frames = frames;
            fades.rate = rate;
            fades.fade = fadeOver(frames, rate);
        }
        settleFaded(gain, fades.fade);
    }

    static double fadeOver(int frames, float rate)
    {
        return std::exp(-kAllpassCreditFade * (double)frames / (double)rate);
    }

private:
    void settleFaded(float gain, double fade)
    {
        credit = credit * fade + kAllpassGiveBack * (1.0 - (double)gain * gain) * heard;
        // A sample that was no number, or an infinite one, earns nothing.
        if (!(credit < HUGE_VAL))
            credit = 0.0;
        heard = 0.0;
        frames = 0;
    }
};

// What the squares heard tell an owner that mixes a chain's output v into its input x as
// d x + w v with |d|, |w| <= 1 (an equal-power mix): where every |x| of a block lies below
// half the largest float and the block's squares of v sum to less than kHeardWithinReach,
// every |v| lies below that half too, so no output sample can pass the largest float: the
// block's output is finite without being looked at. The squares are exact in double and a
// sum of them never falls, so the sum bounds each.
constexpr float kHalfReach = 1.70141173e38f;  // half the largest float, exactly
constexpr double kHeardWithinReach = (double)kHalfReach * (double)kHalfReach;

// Whether every one of n samples is finite and below kHalfReach in size, four at a time.
inline bool withinHalfReach(const float* x, int n)
{
#if defined(__SSE2__)
    const __m128 reach = _mm_set1_ps(kHalfReach);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 past = _mm_setzero_ps();
    int i = 0;
    for (; i + 4 <= n; i += 4)
        past = _mm_or_ps(past, _mm_cmpnlt_ps(_mm_and_ps(_mm_loadu_ps(x + i), magnitude), reach));
    for (; i < n; ++i)
        past = _mm_or_ps(past, _mm_cmpnlt_ss(_mm_and_ps(_mm_load_ss(x + i), magnitude), reach));
    return _mm_movemask_ps(past) == 0;
#else
    for (int i = 0; i < n; ++i)
        if (!(std::fabs(x[i]) < kHalfReach))
            return false;
    return true;
#endif
}

// The energy of a chain of `stages` all-passes, sum (x1 - a o1)^2 / (1 - a^2) over its stages,
// at two coefficients at once (a and b), a lane each.
inline void allpassChainEnergies(const float* memories, int stages, float a, float b, double& atA, double& atB)
{
    typedef double Lanes __attribute__((vector_size(16)));
    const Lanes ab = {(double)a, (double)b};
    Lanes e = {0.0, 0.0};
    for (int s = 0; s < 2 * stages; s += 2) {
        const Lanes in = {(double)memories[s], (double)memories[s]}, out = {(double)memories[s + 1], (double)memories[s + 1]};
        const Lanes u = in - ab * out;
        e += u * u;
    }
    atA = e[0] / (1.0 - (double)a * a);
    atB = e[1] / (1.0 - (double)b * b);
}

// A lone move after a stay. What a chain's energy measure reads in its memories depends on
// where the coefficient stands: a move from high in the range to its foot reads the same
// memories as hundreds of times the energy (the foot's 1 / (1 - a^2) weighs the slow part of
// what they hold), although the move plays no louder than the notes either side of it. A
// loop that has just filled from silence (an onset, a few frames before a player's move) has
// earned next to nothing by its losses, and the credit above, faded over the silence, cannot
// pay for that reading. So a switch may also raise the energy by a factor, kept as an
// allowance in its logarithm (as the low cut's credit is): every frame earns a share
// (kAllpassMoveShare) of the least the loop's free ring loses in it over a round of the loop,
// whatever it holds, and the allowance is held to a cap, the most one move inside the
// values' range asks of it. A switch spends the energy credit first and the allowance for
// the factor beyond it; one that asks more than both scales the memories down to what they
// allow and leaves neither. A stay, silent or not, fills the allowance, and a lone move then
// plays as the law says; a burst of moves spends it on its first jumps and then lives on what
// its frames earn, an eighth of the loop's own decay, so the loop still falls on balance.
// The energy credit a switch may spend is held to kAllpassCreditCap times what the chains
// it moves read before it, and the allowance to the family's move cap.

// The least share of its energy, as a logarithm, that a loop of first-order all-passes fed
// back through `gain` loses in one frame without input, over a round of the loop: what
// leaves a section comes out at most (1 + |a|) / (1 - |a|) frames later (its greatest group
// delay), so the ring goes round the loop within one frame plus the sections' delays and
// loses 1 - gain^2 of it each time. `coefficients` holds the `count` coefficients the loop's
// sections run, `stagesEach` stages at each.
// `loss` is -log(gain^2), which an owner may work out once per gain (AllpassLoopLoss).
inline double allpassLoopDecayPerFrame(float gain, const float* coefficients, int count, int stagesEach, double loss)
{
    const double g2 = (double)gain * gain;
    if (!(g2 < 1.0))
        return 0.0;
    double round = 1.0;
    for (int k = 0; k < count; ++k) {
        const double a = std::fabs((double)coefficients[k]);
        if (!(a < 1.0))
            return 0.0;
        round += (double)stagesEach * (1.0 + a) / (1.0 - a);
    }
    return loss / round;
}

// -log(gain^2) of the gain last asked for, kept.
struct AllpassLoopLoss {
    float gain = 0.0f;
    double loss = HUGE_VAL;

    double of(float g)
    {
        if (!(g == gain)) {
            gain = g;
            const double g2 = (double)g * g;
            loss = g2 < 1.0 ? -std::log(g2) : 0.0;
        }
        return loss;
    }
};

// The allowance of a loop's switches beyond its credit, in nats, held to `cap` (a stay
// fills it; a new loop starts at rest, with it full).
struct AllpassAllowance {
    double cap;
    double nats;

    explicit AllpassAllowance(double most) : cap(most), nats(most) {}

    // `frames` frames run where the loop's free ring lost at least `decayPerFrame` a frame.
    void earn(double decayPerFrame, int frames)
    {
        if (frames > 0)
            nats = std::fmin(cap, nats + kAllpassMoveShare * decayPerFrame * (double)frames);
    }
};

// One chain of a loop switched: its memories ({previous input, previous output} of each
// stage), the coefficient its last frame ran and the one its next frame runs.
struct AllpassChainMove {
    float* memories;
    float oldA, newA;
};

// Switches the chains of one loop (one or two of them, `stages` stages each, moved together)
// on the credit, held as above, and then on the allowance (see above). A chain moved by no more than
// leastMove passes untouched and counts for nothing; the others are read and scaled as one.
inline void keepAllpassLoopOnAllowance(const AllpassChainMove* chains, int count, int stages, double& credit,
                                       AllpassAllowance& allowance, double leastMove = 0.0)
{
    double before = 0.0, after = 0.0;
    bool moved[2] = {false, false};
    for (int k = 0; k < count && k < 2; ++k) {
        const AllpassChainMove& c = chains[k];
        if (std::fabs((double)c.newA - (double)c.oldA) <= leastMove * (1.0 - (double)c.oldA * c.newA))
            continue;
        moved[k] = true;
        double was, is;
        allpassChainEnergies(c.memories, stages, c.oldA, c.newA, was, is);
        before += was;
        after += is;
    }
    if (!moved[0] && !moved[1])
        return;
    if (credit > kAllpassCreditCap * before)
        credit = kAllpassCreditCap * before;
    if (after > before) {
        const double rise = after - before;
        if (rise <= credit) {
            credit -= rise;
        } else {
            const double asks = std::log(after / (before + credit));
            if (asks <= allowance.nats) {
                allowance.nats -= asks;
                credit = 0.0;
            } else {
                const double ratio = (before + credit) * std::exp(allowance.nats) / after;
                const float scale = (float)std::sqrt(ratio);
                for (int k = 0; k < count && k < 2; ++k)
                    if (moved[k])
                        for (int s = 0; s < 2 * stages; ++s)
                            chains[k].memories[s] *= scale;
                credit = 0.0;
                allowance.nats = 0.0;
            }
        }
    }
}

// ---- The form of a damping one-pole (the echo reverbs' lanes) ----
//
// The damping one-pole y = b x + p y1 whose gain b / (1 - |p|) never passes 1 (a line's
// gain times 1 - |p|): its state y1 holds the energy |p| / (1 - |p|) y1^2 for the samples
// to come, a storage the filter never gives back more than it took in. In a loop of such
// filters and lossless stages the energy only falls while the poles stay put; a pole
// moved outwards reads more energy in the same state, and switches back and forth on
// every few samples (a hold with |p| = 1 and a straight gain, say) pump the loop up
// without bound. Where the new pole reads more energy than the old one and the credit
// below, the state is scaled down to the old reading plus the credit (with none, to 0 from
// a pole of 0, or into a pole of 1).

// The echo reverbs' damping lanes switch their poles on every move of a value, a room's
// glide moving them on every control tick. A lane (its line's gain g, then the one-pole)
// loses for good what its gain takes off its input, (1 - g^2) x^2 a sample, and what the
// one-pole's own decay takes out of its state, |p| y1^2 a sample (a lane that takes nothing
// in loses all of x^2). kOnePoleGiveBack (a quarter) of those losses is the lane's credit, fading as the room's
// energy fades (so that a loud passage long past lends nothing). A switch whose new pole
// reads more energy in the state than the old one took that rise from the credit; one that
// would raise it further than the credit scales the state down to the old reading plus the
// credit. Frames alone earn it, whatever the clock, the tick or the calls: a move after a
// stay has earned far more than it asks and plays as the law says, while moves in quick
// succession give back at most a quarter of what the lanes lost between them, so no timing
// of moves makes the loop grow.

// A lane's credit is kept in units of 2^-64 of a state's square: the squares a quiet tail
// earns (its samples a millionth of a millionth of full scale and less) are then normal
// numbers rather than subnormal ones, which would slow the loop down, and scaling by a power
// of two changes no decision. An owner earns with samples times kOnePoleCreditRoot.
constexpr float kOnePoleCreditRoot = 4294967296.0f;  // 2^32
constexpr double kOnePoleCreditUnit = 1.0 / 18446744073709551616.0;  // 2^-64

// What a damping one-pole holds in its state y1 for the samples to come, per y1^2.
inline double onePoleStore(float pole)
{
    const double p = std::fabs((double)pole);
    return p < 1.0 ? p / (1.0 - p) : HUGE_VAL;
}

// Switches a damping one-pole from oldPole to newPole with `credit` earned (see above, in
// units of kOnePoleCreditUnit).
inline void keepOnePoleEnergyOnCredit(float& y1, float oldPole, float newPole, float& credit)
{
    const double y2 = (double)y1 * y1;
    const double before = onePoleStore(oldPole) * y2, after = onePoleStore(newPole) * y2;
    // A state of 0 reads nothing whatever the pole (the product is then not a number).
    if (!(after > before))
        return;
    const double rise = after - before, earned = (double)credit * kOnePoleCreditUnit;
    if (rise <= earned) {
        credit = (float)((earned - rise) / kOnePoleCreditUnit);
        return;
    }
    y1 = (float)((double)y1 * std::sqrt((before + earned) / after));
    credit = 0.0f;
}

// ---- The form of the low cut's one-pole (the spring reverb) ----
//
// The low cut's one-pole p <- p + c (u - p), heard as h = u - p, holds in its state what
// it will hand out as it settles: V = (1 - c) / c p^2. A lower cut (a smaller c) reads more
// in the same state, and cuts rocked between far settings make it hand out more than it
// takes, pumping the loop. Its free decay multiplies V by (1 - c)^2 every frame. What a
// switch may raise V by is kept as a credit, in the logarithm of V's growth: every frame
// earns a share (kCutGiveBack) of what the free decay under the coefficient of the frame
// takes out, and a fall of c spends what it raises V by. A fall that would raise V past
// what the credit holds scales the state down to that and leaves no credit; a rise reads
// less and spends nothing. So over any sequence of switches, however timed, V rises by at
// most a share of what it would have decayed: a stay earns more than any move in range
// asks (a few hundredths of a second after the switch before), and the move keeps its
// law bit for bit, while cuts rocked to and fro faster than that live on what their frames
// earn, and the loop falls on balance. The credit is held to
// kCutCredit.

// The credit one frame earns under the coefficient c: kCutGiveBack of -ln (1 - c)^2.
inline double cutCreditPerFrame(float c)
{
    if (!(c > 0.0f))
        return 0.0;
    return c < 1.0f ? -2.0 * kCutGiveBack * std::log1p(-(double)c) : kCutCredit;
}

// Adds what `frames` frames earned at `perFrame` to the credit, held to kCutCredit.
inline void earnCutCredit(double& credit, double perFrame, int frames)
{
    if (frames > 0)
        credit = std::fmin(kCutCredit, credit + perFrame * (double)frames);
}

// A switch of the one-pole's coefficient from oldC to newC: a fall spends what it raises V
// by from the credit, or scales the state down to what the credit allows.
inline void keepCutEnergy(float& state, float oldC, float newC, double& credit)
{
    if (!(newC > 0.0f && newC < oldC && oldC < 1.0f))
        return;
    const double growth = std::log((1.0 - newC) / newC * oldC / (1.0 - oldC));
    if (growth <= credit) {
        credit -= growth;
        return;
    }
    state = (float)(state * std::exp(0.5 * (credit - growth)));
    credit = 0.0;
}

}  // namespace qlswitch

// ---- A glide's later steps on an allowance (the direct filter's state-variable modes) ----
//
// A stage that glides to new coefficients over a few frames switches at every frame. The
// direct filter keeps the glide's first step by its own owner's rule (QLDirectFilter.cpp:
// its own allowance, or none within a period of the switch before); the later steps spend
// an allowance their stage earns by its own decay, as the rule above asks. Both read the
// stage about the part of its states its input holds (qlStageInputsLow): a stage fed a held
// input x settles on band 0, low x whatever its pair, so what a switch can add is read in
// the states' distance from there, not in the offset the input holds, which no switch
// makes louder. Scaled, that distance shrinks about that part and the offset stays: the
// move plays no click on DC or a low tone that its law would not play. The family's share
// and cap are among the families (kGlideGiveBack, kGlideMostAStayLends).

// The low the input holds in a stage channel whose `high` was formed from `input`: a stage
// fed a steady x rests at band 0 and low x whatever its pair, and one fed a tone well below
// its frequency stays close by. Of the points (band 0, low a x), a within 0..1, the one the
// pair's form `before` reads the states (band, low) nearest to: silence, or a tone above the
// stage's frequency that leaves its low near 0, has none, and the states are read whole.
inline double qlStageInputsLow(const QLStageQuadratic& before, double band, double low, double input)
{
    const double toward = before.ll > 0.0 ? before.bl / before.ll : 0.0;
    return std::fmin(std::fmax(low + toward * band, std::fmin(input, 0.0)), std::fmax(input, 0.0));
}

// A switch of one stage channel kept from adding any energy, read about the input's part:
// from the pair `before` its last sample ran with (`high` formed with oldQ) to `after`, the
// free states (band, low less the part `inputsLow(band, low, input)` finds) may read no more
// by the new pair than by the old (scaled down to it about that part), and `high` is formed
// again with newQ around the same input, so that the next sample runs the new pair's
// recursion on it. Each owner finds the input's part its own way (the direct filter by
// qlStageInputsLow, the classic filter from its forms' cached `toward`).
template <class InputsLow>
inline void qlKeepAboutInputsPart(float& band, float& low, float& high, const QLStageQuadratic& before,
                                  const QLStageQuadratic& after, float oldQ, float newQ, InputsLow inputsLow)
{
    const double b = band;
    const double input = (double)high + (b * oldQ + (double)low);
    double scale = 1.0, heldLow = 0.0, free = 0.0;
    if (before.stable && after.stable) {
        heldLow = inputsLow(b, (double)low, input);
        free = (double)low - heldLow;
        const double was = before(b, free), is = after(b, free);
        if (is > was)
            scale = std::sqrt(was / is);
    }
    if (scale == 1.0 && newQ == oldQ)
        return;
    if (scale != 1.0) {
        band = (float)(b * scale);
        low = (float)(heldLow + free * scale);
    }
    high = (float)(input - ((double)band * newQ + (double)low));
}

// A switch whose states the old pair reads as `was` and the new one as `is`, on `allowance`
// (a factor of the old reading, at least 1): a rise that fits is spent from it and the
// states stay as they are (false); past it, the states are to be scaled by `scale` down to
// what was left, and nothing is left (true).
inline bool qlSpendAllowance(double was, double is, double& allowance, double& scale)
{
    if (!(is > was))
        return false;
    const double room = was * allowance;
    if (is <= room) {
        allowance = room / is;
        return false;
    }
    scale = std::sqrt(room / is);
    allowance = 1.0;
    return true;
}

// One glide step of one stage channel from the pair of `before` to that of `after`: `high`
// was formed with formedQ from the input x the stage holds. Where the new pair reads more in
// the states' distance from the input's part than `allowance` times what the old one read,
// the distance is scaled down to that about the part (high formed again around the same
// input); what the rise takes is spent from `allowance`, a factor of at least 1 (1: nothing
// left).
inline void qlGlideStepOnAllowance(float& band, float& low, float& high, float formedQ,
                                   const QLStageQuadratic& before, const QLStageQuadratic& after,
                                   double& allowance)
{
    if (!before.stable || !after.stable)
        return;
    const double x = (double)high + ((double)band * formedQ + (double)low);
    const double held = qlStageInputsLow(before, band, low, x);
    const double b = band, d = (double)low - held;
    double scale;
    if (!qlSpendAllowance(before(b, d), after(b, d), allowance, scale))
        return;
    band = (float)(b * scale);
    low = (float)(held + d * scale);
    high = (float)(x - ((double)band * formedQ + (double)low));
}

// A share of its form that a settling pair (f, q) takes out of a stage's reading each frame
// at least: qlStageDecayShare's f q over the form's largest eigenvalue, with the eigenvalue
// taken as the form's trace, which is no less (both are positive), so that no square root is
// needed where it runs at every step of a glide. 0 for a pair the form cannot read. The
// direct filter's glides earn by it (their family says why it stays apart).
inline double qlGlideShare(const QLStageQuadratic& e, double f, double q)
{
    return e.stable ? f * q / (e.bb + e.ll) : 0.0;
}
