// The layered step table: rows, the row position, layered operations, the two
// clipboards and the chunk in its three formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "QLLib/foundation/QLCopyHelper.h"
#include "QLLib/models/QLTableXY.h"
#include "tests/QLLib/models/ModelTestSupport.h"

using modeltest::TimeBase;

namespace {

// Returns a copy of one row without its mirror entry, taken straight from the row. It works
// whatever the row position is, and a copy taken before an edit can be compared with the row
// afterwards.
std::vector<float> row(const QLTableXY& t, unsigned r)
{
    const QLTable* x = t.rows[r];
    return std::vector<float>(x->values, x->values + x->count);
}

// Names the row in each write, so the table's current row stays where the test put it. The
// argument order is step, row, value.
void fillRow(QLTableXY& t, unsigned r, const std::vector<float>& v)
{
    for (unsigned i = 0; i < v.size(); ++i)
        t.setValue((int)i, (int)r, v[i]);
}

class QLTableXYTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clips are global and found by id, so a clip from another test with the same id would
        // be pasted here.
        s_tableCopyHelper.clear();
        s_tableDimensionalCopyHelper.clear();
    }
    void TearDown() override { SetUp(); }
    TimeBase tb;
};

TEST_F(QLTableXYTest, ConstructionAndRegistration)
{
    {
        QLTableXY t(tb.system, 16, 0, false);
        EXPECT_EQ(t.classTag, 5);
        EXPECT_EQ(t.rowCount, 1u);
        EXPECT_EQ(t.rows[0]->count, 16u);
        EXPECT_EQ(t.presetName, "Default");
        EXPECT_STREQ(t.getPresetNamePtr(), "Default");
        ASSERT_EQ(tb.system.initInterfaces.size(), 1u);
        // The system's list holds base pointers, so the table is converted to the same type before
        // the addresses are compared.
        EXPECT_EQ(tb.system.initInterfaces[0], static_cast<QLInitInterface*>(&t));
        // The last argument keeps the table out of the system's list, whose size therefore stays
        // at one.
        QLTableXY hidden(tb.system, 4, 1, true);
        EXPECT_EQ(tb.system.initInterfaces.size(), 1u);
    }
    EXPECT_TRUE(tb.system.initInterfaces.empty());
}

