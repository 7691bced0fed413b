// The filter delay runs its two channels as the lanes of one vector, its states in locals
// between the ticks, and its cross-fades on those lanes where they read the stage's
// outputs, the input and the wet signal: every block plays the bits of the same delay
// running its channels one after the other with every state in its member, with every
// value moved at random frames (Tone and the mix at and around the points where a
// cross-fade changes its sources), calls of any length, the ticks inside them (a switch's
// scaling among them), the four rates and samples past the floats.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "tests/QLLib/delays/FilterDelayPlay.h"

namespace {

using delaytest::FilterDelayPlay;

bool sameBits(const float* a, const float* b, int n)
{
    return std::memcmp(a, b, sizeof(float) * (size_t)n) == 0;
}

// Values a step or a few apart around v (relative steps of 1e-7).
void around(std::vector<float>& to, double v)
{
    for (int k = -12; k <= 12; ++k)
        to.push_back((float)(v * (1.0 + 1e-7 * k)));
}

TEST(FilterDelayLanes, LanesPlayTheBitsOfTheChannelsRunOneAfterTheOther)
{
    // Tone cubes its value (times 0.8): the tone cross-fade reads the high output from a
    // curve of 1e-6 on, and the high output alone from 1 - 1e-6; the mix reads the wet
    // signal from 1e-6 and only it from 1 - 1e-6.
    std::vector<float> tones = {0.0f, 0.2f, 0.4f, 0.75f, 1.0f, 1.3f, -0.3f};
    around(tones, std::cbrt(1e-6 / 0.8));
    around(tones, std::cbrt((1.0 - 1e-6) / 0.8));
    std::vector<float> mixes = {0.0f, 0.3f, 0.6f, 1.0f, 1.4f, -0.2f, NAN};
    around(mixes, 1e-6);
    around(mixes, 1.0 - 1e-6);
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f};
    int usual = 0, other = 0, calls = 0;
    for (int r = 0; r < 4; ++r) {
        std::mt19937 rng(7001u + (uint32_t)r);
        FilterDelayPlay lanes(rates[r]), through(rates[r]);
        through.fx.channelsInLanes = false;
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f), unit(0.0f, 1.0f);
        std::vector<float> l, rr, l2, r2;
        for (int call = 0; call < 1500; ++call) {
            // Values moved before a call, so at any frame of the periods.
            const int moves = (int)(rng() % 3);
            for (int m = 0; m < moves; ++m) {
                const unsigned pick = rng() % 6;
                float v = unit(rng);
                if (pick == 2)
                    v = tones[rng() % tones.size()];
                else if (pick == 3 && rng() % 2)
                    v = unit(rng) * 1.3f;
                for (FilterDelayPlay* p : {&lanes, &through}) {
                    if (pick < 4)
                        p->fx.setParameter(pick, v);
                    else
                        p->fx.setdrywet(mixes[(call * 7 + m) % mixes.size()]);
                }
            }
            const int n = rng() % 10 == 0 ? 1 + (int)(rng() % 700) : 1 + (int)(rng() % 40);
            l.resize((size_t)n);
            rr.resize((size_t)n);
            for (int i = 0; i < n; ++i) {
                l[(size_t)i] = noise(rng);
                rr[(size_t)i] = noise(rng);
            }
            // Now and then a sample past the floats, or one the lines overflow on.
            if (rng() % 40 == 0)
                l[rng() % (size_t)n] = rng() % 2 ? INFINITY : 3e38f;
            const CrossfadeSelector& t = lanes.fx.toneSelectorL;
            const CrossfadeSelector& x = lanes.fx.mixSelectorL;
            const bool isUsual = t.from == &lanes.fx.lowOutL && t.to == &lanes.fx.highL &&
                                 x.from == &lanes.fx.inputL && x.to == &lanes.fx.wetL;
            (isUsual ? usual : other)++;
            l2 = l;
            r2 = rr;
            lanes.fx.blockprocess(l.data(), rr.data(), n);
            through.fx.blockprocess(l2.data(), r2.data(), n);
            ++calls;
            ASSERT_TRUE(sameBits(l.data(), l2.data(), n) && sameBits(rr.data(), r2.data(), n))
                << rates[r] << " Hz, call " << call << " of " << n << " frames";
            const QLFilterDelayTamo &a = lanes.fx, &b = through.fx;
            const float sa[] = {a.bandL, a.lowL,    a.highL,        a.bandR,        a.lowR,   a.highR,  a.bandOutL,
                                a.lowOutL, a.bandOutR, a.lowOutR, a.lastDelayedL, a.lastDelayedR, a.inputL, a.inputR,
                                a.wetL,    a.wetR,     a.currentDelay, a.delayStep};
            const float sb[] = {b.bandL, b.lowL,    b.highL,        b.bandR,        b.lowR,   b.highR,  b.bandOutL,
                                b.lowOutL, b.bandOutR, b.lowOutR, b.lastDelayedL, b.lastDelayedR, b.inputL, b.inputR,
                                b.wetL,    b.wetR,     b.currentDelay, b.delayStep};
            ASSERT_TRUE(sameBits(sa, sb, (int)(sizeof sa / sizeof sa[0])))
                << rates[r] << " Hz, call " << call << ": the states differ";
            ASSERT_EQ(a.clockCounter, b.clockCounter);
            ASSERT_EQ(a.writePos, b.writePos);
        }
    }
    // Both ways of the lanes ran: the usual sources and the others (picked by masks).
    EXPECT_EQ(calls, 6000);
    EXPECT_GT(usual, 1000);
    EXPECT_GT(other, 1000);
}

}  // namespace
