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

// The drive before the filter (filter fed from the drive, output from the filter) or after
// it (filter fed from the input, output from the drive), as the editor's routing area sets
// the three switches together.
void route(QLZarOvodiv& fx, bool drivePost) { fx.setParameter(481, drivePost ? 1.0f : 0.0f); }

// The resampler of an oversampled type (1, 3, 6, 9, 12, 14) of a bank.
const QLZarResampler& resamplerOf(QLZarBankTypes& t, int type)
{
    switch (type) {
    case 1: return t.t1.rs;
    case 3: return t.t3.rs;
    case 6: return t.t6.rs;
    case 9: return t.t9.rs;
    case 12: return t.t12.rs;
    default: return t.t14.rs;
    }
}

// Runs n samples of noise (scaled by gain) through fx in blocks of kBlock; returns both
// channels interleaved.
std::vector<float> render(QLZarOvodiv& fx, uint32_t seed, int n, float gain = 1.0f)
{
    Noise noise{seed};
    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock), out;
    for (int at = 0; at < n; at += kBlock) {
        for (int i = 0; i < kBlock; ++i) {
            inL[i] = gain * noise.next();
            inR[i] = gain * noise.next();
        }
        AudioFixture::block(fx, inL.data(), inR.data(), outL.data(), outR.data(), kBlock);
        for (int i = 0; i < kBlock; ++i) {
            out.push_back(outL[i]);
            out.push_back(outR[i]);
        }
    }
    return out;
}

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

// At 88.2 kHz and above the oversampled types play their direct output, from the first
// control tick of an instance created at that rate, as on one that came there from
// 44.1 kHz (where they play the decimated output).
TEST_F(ZarWholePluginTest, OversampledTypesAtHighRatesPlayTheirDirectOutput)
{
    for (float rate : {88200.0f, 96000.0f, 192000.0f})
        for (int bank = 0; bank < 2; ++bank)
            for (int type : {1, 3, 6, 9, 12, 14}) {
                const std::string where = std::to_string((int)rate) + " Hz, bank " + std::to_string(bank) +
                                          ", type " + std::to_string(type);
                std::unique_ptr<QLZarOvodiv> fresh = make(rate), moved = make(44100.0f);
                for (QLZarOvodiv* fx : {fresh.get(), moved.get()}) {
                    select(*fx, bank, type, 1, false);
                    fx->setParameter(3, 0.0f);  // no drive
                }
                render(*moved, 1, 4 * kBlock, 0.0f);
                QLZarBankTypes& movedTypes = bank == 0 ? moved->filterBank.normalTypes : moved->filterBank.vowelTypes;
                const QLZarResampler& m = resamplerOf(movedTypes, type);
                ASSERT_EQ(*m.select, m.decimated->lane) << where << ": 44.1 kHz plays the decimated output";
                AEffect* e = moved->getAeffect();
                e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, rate);
                render(*fresh, 1, 4 * kBlock, 0.0f);
                // A new cutoff, so that both compute their coefficients at this rate.
                for (QLZarOvodiv* fx : {fresh.get(), moved.get()})
                    fx->setParameter(1, 0.55f);

                const int n = (int)(0.1f * rate) / kBlock * kBlock;
                const std::vector<float> a = render(*fresh, 5, n);
                const std::vector<float> b = render(*moved, 5, n);
                QLZarBankTypes& freshTypes = bank == 0 ? fresh->filterBank.normalTypes : fresh->filterBank.vowelTypes;
                const QLZarResampler& f = resamplerOf(freshTypes, type);
                EXPECT_EQ(*f.select, f.direct->lane) << where;
                EXPECT_EQ(*m.select, m.direct->lane) << where;
                // The two histories differ only by what 44.1 kHz of silence left behind and
                // by the cutoff's glide: after 60 ms the outputs agree (the decimated output
                // is 5 samples late and low-passed, which differs by about the signal itself).
                float worst = 0.0f, peak = 0.0f;
                for (size_t i = 2 * (size_t)(0.06f * rate); i < a.size(); ++i) {
                    worst = std::max(worst, std::fabs(a[i] - b[i]));
                    peak = std::max(peak, std::fabs(a[i]));
                }
                EXPECT_GT(peak, 0.05f) << where;
                EXPECT_LT(worst, 1e-4f * peak) << where;
            }
}

