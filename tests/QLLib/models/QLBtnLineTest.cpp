// The button line: reset, random draws, rotations, clipboards and its chunk,
// including the fixed 16-step line the plug-in keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "QLLib/foundation/QLCopyHelper.h"
#include "QLLib/models/QLBtnLine.h"
#include "tests/QLLib/models/ModelTestSupport.h"

using modeltest::TimeBase;

namespace {

using modeltest::layer;
using modeltest::setLayer;

// Checks the button line by giving small lines storage, setting a layer by hand, running one
// operation and comparing whole layers with values worked out beforehand. The two clipboards are
// globals that outlive a test, so they are emptied before and after each one. Tests of random
// operations read the generator ahead through draws(), which sets the seed again, so the operation
// under test must consume the same values in the same order. Chunk tests write one line in two
// passes and read it into a line of other dimensions or contents.
class QLBtnLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_btnlinetableCopyHelper.clear();
        s_btnlineDimensionalCopyHelper.clear();
    }
    // Clearing here as well empties the clipboards while tb still exists, since the fixture's
    // members are destroyed only after TearDown.
    void TearDown() override { SetUp(); }
    TimeBase tb;
};

TEST_F(QLBtnLineTest, ConstructionInitAndRegistration)
{
    {
        // Built without the second argument, this line enters the system's registry. The inner
        // scope ends its life, so the check after the scope sees the entry removed.
        QLBtnLine b(tb.system);
        EXPECT_EQ(b.classTag, 8);
        EXPECT_EQ(b.layers, nullptr);
        EXPECT_EQ(b.maximum, 1.0f);
        EXPECT_EQ(b.copyGroupId, -1);
        EXPECT_EQ(b.dimensionalCopyId, -1);
        ASSERT_EQ(tb.system.initInterfaces.size(), 1u);
        EXPECT_EQ(tb.system.initInterfaces[0], static_cast<QLInitInterface*>(&b));

        b.init(16, 1);
        b.layers[0][3] = 1.0f;
        b.init(16, 1);  // unchanged dimensions keep the values
        EXPECT_EQ(b.layers[0][3], 1.0f);
        b.defaultValue = 0.5f;
        b.init(8, 1);   // new dimensions refill with the default
        EXPECT_EQ(layer(b, 0), std::vector<float>(8, 0.5f));
        // The low four bits of the address are zero, so the row starts on a 16-byte boundary.
        EXPECT_EQ((reinterpret_cast<uintptr_t>(b.layers[0]) & 15u), 0u);
        b.deInit();
        EXPECT_EQ(b.layers, nullptr);
        // The step count survives deInit, so a non-zero count does not mean there is storage to
        // read.
        EXPECT_EQ(b.steps, 8u);
        b.defaultize();  // no storage: nothing happens
        b.randomize();
    }
    EXPECT_TRUE(tb.system.initInterfaces.empty());
}

