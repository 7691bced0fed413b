#pragma once
// Step-range helpers shared by the layered data models: the cyclic paste of a
// clipboard clone's range and the one-step rotations. They work on plain float
// arrays and never touch an element outside the counts they are given.
// Constant time per step, no allocation.

namespace QLStepRange {

// Fills target steps from..to-1 of dst (every step when from equals to) with the
// clip's steps srcFrom..srcTo-1, starting again at srcFrom when the clip's range
// is used up. A clip that recorded no range (srcFrom equals srcTo) offers its steps
// from 0 up to the target's count. The source never runs past the clip's own
// srcCount values, so a smaller clip from another instance repeats instead of
// being read beyond its end.
inline void pasteCyclic(float* dst, unsigned dstCount, unsigned from, unsigned to, const float* src,
                        unsigned srcCount, unsigned srcFrom, unsigned srcTo)
{
    if (!dst || !src)
        return;
    if (from == to) {
        from = 0;
        to = dstCount;
    }
    if (to > dstCount)
        to = dstCount;
    if (to <= from)
        return;
    if (srcFrom == srcTo) {
        srcFrom = 0;
        srcTo = dstCount;
    }
    if (srcTo > srcCount)
        srcTo = srcCount;
    if (srcFrom >= srcCount)
        return;
    unsigned s = srcFrom;
    for (unsigned t = from; t < to; ++t) {
        dst[t] = src[s];
        if (++s >= srcTo)
            s = srcFrom;
    }
}

// end is `to`, or count when to is 0, and never beyond count; nothing unless from < end.
inline unsigned rotationEnd(unsigned to, unsigned count) { return (to == 0 || to > count) ? count : to; }

inline void rotateLeft(float* v, unsigned count, unsigned from, unsigned to)
{
    const unsigned end = rotationEnd(to, count);
    if (!v || from >= end)
        return;
    const float first = v[from];
    for (unsigned i = from; i + 1 < end; ++i)
        v[i] = v[i + 1];
    v[end - 1] = first;
}

inline void rotateRight(float* v, unsigned count, unsigned from, unsigned to)
{
    const unsigned end = rotationEnd(to, count);
    if (!v || from >= end)
        return;
    const float last = v[end - 1];
    for (unsigned i = end - 1; i > from; --i)
        v[i] = v[i - 1];
    v[from] = last;
}

}  // namespace QLStepRange
