// Constant wavetables, their step tables, the pure square and the slope table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "QLLib/foundation/QLSlopeTable.h"
#include "QLLib/foundation/QLWaveTables.h"
#include "tests/support/TestSupport.h"

namespace {

// Reading stops at the end or at the first token that is not a number, so cut or garbled output
// shows up as a wrong count, which callers assert before indexing.
std::vector<double> parseNumbers(const std::string& text)
{
    std::vector<double> v;
    std::istringstream in(text);
    double x;
    while (in >> x)
        v.push_back(x);
    return v;
}

TEST(WaveTables, CharacteristicPointsOfEachShape)
{
    struct Pin {
        unsigned int table;
        int index;
        float value;
    };
    // Table numbers run saw, sine, square, triangle, square alias, saw alias. The comparison is
    // exact, so the stored floats must equal these literals.
    const Pin pins[] = {
        {0, 0, 0.981445f},  {0, 1, 0.999969f},   {0, 510, -0.052307f}, {0, 1022, -0.80069f},
        {0, 1023, -0.48764f}, {1, 0, 0.0f},       {1, 256, 1.0f},       {1, 768, -1.0f},
        {2, 0, 0.997955f},  {2, 511, 0.615448f}, {2, 512, -0.998138f}, {2, 1023, -0.693634f},
        {3, 0, 0.003143f},  {3, 256, 0.853f},    {3, 278, 0.919312f},  {3, 791, -0.919373f},
        {4, 0, 0.127258f},  {4, 19, 0.99765f},   {4, 531, -0.99762f},  {5, 0, 0.205627f},
        {5, 5, 0.996643f},  {5, 953, -0.762512f},
    };
    for (const Pin& p : pins)
        EXPECT_EQ(getTable(p.table)[p.index], p.value) << "table " << p.table << " point " << p.index;

    // Where a shape has its peak, nothing in the cycle lies beyond it.
    struct Extreme {
        unsigned int table;
        int maxAt, minAt;
    };
    // The comparisons below allow equality, so a shape may reach its extreme at several points.
    // The guard point is not scanned, as it repeats point 0.
    const Extreme extremes[] = {{0, 1, 1022}, {1, 256, 768}, {2, 0, 512}, {3, 278, 791}, {4, 19, 531}, {5, 5, 953}};
    for (const Extreme& e : extremes) {
        const float* t = getTable(e.table);
        for (int k = 0; k < 1024; ++k) {
            EXPECT_LE(t[k], t[e.maxAt]) << "table " << e.table << " point " << k;
            EXPECT_GE(t[k], t[e.minAt]) << "table " << e.table << " point " << k;
        }
    }
}

TEST(WaveTables, GuardPointsAndStepsFollowTheRule)
{
    for (unsigned int i = 0; i < 6; ++i) {
        const float* t = getTable(i);
        const float* s = getTableStep(i);
        // The extra point at 1024 repeats the first, so reading one past the cycle wraps round
        // without a branch.
        EXPECT_EQ(t[1024], t[0]) << "table " << i;
        EXPECT_EQ(s[1024], s[0]) << "table " << i;
        for (int k = 0; k < 1023; ++k)
            ASSERT_EQ(s[k], t[k + 1] - t[k]) << "table " << i << " step " << k;
        // The alias tables end their last step at 0, not at the guard point.
        const float last = i >= 4 ? -t[1023] : t[0] - t[1023];
        EXPECT_EQ(s[1023], last) << "table " << i;
    }
    // Point 0 of this table is 0.205627, so ending at 0 and ending at the guard point give
    // different last steps. This shows that the special rule above really matters.
    EXPECT_NE(getSawAliasStep()[1023], getSawAliasTable()[0] - getSawAliasTable()[1023]);
}

TEST(WaveTables, NamedGettersNamesAndLevels)
{
    // Compares addresses, not contents: a named getter must hand out the same array as the
    // numbered one.
    const float* tables[] = {getSawTable(), getSineTable(), getSquareTable(),
                             getTriTable(), getSquareAliasTable(), getSawAliasTable()};
    const float* steps[] = {getSawStep(), getSineStep(), getSquareStep(),
                            getTriStep(), getSquareAliasStep(), getSawAliasStep()};
    for (unsigned int i = 0; i < 6; ++i) {
        EXPECT_EQ(tables[i], getTable(i));
        EXPECT_EQ(steps[i], getTableStep(i));
    }
    EXPECT_EQ(sine, getSineTable());
    EXPECT_EQ(sinestep, getSineStep());
    EXPECT_EQ(tri, getTriTable());
    EXPECT_EQ(tristep, getTriStep());

    struct Named {
        unsigned int i;
        const char* name;
    };
    // Tables 4 and 5 exist but share the name given to an index with no table, so the name cannot
    // be used to tell whether a table is there.
    const Named names[] = {{0, "saw"}, {1, "sine"}, {2, "square"}, {3, "tri"}, {4, "empty"}, {5, "empty"}, {1000, "empty"}};
    for (const Named& n : names)
        EXPECT_STREQ(getTableName(n.i), n.name) << n.i;

    EXPECT_EQ(getWaveIntegral(kSawTable), 0.45050138f);
    EXPECT_EQ(getWaveIntegral(kSineTable), 0.63661778f);
    EXPECT_EQ(getWaveIntegral(kSquareTable), 0.83637053f);
    EXPECT_EQ(getWaveIntegral(kTriTable), 0.46326768f);
    // Values outside the four named shapes give a level of 0 rather than reading past the stored
    // levels.
    EXPECT_EQ(getWaveIntegral(static_cast<eTableEnumeration>(4)), 0.0f);
    EXPECT_EQ(getWaveIntegral(static_cast<eTableEnumeration>(-1)), 0.0f);

    // Each level is close to the mean absolute value of its cycle.
    for (unsigned int i = 0; i < 4; ++i) {
        // For a sine the mean absolute value is 2 / pi, about 0.6366, which the stored level
        // matches closely. The wide tolerance leaves room for the other shapes, whose levels lie
        // further from their mean.
        double sum = 0.0;
        for (int k = 0; k < 1024; ++k)
            sum += std::fabs(getTable(i)[k]);
        EXPECT_NEAR(sum / 1024.0, getWaveIntegral(static_cast<eTableEnumeration>(i)), 0.1) << i;
    }
}

TEST(WaveTables, SineMatchesNumpyToSixDecimals)
{
    const std::string py = testsupport::systemPython();
    // A machine without python fails the test instead of skipping it, so the comparison cannot
    // silently drop out.
    if (py.empty())
        GTEST_FAIL() << "/usr/bin/python3 with numpy is not available (the test command installs it)";
    std::string out;
    ASSERT_EQ(testsupport::runCommand(
                  {py, "-c",
                   "import numpy as np\n"
                   "v = np.round(np.sin(2 * np.pi * np.arange(1025) / 1024), 6)\n"
                   "print(' '.join(repr(float(x)) for x in v))\n"},
                  &out),
              0);
    const std::vector<double> expected = parseNumbers(out);
    ASSERT_EQ(expected.size(), 1025u);
    // Both sides are six-decimal numbers narrowed to float, so they can be compared exactly: point
    // 1 is 0.0061359, stored as 0.006136. The guard point is checked against the table's own first
    // point instead.
    for (int k = 0; k < 1024; ++k)
        ASSERT_EQ(getSineTable()[k], static_cast<float>(expected[k])) << "point " << k;
    EXPECT_EQ(getSineTable()[1024], getSineTable()[0]);
}

TEST(PureSquare, FilledByInitialisation)
{
    initPureSquareTable();
    initPureSquareTable();  // every initialisation writes the same values
    const float* p = getPureSquare();
    const float* s = getPureSquareStep();
    for (int k = 0; k < 1024; ++k) {
        ASSERT_EQ(p[k], k < 512 ? 1.0f : -1.0f) << k;
        // Each step is the next point minus this one, so only the two edges differ from 0: -1 - 1
        // = -2 at 511, and 1 - (-1) = 2 at 1023, where the cycle wraps to the guard point.
        const float step = k == 511 ? -2.0f : (k == 1023 ? 2.0f : 0.0f);
        ASSERT_EQ(s[k], step) << k;
    }
    EXPECT_EQ(p[1024], 1.0f);
    EXPECT_EQ(s[1024], 0.0f);
}

class SlopeTable : public ::testing::Test {
protected:
    // The table is shared by the whole process and there is no matching teardown. Initialising
    // before each test makes the tests independent of their order, even after one that released
    // the table.
    void SetUp() override { initSlopeTable(); }
};

TEST_F(SlopeTable, BuiltOnceAndRebuiltAfterRelease)
{
    float** first = getStandartSlopeTable();
    ASSERT_NE(first, nullptr);
    // A second initialisation must keep the existing table, since code may still hold the pointer
    // from the first.
    initSlopeTable();
    EXPECT_EQ(getStandartSlopeTable(), first);

    deInitSlopeTable();
    EXPECT_EQ(getStandartSlopeTable(), nullptr);
    deInitSlopeTable();  // nothing to release twice
    EXPECT_EQ(getStandartSlopeTable(), nullptr);
    initSlopeTable();
    // The address is not compared with the first one, because the allocator may or may not hand
    // back the same memory.
    ASSERT_NE(getStandartSlopeTable(), nullptr);
}

TEST_F(SlopeTable, CurvesBendBelowAndMirrorAbove)
{
    float** c = getStandartSlopeTable();
    ASSERT_NE(c, nullptr);
    // Each curve has an extra point at 128 that holds 127 / 128 whatever the curve's bend, so it
    // lies outside the mirror rule checked below.
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(c[i][128], 0.9921875f) << "curve " << i;

    struct Point {
        int curve, k;
        float value, tolerance;
    };
    // Curve 0 has the strongest bend. At point 127 the input is 0.9921875 and the sine term about
    // 0.7178, which leaves 0.2744. At point 64 the difference would be about -0.0047, so it is
    // clamped to 0. Curves 127 and 117 are the mirrors of 0 and 10.
    const Point points[] = {
        {0, 0, 0.0f, 0.0f},      {0, 64, 0.0f, 0.0f},       {0, 80, 0.031f, 0.0005f},
        {0, 127, 0.2744f, 0.0001f}, {10, 127, 0.1713f, 0.0001f}, {127, 127, 1.0f - 0.2744f, 0.0001f},
        {117, 127, 1.0f - 0.1713f, 0.0001f},
    };
    for (const Point& p : points)
        EXPECT_NEAR(c[p.curve][p.k], p.value, p.tolerance) << "curve " << p.curve << " point " << p.k;

    for (int i = 0; i < 64; ++i)
        for (int k = 0; k < 128; ++k) {
            ASSERT_EQ(c[127 - i][k], 1.0f - c[i][k]) << "curve " << i << " point " << k;
            ASSERT_GE(c[i][k], 0.0f);
            // The curve is the straight line k / 128 minus a term that is not negative, so it can
            // touch the line but not rise above it.
            ASSERT_LE(c[i][k], static_cast<float>(k) * 0.0078125f);
            // From curve 30 on the sine term is at least as large as the line at all 128 points,
            // so the clamp leaves only zeros. Their mirrors, curves 64 to 97, are therefore
            // constant 1.
            if (i >= 30) {
                ASSERT_EQ(c[i][k], 0.0f) << "curve " << i << " point " << k;
            }
        }
    // The bend grows with the curve number.
    for (int i = 1; i < 30; ++i)
        EXPECT_LT(c[i][127], c[i - 1][127]) << "curve " << i;
}

TEST_F(SlopeTable, MatchesAnIndependentNumpyComputation)
{
    const std::string py = testsupport::systemPython();
    if (py.empty())
        GTEST_FAIL() << "/usr/bin/python3 with numpy is not available (the test command installs it)";
    // Single-precision steps as numpy float32, the sine in double.
    std::string out;
    // The script adds to a before using it, so curve 0 works with 0.707 + 0.011046875 =
    // 0.718046875. The sum is kept in float32 from curve to curve, so its rounding carries along
    // as it would in a single-precision loop.
    ASSERT_EQ(testsupport::runCommand(
                  {py, "-c",
                   "import numpy as np\n"
                   "f = np.float32\n"
                   "x = np.arange(128, dtype=np.float32) * f(0.0078125)\n"
                   "a = f(0.707)\n"
                   "rows = []\n"
                   "for c in range(64):\n"
                   "    a = f(a + f(0.011046875))\n"
                   "    knee = f(np.float64(a) * np.float64(f(0.7071)) + 0.5)\n"
                   "    arg = (f(1) / knee * x) * f(np.pi / 2)\n"
                   "    y = (np.float64(a) * np.sin(arg.astype(np.float64))).astype(np.float32)\n"
                   "    rows.append(np.clip(x - y, 0, 1))\n"
                   "rows += [f(1) - r for r in reversed(rows)]\n"
                   "print(' '.join(repr(float(v)) for r in rows for v in r))\n"},
                  &out),
              0);
    const std::vector<double> expected = parseNumbers(out);
    // The script prints 128 points per curve, so the extra point at 128 is not part of this
    // comparison.
    ASSERT_EQ(expected.size(), 128u * 128u);
    float** c = getStandartSlopeTable();
    for (int i = 0; i < 128; ++i) {
        for (int k = 0; k < 128; ++k) {
            // The printed values are in row order, so curve i starts at i * 128. The small
            // tolerance allows for sine results that differ slightly between math libraries.
            ASSERT_NEAR(c[i][k], expected[i * 128 + k], 1e-6) << "curve " << i << " point " << k;
        }
    }
}

}  // namespace
