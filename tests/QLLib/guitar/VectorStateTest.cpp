// The processor as each guitar effect, echo reverb and the 3-state filter hands it back: a block built for AVX
// leaves the upper halves of the vector registers in use unless it clears them as it
// returns, and every SSE instruction after it (the host's, libm's, another effect's) then
// runs several times slower, where nothing else is wrong. On x86 the processor says which
// register states are in use (XGETBV with ECX = 1); after every call of every length the
// upper halves of the 256- and 512-bit registers must be free, its values moved in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "QLLib/effects/QL3StateFilter.h"
#include "QLLib/guitar/RevPelkarEco.h"
#include "QLLib/guitar/RevPelkarEcoShot.h"
#include "tests/QLLib/effects/EffectTestSupport.h"
#include "tests/QLLib/guitar/GuitarEffectsTestSupport.h"

namespace vectorstatetest {

#if defined(__x86_64__)
// Whether the processor reports the register states in use.
bool statesReported()
{
    unsigned int a = 0, b = 0, c = 0, d = 0;
    if (!__builtin_cpu_supports("avx") || __get_cpuid_max(0, nullptr) < 0xd)
        return false;
    __cpuid_count(0xd, 1, a, b, c, d);
    return (a & 0x4u) != 0;
}

// The upper halves in use: of ymm0-15 (bit 2) and of zmm0-15 (bit 6).
uint64_t upperHalvesInUse()
{
    unsigned int lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1u));
    return (((uint64_t)hi << 32) | lo) & ((1u << 2) | (1u << 6));
}

__attribute__((target("avx"), noinline)) void clearUpperHalves() { _mm256_zeroupper(); }
#endif

std::vector<guitartest::Kind> vectorStateKinds()
{
    std::vector<guitartest::Kind> k = guitartest::allKinds();
    k.push_back({"RevPelkarEco", 3, true, [](QLSystemInfo& i) { return new RevPelkarEco(11, i, nullptr); }});
    k.push_back({"RevPelkarEcoShot", 4, true, [](QLSystemInfo& i) { return new RevPelkarEcoShot(12, i, nullptr); }});
    k.push_back({"QL3StateFilter", 3, false, [](QLSystemInfo& i) { return new QL3StateFilter(1, i); }});
    return k;
}

TEST(GuitarVectorState, EveryBlockHandsBackTheUpperHalvesFree)
{
#if defined(__x86_64__)
    if (!statesReported()) {
        // Without AVX no block can leave an upper half in use; a processor with AVX that
        // does not report its states leaves nothing to read.
        RecordProperty("registerStates", "not reported by this processor");
        return;
    }
    for (const guitartest::Kind& k : vectorStateKinds())
        for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f}) {
            fxtest::TimeBase tb(rate);
            std::unique_ptr<QLEffect> fx(k.make(tb.info));
            fx->update(false);
            ASSERT_TRUE(fx->prepare()) << k.name;
            fx->setdrywet(0.8f);
            for (int i = 0; i < k.params; ++i)
                fx->setParameter((unsigned int)i, 0.6f);
            if (k.name == "RevPelkarEcoShot")
                fx->setParameter(3, 1.0f);  // the input switch on
            const int frames = (int)rate;
            std::vector<float> l = fxtest::noise((size_t)frames, 41), r = fxtest::noise((size_t)frames, 42);
            const int lengths[] = {1, 7, 16, 64, 512, 4096};
            int left = 0, calls = 0;
            for (int at = 0; at < frames; ++calls) {
                const int n = std::min(lengths[calls % 6], frames - at);
                if (calls % 5 == 2)  // each value moved in turn, down and up
                    fx->setParameter((unsigned int)(calls / 5 % k.params), (calls / 5 / k.params) % 2 ? 0.3f : 0.9f);
                fx->clock();
                clearUpperHalves();
                fx->blockprocess(&l[(size_t)at], &r[(size_t)at], n);
                if (upperHalvesInUse() != 0 && left++ == 0)
                    ADD_FAILURE() << k.name << " at " << rate << " Hz: a call of " << n << " frames at frame " << at
                                  << " hands back the upper halves of the vector registers in use";
                at += n;
            }
            EXPECT_EQ(left, 0) << k.name << " at " << rate << " Hz, calls that left them in use of " << calls;
        }
#endif
}

}  // namespace vectorstatetest
