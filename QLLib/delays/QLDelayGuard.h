#pragma once
// The delays' once-per-block guards on top of the effects' own (QLEffectGuard.h): an
// input sample that is no number enters no line or state, and the slots of a ring that a
// block wrote are checked without reading the rest of the ring. Plain arithmetic over the
// caller's memory: no allocation, no lock, safe on the audio thread.
#include "QLLib/effects/QLEffectGuard.h"

// Every input sample that is not finite (not a number, an infinity) becomes silence before
// the block reaches a line or a state, so that the delays keep what they hold and go on as
// if the sample had been silent; finite samples, however loud, stay as they are. One check
// of the block; the samples are touched only when it fires.
inline void qlTakeInput(float* left, float* right, int frames)
{
    qlEffectHandOut(left, right, frames);
}

// Whether the `frames` slots of a ring of n slots written from w0 on (wrapping at n) are
// all finite.
inline bool qlRingSlotsFinite(const float* ring, unsigned int w0, unsigned int n, int frames)
{
    if (frames <= 0 || n == 0)
        return true;
    if ((unsigned int)frames >= n || w0 >= n)
        return qlEffectFinite(ring, (int)n);
    const unsigned int first = n - w0 < (unsigned int)frames ? n - w0 : (unsigned int)frames;
    return qlEffectFinite(ring + w0, (int)first) && qlEffectFinite(ring, frames - (int)first);
}
