// The DSP set-up across sample rates: time base, delay lines and their registrations,
// coefficients, the filter-list table, suspend, and the rate range the time base takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "QLLib/foundation/QLLIB.h"
#include "plugin/engine/QLZarOvodiv.h"
#include "tests/plugin/engine/ZarTestHost.h"
#include "tests/support/TestSupport.h"

namespace {

class ZarSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLLIB::setApplicationName("VYR2");
        zartest::resetHost();
        z.reset(new QLZarOvodiv(zartest::hostCallback, false));
    }
    void setRate(float rate)
    {
        AEffect* e = z->getAeffect();
        e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, rate);
    }
    // Registry entries of the eight delay lines, group A first.
    std::vector<QLMemoryManager::QLMemoryEntry> lineEntries() const
    {
        std::vector<QLMemoryManager::QLMemoryEntry> found;
        for (const QLMemoryManager::QLMemoryEntry& e : z->memoryManager.entries)
            for (int g = 0; g < 2; ++g)
                for (int i = 0; i < 4; ++i) {
                    const QLRegisteredBuffer& line = g == 0 ? z->combLinesA[i] : z->combLinesB[i];
                    if (e.block == line.data)
                        found.push_back(e);
                }
        return found;
    }
    bool linesSilent() const
    {
        for (int g = 0; g < 2; ++g)
            for (int i = 0; i < 4; ++i) {
                const QLRegisteredBuffer& line = g == 0 ? z->combLinesA[i] : z->combLinesB[i];
                if (!line.data || std::any_of(line.data, line.data + line.capacity, [](float v) { return v != 0.0f; }))
                    return false;
            }
        return true;
    }
    void fillLines(float v)
    {
        for (int i = 0; i < 4; ++i) {
            std::fill(z->combLinesA[i].data, z->combLinesA[i].data + z->combLinesA[i].capacity, v);
            std::fill(z->combLinesB[i].data, z->combLinesB[i].data + z->combLinesB[i].capacity, v);
        }
    }
    testsupport::TempDir temp;
    std::unique_ptr<QLZarOvodiv> z;
};

TEST_F(ZarSetupTest, AfterConstructionAt44100)
{
    EXPECT_EQ(z->systemInfo.sampleRate, 44100.0f);
    EXPECT_EQ(z->combLengthA, 22050);
    EXPECT_EQ(z->combLengthB, 22050);
    const auto entries = lineEntries();
    ASSERT_EQ(entries.size(), 8u);
    for (const auto& e : entries)
        EXPECT_EQ(e.bytes, 88200);
    // Group A registered before group B.
    EXPECT_EQ(entries[0].block, z->combLinesA[0].data);
    EXPECT_EQ(entries[4].block, z->combLinesB[0].data);
    EXPECT_TRUE(linesSilent());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(z->stepDisplayX[i], 16.0f * i);
    EXPECT_EQ(z->oversampleFactor, 2.0f);
    EXPECT_EQ(z->oversampleOn, 1.0f);
    EXPECT_EQ(z->pow10Of015, 1.41253757f);
    EXPECT_EQ(z->threeHalves, 1.5f);
    EXPECT_EQ(z->const1125, 1.125f);
    EXPECT_FLOAT_EQ(z->systemInfo.samplesPerMs, 44.1f);
    EXPECT_FLOAT_EQ(z->systemInfo.controlTicksPerMs, 2.75625f);  // 16-sample ticks
}

