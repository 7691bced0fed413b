/*
 * Checks the table of 25 sync types and the conversions built on it: control values to indices and
 * back, small enumerations to the full one, and types to samples. Table lengths are in bars, so a
 * length in samples is bars * 4 * samplesPerBeat. The last three tests measure the distance from a
 * song position to a grid line, by three function families that differ in their grid and in what
 * they return on a line.
 */
#include "QLLib/foundation/QLSyncTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "QLLib/foundation/QLSystemInfo.h"

namespace {

// Sets the two fields that the timing tests vary, tempo as samples per beat and position in beats.
struct TimeBase {
    explicit TimeBase(float spb, float pos = 0.0f) : si(16, nullptr, nullptr)
    {
        si.samplesPerBeat = spb;
        si.songPosition = pos;
    }
    QLSystemInfo si;
};

}  // namespace

TEST(QLSyncTypes, NamesAndLengthsOfEveryType)
{
    const char* names[kQLNumSyncTypes] = {
        "OFF",
        "1\\1", "1\\2", "1\\4", "1\\8", "1\\16", "1\\32", "1\\64", "1\\128",
        "1\\1T", "1\\2T", "1\\4T", "1\\8T", "1\\16T", "1\\32T", "1\\64T", "1\\128T",
        "1\\1P", "1\\2P", "1\\4P", "1\\8P", "1\\16P", "1\\32P", "1\\64P", "1\\128P"};
    const double bars[kQLNumSyncTypes] = {
        0.25,
        1.0, 0.5, 0.25, 0.125, 0.0625, 0.03125, 0.015625, 0.0078125,
        0.666666, 0.33333333, 0.16666666, 0.08333333333, 0.04166666666, 0.020833333, 0.01041666, 0.00520833333,
        1.5, 0.75, 0.375, 0.1875, 0.09375, 0.046875, 0.0234375, 0.01171875};
    for (int t = 0; t < kQLNumSyncTypes; ++t) {
        SCOPED_TRACE(t);
        EXPECT_STREQ(getSyncName((QLSyncTypes)t), names[t]);
        // With its terminator a name fits in 8 bytes.
        EXPECT_LT(std::strlen(names[t]), 8u);
        EXPECT_EQ(getSyncValue((QLSyncTypes)t), bars[t]);
        EXPECT_EQ(getSyncValues()[t], bars[t]);
        // The mode is ignored: the index is always a sync type.
        EXPECT_STREQ(getSyncName(kSyncModiStraight4to32, t), names[t]);
    }
}

TEST(QLSyncTypes, ControlValueConversions)
{
    // The index is v * 0.99 * number of types, cut to an int; the 0.99 keeps v = 1 in range. For
    // 25 types, 0.5 gives 12.375 and so 12, and 1.0 gives 24.75 and so 24.
    struct { float v; int complete, straight, triplets; } toIndex[] = {
        {0.0f, 0, 0, 0}, {0.5f, 12, 1, 3}, {0.25f, 6, 0, 1}, {0.9f, 22, 3, 7}, {1.0f, 24, 3, 7},
    };
    for (const auto& c : toIndex) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(getCompleteWithOff(c.v), c.complete);
        EXPECT_EQ(getSyncStraight4to32(c.v), c.straight);
        EXPECT_EQ(getSync4to32withTriplets(c.v), c.triplets);
    }

    // The way back divides the index by the number of types: 1 / 25, 3 / 4 and 7 / 8.
    EXPECT_FLOAT_EQ(getGenericCompleteWithOff(kQLSync1_1), 0.04f);
    EXPECT_EQ(getGenericSyncStraight4to32(kStraight1_32), 0.75f);
    EXPECT_EQ(getGenericSync4to32withTriplets(kWithTriplets1_32T), 0.875f);
    // Not an exact inverse: 0.04 * 0.99 * 25 = 0.99 truncates to "OFF".
    EXPECT_EQ(getCompleteWithOff(getGenericCompleteWithOff(kQLSync1_1)), kQLSyncOff);

    struct { SyncModi m; int i; float v; } generic[] = {
        {kSyncModiStraight4to32, 2, 0.5f}, {kSyncModi4to32withTriplets, 3, 0.375f},
        {kSyncModiComplete, 5, 0.2f},      {(SyncModi)3, 5, 0.0f},
    };
    for (const auto& c : generic)
        EXPECT_FLOAT_EQ(getGenericSyncValue(c.m, c.i), c.v) << c.m << " " << c.i;
}