// An instance that settled at 44.1 kHz and is moved to another rate plays that rate's
// tuning at once, with the cutoff and the resonance at rest: after the filters forget
// their histories, its output is that of an instance created at the new rate, for the
// type heard at the change and for one selected after it. The comb (type 21) comes within
// 1e-3 only: its delay follows the glide by a per-sample ramp that stops once a sample's
// step falls below half a float step of the delay, so the moved instance's delay rests a
// few steps (3e-5 samples at 48 kHz) from the one a fresh instance glided to from zero, and
// the read position's rounding shows that as up to 4.2e-4 of the peak.
TEST_F(ZarWholePluginTest, NormalBankRetunesAtASampleRateChange)
{
    // The largest difference of the second halves, relative to the fresh output's peak.
    auto mismatch = [](const std::vector<float>& a, const std::vector<float>& b) {
        float worst = 0.0f, peak = 0.0f;
        for (size_t i = a.size() / 2; i < a.size(); ++i) {
            worst = std::max(worst, std::fabs(a[i] - b[i]));
            peak = std::max(peak, std::fabs(a[i]));
        }
        return peak > 0.05f ? worst / peak : 1.0f;
    };
    for (float rate : {48000.0f, 96000.0f})
        for (int type : {0, 3, 8, 10, 17, 21}) {
            const std::string where = std::to_string((int)rate) + " Hz, type " + std::to_string(type);
            std::unique_ptr<QLZarOvodiv> fresh = make(rate), moved = make(44100.0f);
            for (QLZarOvodiv* fx : {fresh.get(), moved.get()}) {
                select(*fx, 0, type, 1, false);
                fx->setParameter(3, 0.0f);  // no drive
                fx->setParameter(1, 0.4f);  // Cutoff
                fx->setParameter(2, 0.5f);  // Resonance
                render(*fx, 1, 8 * kBlock);
            }
            AEffect* e = moved->getAeffect();
            e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, rate);
            const int n = (int)(0.2f * rate) / kBlock * kBlock;
            EXPECT_LT(mismatch(render(*fresh, 2, n), render(*moved, 2, n)), type == 21 ? 1e-3f : 1e-4f) << where;
            // Another type, selected after the change, is brought up to date at the new rate.
            const int other = type == 17 ? 2 : 17;
            for (QLZarOvodiv* fx : {fresh.get(), moved.get()})
                fx->setParameter(381, choice(other, 22));
            EXPECT_LT(mismatch(render(*fresh, 3, n), render(*moved, 3, n)), 1e-4f) << where << " then " << other;
        }
}

// The three routing switches set one at a time, as a host automates them: every
// combination keeps the chain open (no stage is fed its own output) and every drive type
// gives a sound. With the drive after the filter, the filter takes the dry input whatever
// its switch says; the switch keeps its value, and counts again once the drive moves
// back before the filter.
TEST_F(ZarWholePluginTest, NoRoutingMakesTheChainFeedItself)
{
    auto rms = [](const std::vector<float>& v) {
        double sum = 0.0;
        for (size_t i = v.size() / 2; i < v.size(); ++i)
            sum += (double)v[i] * v[i];
        return std::sqrt(sum / (double)(v.size() - v.size() / 2));
    };
    for (int drive = 0; drive < 7; ++drive)
        for (int combination = 0; combination < 8; ++combination) {
            const float post = (float)(combination & 1), filterIn = (float)((combination >> 1) & 1),
                        out = (float)((combination >> 2) & 1);
            const std::string where = "drive " + std::to_string(drive) + ", 362/363/364 = " +
                                      std::to_string((int)post) + std::to_string((int)filterIn) +
                                      std::to_string((int)out);
            std::unique_ptr<QLZarOvodiv> fx = make(44100.0f);
            select(*fx, 0, 0, drive, false);
            fx->setParameter(1, 0.8f);  // Cutoff
            fx->setParameter(3, 0.5f);  // Overdrive
            fx->setParameter(363, filterIn);
            fx->setParameter(364, out);
            fx->setParameter(362, post);
            EXPECT_FALSE(fx->drivePost == 1 && fx->filterInputSource == 0) << where;
            EXPECT_EQ(fx->filterInputSourceValue, filterIn) << where;
            EXPECT_GT(rms(render(*fx, 7, 8 * kBlock, 0.5f)), 0.01) << where;
            // The drive back before the filter: the filter's own switch counts again.
            fx->setParameter(362, 0.0f);
            EXPECT_EQ(fx->filterInputSource, (int)filterIn) << where;
        }
}

