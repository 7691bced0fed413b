#pragma once
// The delays' once-per-block guards on top of the effects' own (QLEffectGuard.h): the
// slots of a ring that a block wrote are checked without reading the rest of the ring.
// Plain arithmetic over the caller's memory: no allocation, no lock, safe on the audio
// thread.
#include <cstdint>
#include <cstring>

#include "QLLib/effects/QLEffectGuard.h"

// Whether the `frames` slots of a ring of n slots written from w0 on (wrapping at n) are
// all finite.
inline bool qlRingSlotsFinite(const float* ring, unsigned int w0, unsigned int n, int frames)
{
    if (frames <= 0 || n == 0)
        return true;
    if ((unsigned int)frames >= n || w0 >= n)
        return qlEffectWrittenFinite(ring, (int)n);
    const unsigned int first = n - w0 < (unsigned int)frames ? n - w0 : (unsigned int)frames;
    return qlEffectWrittenFinite(ring + w0, (int)first) && qlEffectWrittenFinite(ring, frames - (int)first);
}

// Whether the `frames` slots written from w0 on (wrapping at n) of two rings of n slots
// written together (a stereo pair) are all finite, in one pass where they do not wrap.
inline bool qlRingPairFinite(const float* a, const float* b, unsigned int w0, unsigned int n, int frames);

// The same for a pair whose rings keep write positions and lengths of their own (in step
// as a rule: then in one pass).
inline bool qlRingPairFinite(const float* a, unsigned int wa, unsigned int na, const float* b, unsigned int wb,
                             unsigned int nb, int frames)
{
    if (wa == wb && na == nb)
        return qlRingPairFinite(a, b, wa, na, frames);
    return qlRingSlotsFinite(a, wa, na, frames) && qlRingSlotsFinite(b, wb, nb, frames);
}

inline bool qlRingPairFinite(const float* a, const float* b, unsigned int w0, unsigned int n, int frames)
{
    if (frames <= 0 || n == 0)
        return true;
    if ((unsigned int)frames >= n || w0 >= n)
        return qlEffectWrittenPairFinite(a, b, (int)n);
    const unsigned int first = n - w0 < (unsigned int)frames ? n - w0 : (unsigned int)frames;
    return qlEffectWrittenPairFinite(a + w0, b + w0, (int)first) && qlEffectWrittenPairFinite(a, b, frames - (int)first);
}

// Whether a block just handed out (both channels) and the slots of two rings of n slots
// written in step with it from w0 on are all finite, in one pass. True only when they are;
// false too where the slots wrap, so that the caller then looks at each on its own.
inline bool qlBlockAndRingPairFinite(const float* left, const float* right, const float* a, const float* b,
                                     unsigned int w0, unsigned int n, int frames)
{
    if (frames <= 0)
        return true;
    if (w0 >= n || n - w0 < (unsigned int)frames)
        return false;
    return qlEffectWrittenRunsFinite(frames, left, right, a + w0, b + w0);
}
