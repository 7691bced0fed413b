// Data matrices: cell stepping, swapping, random fill against the shared
// generator, column rotations, the clipboards and both chunk formats.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLCopyHelper.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/models/QLDataMatrixMonoFloat.h"
#include "QLLib/models/QLDataMatrixPolyFloat.h"
#include "tests/QLLib/models/ModelTestSupport.h"

namespace {

using modeltest::chunkFromWords;
using modeltest::wordsOf;
using modeltest::writeTwoPass;
using modeltest::bits;

// Fixture for the matrix tests. The two clipboards are globals that outlive a single test, so both
// are emptied before and after each one; otherwise a clip left by an earlier test could be pasted
// under the same key or upset the checks on the number of clones. GoogleTest builds a new fixture
// object for each test, so system is not shared between tests.
class DataMatrix : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_datamatrixCopyHelper.clear();
        s_datamatrixDimensionalCopyHelper.clear();
    }
    void TearDown() override
    {
        s_datamatrixCopyHelper.clear();
        s_datamatrixDimensionalCopyHelper.clear();
    }
    // The values of layer l, column by column.
    static std::vector<float> layerValues(const QLDataMatrixPolyFloat& m, unsigned l)
    {
        // Layer l occupies the dimX columns that start at cells[l * dimX], each with dimY rows.
        // With 3 columns and 2 layers, layer 1 is cells[3] to cells[5].
        std::vector<float> v;
        for (unsigned x = 0; x < m.dimX; ++x)
            for (unsigned y = 0; y < m.dimY; ++y)
                v.push_back(m.cells[l * m.dimX + x][y]);
        return v;
    }
    // Takes the values in the order in which layerValues returns them, so the two can be compared
    // directly. v needs at least dimX * dimY entries, since the index into it is not checked.
    static void fillLayer(QLDataMatrixPolyFloat& m, unsigned l, const std::vector<float>& v)
    {
        size_t k = 0;
        for (unsigned x = 0; x < m.dimX; ++x)
            for (unsigned y = 0; y < m.dimY; ++y)
                m.cells[l * m.dimX + x][y] = v[k++];
    }
    // Held by the fixture so that it outlives the matrices in the test bodies, which are given its
    // address.
    QLSystemInfo system{16, nullptr, nullptr};
};

// The second constructor argument decides registration: false puts the matrix in the system's
// list, true keeps it out, so three matrices give two entries. The inner block ends their lives
// before the last check, which expects the entries to be gone again.
TEST_F(DataMatrix, ConstructionAndRegistration)
{
    {
        QLDataMatrixPolyFloat poly(&system, false, 3, 2, 2, 4, 1.0f, 1, 2);
        QLDataMatrixMonoFloat mono(&system, false, 3, 2, 1, 4);
        QLDataMatrixPolyFloat unlisted(&system, true, 1, 1, 1, 2, 0.0f);
        EXPECT_EQ(system.initInterfaces.size(), 2u);
        EXPECT_EQ(layerValues(poly, 1), std::vector<float>(6, 1.0f));
        EXPECT_EQ(poly.editMode, 1);
        EXPECT_EQ(poly.drawMode, 2);
        // Three columns in each of two layers make six blocks, and each one has to start on a
        // 16-byte boundary, not just the first.
        for (unsigned c = 0; c < 6; ++c)
            EXPECT_EQ(reinterpret_cast<uintptr_t>(poly.cells[c]) % 16u, 0u);
        EXPECT_EQ(poly.getAlphaDrawValue(), 128);
        EXPECT_EQ(mono.getAlphaDrawValue(), 128);
        EXPECT_EQ(mono.rowOf[2], 0.0f);
    }
    EXPECT_TRUE(system.initInterfaces.empty());
}

