#pragma once
// The last guards of the synchronised delays and Tamo effects against values no setting
// should give: a recursive state that left the numbers is cleared once per block, a glide
// whose position did goes to its target, and a block whose output would still hold a
// sample that is no finite number hands out silence in its place. Each check costs a
// compare per state or one branch-free pass over the block, and changes nothing while
// everything stays finite. Plain arithmetic: safe on the audio thread.
#include <cmath>
#include <cstdint>
#include <cstring>

// Whether every value given is a finite number.
template <class... T>
inline bool qlAllFinite(T... v)
{
    return (std::isfinite(v) && ...);
}

// A glide (position and per-sample or per-tick step) whose position is no finite number
// goes to its target; the step is dropped with it.
inline void qlSettleGlide(float& value, float& step, float target)
{
    if (!std::isfinite(value) || !std::isfinite(step)) {
        value = target;
        step = 0.0f;
    }
}

// Whether every sample of a stereo block is finite: the largest exponent field of the
// block, taken with integer compares so that the pass has no branch per sample.
inline bool qlBlockFinite(const float* left, const float* right, int frames)
{
    uint32_t top = 0;
    for (int k = 0; k < frames; ++k) {
        uint32_t a, b;
        std::memcpy(&a, &left[k], 4);
        std::memcpy(&b, &right[k], 4);
        a &= 0x7f800000u;
        b &= 0x7f800000u;
        top = a > top ? a : top;
        top = b > top ? b : top;
    }
    return top < 0x7f800000u;
}

// Puts silence where a sample of the block is no finite number; returns whether there was one.
inline bool qlSilenceNonFinite(float* left, float* right, int frames)
{
    if (qlBlockFinite(left, right, frames))
        return false;
    for (int k = 0; k < frames; ++k) {
        if (!std::isfinite(left[k]))
            left[k] = 0.0f;
        if (!std::isfinite(right[k]))
            right[k] = 0.0f;
    }
    return true;
}

// A Chamberlin stage stepped as band += f high; low += f band; high = x - (band d + low)
// decays while d > 0 and 0 < f < sqrt(d^2 + 4) - d (f^2 + 2 f d < 4); at d = 0 it rings
// undamped without growing. A pair outside that region (a coefficient grid read far past
// its ends) keeps to the nearest pair inside it: a negative damping or frequency step
// becomes 0, a step too large for its damping stays just below the edge. Pairs inside
// are left exactly as they are.
inline void qlStableStage(float& f, float& d)
{
    if (d >= 0.0f && f >= 0.0f && f * f + 2.0f * f * d < 4.0f)
        return;
    if (!(d >= 0.0f))
        d = 0.0f;
    if (!(d < 1e18f))
        d = 1e18f;
    if (!(f >= 0.0f))
        f = 0.0f;
    // sqrt(d^2 + 4) - d, written so that a large d does not cancel it to 0.
    if (!(f * f + 2.0f * f * d < 4.0f))
        f = 4.0f / (std::sqrt(d * d + 4.0f) + d) * 0.99f;
}
