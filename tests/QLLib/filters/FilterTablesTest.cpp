// The library's two shape tables and their bilinear reading.
#include <gtest/gtest.h>

#include <cmath>

#include "QLLib/filters/QLFilterTables.h"

namespace {

// Pins the contents of two 11 by 11 tables, stored row after row as value and delta pairs, then
// the reading built on them. The first two tests check the stored numbers against each other,
// against a sine and against literals; the last checks interpolated readings and the column and
// row positions behind them. Stored decimals are compared as whole hundred-thousandths, so float
// rounding cannot upset a sum or difference.
long fiveDecimals(float v) { return std::lround((double)v * 100000.0); }

TEST(FilterTables, RowZeroSumsToTwoRowTenIsTheUndampedSineAndColumnTenIsOne)
{
    for (int k = 0; k < 11; ++k) {
        EXPECT_EQ(fiveDecimals(_ftable88table[k].value) + fiveDecimals(_ftable222table[k].value), 200000) << k;
        EXPECT_EQ(_ftable88table[11 * k + 10].value, 1.0f) << "row " << k;
        EXPECT_EQ(_ftable222table[11 * k + 10].value, 1.0f) << "row " << k;
        EXPECT_EQ(_ftable88table[11 * k].value, 0.0f) << "row " << k;
    }
    // Stops before column 10, which holds 1 where the sine would reach 2.
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(fiveDecimals(_ftable88table[110 + k].value), std::lround(2.0 * std::sin(M_PI * k / 20.0) * 1e5)) << k;
        EXPECT_EQ(_ftable222table[110 + k].value, 0.0f) << k;
    }
}

TEST(FilterTables, DeltasLeadToTheNextEntryAcrossRowEndsAndTheLastIsOne)
{
    for (const auto* t : {&_ftable88table, &_ftable222table}) {
        // Row ends get no special case: entry 10 of the first table leads from 1 to the 0 that
        // opens row 1, a delta of -1.
        for (int n = 0; n + 1 < kFilterTableEntries; ++n)
            EXPECT_EQ(fiveDecimals((*t)[n].delta), fiveDecimals((*t)[n + 1].value) - fiveDecimals((*t)[n].value)) << n;
        EXPECT_EQ((*t)[120].delta, 1.0f);
    }
    EXPECT_EQ(_ftable88table[1].delta, 0.22213f);  // 0.50392 - 0.28179, the five-decimal difference
    // The accessors hand out the tables' first floats, value then delta.
    EXPECT_EQ(getFilterTable1(), getFilterTable1());
    EXPECT_EQ(getFilterTable1()[2], 0.28179f);
    EXPECT_EQ(getFilterTable2()[0], 2.0f);
    // Two floats per entry, so float 24 is the value of entry 12: row 1, column 1.
    EXPECT_EQ(getFilterTable2()[2 * 12], 1.67581f);
}

TEST(FilterTables, ReadingTruncatesHalfAPositionBelowAndExtrapolates)
{
    struct Case {
        float x, y, f, q;
    };
    // At x 2.2 the reading starts from column 1 with weight 1.2: 0.28179 + 1.2 * 0.22213 =
    // 0.548346.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 2.0f},
        {2.0f, 0.0f, 0.50392f, 1.49608f},
        {2.2f, 0.0f, 0.548346f, 1.451654f},       // past the column-2 value
        {2.5f, 0.0f, 0.588905f, 1.411095f},       // halfway between columns 2 and 3
        {2.4999998f, 0.0f, 0.614985f, 1.385015f},  // just below 2.5: a step of half the second difference
        {10.5f, 9.4f, 1.0f, 1.0f},                // column 10 alone from 10.5 on, in every row
        {40.0f, 3.0f, 1.0f, 1.0f},
        {0.0f, 9.4f, 0.0f, 0.120772f},            // row 8 to 9 extrapolated by 1.4
    };
    for (const Case& c : cases) {
        const FilterTableReading r = readFilterTables(c.x, c.y);
        EXPECT_NEAR(r.f, c.f, 2e-6) << c.x << ", " << c.y;
        EXPECT_NEAR(r.q, c.q, 2e-6) << c.x << ", " << c.y;
    }
    const FilterTableColumn c = filterTableColumn(2.2f);
    EXPECT_EQ(c.floor, 1.0f);
    EXPECT_FLOAT_EQ(c.weight, 1.2f);
    // Past the last column the index is held at 10 with no weight, so no delta is added.
    const FilterTableColumn far = filterTableColumn(18.14f);
    EXPECT_EQ(far.index, 10.0f);
    EXPECT_EQ(far.weight, 0.0f);
    const FilterTableRow r = filterTableRow(9.4f);
    EXPECT_EQ(r.floor, 8.0f);
    EXPECT_EQ(r.offset, 88.0f);
    EXPECT_FLOAT_EQ(r.weight, 1.4f);
}

}  // namespace