// Each case works on column 1, row 0 of layer 1 in a matrix of 2 columns, which is cells[1 * 2 +
// 1], or cells[3]. Stepping wraps between 0 and stateCount - 1, here 3. The cell keeps a fraction
// while the returned state drops it: 1.5 steps to 2.5 and gives 2.
TEST_F(DataMatrix, PolyCellStepping)
{
    struct Case {
        const char* what;
        float before;
        bool up;
        float after;
    } cases[] = {
        {"up", 1.0f, true, 2.0f},
        {"up at the last state wraps", 3.0f, true, 0.0f},
        {"up from a fraction", 1.5f, true, 2.5f},
        {"down", 2.0f, false, 1.0f},
        {"down at 0 wraps", 0.0f, false, 3.0f},
    };
    for (const Case& c : cases) {
        QLDataMatrixPolyFloat m(&system, true, 2, 2, 2, 4, 0.0f);
        m.currentLayer = 1;
        m.cells[1 * 2 + 1][0] = c.before;
        const int r = c.up ? m.incValue(1, 0) : m.deIncValue(1, 0);
        EXPECT_EQ(m.cells[3][0], c.after) << c.what;
        EXPECT_EQ(r, static_cast<int>(c.after)) << c.what;
        EXPECT_EQ(m.getValueAnimationState(1, 0), static_cast<int>(c.after)) << c.what;
        EXPECT_EQ(layerValues(m, 0), std::vector<float>(4, 0.0f)) << c.what;
    }
    // A value from a file that no int holds reads safely.
    QLDataMatrixPolyFloat m(&system, true, 1, 1, 1, 4, 0.0f);
    // Converting NaN or an out-of-range float straight to int is undefined in C++, so the getter
    // has to catch both first: NaN gives 0 and 1e30 gives the largest 32-bit int.
    m.cells[0][0] = NAN;
    EXPECT_EQ(m.getValueAnimationState(0, 0), 0);
    m.cells[0][0] = 1e30f;
    EXPECT_EQ(m.getValueAnimationState(0, 0), 2147483647);
    // No states: stepping down stays at 0.
    QLDataMatrixPolyFloat none(&system, true, 1, 1, 1, 0, 0.0f);
    // With no states there is no last state to wrap to; computed as unsigned, 0 - 1 would be
    // 4294967295.
    EXPECT_EQ(none.deIncValue(0, 0), 0);
    EXPECT_EQ(none.cells[0][0], 0.0f);
}

TEST_F(DataMatrix, PolySwapAndDefaultize)
{
    QLDataMatrixPolyFloat m(&system, true, 3, 2, 2, 8, 2.9f);
    m.currentLayer = 1;
    fillLayer(m, 1, {1, 2, 3, 4, 5, 6});
    // The arguments are two pairs of column and row. Column 0, row 1 holds 2 and column 2, row 0
    // holds 5; these are entries 1 and 4 of the list, which trade places.
    m.swapValues(0, 1, 2, 0);
    EXPECT_EQ(layerValues(m, 1), (std::vector<float>{1, 5, 3, 4, 2, 6}));
    EXPECT_EQ(layerValues(m, 0), std::vector<float>(6, 2.9f));
    m.defaultize();
    // The constructor stored 2.9 as given, but a reset writes the default with its fraction cut
    // off, and only to the current layer, so layer 0 still reads 2.9.
    EXPECT_EQ(layerValues(m, 1), std::vector<float>(6, 2.0f));
    EXPECT_EQ(layerValues(m, 0), std::vector<float>(6, 2.9f));
    // Refilled so that the reset by doDimensionalInit, which must match defaultize, is visible.
    fillLayer(m, 1, {1, 2, 3, 4, 5, 6});
    m.doDimensionalInit();
    EXPECT_EQ(layerValues(m, 1), std::vector<float>(6, 2.0f));
}