TEST_F(QLBtnLineTest, ResetAlternates)
{
    struct Case {
        int alternate;
        float defaultValue;
        std::vector<float> expected;
    };
    // With alternate set, even steps take the opposite of the default and odd steps the default
    // itself: 0 gives 1 0 1 0, and 1 gives 0 1 0 1.
    const Case cases[] = {
        {0, 0.0f, {0, 0, 0, 0}},
        {0, 1.0f, {1, 1, 1, 1}},
        {1, 0.0f, {1, 0, 1, 0}},
        {1, 1.0f, {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        QLBtnLine b(tb.system, true);
        b.defaultValue = c.defaultValue;
        // The default is set before init so that both layers are filled with it; the check that
        // layer 0 stayed untouched rests on this.
        b.init(4, 2);
        b.editLayer = 1;
        b.alternate = c.alternate;
        // No case expects a 3, so a reset that left the edit layer alone would fail.
        setLayer(b, 1, {3, 3, 3, 3});
        b.doFullInit();
        EXPECT_EQ(layer(b, 1), c.expected) << c.alternate << " " << c.defaultValue;
        EXPECT_EQ(layer(b, 0), std::vector<float>(4, c.defaultValue));  // only the edit layer
    }
}

TEST_F(QLBtnLineTest, RandomizeAndMutateDrawTheSharedSequence)
{
    struct Case {
        float zeroChance, maximum;
    };
    const Case cases[] = {{0.0f, 1.0f}, {0.25f, 1.0f}, {0.0f, 3.0f}, {0.5f, 3.0f}, {1.0f, 1.0f}};
    const int seed = 12345;
    for (const Case& c : cases) {
        QLBtnLine b(tb.system, true);
        b.init(16, 1);
        b.randomZeroChance = c.zeroChance;
        b.maximum = c.maximum;
        // A step uses two draws at most, so 32 cover all 16 steps.
        const auto u = modeltest::draws(seed, 32);
        b.doDimensionalRandomize();
        size_t k = 0;
        for (unsigned i = 0; i < 16; ++i) {
            float expected;
            // A zero chance consumes no draw. Otherwise one draw decides on zero, and a second is
            // taken only if the step survives: at chance 0.25, a draw of 0.1 gives 0 at once,
            // while 0.4 followed by 0.7 gives trunc(0.7 x 1 + 0.5) = 1.
            if (c.zeroChance != 0.0f && u[k++] <= c.zeroChance)
                expected = 0.0f;
            else
                expected = std::trunc(u[k++] * c.maximum + 0.5f);
            EXPECT_EQ(b.layers[0][i], expected) << c.zeroChance << " " << c.maximum << " step " << i;
            EXPECT_EQ(b.layers[0][i], std::floor(b.layers[0][i]));
            EXPECT_LE(b.layers[0][i], c.maximum);
        }
        // The number of draws matters as much as the values: one too many or too few would shift
        // the sequence for whatever draws next.
        EXPECT_EQ(QLLIB::getRandStart(), modeltest::stateAfter(seed, (int)k));
        if (c.zeroChance == 1.0f) {
            EXPECT_EQ(layer(b, 0), std::vector<float>(16, 0.0f));
        }
    }

    // Mutate draws once per non-zero step; with maximum 1 nothing changes.
    QLBtnLine b(tb.system, true);
    b.init(4, 1);
    setLayer(b, 0, {1, 0, 1, 1});
    // Asking for no values just sets the seed.
    modeltest::draws(seed, 0);
    b.mutate();
    EXPECT_EQ(layer(b, 0), (std::vector<float>{1, 0, 1, 1}));
    EXPECT_EQ(QLLIB::getRandStart(), modeltest::stateAfter(seed, 3));

    b.maximum = 3.0f;
    setLayer(b, 0, {1, 0, 2, 3});
    const auto u = modeltest::draws(seed, 3);
    b.mutate();
    const float start[] = {1, 0, 2, 3};
    size_t k = 0;
    for (unsigned i = 0; i < 4; ++i) {
        if (start[i] == 0.0f) {
            EXPECT_EQ(b.layers[0][i], 0.0f);
            continue;
        }
        // The product comes to u itself and is not rounded, so 1 moves to 1 + u and 2 to 2 + u. A
        // step at 3 has already reached the maximum and wraps to 1.
        const float x = start[i] + 0.5f * u[k++] * 2.0f;
        EXPECT_EQ(b.layers[0][i], x >= 3.0f ? 1.0f : x) << i;
    }
}

TEST_F(QLBtnLineTest, Rotations)
{
    struct Case {
        bool left;
        unsigned from, to;
        std::vector<float> expected;
    };
    // The end is exclusive, and 0 to 0 means the whole line. Left over 0..2 swaps the first two
    // steps, while right over 1..4 turns three zeros and leaves the 1 at step 0.
    const Case cases[] = {
        {true, 0, 0, {0, 0, 0, 1}},
        {false, 0, 0, {0, 1, 0, 0}},
        {true, 0, 2, {0, 1, 0, 0}},
        {false, 1, 4, {1, 0, 0, 0}},
        {true, 0, 9, {0, 0, 0, 1}},   // the end never passes the steps
        {true, 3, 2, {1, 0, 0, 0}},   // an empty range changes nothing
    };
    for (const Case& c : cases) {
        QLBtnLine b(tb.system, true);
        b.init(4, 1);
        setLayer(b, 0, {1, 0, 0, 0});
        if (c.left)
            b.doDimensionalLeftShift(c.from, c.to);
        else
            b.doDimensionalRightShift(c.from, c.to);
        EXPECT_EQ(layer(b, 0), c.expected) << c.left << " " << c.from << ".." << c.to;
    }
}

TEST_F(QLBtnLineTest, ClipboardCopyAndPaste)
{
    QLBtnLine a(tb.system, true), b(tb.system, true);
    a.init(16, 2);
    b.init(16, 1);
    a.editLayer = 1;
    a.copyGroupId = b.copyGroupId = 0;
    a.dimensionalCopyId = b.dimensionalCopyId = 401;
    setLayer(a, 1, {1, 0, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0});

    struct Case {
        unsigned copyFrom, copyTo, pasteFrom, pasteTo;
        std::vector<float> expected;
    };
    // Steps 4..8 hold 1 1 0 1, and pasting them into 2..5 keeps just the first three. A paste end
    // of 40 stops at step 16, so 14 and 15 get the clip's first two values. Equal copy ends, as in
    // 2 to 2, take the whole line.
    const Case cases[] = {
        // a four-step clip over the whole line repeats four times
        {0, 4, 0, 16, {1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1}},
        {4, 8, 2, 5, {0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0, 0, 14, 40, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
        {2, 2, 0, 0, {1, 0, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        setLayer(b, 0, std::vector<float>(16, 0.0f));
        a.copy(c.copyFrom, c.copyTo);
        b.paste(c.pasteFrom, c.pasteTo);
        EXPECT_EQ(layer(b, 0), c.expected) << c.copyFrom << ".." << c.copyTo;
    }
    // Four copies in one group leave one clip, so a new copy replaces the last.
    ASSERT_EQ(s_btnlinetableCopyHelper.clones.size(), 1u);
    auto* clip = dynamic_cast<QLBtnLine*>(s_btnlinetableCopyHelper.clones[0]);
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->noRegister);
    // The clip keeps both layers and the edit layer, which is how values from layer 1 of a reach
    // layer 0 of b.
    EXPECT_EQ(clip->editLayer, 1u);
    EXPECT_EQ(clip->layerCount, 2u);

    // The dimensional clipboard is separate.
    setLayer(b, 0, std::vector<float>(16, 0.0f));
    // Nothing was copied dimensionally yet, so this paste does nothing although the group
    // clipboard holds a clip.
    b.doDimensionalPaste(0, 0);
    EXPECT_EQ(layer(b, 0), std::vector<float>(16, 0.0f));
    // The clip is 1 0, so over four steps it repeats as 1 0 1 0.
    a.doDimensionalCopy(0, 2);
    b.doDimensionalPaste(0, 4);
    EXPECT_EQ(layer(b, 0)[2], 1.0f);
    EXPECT_EQ(layer(b, 0)[3], 0.0f);

    // A four-step clip from another instance, pasted whole into 16 steps, repeats.
    QLBtnLine small(tb.system, true);
    small.init(4, 1);
    small.copyGroupId = 0;
    setLayer(small, 0, {0, 1, 1, 0});
    small.copy(0, 0);
    b.paste(0, 0);
    EXPECT_EQ(layer(b, 0), (std::vector<float>{0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0}));

    // No clip for the group, or no group: nothing.
    QLBtnLine other(tb.system, true);
    other.init(4, 1);
    other.copyGroupId = 7;
    other.paste(0, 0);
    other.copyGroupId = -1;
    other.copy(0, 0);
    EXPECT_EQ(s_btnlinetableCopyHelper.clones.size(), 1u);
}

TEST_F(QLBtnLineTest, ChunkRoundTrip)
{
    QLBtnLine src(tb.system, true);
    src.init(4, 2);
    src.maximum = 2.5f;
    src.editLayer = 1;
    setLayer(src, 0, {1, 0, 2, 0});
    setLayer(src, 1, {0, 2, 0, 1});
    QLChunk c;
    modeltest::writeChunk(src, c);
    // Six header words come before the values, two layers of four steps.
    EXPECT_EQ(c.heldWords, 6u + 8u);

    QLBtnLine dst(tb.system, true);
    dst.init(16, 1);
    EXPECT_EQ(dst.read(c, false), 1);
    EXPECT_EQ(c.position, c.heldWords);
    EXPECT_EQ(dst.steps, 4u);
    EXPECT_EQ(dst.layerCount, 2u);
    // The fraction of 2.5 does not survive the chunk.
    EXPECT_EQ(dst.maximum, 2.0f);
    EXPECT_EQ(dst.editLayer, 0u);  // the stored edit layer is not applied
    EXPECT_EQ(layer(dst, 0), layer(src, 0));
    EXPECT_EQ(layer(dst, 1), layer(src, 1));

    QLBtnLine skipped(tb.system, true);
    skipped.init(3, 1);
    c.position = 0;
    // Skipping still moves past the whole line, so whatever follows in the chunk is read from the
    // right place.
    skipped.read(c, true);
    EXPECT_EQ(c.position, c.heldWords);
    EXPECT_EQ(skipped.steps, 3u);

    // A line read with fewer layers keeps its edit and play layers on a layer it has.
    QLBtnLine one(tb.system, true);
    one.init(4, 1);
    QLChunk o;
    modeltest::writeChunk(one, o);
    dst.editLayer = 1;
    dst.playLayer = 1;
    dst.read(o, false);
    EXPECT_EQ(dst.editLayer, 0u);
    EXPECT_EQ(dst.playLayer, 0u);
    // Randomizing after the read exercises the edit layer just brought back into range.
    dst.randomize();
}

TEST_F(QLBtnLineTest, FixedLineSkipsAStoredLineOfOtherDimensions)
{
    // The plug-in's step buttons: 16 steps, one layer, never resized by a preset.
    QLBtnLine steps(tb.system, true);
    steps.init(16, 1);
    steps.fixedDimensions = 1;
    setLayer(steps, 0, std::vector<float>(16, 1.0f));

    struct Case {
        unsigned steps, layers;
        bool applied;
    };
    // Just an exact match of both dimensions is applied; the others are still read to their end.
    const Case cases[] = {{16, 1, true}, {8, 1, false}, {32, 1, false}, {16, 2, false}, {16, 0, false}};
    for (const Case& k : cases) {
        QLBtnLine stored(tb.system, true);
        stored.init(k.steps, k.layers);
        stored.maximum = 3.0f;
        for (unsigned l = 0; l < k.layers; ++l)
            setLayer(stored, l, std::vector<float>(k.steps, 0.0f));
        QLChunk c;
        modeltest::writeChunk(stored, c);
        // The applied case leaves a maximum of 3 and zeros behind, so both are restored before
        // each read.
        steps.maximum = 1.0f;
        setLayer(steps, 0, std::vector<float>(16, 1.0f));
        EXPECT_EQ(steps.read(c, false), 1);
        EXPECT_EQ(c.position, c.heldWords) << k.steps << "x" << k.layers;
        EXPECT_EQ(steps.steps, 16u);
        EXPECT_EQ(steps.layerCount, 1u);
        // A mismatch leaves the maximum alone too, not just the steps.
        EXPECT_EQ(steps.maximum, k.applied ? 3.0f : 1.0f);
        EXPECT_EQ(layer(steps, 0), std::vector<float>(16, k.applied ? 0.0f : 1.0f)) << k.steps << "x" << k.layers;
    }
}

TEST_F(QLBtnLineTest, DamagedChunkIsNotApplied)
{
    // The rows try dimensions whose product wraps in 32 bits, 0x40000000 values whose size in
    // bytes (four each) wraps to 0, a huge count paired with zero, 2 x 16 values with three
    // present, and a header that ends after three words.
    const std::vector<uint32_t> cases[] = {
        {QLBtnLine::kChunkMarker, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 1},
        {QLBtnLine::kChunkMarker, 1, 1, 0x40000000u, 0, 1, 0, 0},
        {QLBtnLine::kChunkMarker, 1, 0x7FFFFFFFu, 0, 0, 1},
        {QLBtnLine::kChunkMarker, 1, 2, 16, 0, 1, 0, 0, 0},
        {QLBtnLine::kChunkMarker, 1, 1},
    };
    for (const auto& words : cases) {
        QLChunk c;
        modeltest::wordsChunk(c, words);
        QLBtnLine b(tb.system, true);
        b.init(16, 1);
        b.layers[0][5] = 1.0f;
        // The return value is 1 even for damaged data; the failure shows in the chunk's failed
        // flag.
        EXPECT_EQ(b.read(c, false), 1);
        EXPECT_TRUE(c.failed);
        EXPECT_EQ(b.steps, 16u);
        EXPECT_EQ(b.layerCount, 1u);
        EXPECT_EQ(b.layers[0][5], 1.0f);
    }
}

}  // namespace
