#pragma once
// The control-rate ramp the library's effects share: once per control period a smoothed
// value takes a step towards its target, one step per frame. Plain arithmetic on its
// arguments: no allocation, no lock, safe on the audio thread.

// The control-rate step of a smoothed value: step = (target - level) / period, and a
// step strictly between lo and hi puts the level on the target at once, so a settled
// ramp stays exactly there. Most effects settle at |step| < 1e-7.
// Whether a level that far from its target is put on it at once: a step strictly between
// lo and hi.
inline bool rampSettles(float level, float target, float invPeriod, float lo = -1e-7f, float hi = 1e-7f)
{
    const float step = (target - level) * invPeriod;
    return step > lo && step < hi;
}

inline void rampTo(float& level, float& step, float target, float invPeriod, float lo = -1e-7f,
                   float hi = 1e-7f)
{
    step = (target - level) * invPeriod;
    if (rampSettles(level, target, invPeriod, lo, hi)) {
        level = target;
        step = 0.0f;
    }
}

// How many frames of a call take the per-sample steps the last control tick set: the
// rest of the control period that tick began (framesLeft, armed with the period by the
// tick and counted down here across calls), at most the call's. A call longer than that,
// such as a host block of 512 frames after a single tick, leaves every ramped value where
// the period's steps put it (on its target) for the rest of the call instead of running on
// past it. A call of no frames (or a negative count) takes none and leaves the rest as it was.
inline int rampFrames(int& framesLeft, int frames)
{
    if (frames < 0)
        frames = 0;
    const int n = framesLeft < frames ? (framesLeft > 0 ? framesLeft : 0) : frames;
    framesLeft -= n;
    return n;
}
