#pragma once
// Float-to-integer conversions for the controls: truncation toward zero that
// saturates instead of overflowing, so that a NaN or huge value read from a
// source or typed by a user can never make an undefined conversion. Within the
// integer range the result is the plain truncation.
#include <climits>
#include <cmath>
#include <cstdint>

// trunc(v) as an int: NaN gives 0, values beyond the range give INT_MIN or INT_MAX.
inline int qlTruncInt(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT_MAX;
    if (v <= -2147483648.0)
        return INT_MIN;
    return (int)v;
}

// trunc(v) taken as an unsigned 32-bit number the way the controls compare frame
// indexes: negative values wrap (through int, never straight to unsigned).
inline uint32_t qlTruncWrap(double v)
{
    return (uint32_t)qlTruncInt(v);
}

// trunc(v) as an unsigned 32-bit number, saturating: NaN and negative values give 0.
inline uint32_t qlTruncUnsigned(double v)
{
    if (!(v > 0.0))
        return 0;
    if (v >= 4294967295.0)
        return 0xFFFFFFFFu;
    return (uint32_t)v;
}
