// The one-dimensional value table: accessors, resizing, bulk changes, the
// clipboard, chunks and the busy/reading hand-over.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "QLLib/models/QLTable.h"
#include "tests/QLLib/models/ModelTestSupport.h"

using modeltest::TimeBase;

namespace {

// Goes through setValue, so the write to step 0 also refreshes the mirror and flags such as
// no-repeat apply. Steps are written in rising order, which matters when each value is compared
// with its left neighbour.
void fill(QLTable& t, std::initializer_list<float> v)
{
    int i = 0;
    for (float x : v)
        t.setValue(i++, x);
}

TEST(QLTable, ConstructionState)
{
    TimeBase tb;
    QLTable t(tb.system, 4);
    EXPECT_EQ(t.classTag, 4);
    EXPECT_EQ(t.count, 4u);
    // Pins the whole default flag word. Later tests build on these defaults, for instance on
    // interpolation being on until they clear it.
    EXPECT_EQ(t.flags.load(), 0x60188);
    EXPECT_EQ(t.setting1, 10);
    EXPECT_EQ(t.setting2, 1);
    EXPECT_EQ(t.loopEnd, 4.0f);
    // The array has count + 1 entries. The extra one mirrors value 0, so interpolation past the
    // last step needs no special case.
    for (unsigned i = 0; i <= 4; ++i)
        EXPECT_EQ(t.values[i], 0.0f);
    EXPECT_FLOAT_EQ(t.beats, 4.0f * tb.system.controlPeriod / tb.system.samplesPerBeat);
}

TEST(QLTable, AccessorsKeepTheMirrorAndIgnoreOutOfRange)
{
    TimeBase tb;
    QLTable t(tb.system, 4);
    fill(t, {0.2f, 0.4f, 0.6f, 0.8f});
    EXPECT_EQ(t.values[4], 0.2f);                  // writing value 0 updates the mirror
    EXPECT_FLOAT_EQ(t.getValue(3.5f), 0.5f);      // past the last value towards value 0
    // A read at a position also stores it, and getValue() without an argument reads there again.
    EXPECT_FLOAT_EQ(t.readPosition, 3.5f);
    EXPECT_FLOAT_EQ(t.getValue(), 0.5f);
    // Index 4 is the mirror's own slot. Refusing it here keeps the mirror tied to value 0.
    t.setValue(4, 0.9f);
    t.setValue(-1, 0.9f);
    EXPECT_EQ(t.values[4], 0.2f);
    EXPECT_EQ(t.getValue(4.0f), 0.0f);
    EXPECT_EQ(t.getValue(-0.5f), 0.0f);
    EXPECT_EQ(t.getValue(4u), 0.0f);
    EXPECT_FLOAT_EQ(t.getValueRelative(1u), 0.4f);
    // Halfway between 0.2 and 0.4. The range is 0 to 1, so relative and stored values are the
    // same.
    EXPECT_FLOAT_EQ(t.getValueRelative(0.5f), 0.3f);

    // Without interpolation positions are truncated; -0.5 truncates to step 0.
    t.flags.fetch_and(~kTableInterpolate);
    EXPECT_EQ(t.getValue(2.7f), 0.6f);
    EXPECT_EQ(t.getValue(-0.5f), 0.2f);
    EXPECT_EQ(t.getValueRelative(2.7f), 0.6f);

    // Positional write: writePosition 0 also updates the mirror.
    t.writePosition = 0.0f;
    t.setValue(0.7f);
    EXPECT_EQ(t.values[0], 0.7f);
    EXPECT_EQ(t.values[4], 0.7f);
    t.writePosition = 2.0f;
    t.setValueInteger(0.6f);
    EXPECT_EQ(t.values[2], 1.0f);

    // Busy refuses every accessor.
    t.flags.fetch_or(kTableBusy);
    // A refused read returns 0.0 and a refused write is dropped, so step 1 still holds 0.4 once
    // the busy bit is cleared.
    EXPECT_EQ(t.getValue(1u), 0.0f);
    t.setValue(1, 0.1f);
    t.setValueRelative(1u, 0.1f);
    t.flags.fetch_and(~kTableBusy);
    EXPECT_EQ(t.getValue(1u), 0.4f);
}

TEST(QLTable, DistinctNeighboursAndIntegerMode)
{
    TimeBase tb;
    struct Case {
        bool relative;
        float left, written, stored;
    };
    // A value equal to its left neighbour is moved by 0.0001: 0.5 is stored as 0.5001. An absolute
    // write at the maximum moves down instead, from 1.0 to 0.9999. Different neighbours, as in 0.3
    // and 0.5, leave the value alone.
    const Case cases[] = {
        {false, 0.5f, 0.5f, 0.5001f},
        {true, 0.5f, 0.5f, 0.5001f},
        {false, 1.0f, 1.0f, 0.9999f},
        {true, 1.0f, 1.0f, 1.0001f},
        {false, 0.3f, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        QLTable t(tb.system, 4);
        t.flags.fetch_or(kTableNoRepeat);
        // The left neighbour of step 0 is the last value, still 0.0 here, so this write is stored
        // unchanged.
        t.setValue(0, c.left);
        if (c.relative)
            t.setValueRelative(1, c.written);
        else
            t.setValue(1, c.written);
        EXPECT_FLOAT_EQ(t.values[1], c.stored) << c.relative << " " << c.left;
    }
    // Step 0's left neighbour is the last value.
    QLTable w(tb.system, 4);
    w.flags.fetch_or(kTableNoRepeat);
    w.setValue(3, 0.25f);
    w.setValue(0, 0.25f);
    EXPECT_FLOAT_EQ(w.values[0], 0.2501f);

    QLTable t(tb.system, 4);
    t.maximum = 3.0f;
    t.flags.fetch_or(kTableInteger);
    // The range 0 to 3 has four whole numbers, so the relative input splits into four equal bands:
    // 0.24 * 4 = 0.96 gives 0 and 0.25 * 4 = 1 gives 1. An input of 1.0 would give 4 and is held
    // at 3.
    const float rel[][2] = {{0.24f, 0.0f}, {0.25f, 1.0f}, {0.99f, 3.0f}, {1.0f, 3.0f}, {1.5f, 3.0f}, {-0.2f, 0.0f}};
    for (auto& r : rel) {
        t.setValueRelative(2, r[0]);
        EXPECT_EQ(t.values[2], r[1]) << r[0];
    }
    QLTable m(tb.system, 3);
    m.maximum = 5.0f;
    fill(m, {1.4f, 2.5f, 4.9f});
    // Switching the mode on rounds what is already stored, with the half going up: 1.4 becomes 1,
    // 2.5 becomes 3.
    m.setIntegerMode(true);
    EXPECT_EQ(m.values[0], 1.0f);
    EXPECT_EQ(m.values[1], 3.0f);
    EXPECT_EQ(m.values[2], 5.0f);
    EXPECT_TRUE(m.flags.load() & kTableInteger);
    m.setIntegerMode(false);
    EXPECT_FALSE(m.flags.load() & kTableInteger);
}

TEST(QLTable, ShiftsStepAndRotate)
{
    TimeBase tb;
    struct Case {
        float maximum, start, up, down;
    };
    // The step size depends on the range: 0.05 for a maximum of 1, a whole 1 for 127. A move past
    // the maximum stops there, so 0.98 becomes 1.0 and 126.5 becomes 127.
    const Case cases[] = {{1.0f, 0.5f, 0.55f, 0.45f}, {1.0f, 0.98f, 1.0f, 0.93f}, {127.0f, 64.0f, 65.0f, 63.0f},
                          {127.0f, 126.5f, 127.0f, 125.5f}};
    for (const Case& c : cases) {
        QLTable t(tb.system, 4);
        t.maximum = c.maximum;
        t.setValue(1, c.start);
        t.upShift(1, 2);
        EXPECT_FLOAT_EQ(t.values[1], c.up) << c.maximum << " " << c.start;
        t.setValue(1, c.start);
        t.downShift(0, 9);  // a range past the count stops at the count
        EXPECT_FLOAT_EQ(t.values[1], c.down);
        EXPECT_EQ(t.values[0], 0.0f);  // stops at the minimum
    }

    QLTable r(tb.system, 4);
    fill(r, {0.1f, 0.2f, 0.3f, 0.4f});
    // Equal bounds rotate the whole table. Five entries are compared because the mirror has to
    // follow the new value 0.
    r.leftShift(0, 0);
    EXPECT_EQ(std::vector<float>(r.values, r.values + 5), (std::vector<float>{0.2f, 0.3f, 0.4f, 0.1f, 0.2f}));
    // Rotates steps 1 and 2 only, the end being exclusive: 0.3, 0.4 becomes 0.4, 0.3.
    r.rightShift(1, 3);
    EXPECT_EQ(std::vector<float>(r.values, r.values + 4), (std::vector<float>{0.2f, 0.4f, 0.3f, 0.1f}));
}

TEST(QLTable, ResizeModes)
{
    TimeBase tb;
    struct Case {
        QLTableCopyMode mode;
        std::vector<float> expected;  // the 8 values and the mirror
    };
    // Differs from zero and from the four start values, so filled steps can be told from copied
    // ones.
    const float d = 0.05f;
    // Keep does not carry the old mirror over as a value: step 4 gets the default, not 0.1. In the
    // resample case new[1] is old[2] = 0.3, and from new[2] on the index is held at 4, the
    // mirror's 0.1.
    const Case cases[] = {
        {kQLTableKeep, {0.1f, 0.2f, 0.3f, 0.4f, d, d, d, d, d}},
        // resample: new[i] = old[min(2i, 4)], the old mirror entry included
        {kQLTableResample, {0.1f, 0.3f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}},
        {kQLTableReset, {d, d, d, d, d, d, d, d, d}},
    };
    for (const Case& c : cases) {
        QLTable t(tb.system, 4);
        fill(t, {0.1f, 0.2f, 0.3f, 0.4f});
        // Must be set before setSize, which fills the new steps with it.
        t.defaultValue = d;
        t.setSize(8, c.mode);
        // An ASSERT, because the comparison below reads nine entries and would run off the end of
        // a smaller array.
        ASSERT_EQ(t.count, 8u);
        EXPECT_EQ(std::vector<float>(t.values, t.values + 9), c.expected) << c.mode;
        EXPECT_FALSE(t.isBusy());
        EXPECT_FLOAT_EQ(t.beats, 8.0f * tb.system.controlPeriod / tb.system.samplesPerBeat);
    }
    // Resizing clamps every entry into the range.
    QLTable c(tb.system, 2);
    c.setValue(0, 5.0f);
    c.setValue(1, -5.0f);
    c.setSize(3, kQLTableKeep);
    EXPECT_EQ(c.values[0], 1.0f);
    EXPECT_EQ(c.values[1], 0.0f);

    // Beats and bars resize to control ticks.
    QLTable b(tb.system, 1);
    b.setBars(1.0f, kQLTableReset);
    // A bar counts as four beats, and the fraction of a control tick is cut off.
    EXPECT_EQ(b.count, (unsigned)(int)(4.0f * tb.system.samplesPerBeat / tb.system.controlPeriod));

    // Size 0 leaves an empty, busy table that refuses everything until it grows.
    QLTable e(tb.system, 4);
    // With no array to read, the busy bit stays up, and the accessors' ordinary busy test keeps
    // them away from the null pointer. Growing again lowers it.
    e.setSize(0, kQLTableReset);
    EXPECT_EQ(e.count, 0u);
    EXPECT_EQ(e.values, nullptr);
    EXPECT_TRUE(e.isBusy());
    EXPECT_EQ(e.getValue(0u), 0.0f);
    EXPECT_EQ(e.getValue(), 0.0f);
    e.setSize(2, kQLTableReset);
    EXPECT_FALSE(e.isBusy());
    e.setValue(1, 0.5f);
    EXPECT_EQ(e.getValue(1u), 0.5f);
}

TEST(QLTable, RegisteredArrayFollowsEveryResize)
{
    TimeBase tb;
    {
        QLTable t(tb.system, 4);
        // Raised by hand after construction, so it is the first resize that enters the array in
        // the memory list.
        t.flags.fetch_or(kTableRegistered);
        t.setSize(6, kQLTableReset);
        ASSERT_EQ(tb.memory.entries.size(), 1u);
        EXPECT_EQ(tb.memory.entries[0].block, t.values);
        // Six values and the mirror, four bytes each.
        EXPECT_EQ(tb.memory.entries[0].bytes, 7 * 4);
        // The array can move on a resize. The list must end up with one entry for the new block,
        // since one left for the old block would point at freed memory.
        t.setSize(3, kQLTableKeep);
        ASSERT_EQ(tb.memory.entries.size(), 1u);
        EXPECT_EQ(tb.memory.entries[0].block, t.values);
    }
    EXPECT_TRUE(tb.memory.entries.empty());
}

TEST(QLTable, RandomizeAndMutateDrawTheSharedSequence)
{
    TimeBase tb;
    struct Case {
        float low, high;
    };
    // A plain window, a narrow one and one that wraps past 1.
    const Case cases[] = {{0.0f, 1.0f}, {0.25f, 0.5f}, {0.8f, 0.3f}};
    const int seed = 4711;
    for (const Case& c : cases) {
        tb.system.randomizeLow = c.low;
        tb.system.randomizeHigh = c.high;
        QLTable t(tb.system, 6);
        t.minimum = -1.0f;
        t.maximum = 1.0f;
        // Taken just before randomize so that both start from the same generator state. One draw
        // per value is expected, which the state check confirms.
        const auto u = modeltest::draws(seed, 6);
        t.randomize();
        EXPECT_EQ(QLLIB::getRandStart(), modeltest::stateAfter(seed, 6));
        // With low 0.8 and high 0.3 the window runs over the top: its width is 1 - 0.5 = 0.5. A
        // draw of 0.6 gives 0.8 + 0.3 = 1.1, wraps to 0.1, and lands at -1 + 0.1 * 2 = -0.8 in the
        // table's range.
        float w = std::fabs(c.low - c.high);
        if (c.low > c.high)
            w = 1.0f - w;
        for (unsigned i = 0; i < 6; ++i) {
            float v = c.low + w * u[i];
            if (v > 1.0f)
                v -= 1.0f;
            // Compared exactly, so the expected value has to be computed in the same order of
            // float operations as in the table.
            EXPECT_EQ(t.values[i], -1.0f + v * 2.0f) << c.low << " " << i;
        }
        EXPECT_EQ(t.values[6], t.values[0]);
        EXPECT_FALSE(t.isBusy());
    }

    QLTable m(tb.system, 5);
    fill(m, {0.0f, 0.05f, 0.5f, 0.95f, 1.0f});
    const auto u = modeltest::draws(seed, 5);
    m.mutate();
    const float start[] = {0.0f, 0.05f, 0.5f, 0.95f, 1.0f};
    for (unsigned i = 0; i < 5; ++i) {
        // Each value moves by at most 0.1 either way and is then clipped. A draw of 0.2 is a move
        // of -0.06, which takes 0.05 below zero and so to 0.0. The randomise window left in tb
        // plays no part.
        float r = start[i] + (0.2f * u[i] - 0.1f);
        r = std::min(std::max(r, 0.0f), 1.0f);
        EXPECT_EQ(m.values[i], r) << i;
    }
    EXPECT_EQ(QLLIB::getRandStart(), modeltest::stateAfter(seed, 5));
}

TEST(QLTable, RangeRepairAndFilter)
{
    TimeBase tb;
    QLTable t(tb.system, 4);
    t.defaultValue = 0.5f;
    const float start[] = {2.0f, -1.0f, 0.3f, 0.7f, 9.0f};
    // Written straight into the array, because setValue refuses index 4 and the mirror has to
    // start out of range too.
    std::copy(start, start + 5, t.values);
    t.outofrangefix();
    EXPECT_EQ(std::vector<float>(t.values, t.values + 5), (std::vector<float>{0.5f, 0.5f, 0.3f, 0.7f, 0.5f}));
    t.values[1] = 3.0f;
    t.values[2] = -3.0f;
    // Unlike outofrangefix, which puts the default in place of a bad value, this moves it to the
    // nearest limit: 3 becomes 1 and -3 becomes 0.
    t.normalize();
    EXPECT_EQ(t.values[1], 1.0f);
    EXPECT_EQ(t.values[2], 0.0f);

    QLTable f(tb.system, 4);
    fill(f, {0.0f, 1.0f, 0.0f, 1.0f});
    f.middlefilter(0, 4);
    // The filter works in place, so each step sees its already filtered left neighbour: v1 = 0.8,
    // v2 = 0.08 + 0.1 = 0.18, v3 = 0.018 + 0.8 = 0.818. Step 0 keeps its value.
    const float v1 = 0.1f * 0.0f + 0.8f * 1.0f + 0.1f * 0.0f;
    const float v2 = 0.1f * v1 + 0.8f * 0.0f + 0.1f * 1.0f;
    const float v3 = 0.1f * v2 + 0.8f * 1.0f + 0.1f * 0.0f;  // the mirror holds value 0
    EXPECT_EQ(std::vector<float>(f.values, f.values + 4), (std::vector<float>{0.0f, v1, v2, v3}));

    // Repeats are nudged apart up to the mirror entry, never beyond it.
    QLTable r(tb.system, 3);
    r.values[0] = r.values[1] = r.values[2] = r.values[3] = 1.0f;
    r.checkForRepeat();
    EXPECT_EQ(r.values[1], 1.0f);  // without the flag nothing changes
    r.flags.fetch_or(kTableNoRepeat);
    r.checkForRepeat();
    // The pass runs left to right on changed values. Value 1 drops to 0.9999, so value 2 no longer
    // repeats and stays at 1.0, and then the mirror equals value 2 and drops.
    EXPECT_FLOAT_EQ(r.values[1], 0.9999f);
    EXPECT_EQ(r.values[2], 1.0f);
    EXPECT_FLOAT_EQ(r.values[3], 0.9999f);
}

TEST(QLTable, CopyAndPasteThroughTheOneTableClipboard)
{
    TimeBase tb;
    QLTable a(tb.system, 3), b(tb.system, 3), c(tb.system, 4);
    fill(a, {0.1f, 0.2f, 0.3f});
    b.paste();  // empty clipboard
    EXPECT_EQ(b.values[1], 0.0f);
    a.copy();
    b.paste();
    // Sizes must match: a three-step clip leaves the four-step table as it was.
    c.paste();  // another size
    EXPECT_EQ(std::vector<float>(b.values, b.values + 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.1f}));
    EXPECT_EQ(c.values[0], 0.0f);
    {
        QLTable gone(tb.system, 3);
        gone.copy();
        // The clipboard is a pointer to the source table, not a copy of its values. The destructor
        // therefore has to clear it, or the next paste would read a dead table.
        EXPECT_EQ(copytable, &gone);
    }
    EXPECT_EQ(copytable, nullptr);
}

TEST(QLTable, ChunkRoundTripsAndOlderFormat)
{
    TimeBase tb;
    QLTable src(tb.system, 3);
    src.minimum = -1.0f;
    src.defaultValue = 0.25f;
    fill(src, {-0.5f, 0.75f, 1.0f});
    QLChunk c;
    modeltest::writeChunk(src, c);
    // Three words for the default and the range, then marker, version and count, then the three
    // values.
    ASSERT_EQ(c.heldWords, 9u);

    QLTable dst(tb.system, 7);
    EXPECT_EQ(dst.read(c, false), 1);
    EXPECT_EQ(c.position, 9u);
    EXPECT_EQ(dst.count, 3u);
    EXPECT_EQ(dst.minimum, -1.0f);
    EXPECT_EQ(dst.defaultValue, 0.25f);
    EXPECT_EQ(std::vector<float>(dst.values, dst.values + 4), (std::vector<float>{-0.5f, 0.75f, 1.0f, -0.5f}));
    EXPECT_FALSE(dst.isBusy());

    // Skipping consumes the same words and changes nothing.
    QLTable kept(tb.system, 2);
    c.position = 0;
    kept.read(c, true);
    EXPECT_EQ(c.position, 9u);
    EXPECT_EQ(kept.count, 2u);

    // The format before the marker: the count, then relative values.
    QLChunk old;
    // The fourth word is not the marker, so it is taken as the count. The values are relative to
    // the range -1 to 1: 0.25 becomes -1 + 0.25 * 2 = -0.5.
    modeltest::wordsChunk(old, {modeltest::bits(0.0f), modeltest::bits(1.0f), modeltest::bits(-1.0f), 2u,
                                modeltest::bits(0.25f), modeltest::bits(1.0f)});
    QLTable o(tb.system, 4);
    o.read(old, false);
    EXPECT_EQ(o.count, 2u);
    EXPECT_EQ(o.values[0], -0.5f);
    EXPECT_EQ(o.values[1], 1.0f);

    // Morph: the values of a marker-less chunk, as relative values.
    QLMorphChunk morph;
    // The read above used up the chunk, so it is rewound first.
    old.position = 0;
    o.writeMorphChunk(old, morph);
    EXPECT_EQ(morph.values, (std::vector<float>{0.25f, 1.0f}));
    QLTable back(tb.system, 2);
    back.readMorphChunk(morph);
    EXPECT_EQ(back.values[0], 0.25f);
    EXPECT_EQ(back.values[1], 1.0f);
}

TEST(QLTable, DamagedChunkNeverSizesBeyondWhatItHolds)
{
    TimeBase tb;
    struct Case {
        const char* name;
        std::vector<uint32_t> words;
        unsigned count;
    };
    const uint32_t one = modeltest::bits(1.0f);
    // The count is cut to the words that are left: one for the huge count, two where five are
    // promised, none where the chunk ends at the count or earlier. The read still returns 1, so
    // the failed flag is what reports the damage.
    const Case cases[] = {
        {"huge count", {0, one, 0, QLTable::kChunkMarker, 1, 0xFFFFFFF0u, one}, 1},
        {"truncated", {0, one, 0, QLTable::kChunkMarker, 1, 5, one, one}, 2},
        {"old format, huge count", {0, one, 0, 0x7FFFFFFFu}, 0},
        {"nothing after the range", {0, one}, 0},
    };
    for (const Case& k : cases) {
        QLChunk c;
        modeltest::wordsChunk(c, k.words);
        QLTable t(tb.system, 4);
        EXPECT_EQ(t.read(c, false), 1) << k.name;
        EXPECT_EQ(t.count, k.count) << k.name;
        EXPECT_TRUE(c.failed) << k.name;
        EXPECT_LE(c.position, c.heldWords + 4) << k.name;
    }
}

TEST(QLTable, ResizeWaitsWhileAnEditorReads)
{
    TimeBase tb;
    QLTable t(tb.system, 4);
    // The editor raises its bit first, then tests busy.
    t.flags.fetch_or(kTableReading);
    // Checked before the thread starts, because an ASSERT leaves the test at once and destroying a
    // thread that was not joined ends the program.
    ASSERT_FALSE(t.isBusy());
    std::atomic<bool> done{false};
    std::thread resizer([&] {
        t.setSize(8, kQLTableReset);
        done = true;
    });
    // Once busy is up, the resizer has announced itself and must wait for the reading bit. The
    // pause after this gives it time to go on too early, which the count would then show.
    while (!t.isBusy())
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(done.load());
    EXPECT_EQ(t.count, 4u);
    t.flags.fetch_and(~kTableReading);
    // Joined before the count is read again and before t and done, which the thread uses by
    // reference, go out of scope.
    resizer.join();
    EXPECT_EQ(t.count, 8u);
    EXPECT_FALSE(t.isBusy());
}

}  // namespace
