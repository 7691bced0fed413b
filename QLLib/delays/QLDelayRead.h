#pragma once
// Read positions of the synchronised delays' lines. A position is wrapped once by
// the line's length L as each effect's own read does; what that leaves outside
// 0 <= r < L (a position that rounds to exactly L after the wrap, or a delay that
// a tempo or rate change left longer than the line) is brought into the line here,
// so that no read ever leaves its block. The common case costs two compares.
#include <cmath>

// r after its single wrap below 0; returns a position in [0, L) for L > 0.
inline float qlIntoLine(float r, float L)
{
    if (r >= L)
        r -= L;
    if (r >= 0.0f && r < L)
        return r;
    r = fmodf(r, L);
    if (r < 0.0f)
        r += L;
    // fmodf of a tiny negative plus L can round up to L; NaN lands at 0.
    return (r >= 0.0f && r < L) ? r : 0.0f;
}

inline double qlIntoLine(double r, double L)
{
    if (r >= L)
        r -= L;
    if (r >= 0.0 && r < L)
        return r;
    r = std::fmod(r, L);
    if (r < 0.0)
        r += L;
    return (r >= 0.0 && r < L) ? r : 0.0;
}

// The fractional read of the sixteenth and pitch delays, r in [0, n): the later
// sample takes the weight 1 - f, so a whole position r reads line[r + 1] alone.
inline float qlReadLaterWeighted(const float* line, float r, unsigned int n)
{
    const unsigned int i = (unsigned int)r;
    const unsigned int j = i + 1 < n ? i + 1 : 0;
    const float f = r - (float)i;
    return line[i] + (line[j] - line[i]) * (1.0f - f);
}

// The lines' soft saturation x (1 - |x| / 4): it turns over beyond |x| = 2 and comes
// back to 0 at |x| = 4, and keeps that 0 past 4, so that what a line holds stays within
// +-1 for any argument (past 4 the curve itself would fall as -x^2 / 4 and run away
// through the feedback). An argument that is no number is silence too.
inline float qlSaturate(float x)
{
    return fabsf(x) <= 4.0f ? x * (1.0f - fabsf(x) / 4.0f) : 0.0f;
}

// x held within -4..4; not a number gives -4. Where the processor has them, one max and
// one min instruction (gcc would branch on the selects).
inline float qlWithinFour(float x)
{
#if defined(__SSE__) && defined(__GNUC__) && !defined(__clang__)
    asm("maxss %1, %0" : "+x"(x) : "xm"(-4.0f));
    asm("minss %1, %0" : "+x"(x) : "xm"(4.0f));
    return x;
#else
    x = x > -4.0f ? x : -4.0f;
    return x < 4.0f ? x : 4.0f;
#endif
}

// What the sixteenth and pitch delays store for a line input x (the saturation above)
// plus the denormal guard. The argument is held within +-4 first, where the curve is 0:
// the same samples as qlSaturate's (the sign of a 0 is lost in the guard), without a
// branch in the lines' loops.
inline float qlSaturateLineInput(float x)
{
    const float y = qlWithinFour(x);
    return y * (1.0f - fabsf(y) / 4.0f) + 1e-18f;
}

// The plain linear read of the level delay, the choruses, the flanger and the
// filter delay, r in [0, n): the sample after the last one is sample 0.
inline float qlReadLinear(const float* line, float r, unsigned int n)
{
    const unsigned int k = (unsigned int)r;
    const unsigned int k1 = k + 1 < n ? k + 1 : 0;
    return line[k] + (line[k1] - line[k]) * (r - (float)k);
}

// qlReadLinear after the single wrap below 0 that these effects do.
inline float qlReadWrapped(const float* line, float r, unsigned int n)
{
    const float nf = (float)n;
    if (r < 0.0f)
        r += nf;
    return qlReadLinear(line, qlIntoLine(r, nf), n);
}

// The silent path of the double and level delays: frames slots of both lines are
// cleared from the write position on; returns the write position after them.
inline unsigned int qlClearAhead(float* a, float* b, unsigned int w, unsigned int n, int frames)
{
    for (int k = 0; k < frames; ++k) {
        a[w] = 0.0f;
        b[w] = 0.0f;
        if (++w >= n)
            w = 0;
    }
    return w;
}
