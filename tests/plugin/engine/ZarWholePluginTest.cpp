// The whole plug-in through processReplacing with the filters and the drive in the chain:
// every filter type of both banks and every drive type under 10 s of full-scale noise at
// full resonance and drive (44.1 and 96 kHz), the decay to silence afterwards, and block
// sizes that do not change a bit of the output.
#include <cmath>
#include <cstring>

#include "tests/plugin/engine/ZarAudioTestSupport.h"

namespace {

using zaraudio::AudioFixture;

constexpr int kBlock = 512;

// A selector value that lands on index i of n choices.
float choice(int i, int n) { return ((float)i + 0.5f) / (float)n; }

// Full-scale white noise, -1 .. 1.
struct Noise {
    uint32_t seed;
    float next()
    {
        seed = seed * 1664525u + 1013904223u;
        return (float)(seed >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }
};

// Filter type `type` in `bank`, drive type `drive` before or after the filter, fully wet.
void select(QLZarOvodiv& fx, int bank, int type, int drive, bool drivePost)
{
    fx.setParameter(380, choice(bank, 2));                 // Vowel_Mode
    fx.setParameter(bank == 0 ? 381 : 373, choice(type, 22));
    fx.setParameter(314, choice(drive, 7));                // DRIVES
    fx.setParameter(362, drivePost ? 1.0f : 0.0f);         // drive after the filter
    fx.setParameter(4, 1.0f);                              // Mix_Dry_Wet
    fx.setParameter(5, 1.0f);                              // Volume
}

bool subnormal(float v) { return std::fpclassify(v) == FP_SUBNORMAL; }

struct Stress {
    float rate;
    int bank;
};

class ZarWholePluginStress : public AudioFixture, public ::testing::WithParamInterface<Stress> {};

// Ten seconds of full-scale noise at full resonance and drive while the cutoff and the
// vowels sweep their whole range: every output sample stays finite. Each type runs with
// one of the drive types (all seven are covered), the drive before the filter for even
// types and after it for odd ones.
TEST_P(ZarWholePluginStress, FullScaleNoiseStaysFinite)
{
    const Stress p = GetParam();
    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    for (int type = 0; type < 22; ++type) {
        std::unique_ptr<QLZarOvodiv> fx = make(p.rate);
        select(*fx, p.bank, type, type % 7, (type & 1) != 0);
        fx->setParameter(2, 1.0f);  // Resonance
        fx->setParameter(3, 1.0f);  // Overdrive
        ASSERT_EQ(p.bank == 0 ? fx->normalFilterType : fx->vowelFilterType, type);
        ASSERT_EQ(fx->driveTypeIndex, type % 7);

        Noise noise{(uint32_t)(type + 1)};
        const int blocks = (int)(10.0f * p.rate) / kBlock;
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b) {
            // Triangle sweeps over about 2.5 s (cutoff) and 3.7 s (vowels).
            const float t = (float)b * kBlock / p.rate;
            const float sweep = std::fabs(std::fmod(t / 1.25f, 2.0f) - 1.0f);
            const float vowel = std::fabs(std::fmod(t / 1.85f, 2.0f) - 1.0f);
            fx->setParameter(1, sweep);  // Cutoff
            fx->setParameter(6, vowel);  // Vowel_A
            fx->setParameter(7, 1.0f - vowel);
            for (int i = 0; i < kBlock; ++i) {
                inL[i] = noise.next();
                inR[i] = noise.next();
            }
            block(*fx, inL.data(), inR.data(), outL.data(), outR.data(), kBlock);
            for (int i = 0; i < kBlock; ++i) {
                if (!std::isfinite(outL[i]) || !std::isfinite(outR[i]))
                    FAIL() << "type " << type << " drive " << type % 7 << ": sample " << b * kBlock + i
                           << " is " << outL[i] << ", " << outR[i] << " (cutoff " << sweep << ")";
                peak = std::max(peak, std::fabs(outL[i]));
            }
        }
        EXPECT_GT(peak, 0.01f) << "type " << type << " is silent";
    }
}

INSTANTIATE_TEST_SUITE_P(RatesAndBanks, ZarWholePluginStress,
                         ::testing::Values(Stress{44100.0f, 0}, Stress{44100.0f, 1}, Stress{96000.0f, 0},
                                           Stress{96000.0f, 1}),
                         [](const ::testing::TestParamInfo<Stress>& info) {
                             return std::string(info.param.bank == 0 ? "Normal" : "Vowel") +
                                    std::to_string((int)info.param.rate);
                         });

class ZarWholePluginTest : public AudioFixture {};

// After a second of noise, silence: the output dies away to nothing and never passes
// through subnormal numbers, neither in the output nor in the signals between the stages.
TEST_F(ZarWholePluginTest, SilenceAfterSignalDecaysWithoutSubnormals)
{
    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    for (int bank = 0; bank < 2; ++bank) {
        for (int type = 0; type < 22; ++type) {
            std::unique_ptr<QLZarOvodiv> fx = make(44100.0f);
            select(*fx, bank, type, type % 7, false);
            fx->setParameter(1, 0.6f);  // Cutoff
            fx->setParameter(2, 0.7f);  // Resonance
            fx->setParameter(3, 0.6f);  // Overdrive
            Noise noise{(uint32_t)(100 + type)};
            const int signalBlocks = 44100 / kBlock;
            const int silentBlocks = 6 * 44100 / kBlock;
            float tail = 0.0f;
            for (int b = 0; b < signalBlocks + silentBlocks; ++b) {
                const bool signal = b < signalBlocks;
                for (int i = 0; i < kBlock; ++i) {
                    inL[i] = signal ? 0.5f * noise.next() : 0.0f;
                    inR[i] = signal ? 0.5f * noise.next() : 0.0f;
                }
                block(*fx, inL.data(), inR.data(), outL.data(), outR.data(), kBlock);
                for (int i = 0; i < kBlock; ++i)
                    ASSERT_FALSE(subnormal(outL[i]) || subnormal(outR[i]))
                        << "bank " << bank << " type " << type << " block " << b;
                for (float v : {fx->filterOutL, fx->filterOutR, fx->driveStageOutL, fx->driveStageOutR,
                                fx->driveOutL, fx->driveOutR})
                    ASSERT_FALSE(subnormal(v)) << "bank " << bank << " type " << type << " block " << b;
                if (b == signalBlocks + silentBlocks - 1)
                    for (int i = 0; i < kBlock; ++i)
                        tail = std::max(tail, std::max(std::fabs(outL[i]), std::fabs(outR[i])));
            }
            EXPECT_LT(tail, 1e-4f) << "bank " << bank << " type " << type;
        }
    }
}

// On its way down to 0 the resonance smoother can stand a rounding step below 0 when the
// coefficients are computed; the filter takes that as 0 and keeps running (a negative
// base of the resonance's power made every coefficient NaN, at 96 kHz under automation).
TEST_F(ZarWholePluginTest, ResonanceSmootherJustBelowZeroKeepsTheFilterFinite)
{
    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    Noise noise{3};
    for (float r : {-1.49012e-8f, -9.31323e-10f, -0.0f}) {
        std::unique_ptr<QLZarOvodiv> fx = make(96000.0f);
        select(*fx, 0, 1, 0, false);
        fx->resoSmooth = r;
        fx->filterBank.resonanceStage();
        EXPECT_EQ(fx->filterBank.shapedReso, 0.0f) << r;
        EXPECT_EQ(fx->filterBank.normal.c1Gain1, 0.5f) << r;
        for (int b = 0; b < 20; ++b) {
            for (int i = 0; i < kBlock; ++i) {
                inL[i] = noise.next();
                inR[i] = noise.next();
            }
            block(*fx, inL.data(), inR.data(), outL.data(), outR.data(), kBlock);
            for (int i = 0; i < kBlock; ++i)
                ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i])) << r << " block " << b;
        }
    }
}