// The mono matrix keeps one selected row and one state per column instead of a value per cell.
// incValue on a row that is not selected only moves the selection; on the selected row it steps
// the state.
TEST_F(DataMatrix, MonoSelectsThenStepsState)
{
    QLDataMatrixMonoFloat m(&system, true, 4, 8, 2, 4);
    m.currentLayer = 1;  // not used by the mono matrix
    // Another row: selected, state unchanged.
    EXPECT_EQ(m.incValue(2, 5), 0);
    EXPECT_EQ(m.rowOf[2], 5.0f);
    // The selected row: 1, 2, 3, then 1 again.
    std::vector<int> states;
    for (int i = 0; i < 5; ++i)
        states.push_back(m.incValue(2, 5));
    EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 1, 2}));
    // Selecting row 6 carries over the state 2 that the column had reached on row 5.
    EXPECT_EQ(m.incValue(2, 6), 2);
    EXPECT_EQ(m.rowOf[2], 6.0f);
    // The third argument becomes the selected row; the 7 in the middle leaves no trace in rowOf.
    m.setValue(1, 7, 3);
    EXPECT_EQ(m.rowOf[1], 3.0f);
    EXPECT_EQ(m.getValueAnimationState(1, 3), 0);
    EXPECT_EQ(m.deIncValue(1, 3), 0);
    EXPECT_EQ(m.rowOf[4], 0.0f);  // layer 1 untouched
}

TEST_F(DataMatrix, PolyRandomizeDrawsInOrder)
{
    struct Case {
        float p;
        unsigned states;
    } cases[] = {{0.0f, 5}, {0.4f, 5}, {0.4f, 1}, {1.0f, 5}, {0.0f, 0}};
    for (const Case& c : cases) {
        QLLIB::setRandStart(321);
        // Forty draws are more than enough, as six cells use at most two each.
        std::vector<float> d;
        for (int i = 0; i < 40; ++i)
            d.push_back(QLLIB::getRandValue(0));
        // states is unsigned, so subtracting 1 from 0 would wrap to a huge top value.
        const float top = c.states > 0 ? static_cast<float>(c.states - 1) : 0.0f;
        std::vector<float> want;  // column by column, as the matrix is walked
        size_t k = 0;
        for (int cell = 0; cell < 6; ++cell) {
            const float u = d[k++];
            // A chance of 0 takes one draw per cell. Otherwise the first draw decides whether the
            // cell is zero, and a second is taken only when it is not. Adding 0.5 before trunc
            // rounds to the nearest state: with 5 states top is 4, and a draw of 0.3 gives 1.2 +
            // 0.5 = 1.7, so state 1.
            if (c.p == 0.0f)
                want.push_back(std::trunc(u * top + 0.5f));
            else if (u <= c.p)
                want.push_back(0.0f);
            else
                want.push_back(std::trunc(d[k++] * top + 0.5f));
        }
        QLLIB::setRandStart(321);
        // Replays the k draws counted above to learn where the generator must stand after
        // randomize. Comparing that state also catches a surplus draw that leaves the cells
        // correct.
        for (size_t i = 0; i < k; ++i)
            QLLIB::getRandValue(0);
        const int after = QLLIB::getRandStart();

        QLDataMatrixPolyFloat m(&system, true, 3, 2, 2, c.states, 0.0f);
        m.currentLayer = 1;
        m.randomZeroChance = c.p;
        QLLIB::setRandStart(321);
        m.randomize();
        EXPECT_EQ(layerValues(m, 1), want) << c.p << " " << c.states;
        EXPECT_EQ(QLLIB::getRandStart(), after) << c.p << " " << c.states;
        EXPECT_EQ(layerValues(m, 0), std::vector<float>(6, 0.0f));
        if (c.states <= 1 || c.p == 1.0f) {
            EXPECT_EQ(layerValues(m, 1), std::vector<float>(6, 0.0f));
        }
    }
}

