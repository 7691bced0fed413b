// The reverbs' per-frame path takes an input sample that is no number as silence: the tank
// keeps its tail, and every frame comes out as that of a twin given 0 in its place.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "QLLib/effects/QLReverb.h"
#include "QLLib/effects/QLReverb2.h"
#include "tests/QLLib/effects/EffectTestSupport.h"

namespace reverbframeinput {

template <class Reverb>
void playsAsItsTwin(const char* name)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), inf, -inf}) {
        fxtest::TimeBase ta, tb;
        Reverb fx(1, ta.info), twin(1, tb.info);
        for (Reverb* r : {&fx, &twin}) {
            for (int i = 0; i < 5; ++i)
                r->setParameter((unsigned int)i, 0.5f);
            r->setdrywet(0.5f);
        }
        const int frames = 8192, at = 2000;
        std::vector<float> l = fxtest::noise(frames, 31u), r = fxtest::noise(frames, 32u);
        std::vector<float> tl = l, tr = r;
        l[at] = bad;
        tl[at] = 0.0f;
        for (int i = 0; i < frames; ++i) {
            fx.process(&l[(size_t)i], &r[(size_t)i]);
            twin.process(&tl[(size_t)i], &tr[(size_t)i]);
        }
        EXPECT_EQ(std::memcmp(l.data(), tl.data(), sizeof(float) * frames), 0) << name << " " << bad;
        EXPECT_EQ(std::memcmp(r.data(), tr.data(), sizeof(float) * frames), 0) << name << " " << bad;
    }
}

TEST(ReverbFrameInput, ASampleThatIsNoNumberPlaysAsSilence)
{
    playsAsItsTwin<QLReverb>("Reverb");
    playsAsItsTwin<QLReverb2>("Reverb2");
}

}  // namespace reverbframeinput
