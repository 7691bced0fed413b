#pragma once
// Round-to-nearest while it lives, whatever rounding mode the calling thread left set (a
// host, or another plug-in on the same thread, may leave a directed mode in force: a fast
// floor rounds toward negative infinity, say). Every entry of the plug-in that works out a
// value it keeps or plays holds one, so a preset, a project, an automation or a block plays
// the same bits under any caller. The audio callback also flushes denormal results and
// operands to zero for the block.
//
// On x86 it sets both control words: the SSE unit's (MXCSR), which carries the float and
// double arithmetic, and the x87 unit's, which the C library reads as "the" rounding mode
// when it turns numbers into text and text into numbers (a typed value, a display text).
// The caller's rounding and denormal bits come back when the guard ends; exception flags
// raised meanwhile stay raised.
#include <cfenv>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define QLZAR_FLOAT_MODE_X86 1
#endif

class QLZarFloatMode {
public:
    explicit QLZarFloatMode(bool flushDenormals = false)
    {
#ifdef QLZAR_FLOAT_MODE_X86
        // A write of either control word costs far more than its read: each is written only
        // when it changes (a caller rounding to nearest, the usual case, pays two reads).
        csr_ = _mm_getcsr();
        const unsigned int want = (csr_ & ~kRoundBits) | (flushDenormals ? kFlushBits : 0u);
        if (want != csr_)
            _mm_setcsr(want);
        __asm__ __volatile__("fnstcw %0" : "=m"(cw_));
        if (cw_ & kX87RoundBits) {
            const unsigned short nearest = (unsigned short)(cw_ & ~kX87RoundBits);
            __asm__ __volatile__("fldcw %0" : : "m"(nearest));
        }
#else
        (void)flushDenormals;  // elsewhere only the rounding mode is held
        round_ = std::fegetround();
        std::fesetround(FE_TONEAREST);
#endif
    }
    ~QLZarFloatMode()
    {
#ifdef QLZAR_FLOAT_MODE_X86
        const unsigned int now = _mm_getcsr();
        const unsigned int back = (now & ~kModeBits) | (csr_ & kModeBits);
        if (back != now)
            _mm_setcsr(back);
        if (cw_ & kX87RoundBits)
            __asm__ __volatile__("fldcw %0" : : "m"(cw_));
#else
        std::fesetround(round_);
#endif
    }
    QLZarFloatMode(const QLZarFloatMode&) = delete;
    QLZarFloatMode& operator=(const QLZarFloatMode&) = delete;

private:
#ifdef QLZAR_FLOAT_MODE_X86
    static constexpr unsigned int kRoundBits = 0x6000u;       // MXCSR RC
    static constexpr unsigned int kFlushBits = 0x8040u;       // MXCSR FZ | DAZ
    static constexpr unsigned int kModeBits = kRoundBits | kFlushBits;
    static constexpr unsigned short kX87RoundBits = 0x0C00u;  // x87 RC
    unsigned int csr_ = 0;
    unsigned short cw_ = 0;
#else
    int round_ = FE_TONEAREST;
#endif
};
