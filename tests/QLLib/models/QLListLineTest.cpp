// The list line: wrapping steps, random entries, rotations, clipboards, the
// play layer and its chunk, which never changes the owner's entry count.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "QLLib/foundation/QLCopyHelper.h"
#include "QLLib/models/QLListLine.h"
#include "tests/QLLib/models/ModelTestSupport.h"

using modeltest::TimeBase;

namespace {

using modeltest::layer;
using modeltest::setLayer;

// Both clipboards are globals shared by the list lines, so a clip left by one test could be pasted
// in the next. gtest builds a new fixture, and so a new tb, for each test.
class QLListLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_listlinetableCopyHelper.clear();
        s_listlineDimensionalCopyHelper.clear();
    }
    // gtest runs this before the fixture's members are destroyed, so the clips are dropped while
    // tb still exists.
    void TearDown() override { SetUp(); }
    TimeBase tb;
};

TEST_F(QLListLineTest, ConstructionAndRegistration)
{
    {
        // The inner scope ends the line's life before the last check, which shows that the
        // destructor takes it off the system's list again.
        QLListLine l(tb.system);
        EXPECT_EQ(l.classTag, 9);
        EXPECT_EQ(l.entryCount, 1.0f);
        EXPECT_EQ(tb.system.initInterfaces.size(), 1u);
    }
    EXPECT_TRUE(tb.system.initInterfaces.empty());
}

TEST_F(QLListLineTest, SteppingWrapsAroundTheList)
{
    QLListLine l(tb.system, true);
    l.init(4, 1);
    l.entryCount = 4.0f;
    // With four entries the valid numbers are 0 to 3: step 0 goes from 3 up to 0, step 1 from 0
    // down to 3.
    setLayer(l, 0, {3, 0, 1, 2});
    l.incValue(0);
    l.deIncValue(1);
    EXPECT_EQ(layer(l, 0), (std::vector<float>{0, 3, 1, 2}));
    l.incValue(4);  // outside the steps: nothing
    l.deIncValue(99);

    setLayer(l, 0, {3, 0, 1, 2});
    // The names follow the list on screen rather than the number: downShift moves to the next
    // entry and raises the number (3 wraps to 0, 0 becomes 1), upShift lowers it.
    l.downShift(0, 4);
    EXPECT_EQ(layer(l, 0), (std::vector<float>{0, 1, 2, 3}));
    l.upShift(0, 4);
    EXPECT_EQ(layer(l, 0), (std::vector<float>{3, 0, 1, 2}));
    // The end is cut to the four steps, so steps 2 and 3 change. The later range 3 to 1 ends
    // before it starts and changes nothing.
    l.upShift(2, 9);
    EXPECT_EQ(layer(l, 0), (std::vector<float>{3, 0, 0, 1}));
    l.downShift(3, 1);
    EXPECT_EQ(layer(l, 0), (std::vector<float>{3, 0, 0, 1}));

    setLayer(l, 0, {1, 2, 3, 4});
    // Equal bounds stand for the whole layer. Rotation moves the numbers as they are, so the 4
    // survives although the entries end at 3.
    l.leftShift(0, 0);
    EXPECT_EQ(layer(l, 0), (std::vector<float>{2, 3, 4, 1}));
    l.doDimensionalRightShift(0, 0);
    EXPECT_EQ(layer(l, 0), (std::vector<float>{1, 2, 3, 4}));
    l.defaultValue = 2.0f;
    l.doDimensionalInit();
    EXPECT_EQ(layer(l, 0), (std::vector<float>(4, 2.0f)));
}

TEST_F(QLListLineTest, RandomEntriesNeverDrawTheLastOne)
{
    struct Case {
        float zeroChance;
        int drawsPerStep;  // 0: one or two, by the first draw
    };
    const Case cases[] = {{0.0f, 1}, {-1.0f, 2}, {0.3f, 0}};
    const int seed = 777;
    for (const Case& c : cases) {
        QLListLine l(tb.system, true);
        l.init(32, 1);
        l.entryCount = 4.0f;
        l.randomZeroChance = c.zeroChance;
        // Has to come right before the randomise call: the comparison holds only when the shared
        // generator starts from this seed. 32 steps with at most two draws each need no more than
        // 64 numbers.
        const auto u = modeltest::draws(seed, 64);
        l.doDimensionalRandomize();
        // Counts the draws the line should have used. The state check after the loop then fails if
        // the line takes one draw too many or too few.
        size_t k = 0;
        for (unsigned i = 0; i < 32; ++i) {
            float expected;
            if (c.zeroChance == 0.0f) {
                expected = std::trunc(u[k++] * 3.0f);
            } else if (c.zeroChance == -1.0f) {
                ++k;
                expected = std::trunc(u[k++] * 2.0f) + 1.0f;
            } else if (u[k++] <= c.zeroChance) {
                expected = 0.0f;
            } else {
                expected = std::trunc(u[k++] * 3.0f);
            }
            EXPECT_EQ(l.layers[0][i], expected) << c.zeroChance << " step " << i;
            // The last of the four entries is 3. A draw of 0.99 gives trunc(2.97) = 2, so 3 is out
            // of reach.
            EXPECT_LT(l.layers[0][i], 3.0f);
            if (c.zeroChance == -1.0f) {
                EXPECT_TRUE(l.layers[0][i] == 1.0f || l.layers[0][i] == 2.0f);
            }
        }
        EXPECT_EQ(QLLIB::getRandStart(), modeltest::stateAfter(seed, (int)k));
    }

    // Mutate moves non-zero steps by up to half the list.
    QLListLine l(tb.system, true);
    l.init(3, 1);
    l.entryCount = 5.0f;
    setLayer(l, 0, {0, 1, 4});
    // Two draws serve three steps, because the step holding 0 is left alone and uses none. With a
    // draw of 0.5, the 4 becomes 4 + 0.5 * 0.5 * 4 = 5, which reaches the entry count and restarts
    // at 1, not 0.
    const auto u = modeltest::draws(seed, 2);
    l.mutate();
    const float x1 = 1.0f + 0.5f * u[0] * 4.0f;
    const float x2 = 4.0f + 0.5f * u[1] * 4.0f;
    EXPECT_EQ(layer(l, 0), (std::vector<float>{0.0f, x1 >= 5.0f ? 1.0f : x1, x2 >= 5.0f ? 1.0f : x2}));
}