// The range runs from the first column up to but not including the second, and 0, 0 means the
// whole layer. The column that wraps around the end loses its fractions: {2.7, 1} leaves the front
// and arrives at the back as {2, 1}.
TEST_F(DataMatrix, PolyRotations)
{
    struct Case {
        const char* what;
        bool left;
        unsigned from, to;
        std::vector<float> before;  // 4 columns of 2 rows
        std::vector<float> after;
    } cases[] = {
        {"left whole", true, 0, 0, {2.7f, 1, 2, 3, 4, 5, 6, 7}, {2, 3, 4, 5, 6, 7, 2, 1}},
        {"left inner", true, 1, 3, {0, 0, 1, 1, 2, 2, 3, 3}, {0, 0, 2, 2, 1, 1, 3, 3}},
        {"right whole", false, 0, 0, {0, 1, 2, 3, 4, 5, 6.5f, 7}, {6, 7, 0, 1, 2, 3, 4, 5}},
        {"right inner", false, 1, 4, {0, 0, 1, 1, 2, 2, 3, 3}, {0, 0, 3, 3, 1, 1, 2, 2}},
    };
    for (const Case& c : cases) {
        QLDataMatrixPolyFloat m(&system, true, 4, 2, 2, 9, 0.0f);
        m.currentLayer = 1;
        fillLayer(m, 1, c.before);
        if (c.left)
            m.doDimensionalLeftShift(c.from, c.to);
        else
            m.doDimensionalRightShift(c.from, c.to);
        EXPECT_EQ(layerValues(m, 1), c.after) << c.what;
        EXPECT_EQ(layerValues(m, 0), std::vector<float>(8, 0.0f)) << c.what;
    }
}

TEST_F(DataMatrix, PolyChunkRoundTrip)
{
    QLDataMatrixPolyFloat m(&system, true, 2, 3, 2, 7, 0.0f);
    fillLayer(m, 0, {1, 2, 3, 4, 5, 6});
    fillLayer(m, 1, {7, 8, 9, 10, 11, 12.5f});
    QLChunk c;
    writeTwoPass(m, c);
    const std::vector<uint32_t> w = wordsOf(c);
    ASSERT_EQ(w.size(), 6u + 12u);
    // After the tag and the 1 come dimX, dimY, layers and stateCount, then one word per cell
    // holding the raw float bits. The 12.5 in the last word shows that neither the fraction nor a
    // value above the state count is altered.
    EXPECT_EQ(std::vector<uint32_t>(w.begin(), w.begin() + 6), (std::vector<uint32_t>{0x04E3176Du, 1, 2, 3, 2, 7}));
    EXPECT_EQ(w[6], bits(1.0f));
    EXPECT_EQ(w[17], bits(12.5f));

    // Same size and state count: the cell blocks are kept.
    QLDataMatrixPolyFloat same(&system, true, 2, 3, 2, 7, 0.0f);
    // Remembered to tell reused storage from cells that were freed and allocated again.
    float* const firstBlock = same.cells[0];
    EXPECT_EQ(same.read(c, false), 1);
    EXPECT_EQ(c.position, c.heldWords);
    EXPECT_EQ(same.cells[0], firstBlock);
    EXPECT_EQ(layerValues(same, 1), layerValues(m, 1));

    // Another size: the stored one is taken, cells made anew.
    QLDataMatrixPolyFloat other(&system, true, 5, 1, 1, 3, 4.0f);
    // Reading moved the position to the end, so it is set back before the same chunk is read
    // again.
    c.position = 0;
    EXPECT_EQ(other.read(c, false), 1);
    EXPECT_EQ(other.dimX, 2u);
    EXPECT_EQ(other.dimY, 3u);
    EXPECT_EQ(other.layers, 2u);
    EXPECT_EQ(other.stateCount, 7u);
    EXPECT_EQ(layerValues(other, 0), layerValues(m, 0));
    EXPECT_EQ(layerValues(other, 1), layerValues(m, 1));

    // With skip the words are consumed and nothing changes.
    QLDataMatrixPolyFloat kept(&system, true, 1, 1, 1, 3, 2.0f);
    c.position = 0;
    EXPECT_EQ(kept.read(c, true), 1);
    EXPECT_EQ(c.position, c.heldWords);
    EXPECT_EQ(kept.dimX, 1u);
    EXPECT_EQ(kept.cells[0][0], 2.0f);
}

