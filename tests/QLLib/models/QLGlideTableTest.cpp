// Glide table: editing, rotations, random fill and mutation against the shared
// generator, the two clipboards, and the chunk format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLCopyHelper.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/models/QLGlideTable.h"
#include "tests/QLLib/models/ModelTestSupport.h"

namespace {

using modeltest::chunkFromWords;
using modeltest::wordsOf;
using modeltest::writeTwoPass;
using modeltest::bits;

// Returns the n values the shared generator yields from seed, then rewinds it to seed. Code run
// right afterwards therefore consumes the same values, which lets a test work out the expected
// result beforehand.
std::vector<float> draws(int seed, size_t n)
{
    QLLIB::setRandStart(seed);
    std::vector<float> d;
    for (size_t i = 0; i < n; ++i)
        d.push_back(QLLIB::getRandValue(0));
    QLLIB::setRandStart(seed);
    return d;
}

// Fixture for the glide table tests. As the two clipboards are global, they are emptied around
// each test so that no clip or clone count carries over. The helpers read and write a row's values
// and its glide flags separately, because the table keeps them in two parallel arrays.
class GlideTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_glidetabletableCopyHelper.clear();
        s_glidetableDimensionalCopyHelper.clear();
    }
    void TearDown() override
    {
        s_glidetabletableCopyHelper.clear();
        s_glidetableDimensionalCopyHelper.clear();
    }
    // Row r of t as values and glide flags.
    static std::vector<float> row(const QLGlideTable& t, unsigned r)
    {
        // Needs a table with storage and r below rows; neither is checked here.
        return std::vector<float>(t.values[r], t.values[r] + t.columns);
    }
    static std::vector<int> glideRow(const QLGlideTable& t, unsigned r)
    {
        return std::vector<int>(t.glides[r], t.glides[r] + t.columns);
    }
    // Copies as many entries as v and g hold, so neither may be longer than the table's columns.
    static void setRow(QLGlideTable& t, unsigned r, const std::vector<float>& v, const std::vector<int>& g)
    {
        std::copy(v.begin(), v.end(), t.values[r]);
        std::copy(g.begin(), g.end(), t.glides[r]);
    }
    QLSystemInfo system{16, nullptr, nullptr};
};

// Until init is called a table has no rows and values is null, so each operation must notice that
// before it touches a row. The 5.0 placed in out shows that getYData wrote nothing.
TEST_F(GlideTable, NewTableAndRegistration)
{
    {
        QLGlideTable t(&system, false);
        EXPECT_EQ(t.values, nullptr);
        EXPECT_EQ(t.rows, 0u);
        EXPECT_EQ(t.maximum, 1.0f);
        EXPECT_EQ(t.copyGroupId, -1);
        EXPECT_EQ(t.dimensionalCopyId, -1);
        ASSERT_EQ(system.initInterfaces.size(), 1u);
        // The list holds QLInitInterface pointers, so the table's address is converted to that
        // base before the comparison.
        EXPECT_EQ(system.initInterfaces[0], static_cast<QLInitInterface*>(&t));
        QLGlideTable unlisted(&system, true);
        EXPECT_EQ(system.initInterfaces.size(), 1u);
        // Without storage the row operations have nothing to work on.
        t.incValue(0);
        t.randomize();
        float out = 5.0f;
        t.getYData(&out);
        EXPECT_EQ(out, 5.0f);
    }
    EXPECT_TRUE(system.initInterfaces.empty());
}

