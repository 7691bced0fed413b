#pragma once
// What the synchronised delays and Tamo effects make of host values that their laws
// cannot carry. Every finite value within reach goes to its law as it stands, far outside
// 0..1 or not (a mix of 2, a "bit" of 9); only what would leave the output or a state
// without a number is replaced, and each effect limits at its own sites the few finite
// values its loops cannot hold. Plain arithmetic: safe on the audio thread.
#include <cmath>

#include "QLLib/foundation/QLConvert.h"

// Magnitudes past kQLValueReach lie as far from any setting as infinity does: no law of
// these effects needs them, and the laws that scale a value into samples would leave the
// float range on them. A law that squares its value reaches kQLValueReach at 1e15.
constexpr float kQLSquaredValueReach = 1e15f;

// For a law that has no finite meaning for infinity: not a number gives `fallback` (the
// parameter's default, or the mix the effect starts with); an infinite value, or one past
// `reach`, the reach itself with the value's sign, so that a value just past the reach and
// one just within it act alike; any other value comes back unchanged. A site whose law is
// not finite at -reach or +reach passes a reach it can carry.
inline float qlHostValue(float v, float fallback, float reach = kQLValueReach)
{
    return qlClampParam(v, -reach, reach, fallback);
}

// What the effect keeps in `values` for a value given: the value itself, whatever the
// guard made of it for the law (so a later re-application, a sync mode or a tempo change,
// passes it through the same guard again); not a number keeps the guard's stand-in.
inline float qlStoredValue(float given, float guarded)
{
    return given != given ? guarded : given;
}

// For a law whose own limits give every number, infinities included, a finite meaning:
// only not a number needs a stand-in.
inline float qlNumberOr(float v, float fallback)
{
    return v != v ? fallback : v;
}

// A feedback gain of 1 or more makes a loop without saturation ring up without end; a
// larger gain keeps to 0.99 (the largest these effects give within 0..1), with its sign.
constexpr float kQLLoopGainLimit = 0.99f;

inline float qlLimitGain(float gain, float limit = kQLLoopGainLimit)
{
    return gain > limit ? limit : (gain < -limit ? -limit : gain);
}