TEST_F(QLListLineTest, PlayLayerAndClipboards)
{
    QLListLine a(tb.system, true), b(tb.system, true);
    a.init(6, 2);
    b.init(6, 2);
    a.entryCount = b.entryCount = 8.0f;
    a.copyGroupId = b.copyGroupId = 2;
    a.dimensionalCopyId = b.dimensionalCopyId = 9;
    setLayer(a, 0, {1, 2, 3, 4, 5, 6});
    a.playLayer = 0;
    float out[6];
    a.getYData(out);
    EXPECT_EQ(std::vector<float>(out, out + 6), layer(a, 0));
    EXPECT_EQ(a.getYDataRaw(), a.layers[0]);

    // The end is exclusive, so the clip is 2, 3. The paste finds it through the shared group id
    // and repeats it over b's edit layer, leaving layer 0 at zero.
    a.copy(1, 3);
    b.editLayer = 1;
    b.paste(0, 0);
    EXPECT_EQ(layer(b, 1), (std::vector<float>{2, 3, 2, 3, 2, 3}));
    EXPECT_EQ(layer(b, 0), std::vector<float>(6, 0.0f));

    // Equal bounds copy from step 0, not step 4, so steps 2 to 4 receive 1, 2, 3 and step 5 keeps
    // its 3.
    a.doDimensionalCopy(4, 4);
    b.doDimensionalPaste(2, 5);
    EXPECT_EQ(layer(b, 1), (std::vector<float>{2, 3, 1, 2, 3, 3}));

    // A smaller clip from another instance is never read past its end.
    QLListLine small(tb.system, true);
    small.init(2, 1);
    small.copyGroupId = 2;
    setLayer(small, 0, {7, 5});
    small.copy(0, 0);
    b.paste(0, 0);
    EXPECT_EQ(layer(b, 1), (std::vector<float>{7, 5, 7, 5, 7, 5}));
}

TEST_F(QLListLineTest, ChunkKeepsTheOwnersEntryCount)
{
    QLListLine src(tb.system, true);
    src.init(4, 2);
    src.entryCount = 8.0f;
    setLayer(src, 0, {7, 0, 3, 1});
    setLayer(src, 1, {2, 2, 6, 5});
    QLChunk c;
    modeltest::writeChunk(src, c);
    EXPECT_EQ(c.data[5], 8u);  // the entry count, as a whole number

    QLListLine dst(tb.system, true);
    // The chunk says 8 entries and dst has 5. The read must step over the stored count, and the 7
    // in layer 0 arrives unchanged although it lies outside dst's list.
    dst.entryCount = 5.0f;
    EXPECT_EQ(dst.read(c, false), 1);
    // The reader must consume exactly what the writer produced, or data following it in a larger
    // chunk would be read from the wrong place.
    EXPECT_EQ(c.position, c.heldWords);
    EXPECT_EQ(dst.entryCount, 5.0f);
    EXPECT_EQ(layer(dst, 0), layer(src, 0));
    EXPECT_EQ(layer(dst, 1), layer(src, 1));

    QLListLine skipped(tb.system, true);
    c.position = 0;
    skipped.read(c, true);
    EXPECT_EQ(c.position, c.heldWords);
    EXPECT_EQ(skipped.layers, nullptr);

    QLChunk bad;
    // One header word is 0x20000000 while the chunk holds seven words in all. The read must raise
    // failed before it touches dst, which keeps the steps and layers of the good read.
    modeltest::wordsChunk(bad, {QLListLine::kChunkMarker, 1, 3, 0x20000000u, 0, 8, 0});
    dst.read(bad, false);
    EXPECT_TRUE(bad.failed);
    EXPECT_EQ(dst.steps, 4u);
    EXPECT_EQ(layer(dst, 1), layer(src, 1));
}

}  // namespace