// Each rate from a fresh object and from a chain of changes gives the same set-up.
TEST_F(ZarSetupTest, RatesAndDelayLengths)
{
    struct Case {
        float rate;
        int length;
        float oversample;
    } cases[] = {{22050.0f, 11025, 2.0f}, {32000.0f, 15999, 2.0f}, {44100.0f, 22050, 2.0f},
                 {48000.0f, 24000, 2.0f}, {88200.0f, 44100, 1.0f},  {96000.0f, 48000, 1.0f},
                 {192000.0f, 96000, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        fillLines(0.5f);
        setRate(c.rate);
        EXPECT_EQ(z->getSampleRate(), c.rate);
        EXPECT_EQ(z->systemInfo.sampleRate, c.rate);
        EXPECT_EQ(z->combLengthA, c.length);
        EXPECT_EQ(z->combLengthB, c.length);
        const uint32_t capacity = std::max<uint32_t>((uint32_t)c.length, z->combLinesA[0].capacity);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(z->combLinesA[i].size, (uint32_t)c.length);
            EXPECT_EQ(z->combLinesB[i].size, (uint32_t)c.length);
            EXPECT_EQ(z->combLinesB[i].capacity, capacity);
        }
        EXPECT_TRUE(linesSilent());
        const auto entries = lineEntries();
        ASSERT_EQ(entries.size(), 8u);
        for (const auto& e : entries)
            EXPECT_EQ(e.bytes, (int)capacity * 4);

        // What the values mean, at 120 bpm: the oversampled rate, pi over the rate (the
        // engine's pi is 3.14159012), half a second a beat and two a bar, 16-sample
        // ticks and a meter that falls over 200 ms.
        const double sr = c.rate;
        const double osr = c.oversample * sr;
        EXPECT_EQ(z->oversampleFactor, c.oversample);
        EXPECT_EQ(z->oversampleFactorB, c.oversample);
        EXPECT_EQ(z->oversampleOn, c.oversample == 2.0f ? 1.0f : 0.0f);
        EXPECT_NEAR(z->invOsr, 1.0 / osr, 1e-6 / osr);
        EXPECT_NEAR(z->piOverRate, 3.14159012 / sr, 1e-6 / sr);
        EXPECT_EQ(z->systemInfo.samplesPerBeat, (float)(sr / 2.0));
        EXPECT_EQ(z->samplesPerBar, (float)(2.0 * sr));
        EXPECT_NEAR(z->secondsPerTick, 16.0 / sr, 1e-6 * 16.0 / sr);
        EXPECT_NEAR(z->meterFallFactor, 1.0 / (0.2 * sr), 1e-6 / (0.2 * sr));
        // The one-pole pair of a bilinear low-pass: 2A + B = 1, A = tan(w) / (1 + tan(w)).
        EXPECT_NEAR(2.0f * z->lowCut27A + z->lowCut27B, 1.0f, 1e-6f);
        EXPECT_NEAR(z->lowCut27A, std::tan(3.14159265 * 27.0 / osr) / (1.0 + std::tan(3.14159265 * 27.0 / osr)),
                    1e-6);
        EXPECT_GT(z->lowCut112A, z->lowCut27A);
    }
}

TEST_F(ZarSetupTest, DelayLinesGrowOnlyAndReplaceTheirRegistrations)
{
    const size_t registered = z->memoryManager.entries.size();
    setRate(96000.0f);
    EXPECT_NE(z->combLinesA[0].data, nullptr);
    EXPECT_EQ(z->combLinesA[0].capacity, 48000u);
    // Each old registration was replaced by one for the new block.
    EXPECT_EQ(z->memoryManager.entries.size(), registered);
    EXPECT_EQ(lineEntries().size(), 8u);
    const float* grown = z->combLinesA[0].data;
    setRate(44100.0f);
    EXPECT_EQ(z->combLinesA[0].data, grown);
    EXPECT_EQ(z->combLinesA[0].capacity, 48000u);
    EXPECT_EQ(z->combLinesA[0].size, 22050u);
    EXPECT_EQ(lineEntries().size(), 8u);

    // A tempo-change set-up keeps the samples of lines that did not have to grow.
    fillLines(0.25f);
    z->CalcInit(true);
    EXPECT_EQ(z->combLinesB[3].data[100], 0.25f);
    z->CalcInit(false);
    EXPECT_EQ(z->combLinesB[3].data[100], 0.0f);
}

