#pragma once
// Small helpers the controls share: float-to-integer conversions that truncate
// toward zero and saturate instead of overflowing (a NaN or huge value read from a
// source or typed by a user never makes an undefined conversion; within the integer
// range the result is the plain truncation), clamping, reading a followed value, and
// telling a listener of a user edit inside the host's edit gesture.
#include <climits>
#include <cmath>
#include <cstdint>

#include "QLLib/foundation/QLConvert.h"
#include "QLLib/foundation/QLSharedValue.h"
#include "platform/vstgui/CControl.h"

// The float a control follows through a pointer its owner set (a plug-in value, a level
// the audio thread keeps): another thread may be writing it, so it is read with one
// relaxed atomic load.
inline float qlSource(const float* source) { return qlLoadShared(*source); }


// trunc(v) taken as an unsigned 32-bit number the way the controls compare frame
// indexes: negative values wrap (through int, never straight to unsigned).
inline uint32_t qlTruncWrap(double v)
{
    return (uint32_t)qlTruncInt(v);
}

// trunc(v) as a pixel distance: saturating at 2^24 either way, far beyond any surface,
// so that sums of coordinates and frame offsets stay within int whatever the value.
inline int qlPixels(double v)
{
    const int limit = 1 << 24;
    const int t = qlTruncInt(v);
    return t > limit ? limit : t < -limit ? -limit : t;
}


// Limits v to hi, then to lo (so lo wins when the range is inverted).
inline float qlClamp(float v, float lo, float hi)
{
    if (v > hi)
        v = hi;
    if (v < lo)
        v = lo;
    return v;
}

// Tells the control's listener of a user edit, inside beginEdit/endEdit when the
// control brackets its edits (the host's automation gesture).
inline void qlNotifyEdit(CControl* control, bool bracket)
{
    if (bracket)
        control->beginEdit();
    if (CControlListener* l = control->getListener())
        l->valueChanged(control);
    if (bracket)
        control->endEdit();
}