// A filter type chosen in the bank that is not heard (a host automating it, a program
// loaded in vowel mode), or a type fade cut short by a change of mode: when the bank is
// switched on, it does not fade from the value it held when it was last heard. After
// loud noise through the normal bank and a long silence in the vowel bank, switching
// back gives silence, not a click of the old level.
TEST_F(ZarWholePluginTest, ATypeChosenInTheBankNotHeardStartsItClean)
{
    for (bool cutShort : {false, true}) {
        std::unique_ptr<QLZarOvodiv> fx = make(44100.0f);
        select(*fx, 0, 0, 0, false);
        fx->setParameter(1, 0.9f);  // Cutoff
        fx->setParameter(3, 0.0f);  // no drive
        render(*fx, 1, 4 * kBlock);
        ASSERT_GT(std::fabs(fx->normalFilterOutL) + std::fabs(fx->normalFilterOutR), 0.05f);
        if (cutShort)
            fx->setParameter(381, choice(5, 22));  // its fade has not run a sample yet
        fx->setParameter(380, choice(1, 2));       // the vowel bank
        render(*fx, 2, 40 * kBlock, 0.0f);
        if (!cutShort)
            fx->setParameter(381, choice(5, 22));
        render(*fx, 3, 2 * kBlock, 0.0f);
        fx->setParameter(380, choice(0, 2));  // the normal bank again, on a type that never ran
        float peak = 0.0f;
        for (float v : render(*fx, 4, kBlock, 0.0f))
            peak = std::max(peak, std::fabs(v));
        EXPECT_LT(peak, 1e-4f) << (cutShort ? "a fade cut short" : "a type chosen while not heard");
    }
}

// One NaN, +inf, -inf or 1e30 input frame, before or after the drive: the output stays
// finite and, after a short settle, is what an instance that never saw it gives. Every
// filter type of both banks, every drive type.
TEST_F(ZarWholePluginTest, NonFiniteInputNeverReachesTheState)
{
    const float bad[] = {std::nanf(""), INFINITY, -INFINITY, 1e30f};
    const int n = 12 * kBlock, at = 2 * kBlock + 77, settle = 2 * kBlock;
    for (int bank = 0; bank < 2; ++bank)
        for (int type = 0; type < 22; ++type)
            for (float v : bad) {
                const int drive = (type + bank) % 7;
                const std::string where = "bank " + std::to_string(bank) + ", type " + std::to_string(type) +
                                          ", drive " + std::to_string(drive) + ", input " + std::to_string(v);
                std::unique_ptr<QLZarOvodiv> hit = make(), clean = make();
                for (QLZarOvodiv* fx : {hit.get(), clean.get()}) {
                    select(*fx, bank, type, drive, false);
                    route(*fx, (type & 1) != 0);
                    fx->setParameter(1, 0.6f);  // Cutoff
                    fx->setParameter(2, 0.6f);  // Resonance
                    fx->setParameter(3, 0.7f);  // Overdrive
                }
                Noise noise{(uint32_t)(11 + type)};
                std::vector<float> inL(n), inR(n), hitL(n), hitR(n), cleanL(n), cleanR(n);
                for (int i = 0; i < n; ++i) {
                    inL[i] = 0.5f * noise.next();
                    inR[i] = 0.5f * noise.next();
                }
                std::vector<float> badL = inL, badR = inR;
                badL[at] = v;
                badR[at] = v;
                inL[at] = 0.0f;
                inR[at] = 0.0f;
                for (int b = 0; b < n; b += kBlock) {
                    block(*hit, &badL[b], &badR[b], &hitL[b], &hitR[b], kBlock);
                    block(*clean, &inL[b], &inR[b], &cleanL[b], &cleanR[b], kBlock);
                }
                for (int i = 0; i < n; ++i)
                    ASSERT_TRUE(std::isfinite(hitL[i]) && std::isfinite(hitR[i])) << where << ", sample " << i;
                float worst = 0.0f;
                for (int i = at + settle; i < n; ++i)
                    worst = std::max(worst, std::max(std::fabs(hitL[i] - cleanL[i]), std::fabs(hitR[i] - cleanR[i])));
                EXPECT_LT(worst, 1e-5f) << where;
                for (float s : {hit->filterOutL, hit->driveStageOutR, hit->efLevel, hit->outputMeterLevel})
                    EXPECT_TRUE(std::isfinite(s)) << where;
            }
}

