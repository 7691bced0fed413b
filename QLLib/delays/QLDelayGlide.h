#pragma once
// Control-rate helpers shared by the synchronised delays and the Tamo choruses.
#include "QLLib/effects/QLControlRamp.h"

// One control tick of a counted glide: a target that differs from the running
// glide's goal restarts it (count ticks, equal steps from where the value stands);
// a value short of its goal moves one step, landing exactly on the goal when the
// ticks run out. The step is subtracted from the value.
inline void qlGlideTick(float target, float& value, float& step, float& goal, float& ticks, float count)
{
    if (target != goal) {
        goal = target;
        ticks = count;
        step = (value - target) / ticks;
    }
    if (value != goal) {
        ticks -= 1.0f;
        value -= step;
        if (ticks <= 0.0f) {
            step = 0.0f;
            value = goal;
        }
    }
}

// A per-sample ramp towards target over one control period (r = 1 / period): the
// increment, or the target at once when the increment lies strictly inside +-eps.
template <class T>
inline void qlRampTo(T target, T& value, T& step, float r, T eps)
{
    step = (target - value) * (T)r;
    if (step > -eps && step < eps) {
        value = target;
        step = (T)0;
    }
}

// The sixteen straight and dotted note values of the double and level delays, in
// note divisions per beat, shortest first (a dotted 1/256 up to a whole note).
constexpr float kQLNoteDivisions[16] = {42.666668f, 32.0f, 21.333334f, 16.0f, 10.666667f, 8.0f,
                                        5.333333f, 4.0f, 2.666667f, 2.0f, 1.333333f, 1.0f,
                                        0.666667f, 0.5f, 0.333333f, 0.25f};

// The entry a time value selects: trunc((1 - v) x 15 + 0.5); values outside 0..1
// (and NaN) keep to the table's ends.
inline int qlNoteDivisionIndex(float v)
{
    const float x = (1.0f - v) * 15.0f + 0.5f;
    if (!(x >= 0.0f))
        return 0;
    return x >= 15.0f ? 15 : (int)x;
}
