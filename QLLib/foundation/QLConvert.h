#pragma once
// Float to integer conversions that stay defined for every input: truncation toward
// zero, NaN gives 0, values past the type's range give its nearest limit. Within the
// range the result is the plain truncation, so DSP code, controls and readers of outside
// data can convert any float they are handed without an undefined conversion.
#include <climits>
#include <cstdint>

// trunc(x) as an int: NaN gives 0, values beyond the range give INT_MIN or INT_MAX.
inline int qlTruncInt(double x)
{
    if (x != x)
        return 0;
    if (x <= -2147483648.0)
        return INT_MIN;
    if (x >= 2147483647.0)
        return INT_MAX;
    return (int)x;
}

// trunc(x) as an unsigned 32-bit number, saturating: NaN and negative values give 0.
inline uint32_t qlTruncUnsigned(double x)
{
    if (!(x > 0.0))
        return 0u;  // also NaN
    if (x >= 4294967295.0)
        return UINT32_MAX;
    return (uint32_t)x;
}

// A control value limited to [lo, hi]; NaN gives fallback (the control's default), so
// one bad automation value can never leave a NaN in an effect's state. Values already
// inside the range come back unchanged, bit for bit.
inline float qlClampParam(float v, float lo, float hi, float fallback)
{
    if (v != v)
        return fallback;
    return v < lo ? lo : (v > hi ? hi : v);
}

// The largest magnitude the effects carry a control value (or a gain or mix derived from
// it) to: far beyond anything a setting in 0..1 gives, yet its products with any sample,
// length or rate stay finite. An infinity acts as this reach with its sign.
constexpr float kQLValueReach = 1e30f;