// A non-finite value that arises inside the chain (here put into the running filter
// type's registers, the comb's delay line or the drive's) is caught within a run of
// samples: the output stays finite and that stage starts again from silence.
TEST_F(ZarWholePluginTest, NonFiniteStateInsideTheChainIsCleared)
{
    struct Case {
        const char* what;
        int bank, type, drive;
        bool drivePost;
        void (*poison)(QLZarOvodiv&);
    };
    const Case cases[] = {
        {"normal type 0", 0, 0, 1, false,
         [](QLZarOvodiv& fx) { fx.filterBank.normalTypes.t0.s.b = laneSet(NAN); }},
        {"vowel type 9", 1, 9, 2, true, [](QLZarOvodiv& fx) { fx.filterBank.vowelTypes.t9.y1 = laneSet(INFINITY); }},
        {"comb line", 0, 21, 3, false, [](QLZarOvodiv& fx) { fx.combLinesA[1].data[5] = NAN; }},
        {"parabolic drive", 0, 4, 0, true,
         [](QLZarOvodiv& fx) { fx.drive.parabolic.lowR = _mm_set1_ps(NAN); }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QLZarOvodiv> fx = make();
        select(*fx, c.bank, c.type, c.drive, false);
        route(*fx, c.drivePost);
        fx->setParameter(1, 0.6f);
        fx->setParameter(3, 0.7f);
        render(*fx, 3, 4 * kBlock);
        c.poison(*fx);
        const std::vector<float> out = render(*fx, 4, 8 * kBlock);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_TRUE(std::isfinite(out[i])) << c.what << ", sample " << i / 2;
        float tail = 0.0f;
        for (size_t i = out.size() - 2 * kBlock; i < out.size(); ++i)
            tail = std::max(tail, std::fabs(out[i]));
        EXPECT_GT(tail, 0.01f) << c.what << ": the chain plays again";
    }
}

// A NaN or an infinity in a heard comb line of either bank (the normal bank's lines 0 and
// 1, which share one index; any of the vowel bank's, each with its own), just behind the
// write index and 256 samples before the line wraps: it is read within the delay, and the
// faulty values fed back after it run over the wrap into the line's first entries, where
// the comb, started again from silence, reads first. Once its delay has glided back, the
// output is that of a twin that never saw the fault. The resonance is low so that the
// twin's older echoes ring out quickly; the input is smooth so that the read's
// interpolation at another write index differs only in rounding.
TEST_F(ZarWholePluginTest, CombRecoversToTheOutputOfACleanTwin)
{
    struct Case {
        int bank, line;
        float bad;
    };
    const Case cases[] = {{0, 1, NAN}, {0, 0, INFINITY}, {1, 2, NAN}, {1, 3, -INFINITY}};
    for (const Case& c : cases) {
        SCOPED_TRACE("bank " + std::to_string(c.bank) + ", line " + std::to_string(c.line) + ", " +
                     std::to_string(c.bad));
        std::unique_ptr<QLZarOvodiv> hit = make(), twin = make();
        for (QLZarOvodiv* fx : {hit.get(), twin.get()}) {
            select(*fx, c.bank, 21, 0, true);
            route(*fx, true);           // the filter hears the input; the drive is off
            fx->setParameter(1, 0.6f);  // Cutoff
            fx->setParameter(2, 0.1f);  // Resonance: feedback about -0.46
        }
        // n samples through both in blocks of at most kBlock; the largest difference
        // between them and the twin's peak.
        int at = 0;
        float worst = 0.0f, peak = 0.0f;
        auto play = [&](int n) {
            std::vector<float> inL(kBlock), inR(kBlock), hitL(kBlock), hitR(kBlock), twinL(kBlock), twinR(kBlock);
            worst = peak = 0.0f;
            for (int end = at + n; at < end;) {
                const int m = std::min(kBlock, end - at);
                for (int i = 0; i < m; ++i) {
                    const double t = (double)(at + i) / 44100.0;
                    inL[i] = (float)(0.5 * std::sin(2.0 * M_PI * 210.0 * t) + 0.3 * std::sin(2.0 * M_PI * 530.0 * t));
                    inR[i] = (float)(0.6 * std::sin(2.0 * M_PI * 330.0 * t));
                }
                block(*hit, inL.data(), inR.data(), hitL.data(), hitR.data(), m);
                block(*twin, inL.data(), inR.data(), twinL.data(), twinR.data(), m);
                for (int i = 0; i < m; ++i) {
                    ASSERT_TRUE(std::isfinite(hitL[i]) && std::isfinite(hitR[i])) << "sample " << at + i;
                    worst = std::max(worst, std::max(std::fabs(hitL[i] - twinL[i]), std::fabs(hitR[i] - twinR[i])));
                    peak = std::max(peak, std::max(std::fabs(twinL[i]), std::fabs(twinR[i])));
                }
                at += m;
            }
        };
        QLZarBankTypes& types = c.bank == 0 ? hit->filterBank.normalTypes : hit->filterBank.vowelTypes;
        QLRegisteredBuffer& line = c.bank == 0 ? hit->combLinesA[c.line] : hit->combLinesB[c.line];
        const int length = c.bank == 0 ? hit->combLengthA : hit->combLengthB;
        auto writeIndex = [&] { return c.bank == 0 ? types.t21.combWritePos : types.t21.vcombWritePos[c.line]; };

        play(8 * kBlock);
        play((length - 256 - writeIndex() + length) % length);
        ASSERT_EQ(writeIndex(), length - 256);
        line.data[writeIndex() - 1] = c.bad;
        play(8 * kBlock);
        EXPECT_GT(worst, 0.1f * peak) << "the fault was never read";
        play(24 * kBlock);
        ASSERT_GT(peak, 0.1f);
        EXPECT_LE(worst, 1e-3f * peak);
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