TEST_F(QLTableXYTest, RowPositionBlendsTowardsTheNextRow)
{
    QLTableXY t(tb.system, 4, 0, false);
    t.setSizeY(2);
    fillRow(t, 0, {0.2f, 0.4f, 0.6f, 0.8f});
    fillRow(t, 1, {0.4f, 0.8f, 1.0f, 0.0f});
    struct Case {
        float y;
        unsigned currentRow;
        float value1;  // getValue(1u)
    };
    // The order matters: the two ignored positions must leave the table where 1.5 put it. At 0.5,
    // step 1 is halfway between 0.4 and 0.8, so 0.6.
    const Case cases[] = {
        {0.5f, 0, 0.6f},    // midpoint of rows 0 and 1
        {0.0f, 0, 0.4f},
        {1.5f, 1, 0.8f},    // the next row of the last row is itself
        {2.0f, 1, 0.8f},    // ignored
        {-0.1f, 1, 0.8f},   // ignored
    };
    // Follows the last position inside the two rows, which is what the table must still report
    // after an ignored one.
    float last = 0.0f;
    for (const Case& c : cases) {
        t.setPosY(c.y);
        if (c.y >= 0.0f && c.y < 2.0f)
            last = c.y;
        EXPECT_EQ(t.currentRow, c.currentRow) << c.y;
        EXPECT_EQ(t.rowPosition, last) << c.y;
        EXPECT_FLOAT_EQ(t.getValue(1u), c.value1) << c.y;
        EXPECT_EQ(t.getYChange(), (int)c.currentRow);
    }
    t.setPosY(0);
    EXPECT_EQ(t.rowPosition, 0.0f);
    t.setPosY(5);
    EXPECT_EQ(t.currentRow, 0u);

    // Two-axis reads, and rows outside the table read as 0.0 or fall back to row 0.
    EXPECT_FLOAT_EQ(t.getValue(1u, 0.25f), 0.4f + (0.8f - 0.4f) * 0.25f);
    // Here the step is the fractional axis: halfway between steps 0 and 1 of row 1, 0.4 and 0.8.
    EXPECT_FLOAT_EQ(t.getValue(0.5f, 1.0f), 0.6f);
    EXPECT_EQ(t.getValue(1u, 1u), 0.8f);
    // The argument types pick the rule. A whole row number outside the table falls back to row 0
    // when the step is an index, while a float row position outside gives 0.0, and so does a float
    // step with a bad row.
    EXPECT_EQ(t.getValue(1u, 7u), 0.4f);
    EXPECT_EQ(t.getValue(1u, 9u + 0.0f), 0.0f);
    EXPECT_EQ(t.getValue(1.0f, 3u), 0.0f);
    EXPECT_EQ(t.getValue(9u, 0u), 0.0f);
    EXPECT_FLOAT_EQ(t.getValueRelative(2u, 1), 1.0f);
    // A negative row also falls back to row 0, whose step 2 is 0.6.
    EXPECT_FLOAT_EQ(t.getValueRelative(2u, -1), 0.6f);

    // Writes land in the current row; setValue(i, r, v) ignores rows outside.
    t.setPosY(1);
    t.setValue(0, 0.9f);
    t.setValue(0, 5, 0.1f);
    t.setValue(0, -1, 0.1f);
    EXPECT_EQ(row(t, 1)[0], 0.9f);
    EXPECT_EQ(row(t, 0)[0], 0.2f);
    float out[4];
    // Copies the current row into the caller's buffer, which needs room for its four steps.
    // getYDataRaw hands out the row's own array instead.
    t.getYData(out);
    EXPECT_EQ(std::vector<float>(out, out + 4), row(t, 1));
    EXPECT_EQ(t.getYDataRaw(), t.rows[1]->values);
}

// A two-axis read blends row r = trunc(y) towards row r + 1 by the fraction of
// y alone: at a whole row position it reads that row exactly, and past row 1 the
// weight must not grow with the row number.
TEST_F(QLTableXYTest, TwoAxisReadsBlendByTheRowFraction)
{
    QLTableXY t(tb.system, 4, 0, false);
    t.setSizeY(3);
    // Only step 1 differs between the rows. At y = 1.5 the result is 0.8 + (0.2 - 0.8) * 0.5 =
    // 0.5, whereas a weight of 1.5 would give -0.1.
    fillRow(t, 0, {0.0f, 0.4f, 0.0f, 0.0f});
    fillRow(t, 1, {0.0f, 0.8f, 0.0f, 0.0f});
    fillRow(t, 2, {0.0f, 0.2f, 0.0f, 0.0f});
    const struct {
        float y;
        float expected;  // step 1 at row position y
    } cases[] = {
        {0.0f, 0.4f}, {0.5f, 0.6f}, {1.0f, 0.8f}, {1.5f, 0.5f}, {1.75f, 0.35f},
        {2.0f, 0.2f}, {2.5f, 0.2f},  // the last row blends with itself
        {3.0f, 0.0f}, {-0.5f, 0.0f},  // outside the rows
    };
    for (const auto& c : cases) {
        // The step given as an index and as a float position goes through different overloads,
        // which must agree.
        EXPECT_NEAR(t.getValue(1u, c.y), c.expected, 1e-6f) << "step 1u, y " << c.y;
        EXPECT_NEAR(t.getValue(1.0f, c.y), c.expected, 1e-6f) << "position 1.0, y " << c.y;
    }
}

