// The fixed tables of the synced delays and Tamo effects, entry by entry to the last
// digit of their single-precision values (a delay time or LFO rate off in its fifth
// digit is audible as drift against the host's tempo), and the read-position guard
// every fractional line read goes through.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "QLLib/delays/QLDelayGlide.h"
#include "QLLib/delays/QLDelayRead.h"
#include "tests/QLLib/delays/DelayTestSupport.h"

namespace {

using fxtest::TimeBase;

// Note divisions per beat of the double and level delays' times, shortest first: a
// dotted 1/256 (128/3) to a whole note (1/4); the thirds as single precision stores them.
const float kNoteDivisions[16] = {42.666668f, 32.0f, 21.333334f, 16.0f, 10.666667f, 8.0f, 5.3333330f, 4.0f,
                                  2.6666670f, 2.0f, 1.3333330f, 1.0f,   0.66666698f, 0.5f, 0.33333299f, 0.25f};

// The Tamo list: bar divisions of the filter delay, LFO rate factors of the flanger
// and the chorus (0.3, not a third).
const float kTamoList[16] = {0.25f, 0.3f, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 6.0f,
                             8.0f,  12.0f, 16.0f, 24.0f, 32.0f, 48.0f, 64.0f, 128.0f};

// The synced chorus's LFO cycles in beats (2.666664, not 2.666667).
const float kChorusBeats[27] = {16.0f,   12.0f,    8.0f,     6.0f,      4.0f,     3.0f,      2.666664f,
                                2.0f,    1.5f,     1.333333f, 1.0f,     0.75f,    0.666667f, 0.5f,
                                0.375f,  0.333333f, 0.25f,    0.1875f,  0.166667f, 0.125f,   0.09375f,
                                0.083333f, 0.0625f, 0.046875f, 0.041667f, 0.03125f, 0.020833f};

void expectTable(const char* name, const float* got, const float* want, int n)
{
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(got[i], want[i]) << name << " entry " << i;
}

TEST(DelayTables, EveryEntryToTheLastDigit)
{
    TimeBase tb;
    QLDoubleDelay dd(1, tb.info, nullptr);
    QLLevelDelay ld(1, tb.info, nullptr);
    QLFilterDelayTamo fd(1, tb.info, nullptr);
    QLFlangerTamo fl(1, tb.info);
    QLChorusTamo ch(1, tb.info);
    QLChorusTamo2 ch2(1, tb.info, nullptr);
    expectTable("shared note divisions", kQLNoteDivisions, kNoteDivisions, 16);
    expectTable("double delay", dd.divisions, kNoteDivisions, 16);
    expectTable("level delay", ld.divisions, kNoteDivisions, 16);
    EXPECT_EQ(dd.divisionCount, 16);
    EXPECT_EQ(ld.divisionCount, 16);
    expectTable("filter delay", fd.divisions, kTamoList, 16);
    expectTable("flanger", fl.rateTable, kTamoList, 16);
    expectTable("chorus", ch.rateTable, kTamoList, 16);
    expectTable("synced chorus", ch2.rateBeats, kChorusBeats, 27);
    // And the times the divisions give: at 120 bpm and 44.1 kHz a beat is 22050
    // samples, a dotted 1/256 note 22050 / 42.666668 and a whole note 88200.
    for (int i = 0; i < 16; ++i) {
        dd.setParameter(0, 1.0f - (float)i / 15.0f);
        EXPECT_EQ(dd.timeTargetA, 22050.0f / kNoteDivisions[i]) << i;
    }
}

// qlIntoLine takes a position after its single wrap and must return one inside
// [0, L) for anything at all: positions that round onto L after the wrap (a tiny
// negative plus L), far outside (a tempo change left a delay longer than the line),
// infinite or not a number. Positions already inside come back unchanged.
TEST(DelayRead, IntoLineLandsInsideForEveryPosition)
{
    const double lengths[] = {1.0, 7.0, 2200.0, 88204.0, 641456.0};
    for (double L : lengths) {
        const float lf = (float)L;
        const double cases[] = {-2.0 * L - 1e-5, -2.0 * L, -L - 1e-5, -L, -1e-5, -1e-30, -0.0, 0.0,
                                L * 0.5, L - 1.0, L, L + 1e-5, 2.0 * L, 3.0 * L + 0.5, 1e30, -1e30,
                                (double)FLT_MAX, -(double)FLT_MAX, DBL_MAX, -DBL_MAX, INFINITY, -INFINITY,
                                NAN};
        for (double r : cases) {
            const std::string what = "L " + std::to_string(L) + " r " + std::to_string(r);
            const float rf = (float)r;
            const float f = qlIntoLine(rf, lf);
            EXPECT_TRUE(f >= 0.0f && f < lf) << what << " float gives " << f;
            if (rf >= 0.0f && rf < lf) {
                EXPECT_EQ(f, rf) << what;
            }
            const double d = qlIntoLine(r, L);
            EXPECT_TRUE(d >= 0.0 && d < L) << what << " double gives " << d;
            if (r >= 0.0 && r < L) {
                EXPECT_EQ(d, r) << what;
            }
        }
        // The largest float below 0 and below -L: the wrap's sum rounds onto L.
        for (float rf : {-std::nextafter(0.0f, 1.0f), std::nextafter(-lf, -2.0f * lf)}) {
            const float f = qlIntoLine(rf, lf);
            EXPECT_TRUE(f >= 0.0f && f < lf) << "L " << L << " r " << rf << " gives " << f;
        }
    }
}

}  // namespace