// A refused read returns 0 and must leave the matrix as it was, with or without skip. The first
// case needs 2 * 2 * 1 = 4 values and has 3. The zero-row case needs no value words at all, so a
// check on the remaining length alone would let its 0x10000 * 0x10000 columns through.
TEST_F(DataMatrix, DamagedChunksAreRefused)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
    } cases[] = {
        {"values cut short", {0x04E3176Du, 1, 2, 2, 1, 4, 0, 0, 0}},
        {"huge size", {0x04E3176Du, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 4}},
        {"many cells of no rows", {0x04E3176Du, 1, 0x10000u, 0, 0x10000u, 4}},
        {"header cut short", {0x04E3176Du, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        QLDataMatrixPolyFloat poly(&system, true, 1, 1, 1, 3, 2.0f);
        QLDataMatrixMonoFloat mono(&system, true, 3, 1, 1, 3);
        for (bool skip : {false, true}) {
            QLChunk chunk;
            chunkFromWords(chunk, c.words);
            EXPECT_EQ(poly.read(chunk, skip), 0) << c.what;
            // The mono format has no cell values, so the case that only lacks values is left out
            // here. The size test comes first because the shortest case has four words and
            // words[4] would lie outside it.
            if (c.words.size() < 6 || c.words[2] == 0xFFFFFFFFu || c.words[4] == 0x10000u) {
                chunk.position = 0;
                EXPECT_EQ(mono.read(chunk, skip), 0) << c.what;
            }
        }
        EXPECT_EQ(poly.dimX, 1u) << c.what;
        EXPECT_EQ(poly.cells[0][0], 2.0f) << c.what;
        EXPECT_EQ(mono.dimX, 3u) << c.what;
    }
}

// Selected rows and states are not written: the selection made by incValue leaves the six words
// unaffected. A real read therefore sets rowOf and stateOf to 0 for 4 columns in 2 layers, eight
// entries.
TEST_F(DataMatrix, MonoChunkHoldsTheSizeOnly)
{
    QLDataMatrixMonoFloat m(&system, true, 4, 8, 2, 5);
    m.incValue(1, 3);
    QLChunk c;
    writeTwoPass(m, c);
    EXPECT_EQ(wordsOf(c), (std::vector<uint32_t>{0x04E31728u, 1, 4, 8, 2, 5}));

    QLDataMatrixMonoFloat back(&system, true, 1, 1, 1, 2);
    back.incValue(0, 1);
    EXPECT_EQ(back.read(c, true), 1);  // skip: nothing changes
    EXPECT_EQ(back.dimX, 1u);
    EXPECT_EQ(back.rowOf[0], 1.0f);
    c.position = 0;
    EXPECT_EQ(back.read(c, false), 1);
    EXPECT_EQ(c.position, 6u);
    EXPECT_EQ(back.dimX, 4u);
    EXPECT_EQ(back.dimY, 8u);
    EXPECT_EQ(back.layers, 2u);
    EXPECT_EQ(back.stateCount, 5u);
    for (unsigned i = 0; i < 8; ++i) {
        EXPECT_EQ(back.rowOf[i], 0.0f);
        EXPECT_EQ(back.stateOf[i], 0.0f);
    }
}

TEST_F(DataMatrix, CopyAndPasteColumns)
{
    QLDataMatrixPolyFloat m(&system, true, 4, 2, 2, 9, 0.0f);
    m.copyGroupId = 11;
    fillLayer(m, 0, {1, 2, 3, 4, 5, 6, 7, 8});
    // copy(0, 0), paste(0, 0) into another layer reproduces the layer.
    m.copy(0, 0);
    m.currentLayer = 1;
    m.paste(0, 0);
    EXPECT_EQ(layerValues(m, 1), layerValues(m, 0));
    // A shorter range repeats across the destination.
    m.currentLayer = 0;
    m.copy(1, 2);
    // The second copy used the same key, so it replaced the first instead of adding a clip.
    EXPECT_EQ(s_datamatrixCopyHelper.clones.size(), 1u);
    m.currentLayer = 1;
    m.paste(0, 0);
    EXPECT_EQ(layerValues(m, 1), (std::vector<float>{3, 4, 3, 4, 3, 4, 3, 4}));
    m.paste(2, 3);  // pasting again works, here into one column

    // The dimensional clipboard is separate and keyed by dimensionalCopyId.
    m.dimensionalCopyId = 5;
    m.currentLayer = 0;
    m.doDimensionalCopy(3, 4);
    m.currentLayer = 1;
    // Column 3, {7, 8}, fills columns 0 and 1; columns 2 and 3 keep what the ordinary paste put
    // there.
    m.doDimensionalPaste(0, 2);
    EXPECT_EQ(layerValues(m, 1), (std::vector<float>{7, 8, 7, 8, 3, 4, 3, 4}));
    EXPECT_EQ(s_datamatrixDimensionalCopyHelper.clones.size(), 1u);

    // Without a key nothing happens.
    QLDataMatrixPolyFloat none(&system, true, 4, 2, 1, 9, 0.0f);
    none.copy(0, 0);
    none.paste(0, 0);
    EXPECT_EQ(layerValues(none, 0), std::vector<float>(8, 0.0f));
}

TEST_F(DataMatrix, PasteFromSmallerClipStaysInsideIt)
{
    // Another instance's matrix: 2 columns of 1 row, copied under the same key.
    QLDataMatrixPolyFloat small(&system, true, 2, 1, 1, 9, 0.0f);
    small.copyGroupId = 1;
    fillLayer(small, 0, {5, 6});
    // The clip has its own dimensions, smaller than the target's, so a paste must limit both
    // column and row by the clip and not by the matrix it writes to.
    small.copy(0, 0);
    QLDataMatrixPolyFloat big(&system, true, 5, 2, 2, 9, 1.0f);
    big.copyGroupId = 1;
    big.currentLayer = 1;
    big.paste(0, 0);
    // Columns repeat over the clip's own columns; the row it lacks keeps its value.
    EXPECT_EQ(layerValues(big, 1), (std::vector<float>{5, 1, 6, 1, 5, 1, 6, 1, 5, 1}));
    // Of columns 1 to 7 the clip has only column 1, so its single value 6 is repeated across the
    // target.
    small.copy(1, 8);  // range past the clip's columns: cut to them
    big.paste(0, 0);
    EXPECT_EQ(layerValues(big, 1), (std::vector<float>{6, 1, 6, 1, 6, 1, 6, 1, 6, 1}));
}

// A clone takes over the cells, stateCount, current and initial layer and both clipboard keys,
// while randomZeroChance and defaultValue go back to 0. It stays out of the system's list even
// though the original is in it, so the count remains 1. The caller owns the clone and deletes it.
TEST_F(DataMatrix, Clone)
{
    QLDataMatrixPolyFloat m(&system, false, 2, 2, 2, 6, 3.0f, 1, 2);
    m.randomZeroChance = 0.5f;
    m.currentLayer = 1;
    m.setInitLayer(3);
    m.copyGroupId = 9;
    m.dimensionalCopyId = 10;
    fillLayer(m, 1, {1, 2, 3, 4});
    QLInitInterface* ci = m.createClone();
    auto* c = dynamic_cast<QLDataMatrixPolyFloat*>(ci);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(system.initInterfaces.size(), 1u);
    EXPECT_TRUE(c->noRegister);
    EXPECT_EQ(c->editMode, 2);
    EXPECT_EQ(c->drawMode, 0);
    EXPECT_EQ(c->randomZeroChance, 0.0f);
    EXPECT_EQ(c->defaultValue, 0.0f);
    EXPECT_EQ(c->stateCount, 6u);
    EXPECT_EQ(c->currentLayer, 1u);
    EXPECT_EQ(c->initLayer, 3u);
    EXPECT_EQ(c->copyGroupId, 9);
    EXPECT_EQ(c->dimensionalCopyId, 10);
    EXPECT_EQ(layerValues(*c, 0), layerValues(m, 0));
    EXPECT_EQ(layerValues(*c, 1), layerValues(m, 1));
    delete ci;
}

}  // namespace
