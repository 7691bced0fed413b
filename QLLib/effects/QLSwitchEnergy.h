#pragma once
// What a coefficient switch may do to the energy a recursive filter or a loop holds, for
// every family of the library that switches coefficients while it rings: the library's
// state-variable stages, a two-pole resonator, a chain of first-order all-passes, a damping
// one-pole and a low cut's one-pole, with the frame counts their allowances are kept by.
//
// RULE_PLACEHOLDER
//
// Computed in double; plain arithmetic, no allocation, no lock, safe on the audio thread
// (it runs where coefficients change, not per sample).
#include <cmath>

namespace qlswitch {

// Frame counts since a switch stop here (over six minutes at 44.1 kHz: long ago).
constexpr int kLongAgo = 1 << 24;

// Adds a block's frames to a count of frames since a switch, held at kLongAgo.
inline void countFrames(int& count, int frames)
{
    if (frames > 0)
        count = frames < kLongAgo - count ? count + frames : kLongAgo;
}

// ---- Two-pole resonator, all-pass chain, damping one-pole ----
//
// The resonator: one whose coefficients stay put rings down, the amplitude of its free
// ring falling by the pole radius every sample. A switch keeps the two output states,
// which the new coefficients may read as a ring of a larger amplitude, so coefficients
// rocked between two stable settings can pump the states up without bound. Here a switch
// may raise the ring by a quarter of what (in decibels) the old ring has decayed since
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

// The share of the old ring's decay since its switch that a switch may give back.
constexpr double kRingGiveBack = 0.25;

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

// The all-pass chain. A first-order all-pass o = x1 + a (x - o1) carries one state,
// s = x1 - a o1, whose energy s^2 / (1 - a^2) the stage only passes on (in that measure it
// is lossless for any a): a chain holds their sum, and one fed back below unity gain loses
// energy from every sample to the next. A new coefficient reads other states from the same
// memories, so switches on every sample can pump the loop up without bound. Where the new
// coefficient reads more energy in the chain, every memory ({previous input, previous
// output} of each of `stages` stages, in order) is scaled down to the energy the old one
// read.
//
// `leastMove` lets smaller moves pass untouched: a move of the coefficient by at most
// leastMove (1 - oldA newA), the hyperbolic tangent of half the distance in log frequency
// that a section's bilinear coefficient moves, in the prewarped frequency (which near the
// Nyquist frequency moves up to about two and a half times as far as the true one).
// kFourSemitones lets a move of four semitones pass: a sweep's step is far smaller (the
// phaser's fastest LFO clocked on every frame at 22.05 kHz moves about 1.1 semitones, 2.8
// prewarped); values flipped to and fro by less do not pump the chain, while the jumps that
// do move it by tens of semitones.
constexpr double kFourSemitones = 0.115013;  // tanh(ln(2) / 6)
inline void keepAllpassEnergy(float* memories, int stages, float oldA, float newA, double leastMove = 0.0)
{
    if (std::fabs((double)newA - (double)oldA) <= leastMove * (1.0 - (double)oldA * newA))
        return;
    double before = 0.0, after = 0.0;
    for (int s = 0; s < 2 * stages; s += 2) {
        const double u = (double)memories[s] - (double)oldA * memories[s + 1];
        const double v = (double)memories[s] - (double)newA * memories[s + 1];
        before += u * u;
        after += v * v;
    }
    before /= 1.0 - (double)oldA * oldA;
    after /= 1.0 - (double)newA * newA;
    if (after > before) {
        const float scale = (float)std::sqrt(before / after);
        for (int s = 0; s < 2 * stages; ++s)
            memories[s] *= scale;
    }
}

// The damping one-pole y = b x + p y1 whose gain b / (1 - |p|) never passes 1 (a line's
// gain times 1 - |p|): its state y1 holds the energy |p| / (1 - |p|) y1^2 for the samples
// to come, a storage the filter never gives back more than it took in. In a loop of such
// filters and lossless stages the energy only falls while the poles stay put; a pole
// moved outwards reads more energy in the same state, and switches back and forth on
// every few samples (a hold with |p| = 1 and a straight gain, say) pump the loop up
// without bound. Where the new pole reads more energy than the old one, the state is
// scaled down to the old reading (to 0 from a pole of 0, or into a pole of 1).
inline void keepOnePoleEnergy(float& y1, float oldPole, float newPole)
{
    const double before = std::fabs((double)oldPole), after = std::fabs((double)newPole);
    if (after > before && after <= 1.0)
        y1 *= (float)std::sqrt(before * (1.0 - after) / (after * (1.0 - before)));
}

// What a damping state reads as energy for a pole moved again within a control period:
// p / (1 - p) of its square, held to what a hold gives out over such a period (16).
constexpr double kOnePoleHorizon = 16.0;
inline double onePoleReading(float pole)
{
    const double p = std::fabs((double)pole);
    return p < kOnePoleHorizon / (kOnePoleHorizon + 1.0) ? p / (1.0 - p) : kOnePoleHorizon;
}

// keepOnePoleEnergy for a jump only: the new pole must read more than twice the old
// reading plus a sixteenth (a pole of 0 reads nothing). A sweep's step, even into the hold
// at 1 or out of a straight gain, reads far less and passes untouched, as the law plays it;
// a hold flipped with a straight gain reads 16 against 0 and is kept from pumping.
constexpr double kOnePoleRise = 2.0, kOnePoleFloor = 0.0625;
inline void keepOnePoleEnergyOnJumps(float& y1, float oldPole, float newPole)
{
    if (onePoleReading(newPole) > kOnePoleRise * onePoleReading(oldPole) + kOnePoleFloor)
        keepOnePoleEnergy(y1, oldPole, newPole);
}

// ---- The low cut's one-pole ----
//
// The low cut's one-pole p <- p + c (u - p), heard as h = u - p, holds in its state what
// it will hand out as it settles: V = (1 - c) / c p^2. Each sample changes V by exactly
// u^2 - h^2 less (1 - c) p^2 + c u^2 (p the state before the sample), so with the cut held
// the one-pole hands out no more than it takes in. A lower cut (a smaller c) reads more in
// the same state, and cuts rocked between far settings would make it hand out more than it
// takes, pumping the loop. So a fall of c may raise V by half of what the cut has given up
// since the switch before (`spent`, the sum of those losses), and no more: where it would
// raise it further, the state is scaled down to that.
constexpr double kCutGiveBack = 0.5;

inline void keepCutEnergy(float& state, float oldC, float newC, float spent)
{
    if (!(newC > 0.0f && newC < oldC && oldC < 1.0f))
        return;
    const double p2 = (double)state * state;
    const double before = (1.0 - oldC) / oldC * p2, after = (1.0 - newC) / newC * p2;
    const double allowed = before + kCutGiveBack * (double)spent;
    if (after > allowed)
        state = (float)(state * std::sqrt(allowed / after));
}

}  // namespace qlswitch

