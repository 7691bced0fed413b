// A tail in silence: after a second of noise and five of silence, a further half second of
// silence through each guitar effect and echo reverb makes no subnormal number anywhere
// (no operation takes one or rounds to one, which is where a processor slows down many
// times over) and hands none out. On x86 the processor's own flags say so: denormal operand
// and underflow; elsewhere the underflow flag of the floating-point environment.
#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__SSE__)
#include <xmmintrin.h>
#define GUITAR_TAILS_MXCSR 1
#endif

#include "QLLib/guitar/RevPelkarEco.h"
#include "QLLib/guitar/RevPelkarEcoShot.h"
#include "tests/QLLib/effects/EffectTestSupport.h"
#include "tests/QLLib/guitar/GuitarEffectsTestSupport.h"

namespace {

std::vector<guitartest::Kind> tailKinds()
{
    std::vector<guitartest::Kind> k = guitartest::allKinds();
    k.push_back({"RevPelkarEco", 3, true, [](QLSystemInfo& i) { return new RevPelkarEco(11, i, nullptr); }});
    k.push_back({"RevPelkarEcoShot", 4, true, [](QLSystemInfo& i) { return new RevPelkarEcoShot(12, i, nullptr); }});
    return k;
}

void clearFlags()
{
    std::feclearexcept(FE_ALL_EXCEPT);
#ifdef GUITAR_TAILS_MXCSR
    _mm_setcsr(_mm_getcsr() & ~0x3fu);
#endif
}

// Whether an operation since clearFlags() took or made a subnormal number.
bool subnormalSeen()
{
#ifdef GUITAR_TAILS_MXCSR
    const unsigned int denormalOperand = 0x02u, underflow = 0x10u;
    if (_mm_getcsr() & (denormalOperand | underflow))
        return true;
#endif
    return std::fetestexcept(FE_UNDERFLOW) != 0;
}

class GuitarTails : public ::testing::TestWithParam<guitartest::Kind> {};

TEST_P(GuitarTails, SilenceAfterASignalMakesNoSubnormalNumber)
{
    const guitartest::Kind& k = GetParam();
    for (float v : {0.5f, 0.2f, 0.9f}) {
        fxtest::TimeBase tb;
        std::unique_ptr<QLEffect> fx(k.make(tb.info));
        fx->prepare();
        fx->setdrywet(1.0f);
        for (int i = 0; i < k.params; ++i)
            fx->setParameter((unsigned int)i, v);
        if (k.name == "RevPelkarEcoShot")
            fx->setParameter(3, 1.0f);  // the input switch on
        const int second = 44100, before = 6 * second, judged = second / 2;
        std::vector<float> l = fxtest::noise((size_t)(before + judged), 1), r = fxtest::noise(l.size(), 2);
        for (size_t i = (size_t)second; i < l.size(); ++i)
            l[i] = r[i] = 0.0f;
        fxtest::run(*fx, l.data(), r.data(), before);
        clearFlags();
        fxtest::run(*fx, l.data() + before, r.data() + before, judged);
        const bool seen = subnormalSeen();
        EXPECT_FALSE(seen) << k.name << " at " << v;
        int handedOut = 0;
        for (size_t i = (size_t)before; i < l.size(); ++i)
            handedOut += (l[i] != 0.0f && std::fabs(l[i]) < FLT_MIN) + (r[i] != 0.0f && std::fabs(r[i]) < FLT_MIN);
        EXPECT_EQ(handedOut, 0) << k.name << " at " << v;
    }
}

INSTANTIATE_TEST_SUITE_P(Library, GuitarTails, ::testing::ValuesIn(tailKinds()),
                         [](const ::testing::TestParamInfo<guitartest::Kind>& i) {
                             std::string n;
                             for (char c : i.param.name)
                                 if (c != '_')
                                     n += c;
                             return n;
                         });

}  // namespace