// Going up wraps only when the value equals maximum, which is why 5 with a maximum of 3 becomes 6.
// Going down wraps from 0 and from anything below it, so -1 becomes 3. Row 1 is the edited one,
// and row 0 must stay at 0.
TEST_F(GlideTable, StepEditing)
{
    struct Case {
        const char* what;
        float maximum;
        float before;
        bool up;
        float after;
    } cases[] = {
        {"up from 0", 3.0f, 0.0f, true, 1.0f},
        {"up at maximum wraps", 3.0f, 3.0f, true, 0.0f},
        {"up above maximum keeps counting", 3.0f, 5.0f, true, 6.0f},
        {"down from 2", 3.0f, 2.0f, false, 1.0f},
        {"down at 0 wraps", 3.0f, 0.0f, false, 3.0f},
        {"down below 0 wraps", 3.0f, -1.0f, false, 3.0f},
    };
    for (const Case& c : cases) {
        QLGlideTable t(&system, true);
        t.init(4, 2);
        t.editRow = 1;
        t.maximum = c.maximum;
        t.values[1][2] = c.before;
        if (c.up)
            t.incValue(2);
        else
            t.deIncValue(2);
        EXPECT_EQ(t.values[1][2], c.after) << c.what;
        EXPECT_EQ(t.values[0][2], 0.0f) << c.what;
    }
    QLGlideTable t(&system, true);
    t.init(2, 1);
    // A flag other than 0 or 1 shows how the button toggles: only a 1 turns into 0, while 0 and 7
    // both become 1.
    t.glides[0][1] = 7;
    t.incBtnValue(0);
    t.incBtnValue(1);
    EXPECT_EQ(glideRow(t, 0), (std::vector<int>{1, 1}));
    t.incBtnValue(0);
    EXPECT_EQ(glideRow(t, 0), (std::vector<int>{0, 1}));
}

