#pragma once
// A caller that leaves a floating-point mode set around each call into the plug-in: a
// directed rounding mode set through the C library (both units) or on the SSE unit alone, as
// a fast-floor routine does, with or without flush-to-zero and denormals-are-zero. under()
// makes one call with the mode set, checks that the call handed it back unchanged and goes
// back to rounding to nearest, so everything between the calls rounds to nearest.
#include <gtest/gtest.h>

#include <cfenv>

#include <xmmintrin.h>

namespace callermode {

struct CallerMode {
    int round;
    bool sseOnly;
    bool flushZero;
    const char* name;
};

inline constexpr unsigned kRoundBits = 0x6000u;
inline constexpr unsigned kFlushBits = 0x8040u;

inline unsigned sseRound(int round)
{
    switch (round) {
    case FE_DOWNWARD: return 0x2000u;
    case FE_UPWARD: return 0x4000u;
    case FE_TOWARDZERO: return 0x6000u;
    default: return 0u;
    }
}

inline const CallerMode kModes[] = {
    {FE_DOWNWARD, false, false, "down"},
    {FE_UPWARD, false, false, "up"},
    {FE_TOWARDZERO, false, false, "toward zero"},
    {FE_TONEAREST, false, true, "nearest, ftz/daz"},
    {FE_DOWNWARD, true, false, "down, SSE only"},
    {FE_TOWARDZERO, false, true, "toward zero, ftz/daz"},
};

// Runs one call with `m` set, then checks that the call left it as it was and goes back to
// rounding to nearest.
template <class Call>
void under(const CallerMode* m, Call&& call)
{
    if (!m) {
        call();
        return;
    }
    if (!m->sseOnly)
        std::fesetround(m->round);
    const unsigned set = (_mm_getcsr() & ~(kRoundBits | kFlushBits)) | sseRound(m->round) |
                         (m->flushZero ? kFlushBits : 0u);
    _mm_setcsr(set);
    call();
    const unsigned after = _mm_getcsr();
    const int libraryRound = std::fegetround();
    _mm_setcsr(after & ~(kRoundBits | kFlushBits));
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(after & (kRoundBits | kFlushBits), set & (kRoundBits | kFlushBits))
        << m->name << ": the call changed the caller's SSE modes";
    EXPECT_EQ(libraryRound, m->sseOnly ? FE_TONEAREST : m->round) << m->name;
}

}  // namespace callermode
