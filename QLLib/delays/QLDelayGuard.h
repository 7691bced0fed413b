#pragma once
// The delays' once-per-block guards on top of the effects' own (QLEffectGuard.h): an
// input sample that is no number enters no line or state, and the slots of a ring that a
// block wrote are checked without reading the rest of the ring. Plain arithmetic over the
// caller's memory: no allocation, no lock, safe on the audio thread.
#include <cstdint>
#include <cstring>

#include "QLLib/effects/QLEffectGuard.h"

// Whether both channels of a block are finite, in one pass: adding one unit to a sample's
// exponent field carries into the sign bit only for the largest exponent (an infinity, not
// a number); the carries of every sample are gathered with an or, eight at a time, without
// a branch.
inline bool qlBlockFinite(const float* left, const float* right, int frames)
{
    uint32_t carry = 0;
    int i = 0;
    for (; i + 4 <= frames; i += 4) {
        uint32_t bits[8];
        std::memcpy(bits, left + i, 16);
        std::memcpy(bits + 4, right + i, 16);
        for (uint32_t b : bits)
            carry |= (b & 0x7f800000u) + 0x00800000u;
    }
    for (; i < frames; ++i) {
        uint32_t a, b;
        std::memcpy(&a, left + i, 4);
        std::memcpy(&b, right + i, 4);
        carry |= ((a & 0x7f800000u) + 0x00800000u) | ((b & 0x7f800000u) + 0x00800000u);
    }
    return (carry & 0x80000000u) == 0;
}

// The hand-out of a block: true when both channels are finite; otherwise their samples that
// are not finite become silence and false (the caller then lets its states go).
inline bool qlHandOutBlock(float* left, float* right, int frames)
{
    if (qlBlockFinite(left, right, frames))
        return true;
    qlEffectSilenceNonFinite(left, frames);
    qlEffectSilenceNonFinite(right, frames);
    return false;
}

// Every input sample that is not finite (not a number, an infinity) becomes silence before
// the block reaches a line or a state, so that the delays keep what they hold and go on as
// if the sample had been silent; finite samples, however loud, stay as they are. One check
// of the block; the samples are touched only when it fires.
inline void qlTakeInput(float* left, float* right, int frames)
{
    qlHandOutBlock(left, right, frames);
}

// Whether n floats are finite, as qlBlockFinite does it.
inline bool qlSlotsFinite(const float* v, int n)
{
    uint32_t carry = 0;
    for (int i = 0; i < n; ++i) {
        uint32_t b;
        std::memcpy(&b, v + i, 4);
        carry |= (b & 0x7f800000u) + 0x00800000u;
    }
    return (carry & 0x80000000u) == 0;
}

// Whether the `frames` slots of a ring of n slots written from w0 on (wrapping at n) are
// all finite.
inline bool qlRingSlotsFinite(const float* ring, unsigned int w0, unsigned int n, int frames)
{
    if (frames <= 0 || n == 0)
        return true;
    if ((unsigned int)frames >= n || w0 >= n)
        return qlSlotsFinite(ring, (int)n);
    const unsigned int first = n - w0 < (unsigned int)frames ? n - w0 : (unsigned int)frames;
    return qlSlotsFinite(ring + w0, (int)first) && qlSlotsFinite(ring, frames - (int)first);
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
        return qlBlockFinite(a, b, (int)n);
    const unsigned int first = n - w0 < (unsigned int)frames ? n - w0 : (unsigned int)frames;
    return qlBlockFinite(a + w0, b + w0, (int)first) && qlBlockFinite(a, b, frames - (int)first);
}