// ---- The state-variable stage ----
//
// The energy a Chamberlin state-variable stage holds, and a switch of its coefficients
// that adds none. A stage (band += f * high; low += f * band; high = input - low - q * band)
// whose f and q change keeps its band and low, which the new pair may read as more energy
// than the old one held: switched back and forth fast enough (a value flipped on every
// short call), the switches alone pump the stage up without bound, although each pair is
// stable. Where the new pair reads more, the two states are scaled down to the energy the
// old pair held, so that no switch adds any and the stage stays within what its input
// gives. Plain double arithmetic: no allocation, no lock, safe on the audio thread.
// Whether a stage with coefficients f and q settles: q >= 0, f q < 2 and f^2 + 2 f q < 4
// (false for not a number).
inline bool qlStagePairStable(double f, double q)
{
    return f >= 0.0 && q >= 0.0 && f * q < 2.0 && f * f + 2.0 * f * q < 4.0;
}

// The quadratic form E(band, low) = bb band^2 + 2 bl band low + ll low^2 of a stage with
// coefficients f and q: the solution P of A'PA - P = -f q I, A the stage's recursion with
// no input. It falls from every sample to the next unless the input feeds it; scaled by
// f q, it stays finite and close to the stage's natural energy across the whole range (as
// q goes to 0 it becomes the form the undamped stage keeps, band^2 - f band low + low^2
// over 1 - f^2 / 4). `stable` is false for a pair outside the stable range (q < 0,
// f q >= 2, f^2 + 2 f q >= 4, or not a number), for which no comparison is made.
struct QLStageEnergyForm {
    double bb = 0.0, bl = 0.0, ll = 0.0;
    bool stable = false;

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
            const auto det = [](const double (&x)[3][3]) {
                return x[0][0] * (x[1][1] * x[2][2] - x[1][2] * x[2][1]) -
                       x[0][1] * (x[1][0] * x[2][2] - x[1][2] * x[2][0]) +
                       x[0][2] * (x[1][0] * x[2][1] - x[1][1] * x[2][0]);
            };
            const double d = det(m);
            if (!(d != 0.0))
                return;
            double p[3];
            for (int k = 0; k < 3; ++k) {
                double c[3][3];
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        c[i][j] = j == k ? r[i] : m[i][j];
                p[k] = det(c) / d;
            }
            bb = p[0], bl = p[1], ll = p[2];
        }
        stable = bb > 0.0 && bb * ll - bl * bl > 0.0;
    }

    double operator()(double band, double low) const { return bb * band * band + 2.0 * bl * band * low + ll * low * low; }
};