// getValueRelative(x, row) follows the layered table's interpolate bit: clear,
// it reads the step at trunc(x) even though the row itself would interpolate.
TEST_F(QLTableXYTest, RelativeReadOfARowFollowsTheTablesInterpolateBit)
{
    QLTableXY t(tb.system, 4, 0, false);
    t.setSizeY(2);
    fillRow(t, 0, {0.1f, 0.3f, 0.5f, 0.9f});
    fillRow(t, 1, {0.0f, 0.2f, 0.6f, 0.8f});
    // Makes sure that the row would interpolate by itself, so a truncated result below can only
    // come from the table's bit.
    ASSERT_TRUE(t.rows[1]->flags.load() & kTableInterpolate);
    const struct {
        bool interpolate;
        float x;
        int row;
        float expected;
    } cases[] = {
        {false, 2.0f, 1, 0.6f}, {false, 2.5f, 1, 0.6f}, {false, 2.99f, 1, 0.6f},
        {false, 3.5f, 1, 0.8f}, {false, 1.5f, 7, 0.3f},  // a row outside reads row 0
        {true, 2.0f, 1, 0.6f},  {true, 2.5f, 1, 0.7f},  {true, 3.5f, 1, 0.4f},  // wraps to step 0
        {true, 1.5f, 7, 0.4f},
    };
    for (const auto& c : cases) {
        // Changes the layered table's flags alone. At 2.5 in row 1 the set bit gives 0.7, between
        // 0.6 and 0.8, and the clear bit gives 0.6.
        if (c.interpolate)
            t.flags.fetch_or(kTableInterpolate);
        else
            t.flags.fetch_and(~kTableInterpolate);
        EXPECT_NEAR(t.getValueRelative(c.x, c.row), c.expected, 1e-6f)
            << "interpolate " << c.interpolate << " x " << c.x << " row " << c.row;
    }
}

