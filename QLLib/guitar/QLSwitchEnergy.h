#pragma once
// Keeps a switch of a recursive filter's coefficients from pumping energy into its states:
// a two-pole resonator's, a chain of first-order all-passes', and a damping one-pole's.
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
//
// Computed in double; plain arithmetic, no allocation, no lock, safe on the audio thread
// (it runs where coefficients change, not per sample).
#include <climits>
#include <cmath>

namespace qlguitar {

// Adds a block's frames to a count of frames since a switch, held at INT_MAX.
inline void countFrames(int& count, int frames)
{
    if (frames > 0)
        count = frames < INT_MAX - count ? count + frames : INT_MAX;
}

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
inline void keepAllpassEnergy(float* memories, int stages, float oldA, float newA)
{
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

}  // namespace qlguitar