TEST(QLSyncTypes, GlobalSyncOfTheSmallEnumerations)
{
    const int straight[] = {kQLSync1_4, kQLSync1_8, kQLSync1_16, kQLSync1_32};
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(getGlobalSync((SyncStraight4to32)s), straight[s]);

    // Even values map to s / 2 + 3, where 3 is the quarter note; for 8 that gives 7, one past the
    // 1/32 note.
    struct { int s; int global; } withTriplets[] = {
        {0, kQLSync1_4}, {1, kQLSync1_4T}, {2, kQLSync1_8}, {3, kQLSync1_8T}, {4, kQLSync1_16},
        {5, kQLSync1_16T}, {6, kQLSync1_32}, {7, kQLSync1_32T},
        {9, kQLSyncOff}, {8, 7}, {-1, kQLSyncOff},  // odd values outside map to "OFF"; even ones are not bounded
    };
    for (const auto& c : withTriplets)
        EXPECT_EQ(getGlobalSync((Sync4to32withTriplets)c.s), c.global) << c.s;
}

TEST(QLSyncTypes, SamplesForSyncAtOneThousandSamplesPerBeat)
{
    TimeBase tb(1000.0f);
    // 1\1T is 0.666666 bars, so 0.666666 * 4 * 1000 = 2666.664 samples. "OFF" counts as a quarter
    // note and gives 1000, not 0.
    struct { QLSyncTypes t; double samples; } complete[] = {
        {kQLSyncOff, 1000.0},          {kQLSync1_4, 1000.0},          {kQLSync1_1, 4000.0},
        {kQLSync1_128, 31.25},         {kQLSync1_1T, 2666.664},       {kQLSync1_8T, 333.33333332},
        {kQLSync1_128T, 20.83333332},  {kQLSync1_1P, 6000.0},         {kQLSync1_128P, 46.875},
    };
    for (const auto& c : complete)
        EXPECT_DOUBLE_EQ(getSamplesForSync(c.t, tb.si), c.samples) << c.t;
    // Guards the truncated table value: an exact two thirds would give 2666.6667 samples.
    EXPECT_NE(getSamplesForSync(kQLSync1_1T, tb.si), 4000.0 * 2.0 / 3.0);

    const double straight[] = {1000.0, 500.0, 250.0, 125.0};
    for (int s = 0; s < 4; ++s) {
        EXPECT_DOUBLE_EQ(getSamplesForSync((SyncStraight4to32)s, tb.si), straight[s]) << s;
        EXPECT_DOUBLE_EQ(getGenericSamplesForSync(tb.si, kSyncModiStraight4to32, s), straight[s]) << s;
    }

    const double withTriplets[] = {1000.0, 666.66664, 500.0, 333.33333332, 250.0, 166.66666664, 125.0, 83.333332};
    for (int s = 0; s < 8; ++s) {
        EXPECT_DOUBLE_EQ(getSamplesForSync((Sync4to32withTriplets)s, tb.si), withTriplets[s]) << s;
        EXPECT_DOUBLE_EQ(getGenericSamplesForSync(tb.si, kSyncModi4to32withTriplets, s), withTriplets[s]) << s;
    }
    // An odd value outside the enumeration gives 0 samples here, although getGlobalSync maps it to
    // "OFF", which itself lasts 1000.
    EXPECT_EQ(getSamplesForSync((Sync4to32withTriplets)9, tb.si), 0.0);
    // The generic form handles the two small enumerations; the complete mode and unknown modes
    // give 0.
    EXPECT_EQ(getGenericSamplesForSync(tb.si, kSyncModiComplete, 3), 0.0);
    EXPECT_EQ(getGenericSamplesForSync(tb.si, (SyncModi)5, 3), 0.0);
}