TEST_F(QLTableXYTest, RowCountChanges)
{
    QLTableXY t(tb.system, 3, 0, false);
    t.minimum = 0.0f;
    t.maximum = 2.0f;
    t.setSizeY(2);
    fillRow(t, 0, {0.5f, 1.0f, 2.0f});
    fillRow(t, 1, {1.5f, 0.0f, 1.0f});
    // Raised after the rows are filled. Adding a row must hand the flag on without nudging
    // anything, so the new row stays all zeros although its steps repeat.
    t.flags.fetch_or(kTableNoRepeat);
    t.setSizeY(3);
    EXPECT_EQ(row(t, 0), (std::vector<float>{0.5f, 1.0f, 2.0f}));
    EXPECT_EQ(row(t, 1), (std::vector<float>{1.5f, 0.0f, 1.0f}));
    EXPECT_EQ(row(t, 2), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    for (unsigned r = 0; r < 3; ++r) {
        EXPECT_EQ(t.rows[r]->flags.load(), t.flags.load()) << r;
        EXPECT_EQ(t.rows[r]->maximum, 2.0f);
    }
    // The position is on the last row when the table shrinks to one, so the current row has to
    // come back to 0 or it would point past the rows.
    t.setPosY(2);
    t.setSizeY(1);
    EXPECT_EQ(t.rowCount, 1u);
    EXPECT_EQ(t.currentRow, 0u);
    // Zero and negative row counts are refused, so one row remains.
    t.setSizeY(0);
    t.setSizeY(-3);
    EXPECT_EQ(t.rowCount, 1u);
    EXPECT_FALSE(t.isBusy());

    // Both the steps and the rows grow, and keep mode preserves row 0, whose step 1 still holds
    // 1.0.
    t.setDimension(5, 2, kQLTableKeep);
    EXPECT_EQ(t.count, 5u);
    EXPECT_EQ(t.rows[0]->count, 5u);
    EXPECT_EQ(t.rows[1]->count, 5u);
    EXPECT_EQ(row(t, 0)[1], 1.0f);

    t.setIntegerMode(true);
    EXPECT_TRUE(t.rows[0]->flags.load() & kTableInteger);
    EXPECT_TRUE(t.rows[1]->flags.load() & kTableInteger);
}

TEST_F(QLTableXYTest, LayeredEditsWorkOnTheCurrentRow)
{
    QLTableXY t(tb.system, 4, 0, false);
    t.setSizeY(2);
    fillRow(t, 0, {0.1f, 0.2f, 0.3f, 0.4f});
    fillRow(t, 1, {0.5f, 0.6f, 0.7f, 0.8f});
    t.setPosY(1);
    t.doDimensionalLeftShift(0, 0);
    EXPECT_EQ(row(t, 1), (std::vector<float>{0.6f, 0.7f, 0.8f, 0.5f}));
    t.doDimensionalRightShift(0, 0);
    EXPECT_EQ(row(t, 1), (std::vector<float>{0.5f, 0.6f, 0.7f, 0.8f}));
    t.upShift(0, 1);
    EXPECT_FLOAT_EQ(row(t, 1)[0], 0.55f);
    t.defaultValue = 0.25f;
    // Despite the name it fills the current row alone: row 0 keeps its values.
    t.doFullInit();
    EXPECT_EQ(row(t, 1), (std::vector<float>{0.25f, 0.25f, 0.25f, 0.25f}));
    EXPECT_EQ(row(t, 0), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));

    // Randomise and mutate: each step of the current row from the shared sequence.
    const int seed = 99;
    tb.system.randomizeLow = 0.2f;
    tb.system.randomizeHigh = 0.6f;
    auto u = modeltest::draws(seed, 4);
    t.doDimensionalRandomize();
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(row(t, 1)[i], 0.2f + std::fabs(0.2f - 0.6f) * u[i]) << i;
    EXPECT_EQ(row(t, 0), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    // Four draws for four steps show that the other row took nothing from the shared sequence.
    EXPECT_EQ(QLLIB::getRandStart(), modeltest::stateAfter(seed, 4));
    EXPECT_FALSE(t.isBusy());

    // A copy, since the mutation overwrites the row it starts from.
    const auto before = row(t, 1);
    u = modeltest::draws(seed + 1, 4);
    t.doDimensionalMutate();
    for (unsigned i = 0; i < 4; ++i) {
        const float r = std::min(std::max(before[i] + (0.2f * u[i] - 0.1f), 0.0f), 1.0f);
        EXPECT_EQ(row(t, 1)[i], r) << i;
    }
    EXPECT_EQ(row(t, 0), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
}

TEST_F(QLTableXYTest, PasteWithoutClipboardCopiesTheCopiedRow)
{
    QLTableXY t(tb.system, 4, 0, false);
    t.setSizeY(2);
    fillRow(t, 0, {0.1f, 0.2f, 0.3f, 0.4f});
    // Without a copy group no clip is made. The table just remembers the row number, and the paste
    // copies that row into the current one.
    t.copy(0, 0);
    EXPECT_TRUE(s_tableCopyHelper.clones.empty());
    t.setPosY(1);
    t.paste(0, 0);
    EXPECT_EQ(row(t, 1), row(t, 0));

    fillRow(t, 1, {0.9f, 0.9f, 0.9f, 0.9f});
    t.doDimensionalCopy(0, 0);  // dimensional id -1: remembers row 1 only
    t.setPosY(0);
    t.doDimensionalPaste(0, 0);
    EXPECT_EQ(row(t, 0), (std::vector<float>{0.9f, 0.9f, 0.9f, 0.9f}));
}

TEST_F(QLTableXYTest, ClipboardPastesCycleOverTheRange)
{
    QLTableXY a(tb.system, 8, 0, false), b(tb.system, 8, 0, false);
    a.copyGroupId = b.copyGroupId = 3;
    a.setSizeY(2);
    b.setSizeY(2);
    // Step n holds (n + 1) / 10, so an expected value tells which source step it came from.
    fillRow(a, 1, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f});
    a.setPosY(1);
    struct Case {
        unsigned copyFrom, copyTo, pasteFrom, pasteTo;
        std::vector<float> expected;
    };
    // Ends are exclusive. Copying 5 to 8 gives 0.6, 0.7, 0.8, and pasting that on 2 to 7 starts
    // over after three steps. Equal paste bounds mean the whole row, and a copy end before its
    // start, as in 4 to 2, gives a single step.
    const Case cases[] = {
        {0, 2, 0, 0, {0.1f, 0.2f, 0.1f, 0.2f, 0.1f, 0.2f, 0.1f, 0.2f}},
        {5, 8, 2, 7, {0, 0, 0.6f, 0.7f, 0.8f, 0.6f, 0.7f, 0}},
        {3, 3, 4, 8, {0, 0, 0, 0, 0.1f, 0.2f, 0.3f, 0.4f}},   // no range: from step 0
        {0, 8, 6, 20, {0, 0, 0, 0, 0, 0, 0.1f, 0.2f}},         // target stops at the count
        {6, 40, 0, 3, {0.7f, 0.8f, 0.7f, 0, 0, 0, 0, 0}},      // source stops at the clip's end
        {4, 2, 0, 0, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
        {1, 2, 5, 5, {0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f}},
    };
    for (const Case& c : cases) {
        b.setDimension(8, 2, kQLTableReset);
        b.setSizeY(1);
        b.setSizeY(2);
        // Zeroed so that steps outside the paste range show up as 0 in the comparison.
        for (unsigned i = 0; i < 8; ++i)
            b.rows[0]->values[i] = 0.0f;
        a.copy(c.copyFrom, c.copyTo);
        b.paste(c.pasteFrom, c.pasteTo);
        EXPECT_EQ(row(b, 0), c.expected) << c.copyFrom << ".." << c.copyTo << " -> " << c.pasteFrom << ".." << c.pasteTo;
    }
    EXPECT_EQ(s_tableCopyHelper.clones.size(), 1u);  // one clip per group

    // A smaller clip from another instance repeats and is never read past its end.
    QLTableXY small(tb.system, 3, 0, true);
    small.copyGroupId = 3;
    fillRow(small, 0, {0.3f, 0.6f, 0.9f});
    small.copy(0, 0);
    b.setPosY(1);
    b.paste(0, 0);
    EXPECT_EQ(row(b, 1), (std::vector<float>{0.3f, 0.6f, 0.9f, 0.3f, 0.6f, 0.9f, 0.3f, 0.6f}));
}

TEST_F(QLTableXYTest, DimensionalPasteWritesARowGroup)
{
    QLTableXY a(tb.system, 2, 0, false), b(tb.system, 2, 0, false);
    a.dimensionalCopyId = b.dimensionalCopyId = 520;
    a.setSizeY(4);
    b.setSizeY(3);
    for (unsigned r = 0; r < 4; ++r)
        fillRow(a, r, {0.1f * (float)(r + 1), 0.05f * (float)(r + 1)});
    // Rows now belong together in pairs. Row 3 is in the pair 2 and 3, so the clip starts at row
    // 2, while copiedRow keeps the row that was really current.
    a.rowGroup = 2;
    a.setPosY(3);
    a.doDimensionalCopy(0, 0);
    auto* clip = dynamic_cast<QLTableXY*>(s_tableDimensionalCopyHelper.find(520));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->currentRow, 2u);  // brought down to the group
    // The clip is a table of its own and must not appear in the system's list.
    EXPECT_TRUE(clip->noRegister);
    EXPECT_EQ(a.copiedRow, 3u);

    b.rowGroup = 2;
    b.setPosY(2);  // base row 2: rows 2 and 3, of which row 3 does not exist
    b.doDimensionalPaste(0, 0);
    EXPECT_EQ(row(b, 2), row(a, 2));
    EXPECT_EQ(row(b, 1), (std::vector<float>{0.0f, 0.0f}));
    // Row 1 is in the pair 0 and 1, so the paste starts at row 0 and both copied rows fit.
    b.setPosY(1);
    b.doDimensionalPaste(0, 0);
    EXPECT_EQ(row(b, 0), row(a, 2));
    EXPECT_EQ(row(b, 1), row(a, 3));
}

TEST_F(QLTableXYTest, PresetName)
{
    QLTableXY t(tb.system, 2, 0, false);
    t.setTouched();
    // A second change must not add a second star, and setPresetName replaces the whole name, star
    // included.
    t.setTouched();
    EXPECT_EQ(t.presetName, "Default*");
    t.setPresetName("Acid");
    EXPECT_EQ(t.presetName, "Acid");
}

TEST_F(QLTableXYTest, ChunkRoundTripAndOlderVersions)
{
    QLTableXY src(tb.system, 4, 0, false);
    src.setSizeY(2);
    src.minimum = -1.0f;
    src.defaultValue = 0.5f;
    src.setPresetName("Pattern A");
    fillRow(src, 0, {-0.5f, 0.25f, 1.0f, 0.0f});
    fillRow(src, 1, {0.75f, -1.0f, 0.5f, 0.125f});
    QLChunk c;
    modeltest::writeChunk(src, c);

    QLTableXY dst(tb.system, 4, 0, false);
    EXPECT_EQ(dst.read(c, false), 1);
    EXPECT_EQ(c.position, c.heldWords);
    EXPECT_EQ(dst.rowCount, 2u);
    EXPECT_EQ(dst.minimum, -1.0f);
    EXPECT_EQ(dst.defaultValue, 0.5f);
    EXPECT_EQ(row(dst, 0), row(src, 0));
    EXPECT_EQ(row(dst, 1), row(src, 1));
    EXPECT_EQ(dst.presetName, "Pattern A");
    EXPECT_FALSE(dst.isBusy());

    // Skipping reads the same words, assigning only the name.
    QLTableXY skipped(tb.system, 4, 0, false);
    c.position = 0;
    skipped.read(c, true);
    EXPECT_EQ(c.position, c.heldWords);
    EXPECT_EQ(skipped.rowCount, 1u);
    EXPECT_EQ(skipped.presetName, "Pattern A");

    // Rows of 16 read into a table of 8: steps 0..7 are kept, the rest dropped.
    QLTableXY wide(tb.system, 16, 0, true);
    wide.setSizeY(2);
    for (unsigned i = 0; i < 16; ++i)
        wide.setValue((int)i, 1, 0.05f * (float)i);
    QLChunk w;
    modeltest::writeChunk(wide, w);
    QLTableXY narrow(tb.system, 8, 0, true);
    narrow.read(w, false);
    // The dropped steps still have to be read. Otherwise row 1 would start in the middle of row
    // 0's sixteen values.
    EXPECT_EQ(w.position, w.heldWords);
    ASSERT_EQ(narrow.rows[1]->count, 8u);
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(row(narrow, 1)[i], 0.05f * (float)i);

    using modeltest::bits;
    struct Case {
        const char* name;
        std::vector<uint32_t> words;
        std::vector<float> row0;
        const char* presetName;
    };
    // The relative values use the stored range -1 to 1: 0.25 becomes -0.5, 0.5 becomes 0.0 and 1.0
    // stays 1.0.
    const Case cases[] = {
        // 1000: relative values, no name (the new second row takes the stored range)
        {"v1000",
         {QLTableXY::kChunkMarker, 1000, 0, bits(1.0f), bits(-1.0f), 2, 2, bits(0.25f), bits(1.0f), 0, 0},
         {-0.5f, 1.0f}, "Default"},
        // 1001: relative values and a name; an empty stored name gives an empty name
        {"v1001",
         {QLTableXY::kChunkMarker, 1001, 0, bits(1.0f), bits(-1.0f), 2, 2, bits(0.25f), bits(0.5f), 0, 0, 0},
         {-0.5f, 0.0f}, ""},
        // a bare table chunk lands in the current row (absolute, version 1)
        {"table", {0, bits(1.0f), 0, QLTable::kChunkMarker, 1, 2, bits(0.75f), bits(0.5f)}, {0.75f, 0.5f}, "Old"},
        // a bare table chunk starting with 0.4 is read over
        {"skipped table", {bits(0.4f), bits(1.0f), 0, QLTable::kChunkMarker, 1, 2, bits(0.75f), bits(0.5f)},
         {0.0f, 0.0f}, "Old"},
    };
    for (const Case& k : cases) {
        QLChunk in;
        modeltest::wordsChunk(in, k.words);
        QLTableXY t(tb.system, 2, 0, true);
        // A name unlike the default separates the outcomes: a 1000 chunk resets it to "Default", a
        // 1001 chunk replaces it with the stored one, and a bare table chunk leaves it alone.
        t.setPresetName("Old");
        EXPECT_EQ(t.read(in, false), 1) << k.name;
        // Holds for the skipped table as well: its values are ignored, yet its words must be
        // consumed.
        EXPECT_EQ(in.position, in.heldWords) << k.name;
        EXPECT_EQ(row(t, 0), k.row0) << k.name;
        EXPECT_EQ(t.presetName, k.presetName) << k.name;
        EXPECT_FALSE(t.isBusy()) << k.name;
        EXPECT_FALSE(in.failed) << k.name;
    }
}

TEST_F(QLTableXYTest, DamagedChunkBuildsNoRows)
{
    using modeltest::bits;
    // Sizes are chosen to defeat a simple product check: 16 * 0x40000000 is 2^34, which is 0 in 32
    // bits, and zero steps need no values however many rows are claimed. The fourth chunk asks for
    // 32 values and has three, and the last ends after its version.
    const std::vector<uint32_t> cases[] = {
        {QLTableXY::kChunkMarker, 1002, 0, bits(1.0f), 0, 16, 0x40000000u, 0},
        {QLTableXY::kChunkMarker, 1002, 0, bits(1.0f), 0, 0, 0x7FFFFFFFu},
        {QLTableXY::kChunkMarker, 1002, 0, bits(1.0f), 0, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {QLTableXY::kChunkMarker, 1002, 0, bits(1.0f), 0, 16, 2, 1, 2, 3},
        {QLTableXY::kChunkMarker, 1002},
    };
    for (const auto& words : cases) {
        QLChunk c;
        modeltest::wordsChunk(c, words);
        QLTableXY t(tb.system, 16, 0, true);
        t.setSizeY(2);
        // Marks row 0. The value must survive, so the sizes have to be checked before the existing
        // rows are given up.
        t.setValue(3, 0.5f);
        EXPECT_EQ(t.read(c, false), 1);
        EXPECT_TRUE(c.failed);
        EXPECT_EQ(t.rowCount, 2u);
        EXPECT_EQ(t.count, 16u);
        EXPECT_EQ(row(t, 0)[3], 0.5f);
        EXPECT_FALSE(t.isBusy());
    }
}

TEST_F(QLTableXYTest, ResizingByBeatsAndBars)
{
    QLTableXY t(tb.system, 4, 0, true);
    t.setSizeY(2);
    // The table's own count is in control ticks, while each row gets one step per beat, here two.
    // The same holds for bars, so code that walks a row must use the row's count and not the
    // table's.
    t.setBeats(2.0f, kQLTableReset);
    EXPECT_EQ(t.count, (unsigned)(int)(2.0f * tb.system.samplesPerBeat / tb.system.controlPeriod));
    EXPECT_EQ(t.rows[0]->count, 2u);
    t.setBars(3.0f, kQLTableReset);
    EXPECT_EQ(t.rows[1]->count, 3u);
    // Every row access stays within each row's own count.
    t.setValue(2, 0.5f);
    // Has room for the row's three steps, so getYData must stop at the row's count.
    float out[3];
    t.getYData(out);
    EXPECT_EQ(out[2], 0.5f);
    // The clone belongs to the caller and is deleted through its base pointer. Cloning, copying
    // and pasting run here because they too walk rows whose count need not match the table's.
    QLInitInterface* clone = t.createClone();
    delete clone;
    t.copy(0, 0);
    t.paste(0, 0);
}

}  // namespace