// The end of the range is exclusive, and an end of 0 stands for the end of the row, so 3, 0 covers
// just the last of four steps and changes nothing. Flags are expected to behave differently by
// direction: a right shift carries them along with the values, whereas the left cases expect 0 on
// the steps that moved down and 1 on the last step of the range.
TEST_F(GlideTable, Rotations)
{
    struct Case {
        const char* what;
        bool left;
        unsigned from, to;
        std::vector<float> v;
        std::vector<int> g;
        std::vector<float> wantV;
        std::vector<int> wantG;
    } cases[] = {
        {"left whole row", true, 0, 0, {1, 2, 3, 4}, {1, 1, 1, 1}, {2, 3, 4, 1}, {0, 0, 0, 1}},
        {"left from the last step", true, 3, 0, {1, 2, 3, 4}, {1, 1, 1, 1}, {1, 2, 3, 4}, {1, 1, 1, 1}},
        {"left inner range", true, 1, 4, {1, 2, 3, 4, 5}, {1, 1, 1, 1, 1}, {1, 3, 4, 2, 5}, {1, 0, 0, 1, 1}},
        {"right whole row", false, 0, 0, {1, 2, 3, 4}, {1, 0, 0, 0}, {4, 1, 2, 3}, {0, 1, 0, 0}},
        {"right inner range", false, 1, 4, {1, 2, 3, 4, 5}, {0, 1, 0, 0, 1}, {1, 4, 2, 3, 5}, {0, 0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        QLGlideTable t(&system, true);
        t.init(static_cast<unsigned>(c.v.size()), 2);
        t.editRow = 1;
        setRow(t, 1, c.v, c.g);
        if (c.left)
            t.leftShift(c.from, c.to);
        else
            t.rightShift(c.from, c.to);
        EXPECT_EQ(row(t, 1), c.wantV) << c.what;
        EXPECT_EQ(glideRow(t, 1), c.wantG) << c.what;
        EXPECT_EQ(row(t, 0), std::vector<float>(c.v.size(), 0.0f)) << c.what;
    }
    // The dimensional forms are the same rotations.
    QLGlideTable t(&system, true);
    t.init(3, 1);
    setRow(t, 0, {1, 2, 3}, {0, 0, 0});
    t.doDimensionalLeftShift(0, 0);
    EXPECT_EQ(row(t, 0), (std::vector<float>{2, 3, 1}));
    t.doDimensionalRightShift(0, 0);
    EXPECT_EQ(row(t, 0), (std::vector<float>{1, 2, 3}));
}

TEST_F(GlideTable, RandomizeDrawsInOrder)
{
    struct Case {
        float p;
        float maximum;
    } cases[] = {{0.0f, 7.0f}, {0.3f, 7.0f}, {0.7f, 12.0f}, {1.0f, 7.0f}};
    for (const Case& c : cases) {
        // A step takes at most three draws, two for the value and one for the glide, so eight
        // steps need no more than 24 of the 64.
        const std::vector<float> d = draws(4711, 64);
        // Expected rows straight from the rule: value draw(s), then the glide draw.
        std::vector<float> wantV;
        std::vector<int> wantG;
        size_t k = 0;
        for (int i = 0; i < 8; ++i) {
            const float u = d[k++];
            float v;
            // With a chance of 0 the value uses a single draw. Otherwise the first draw only
            // decides on a rest, and a second one sets the value. Unlike a state count, maximum
            // can itself be reached: with 7, a draw of 0.6 gives 4.2 + 0.5 = 4.7, so 4, and a draw
            // of 0.95 gives 7.
            if (c.p == 0.0f)
                v = std::trunc(u * c.maximum + 0.5f);
            else if (u <= c.p)
                v = 0.0f;
            else
                v = std::trunc(d[k++] * c.maximum + 0.5f);
            wantV.push_back(v);
            // The glide draw follows the value draws of the same step, so drawing all values first
            // and all glides afterwards would give other rows.
            wantG.push_back(d[k++] > c.p ? 1 : 0);
        }
        QLGlideTable t(&system, true);
        t.init(8, 2);
        t.editRow = 1;
        t.maximum = c.maximum;
        t.randomZeroChance = c.p;
        t.randomize();
        EXPECT_EQ(row(t, 1), wantV) << "p " << c.p;
        EXPECT_EQ(glideRow(t, 1), wantG) << "p " << c.p;
        EXPECT_EQ(row(t, 0), std::vector<float>(8, 0.0f));
        // The table consumed exactly the draws of the rule from the shared sequence.
        QLLIB::setRandStart(4711);
        for (size_t i = 0; i < k; ++i)
            QLLIB::getRandValue(0);
        const int after = QLLIB::getRandStart();
        // Randomizes a second time from the same seed, because finding the expected end state
        // moved the generator.
        QLLIB::setRandStart(4711);
        t.randomize();
        EXPECT_EQ(QLLIB::getRandStart(), after) << "p " << c.p;
        // At the two ends the flags become uniform: a glide needs a draw above the chance, which
        // the draws used here manage at 0 and cannot at 1.0.
        if (c.p == 0.0f) {
            EXPECT_EQ(glideRow(t, 1), std::vector<int>(8, 1));
        }
        if (c.p == 1.0f) {
            EXPECT_EQ(row(t, 1), std::vector<float>(8, 0.0f));
            EXPECT_EQ(glideRow(t, 1), std::vector<int>(8, 0));
        }
    }
}

// Steps at 0 are rests: they stay 0 and take no draw. The others move up by a draw times half of
// maximum - 1, at most 2 here for a draw of 1. With a draw of 0.8, 4 becomes 5.6, which reaches
// maximum and turns into 1. With a draw of 0.5, -3 becomes -2, which is not above 0 and turns into
// 4. Flags are left alone.
TEST_F(GlideTable, MutateMovesNonRests)
{
    QLGlideTable t(&system, true);
    t.init(6, 1);
    t.maximum = 5.0f;
    const std::vector<float> before = {0.0f, 1.0f, 4.0f, -3.0f, 2.0f, 0.0f};
    setRow(t, 0, before, {1, 0, 1, 0, 1, 0});
    const std::vector<float> d = draws(99, 8);
    std::vector<float> want;
    size_t k = 0;
    for (float v : before) {
        if (v == 0.0f) {
            want.push_back(0.0f);
            continue;
        }
        const float n = v + d[k++] * 0.5f * (5.0f - 1.0f);
        want.push_back(n >= 5.0f ? 1.0f : n <= 0.0f ? 4.0f : n);
    }
    t.mutate();
    EXPECT_EQ(row(t, 0), want);
    EXPECT_EQ(glideRow(t, 0), (std::vector<int>{1, 0, 1, 0, 1, 0}));
    EXPECT_EQ(k, 4u);
    // The mutation touched no draw beyond one per non-rest step.
    QLLIB::setRandStart(99);
    for (int i = 0; i < 4; ++i)
        QLLIB::getRandValue(0);
    const int expectedState = QLLIB::getRandStart();
    QLLIB::setRandStart(99);
    // Runs on the row already mutated. No step that moved can have ended at 0, since results of 0
    // or less become 4, so four draws are used again.
    t.mutate();
    EXPECT_EQ(QLLIB::getRandStart(), expectedState);
}

TEST_F(GlideTable, EmptyRowChangesNothingAndWritesHeaderOnly)
{
    QLGlideTable t(&system, true);
    // Three rows of zero columns: rows exist but have no steps, so the shifts have no first or
    // last step to move. The generator must still stand at 5, which shows that randomize and
    // mutate drew nothing.
    t.init(0, 3);
    QLLIB::setRandStart(5);
    t.defaultize();
    t.randomize();
    t.mutate();
    t.leftShift(0, 0);
    t.rightShift(0, 0);
    EXPECT_EQ(QLLIB::getRandStart(), 5);
    QLChunk c;
    writeTwoPass(t, c);
    EXPECT_EQ(wordsOf(c), (std::vector<uint32_t>{0x36BAF2DDu, 1, 3, 0, 0, 1}));
}

TEST_F(GlideTable, ChunkRoundTrip)
{
    QLGlideTable t(&system, true);
    t.init(3, 2);
    t.maximum = 12.7f;
    t.editRow = 1;
    setRow(t, 0, {1.5f, 2.0f, 3.0f}, {1, 0, 1});
    setRow(t, 1, {4.0f, 5.0f, 6.0f}, {0, 1, 0});
    QLChunk c;
    writeTwoPass(t, c);
    const std::vector<uint32_t> w = wordsOf(c);
    ASSERT_EQ(w.size(), 6u + 2u * 6u);
    // After the tag and the 1 come rows, columns, editRow and maximum. Rows come before columns
    // here, the reverse of init. maximum is stored as a whole number, so 12.7 comes back as 12.
    EXPECT_EQ(std::vector<uint32_t>(w.begin(), w.begin() + 6), (std::vector<uint32_t>{0x36BAF2DDu, 1, 2, 3, 1, 12}));
    // Each step takes two words, its value as float bits and then its flag, row after row. Words
    // 16 and 17 are the last step of row 1.
    EXPECT_EQ(w[6], bits(1.5f));
    EXPECT_EQ(w[7], 1u);
    EXPECT_EQ(w[16], bits(6.0f));
    EXPECT_EQ(w[17], 0u);

    QLGlideTable back(&system, true);
    back.init(7, 5);
    back.editRow = 4;  // not taken from the chunk
    EXPECT_EQ(back.read(c, false), 1);
    EXPECT_EQ(c.position, c.heldWords);
    EXPECT_EQ(back.rows, 2u);
    EXPECT_EQ(back.columns, 3u);
    EXPECT_EQ(back.maximum, 12.0f);
    EXPECT_EQ(back.editRow, 4u);
    EXPECT_EQ(row(back, 0), row(t, 0));
    EXPECT_EQ(row(back, 1), row(t, 1));
    EXPECT_EQ(glideRow(back, 0), glideRow(t, 0));
    EXPECT_EQ(glideRow(back, 1), glideRow(t, 1));

    // With skip a table of other dimensions stays as it is and the chunk moves past the pairs.
    QLGlideTable other(&system, true);
    other.init(4, 1);
    other.values[0][3] = 9.0f;
    c.position = 0;
    EXPECT_EQ(other.read(c, true), 1);
    // Six header words plus 2 * 3 pairs of two words make 18; skipping has to consume them all so
    // that whatever follows in a chunk is read from the right place.
    EXPECT_EQ(c.position, 18u);
    EXPECT_EQ(other.columns, 4u);
    EXPECT_EQ(other.rows, 1u);
    EXPECT_EQ(other.maximum, 1.0f);
    EXPECT_EQ(other.values[0][3], 9.0f);
}

// The first case promises 2 * 2 pairs, or eight words, and holds four. Rows without steps need no
// pair words, so the length of the chunk cannot limit them and the row count has to be checked on
// its own. A refused table keeps its size, maximum aside, and its values.
TEST_F(GlideTable, DamagedChunksAreRefused)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
    } cases[] = {
        {"pairs cut short", {0x36BAF2DDu, 1, 2, 2, 0, 1, 0, 0, 0, 0}},
        {"huge counts", {0x36BAF2DDu, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 1}},
        {"many rows of no steps", {0x36BAF2DDu, 1, 0x40000000u, 0, 0, 1}},
        {"header only", {0x36BAF2DDu, 1, 1}},
    };
    for (const Case& c : cases) {
        QLGlideTable t(&system, true);
        t.init(2, 1);
        t.values[0][1] = 3.0f;
        QLChunk chunk;
        chunkFromWords(chunk, c.words);
        EXPECT_EQ(t.read(chunk, false), 0) << c.what;
        EXPECT_EQ(t.read(chunk, true), 0) << c.what;
        EXPECT_EQ(t.columns, 2u) << c.what;
        EXPECT_EQ(t.rows, 1u) << c.what;
        EXPECT_EQ(t.values[0][1], 3.0f) << c.what;
    }
}