// The natural log of the most a stage with coefficients f and q (its form `form`) keeps of
// its energy from one sample to the next without input: the form falls every sample by
// f q (band^2 + low^2), which is at least f q over the form's largest eigenvalue of what it
// reads. 0 (nothing certain is lost) for a stage that holds or a pair the form cannot read.
inline double qlStageLogDecay(const QLStageEnergyForm& form, double f, double q)
{
    if (!form.stable)
        return 0.0;
    const double mean = 0.5 * (form.bb + form.ll), half = 0.5 * (form.bb - form.ll);
    const double largest = mean + std::sqrt(half * half + form.bl * form.bl);
    const double shrink = f * q / largest;
    return shrink > 0.0 && shrink < 1.0 ? std::log1p(-shrink) : 0.0;
}

// The share of what a stage's free decay took out that later switches may give back.
constexpr double kStageGiveBack = 0.25;

// What switches of a stage channel may still add to the energy it holds (as the natural log
// of a factor): earned by kStageGiveBack of the stage's certain free decay over the frames
// it runs (qlStageLogDecay of each pair it ran), up to a cap that a stay of any length
// reaches, and spent by switches that make the new pair read more than the old one did.
// Whatever the timing of the switches, their rises then add up to at most the cap and a
// quarter of what the stage lost without input between them: it falls on balance.
struct QLStageAllowance {
    double nats;

    // `frames` samples run with a pair whose log decay is `logDecay`, up to `cap`.
    void earn(double logDecay, int frames, double cap)
    {
        nats = std::fmin(cap, nats - kStageGiveBack * (double)frames * logDecay);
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
inline void qlKeepStageEnergy(float& band, float& low, float& high, float oldF, float oldQ, float newF, float newQ)
{
    const QLStageEnergyForm before(oldF, oldQ), after(newF, newQ);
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

// How soon a switch of a stage's coefficients follows the one before: the frames run
// since the last one (none yet counts as long ago). Switches a control period apart or
// more are what an owner's automation makes, once per period at most; those that come
// faster are the ones that can pump.
struct QLSwitchPace {
    static constexpr int kLongAgo = qlswitch::kLongAgo;
    int framesSince = kLongAgo;

    // A switch now: whether it follows the one before within `period` frames.
    bool switched(int period)
    {
        const bool fast = framesSince < period;
        framesSince = 0;
        return fast;
    }
    void ran(int frames) { qlswitch::countFrames(framesSince, frames); }
};

// How far a decaying pair stands from the edge f^2 + 2 f d = 4, where the stage's pole
// reaches the Nyquist frequency and its gain there grows without bound.
inline float qlStageEdgeMargin(float f, float d)
{
    return 4.0f - (f * f + 2.0f * f * d);
}
