// The state-variable coefficient grid: its tables' deltas and its lookups at the row
// positions of the two envelope wahs, with the truncation of (c - 0.5) that
// extrapolates up to a fraction of 1.5, and the clamp of the column coordinate.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "QLLib/guitar/QLSvfCoefficientGrid.h"

namespace {

TEST(QLSvfCoefficientGrid, TablesRunTheirDeltasAcrossRowEnds)
{
    QLSvfCoefficientGrid grid;
    EXPECT_EQ(grid.frequencyTable.count, 121);
    EXPECT_EQ(grid.dampingTable.count, 121);
    EXPECT_FLOAT_EQ(grid.frequencyTable.entries[1].delta, 0.125427f - 0.066284f);
    // Column 10 of row 0 leads to column 0 of row 1.
    EXPECT_FLOAT_EQ(grid.frequencyTable.entries[10].delta, 0.0f - 0.464569f);
    EXPECT_FLOAT_EQ(grid.dampingTable.entries[10].delta, 1.58194f - 2.35764f);
    // The last entry's delta is its own value.
    EXPECT_EQ(grid.frequencyTable.entries[120].delta, 1.90163f);
    EXPECT_EQ(grid.dampingTable.entries[120].delta, 0.000531f);
    EXPECT_EQ(grid.frequencyTable.at(45.0f), 0.214647f);
}

TEST(QLSvfCoefficientGrid, LookupsByRowAndColumn)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        float row, column;
        double f, d;  // expected F and D
    } cases[] = {
        // Row 0 with fraction 0.01 (the auto wah), column 0.
        {0.01f, 0.0f, 0.0, 0.99 * 3.72695 + 0.01 * 1.58194},
        // 1.4 still reads columns 0 and 1, extrapolating with fraction 1.4.
        {0.1f, 1.4f, 0.9 * 1.4 * 0.066284 + 0.1 * 1.4 * 0.126438,
         0.9 * (-0.4 * 3.72695 + 1.4 * 3.50913) + 0.1 * (-0.4 * 1.58194 + 1.4 * 1.5045)},
        // From 1.5 on the column is 1 with fraction 0.5.
        {0.1f, 1.5f, 0.9 * 0.5 * (0.066284 + 0.125427) + 0.1 * 0.5 * (0.126438 + 0.241295),
         0.9 * 0.5 * (3.50913 + 3.31597) + 0.1 * 0.5 * (1.5045 + 1.42924)},
        // Above 4.9 as 4.9 (column 4, fraction 0.9); below 0, or no number at all, as 0.
        {0.01f, 7.0f, 0.99 * (0.1 * 0.228065 + 0.9 * 0.273515) + 0.01 * (0.1 * 0.444058 + 0.9 * 0.535025),
         0.99 * (0.1 * 2.99968 + 0.9 * 2.86713) + 0.01 * (0.1 * 1.29157 + 0.9 * 1.2278)},
        {0.1f, -3.0f, 0.0, 0.9 * 3.72695 + 0.1 * 1.58194},
        {0.1f, (float)nan, 0.0, 0.9 * 3.72695 + 0.1 * 1.58194},
    };
    for (const Case& c : cases) {
        QLSvfCoefficientGrid grid;
        grid.setRow(c.row);
        EXPECT_EQ(grid.rowOffset, 0.0f);
        EXPECT_EQ(grid.rowFraction, c.row);
        EXPECT_EQ(grid.rowFractionComplement, 1.0f - c.row);
        grid.lookup(c.column);
        EXPECT_NEAR(grid.frequencyCoefficient, c.f, 2e-6) << c.row << " " << c.column;
        EXPECT_NEAR(grid.damping, c.d, 4e-6) << c.row << " " << c.column;
    }
}

TEST(QLSvfCoefficientGrid, SetRowKeepsTheLastLookup)
{
    QLSvfCoefficientGrid grid;
    grid.setRow(0.01f);
    grid.lookup(2.0f);
    const float f = grid.frequencyCoefficient;
    grid.setRow(1.7f);  // row 1, fraction 0.7
    EXPECT_EQ(grid.rowOffset, 11.0f);
    EXPECT_FLOAT_EQ(grid.rowFraction, 0.7f);
    EXPECT_EQ(grid.frequencyCoefficient, f);
    grid.lookup(0.0f);
    EXPECT_NEAR(grid.damping, 0.3 * 1.58194 + 0.7 * 1.01237, 2e-6);
}

}  // namespace
