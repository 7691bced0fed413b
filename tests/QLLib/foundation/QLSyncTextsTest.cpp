/*
 * Checks how a control value from 0 to 1 becomes a sync text or a number of samples. Two ladders
 * write into a buffer given by the caller and leave it alone when the value falls outside their
 * steps. The three-mode functions read mode 0 as straight notes, mode 1 as notes with dotted and
 * triplet forms, and mode 2 as a time that shrinks from one second to zero.
 */
#include "QLLib/foundation/QLSyncTexts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "QLLib/foundation/QLSystemInfo.h"

namespace {

std::string speedText(float v)
{
    // The buffer starts with a known text, so a conversion that writes nothing shows up as "keep".
    char out[16] = "keep";
    converttospeedsync(v, out);
    return out;
}

std::string bufferText(float v)
{
    char out[16] = "keep";
    converttobufsync(v, out);
    return out;
}

}  // namespace

TEST(QLSyncTexts, RateAndBufferLadders)
{
    const char* speed[16] = {"OFF", "4/1", "3/1", "2/1", "3/2", "1/1", "1/1 T", "1/2",
                             "1/2 T", "1/4", "1/4 T", "1/8", "1/8 T", "1/16", "1/16 T", "1/32"};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(speedText((float)i / 15.0f), speed[i]) << i;
    const char* buffer[15] = {"1/128", "1/64 T", "1/64", "1/32 T", "1/32", "1/16 T", "1/16", "1/8 T",
                              "1/8", "1/4 T", "1/4", "1/2 T", "1/2", "1/1", "1/1"};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(bufferText((float)i / 14.0f), buffer[i]) << i;

    // The step is v * 15 + 0.5 for the rate or v * 14 + 0.5 for the buffer, cut toward zero. So
    // -0.1 gives about -1 for the rate, which is no step, but -0.9 for the buffer, which becomes
    // step 0.
    struct { float v; const char* speed; const char* buffer; } cases[] = {
        {0.0f, "OFF", "1/128"},  {1.0f, "1/32", "1/1"}, {0.5f, "1/2 T", "1/8 T"}, {0.95f, "1/16 T", "1/1"},
        {-0.1f, "keep", "1/128"}, {-0.2f, "keep", "keep"}, {1.1f, "keep", "keep"}, {-0.04f, "OFF", "1/128"}, {1.02f, "1/32", "1/1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(speedText(c.v), c.speed) << c.v;
        EXPECT_EQ(bufferText(c.v), c.buffer) << c.v;
    }
}

TEST(QLSyncTexts, ThreeModeRateTexts)
{
    // Mode 2 shows 1 - v seconds, so 0.99 reads "10 ms". In mode 1, 0.5 picks index 10 of 21
    // entries, "1\16".
    struct { unsigned mode; float v; const char* text; } cases[] = {
        {0, 0.0f, "1\\2"},   {0, 1.0f, "1\\128"}, {0, 0.5f, "1\\16"},
        {1, 0.0f, "1\\2P"},  {1, 1.0f, "1\\128T"}, {1, 0.5f, "1\\16"},
        {2, 0.0f, "1.00 s"}, {2, 0.5f, "500 ms"}, {2, 1.0f, " 0 ms"}, {2, 0.99f, "10 ms"},
        {3, 0.5f, "."},      {99, 0.0f, "."},
        // Values outside 0..1 stay on the list's ends.
        {0, 1.5f, "1\\128"}, {1, -1.0f, "1\\2P"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(getTextForSyncModeTurnel(c.mode, c.v), c.text) << c.mode << " " << c.v;
}

TEST(QLSyncTexts, ThreeModeRateSamples)
{
    QLSystemInfo si(16, nullptr, nullptr);
    si.samplesPerBeat = 1000.0f;
    // Note lengths are beats times 1000 with the fraction cut: 1\128 is 31.25 and gives 31. Mode 2
    // ignores the tempo: 0.75 * 44100 = 33075.
    struct { unsigned mode; float v; unsigned samples; } cases[] = {
        {0, 0.0f, 2000},  {0, 1.0f, 31},    {1, 0.0f, 3000},  {1, 1.0f, 20},
        {1, 0.05f, 2000}, {2, 0.25f, 33075}, {2, 0.0f, 44100}, {2, 1.0f, 0},
        {2, 1.5f, 0},     {3, 0.5f, 0},      {0, 2.0f, 31},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getSamplesForSyncModeTurnel(c.mode, si, c.v), c.samples) << c.mode << " " << c.v;
}