// Blocks of 5, 7 and 20 samples give the output of blocks of 32, bit for bit, with the
// filter banks, their fades, the comb's delay lines and the drive in the chain, while
// the cutoff moves and the type changes mid-run.
TEST_F(ZarWholePluginTest, BlockSizesDoNotChangeTheOutput)
{
    struct Case {
        int bank, type, drive;
        bool drivePost;
    };
    const Case cases[] = {{0, 21, 2, false}, {1, 15, 0, true}, {1, 3, 3, false}, {0, 10, 1, true}, {1, 21, 6, false}};
    for (const Case& c : cases) {
        std::unique_ptr<QLZarOvodiv> a = make(), b = make();
        for (QLZarOvodiv* fx : {a.get(), b.get()}) {
            select(*fx, c.bank, c.type, c.drive, c.drivePost);
            fx->setParameter(2, 0.9f);
            fx->setParameter(3, 0.8f);
            fx->setParameter(26, 0.9f);  // Cutoff_LFO_Amt
            fx->setParameter(86, 0.7f);  // LFO free rate
        }
        Noise noise{7};
        const int rounds = 200;
        std::vector<float> inL(32 * rounds), inR(32 * rounds);
        for (size_t i = 0; i < inL.size(); ++i) {
            inL[i] = noise.next();
            inR[i] = noise.next();
        }
        std::vector<float> aL(inL.size()), aR(inL.size()), bL(inL.size()), bR(inL.size());
        for (int r = 0; r < rounds; ++r) {
            if (r == rounds / 2)
                for (QLZarOvodiv* fx : {a.get(), b.get()})
                    fx->setParameter(c.bank == 0 ? 381 : 373, choice((c.type + 5) % 22, 22));
            int at = 32 * r;
            for (int n : {5, 7, 20}) {
                block(*a, &inL[at], &inR[at], &aL[at], &aR[at], n);
                at += n;
            }
            block(*b, &inL[32 * r], &inR[32 * r], &bL[32 * r], &bR[32 * r], 32);
        }
        EXPECT_EQ(0, std::memcmp(aL.data(), bL.data(), aL.size() * sizeof(float))) << c.bank << "/" << c.type;
        EXPECT_EQ(0, std::memcmp(aR.data(), bR.data(), aR.size() * sizeof(float))) << c.bank << "/" << c.type;
    }
}

}  // namespace
