#pragma once
// The energy a Chamberlin state-variable stage holds, and a switch of its coefficients
// that adds none. A stage (band += f * high; low += f * band; high = input - low - q * band)
// whose f and q change keeps its band and low, which the new pair may read as more energy
// than the old one held: switched back and forth fast enough (a value flipped on every
// short call), the switches alone pump the stage up without bound, although each pair is
// stable. Where the new pair reads more, the two states are scaled down to the energy the
// old pair held, so that no switch adds any and the stage stays within what its input
// gives. Plain double arithmetic: no allocation, no lock, safe on the audio thread.
#include <cmath>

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
    static constexpr int kLongAgo = 1 << 20;
    int framesSince = kLongAgo;

    // A switch now: whether it follows the one before within `period` frames.
    bool switched(int period)
    {
        const bool fast = framesSince < period;
        framesSince = 0;
        return fast;
    }
    void ran(int frames) { framesSince = framesSince < kLongAgo - frames ? framesSince + frames : kLongAgo; }
};