TEST(QLSyncTypes, SyncToNextFollowsTheBarGrid)
{
    // The last two rows lie just below a whole number: (12 - 8.75795937) * 22050 is about
    // 71486.996. The result is cut to an int, so one extra rounding step could tip it to 71487.
    struct { float spb, pos; QLSyncTypes t; int samples; } cases[] = {
        {1000.0f, 0.3f, kQLSync1_4, 700},
        {1000.0f, 0.3f, kQLSync1_1, 3700},
        {1000.0f, 2.2f, kQLSync1_2, 1800},   // even beat: one beat further
        {1000.0f, 1.0f, kQLSync1_2, 1000},   // odd beat
        {1000.0f, 2.0f, kQLSync1_2, 2000},
        {1000.0f, 0.0f, kQLSync1_8, 500},
        {1000.0f, 0.7f, kQLSync1_8, 300},
        {1000.0f, 0.0f, kQLSync1_4, 1000},   // a full step at a boundary, never 0
        {1000.0f, 0.0f, kQLSync1_1, 4000},
        {1000.0f, 5.25f, kQLSync1_1, 2750},  // beat 1 of the second bar
        {1000.0f, 3.5f, kQLSync1_1T, 500},   // every other type goes to the next beat
        {1000.0f, 3.5f, kQLSyncOff, 500},
        // The product and the sum are one fused multiply-add.
        {22050.0f, 8.75795937f, kQLSync1_1, 71486},
        {22050.0f, 46.3009071f, kQLSync1_2, 37464},
    };
    for (const auto& c : cases) {
        TimeBase tb(c.spb, c.pos);
        EXPECT_EQ(syncToNext(c.t, tb.si), c.samples) << c.pos << " " << c.t;
    }
}

TEST(QLSyncTypes, GetSyncToNextMeasuresTheTypesOwnLength)
{
    // Here a triplet keeps its own grid: 1\1T lasts 2.666664 beats, so from beat 1 there are 1666
    // samples left, where syncToNext would go to the next beat. On a grid line the result is a
    // full step.
    struct { float pos; QLSyncTypes t; int samples; } cases[] = {
        {0.0f, kQLSync1_4, 1000}, {0.5f, kQLSync1_4, 500},  {0.5f, kQLSync1_1, 3500},
        {2.0f, kQLSync1_2, 2000}, {3.0f, kQLSync1_2, 1000}, {1.0f, kQLSync1_1T, 1666},
        {0.0f, kQLSyncOff, 1000}, {0.25f, kQLSync1_16, 250},
    };
    for (const auto& c : cases) {
        TimeBase tb(1000.0f, c.pos);
        EXPECT_EQ(getSyncToNext(c.t, tb.si), c.samples) << c.pos << " " << c.t;
    }
}

TEST(QLSyncTypes, SamplesToNextGridLine)
{
    TimeBase tb(1000.0f, 123.0f);  // songPosition is not read
    using Fn = unsigned (*)(const QLSystemInfo&, double);
    // Positions are in beats, and the number in a function's name is the note value, so
    // getSamplesToNext1 has a grid of 4 beats. Unlike the functions above, these return 0 on a
    // line. Fractions are cut: from 0.0625 to 0.125 is 62.5 samples, given as 62.
    struct { const char* name; Fn fn; double pos; unsigned samples; } cases[] = {
        {"4 at 0", getSamplesToNext4, 0.0, 0},
        {"4 at 0.25", getSamplesToNext4, 0.25, 750},
        {"4 at -0.5", getSamplesToNext4, -0.5, 1500},
        {"4 at 3", getSamplesToNext4, 3.0, 0},
        {"32 at 0.0625", getSamplesToNext32, 0.0625, 62},
        {"16 at 0.125", getSamplesToNext16, 0.125, 125},
        {"8 at 0.75", getSamplesToNext8, 0.75, 250},
        {"2 at 1", getSamplesToNext2, 1.0, 1000},
        {"2 at 2", getSamplesToNext2, 2.0, 0},
        {"1 at 1", getSamplesToNext1, 1.0, 3000},
        {"1 at 4", getSamplesToNext1, 4.0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.fn(tb.si, c.pos), c.samples) << c.name;
}