TEST_F(GlideTable, CopyAndPaste)
{
    QLGlideTable t(&system, true);
    t.init(16, 2);
    t.copyGroupId = 7;
    for (unsigned i = 0; i < 16; ++i) {
        t.values[0][i] = static_cast<float>(i + 1);
        t.glides[0][i] = static_cast<int>(i % 3 == 0);
    }
    // copy(0, 0) then paste(0, 0) into another row reproduces the row.
    t.copy(0, 0);
    t.editRow = 1;
    t.paste(0, 0);
    EXPECT_EQ(row(t, 1), row(t, 0));
    EXPECT_EQ(glideRow(t, 1), glideRow(t, 0));

    // copy(0, 4) then paste(0, 16) repeats steps 0..3 four times; the paste
    // can be repeated, and a copy replaces the one stored under its key.
    t.editRow = 0;
    t.copy(0, 4);
    EXPECT_EQ(s_glidetabletableCopyHelper.clones.size(), 1u);
    t.editRow = 1;
    for (int again = 0; again < 2; ++again) {
        // Cleared before each round so that the second paste cannot pass on values left by the
        // first.
        t.defaultize();
        t.paste(0, 16);
        for (unsigned i = 0; i < 16; ++i) {
            EXPECT_EQ(t.values[1][i], static_cast<float>(i % 4 + 1));
            // Within the four copied steps the flag is set on 0 and 3, and that pattern repeats
            // with the values.
            EXPECT_EQ(t.glides[1][i], static_cast<int>((i % 4) % 3 == 0));
        }
    }
    // A partial destination.
    t.defaultize();
    // The repeat starts at the beginning of the destination, so steps 5 and 6 receive clip steps 0
    // and 1.
    t.paste(5, 7);
    EXPECT_EQ(row(t, 1), (std::vector<float>{0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // The dimensional clipboard is a separate one, keyed by dimensionalCopyId.
    t.dimensionalCopyId = 3;
    t.editRow = 0;
    // Copies only step 2, whose value is 3, so the paste below writes 3 to each step of its range.
    t.doDimensionalCopy(2, 3);
    EXPECT_EQ(s_glidetableDimensionalCopyHelper.clones.size(), 1u);
    t.editRow = 1;
    t.defaultize();
    t.doDimensionalPaste(0, 3);
    EXPECT_EQ(std::vector<float>(t.values[1], t.values[1] + 3), (std::vector<float>{3, 3, 3}));

    // Without a key nothing is copied or pasted.
    QLGlideTable none(&system, true);
    none.init(16, 1);
    none.copy(0, 0);
    none.doDimensionalCopy(0, 0);
    none.paste(0, 0);
    none.doDimensionalPaste(0, 0);
    EXPECT_EQ(row(none, 0), std::vector<float>(16, 0.0f));
    // Still the one clip stored by t: the copy without a key added nothing.
    EXPECT_EQ(s_glidetabletableCopyHelper.clones.size(), 1u);
}

// The paste repeats over the steps the clip really has, not over the wider table's columns. With 4
// steps pasted into 10, steps 8 and 9 take clip steps 0 and 1 again, flags included.
TEST_F(GlideTable, PasteFromSmallerClipStaysInsideIt)
{
    // Another instance copied from a 4-step table under the same key.
    QLGlideTable small(&system, true);
    small.init(4, 1);
    small.copyGroupId = 2;
    setRow(small, 0, {1, 2, 3, 4}, {1, 0, 1, 0});
    small.copy(0, 0);
    QLGlideTable wide(&system, true);
    wide.init(10, 1);
    wide.copyGroupId = 2;
    wide.paste(0, 0);
    EXPECT_EQ(row(wide, 0), (std::vector<float>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2}));
    EXPECT_EQ(glideRow(wide, 0), (std::vector<int>{1, 0, 1, 0, 1, 0, 1, 0, 1, 0}));
    // A stored range past the clip's steps is cut to them.
    small.copy(2, 9);
    // Of steps 2 to 8 the clip has only 2 and 3, so 3 and 4 alternate over the five destination
    // steps.
    wide.defaultize();
    wide.paste(0, 5);
    EXPECT_EQ(row(wide, 0), (std::vector<float>{3, 4, 3, 4, 3, 0, 0, 0, 0, 0}));
    // A range lying wholly past the clip pastes nothing.
    small.copy(6, 9);
    wide.paste(0, 0);
    EXPECT_EQ(row(wide, 0), (std::vector<float>{3, 4, 3, 4, 3, 0, 0, 0, 0, 0}));
}

// The clone carries the rows, editRow, initLayer and both clipboard keys. maximum, playRow,
// position and randomZeroChance fall back to 1, 0, 0 and 0, so a caller that needs them must set
// them again. The clone is not registered, and the caller deletes it.
TEST_F(GlideTable, CloneCarriesDataAndKeys)
{
    QLGlideTable t(&system, false);
    t.init(3, 2);
    setRow(t, 1, {1, 2, 3}, {0, 1, 1});
    t.editRow = 1;
    t.playRow = 1;
    t.maximum = 9.0f;
    t.position = 5;
    t.randomZeroChance = 0.5f;
    t.setInitLayer(2);
    t.copyGroupId = 4;
    t.dimensionalCopyId = 8;
    QLInitInterface* ci = t.createClone();
    QLGlideTable* c = dynamic_cast<QLGlideTable*>(ci);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->noRegister);
    EXPECT_EQ(system.initInterfaces.size(), 1u);
    EXPECT_EQ(c->system, &system);
    EXPECT_EQ(row(*c, 1), row(t, 1));
    EXPECT_EQ(glideRow(*c, 1), glideRow(t, 1));
    EXPECT_EQ(c->editRow, 1u);
    EXPECT_EQ(c->initLayer, 2u);
    EXPECT_EQ(c->copyGroupId, 4);
    EXPECT_EQ(c->dimensionalCopyId, 8);
    EXPECT_EQ(c->maximum, 1.0f);
    EXPECT_EQ(c->playRow, 0u);
    EXPECT_EQ(c->position, 0);
    EXPECT_EQ(c->randomZeroChance, 0.0f);
    // getYData is not told the size of the buffer, so it must have room for the table's three
    // columns.
    float out[3];
    t.getYData(out);
    EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{1, 2, 3}));
    delete ci;
}

// Reading keeps editRow even when the new table has fewer rows, so afterwards it is 3 in a table
// of one row. Each operation must therefore compare its row index with rows at the time of use;
// relying on a check made when the index was set would reach past the table.
TEST_F(GlideTable, ReadLoweringRowsLeavesEditingSafe)
{
    QLGlideTable small(&system, true);
    small.init(2, 1);
    QLChunk c;
    writeTwoPass(small, c);
    QLGlideTable t(&system, true);
    t.init(2, 4);
    t.editRow = 3;
    t.playRow = 3;
    ASSERT_EQ(t.read(c, false), 1);
    EXPECT_EQ(t.editRow, 3u);
    // The rows that no longer exist are not touched (a sanitized build catches any access).
    t.incValue(0);
    t.randomize();
    t.leftShift(0, 0);
    // Two floats match the table's two columns, and the 7.0 in them must survive because the row
    // asked for is gone.
    float out[2] = {7.0f, 7.0f};
    t.getYData(out);
    EXPECT_EQ(out[0], 7.0f);
}

}  // namespace