TEST_F(ZarSetupTest, RatesOutsideTheRangeKeepTheTimeBase)
{
    // A rate outside 11050 .. 196000 leaves the 48 kHz time base: 20 / rate and half a
    // second of comb line (97999.99 rounds down at the top of the range).
    struct Case {
        float rate;
        bool taken;
        int combLength;
    } cases[] = {{11050.0f, true, 5525},  {196000.0f, true, 97999}, {11049.9f, false, 24000},
                 {196001.0f, false, 24000}, {10000.0f, false, 24000}, {0.0f, false, 24000},
                 {-44100.0f, false, 24000}, {NAN, false, 24000},      {INFINITY, false, 24000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        setRate(48000.0f);
        z->twentyOverRate = -1.0f;  // proves the set-up ran
        setRate(c.rate);
        const float rate = c.taken ? c.rate : 48000.0f;
        EXPECT_EQ(z->systemInfo.sampleRate, rate);
        EXPECT_FLOAT_EQ(z->twentyOverRate, 20.0f / rate);
        EXPECT_EQ(z->combLengthA, c.combLength);
    }
}

TEST_F(ZarSetupTest, TempoChangeFollowsTheTimeBase)
{
    z->systemInfo.setBPM(90.0);
    z->CalcInit(true);
    // 90 bpm at 44.1 kHz: 29400 samples a beat, 117600 a bar; half a bar's worth of a
    // 16-sample tick is 8 / 117600.
    EXPECT_EQ(z->systemInfo.samplesPerBeat, 29400.0f);
    EXPECT_EQ(z->samplesPerBar, 117600.0f);
    EXPECT_FLOAT_EQ(z->halfBarsPerTick, 1.0f / 14700.0f);
    EXPECT_EQ(z->combLengthA, 22050);
}

TEST_F(ZarSetupTest, FilterListValues)
{
    EXPECT_EQ(z->filterListValue[0], 0.0f);
    EXPECT_EQ(z->filterListValue[27], 1.0f);
    EXPECT_FLOAT_EQ(z->filterListValue[3], 3.0f / 21.0f);  // entry 3 selects type 3 of 0 .. 21
    EXPECT_EQ(z->filterListValue[4], z->filterListValue[3]);
    EXPECT_EQ(z->filterListValue[5], z->filterListValue[3]);
}

TEST_F(ZarSetupTest, SuspendSilencesEveryRegisteredBlock)
{
    fillLines(0.75f);
    AEffect* e = z->getAeffect();
    e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.0f);
    EXPECT_TRUE(linesSilent());
    EXPECT_EQ(z->combLengthA, 22050);
}

TEST_F(ZarSetupTest, SelectedTapsAreSetBeforeTheFirstBlock)
{
    // The set-up re-applies the tap switches, so no selected tap still reads silence.
    for (float* selected : {z->outSelect1, z->outSelect14, z->vowelOutSelect1, z->vowelOutSelect12})
        EXPECT_NE(selected, z->silentValue.lane);
    EXPECT_EQ(z->outSelect1, z->outTapsC1[1]);
}

TEST_F(ZarSetupTest, ProcessingReachesTheAudioCallback)
{
    float inL[64], inR[64], outL[64], outR[64];
    std::fill(inL, inL + 64, 0.5f);
    std::fill(inR, inR + 64, 0.5f);
    std::fill(outL, outL + 64, 1.0f);
    std::fill(outR, outR + 64, 1.0f);
    float* in[2] = {inL, inR};
    float* out[2] = {outL, outR};
    AEffect* e = z->getAeffect();
    e->processReplacing(e, in, out, 64);
    // Every output sample is written, and the dry input passes from the first sample.
    EXPECT_TRUE(std::none_of(outL, outL + 64, [](float v) { return v == 1.0f || !std::isfinite(v); }));
    EXPECT_TRUE(std::none_of(outR, outR + 64, [](float v) { return v == 1.0f || !std::isfinite(v); }));
    EXPECT_NE(outL[0], 0.0f);
    EXPECT_EQ(z->processBusy.load(), 0);
}

}  // namespace
