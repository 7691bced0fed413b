// Key zones and zone handlers: listeners, ordering, lookups, deferred removal
// under the audio lock, the chunk format, copy and paste, random zone sets and
// the float handler's key tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLLibStatics.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/models/QLFloatZone.h"
#include "QLLib/models/QLFloatZoneHandler.h"
#include "QLLib/models/QLZone.h"
#include "QLLib/models/QLZoneHandler.h"
#include "platform/macos/CFUserNotification.h"
#include "tests/QLLib/models/ModelTestSupport.h"

namespace {

const char* const kLockMessage = "Can't delete Zone. Reduce CPU Usage and try again.";

using modeltest::chunkFromWords;
using modeltest::wordsOf;
using modeltest::writeTwoPass;

struct Recorder : QLZoneListener {
    void zoneChanged(QLZone* z) override { seen.emplace_back(z->lo, z->hi); }
    std::vector<std::pair<int, int>> seen;
};

using Ranges = std::vector<std::pair<int, int>>;

// lo and hi of the zones the handler lists, flagged or not.
Ranges rangesOf(const QLZoneHandler& h)
{
    Ranges r;
    for (const QLZone* z : h.zones)
        r.emplace_back(z->lo, z->hi);
    return r;
}

QLZone* addRange(QLZoneHandler& h, int lo, int hi)
{
    QLZone* z = h.createZone(0);
    z->setHiLoKey(lo, hi);
    EXPECT_TRUE(h.addZone(z));
    return z;
}

size_t lockMessages()
{
    size_t n = 0;
    for (const macos::ShownBox& b : macos::shownBoxes())
        if (!b.alert && b.message == kLockMessage)
            ++n;
    return n;
}

class ZoneHandler : public ::testing::Test {
protected:
    void SetUp() override
    {
        macos::clearShownBoxes();
        macos::setPrintNotices(false);
        QLZoneHandler::copyHandler = nullptr;
    }
    void TearDown() override
    {
        macos::clearShownBoxes();
        macos::setPrintNotices(true);
        QLZoneHandler::copyHandler = nullptr;
    }
    QLSystemInfo system{16, nullptr, nullptr};
};

TEST(Zone, SettersStoreAsGivenAndTellListeners)
{
    QLZone z;
    Recorder a, b;
    z.addZoneListener(&a);
    z.addZoneListener(&b);
    z.addZoneListener(&a);
    z.setLo(200);
    EXPECT_EQ(z.lo, 200);
    z.setHiLoKey(60, 40);
    EXPECT_EQ(z.lo, 60);
    EXPECT_EQ(z.hi, 40);
    z.setHi(-5);
    EXPECT_EQ(a.seen, (Ranges{{200, 0}, {200, 0}, {60, 40}, {60, 40}, {60, -5}, {60, -5}}));
    EXPECT_EQ(b.seen, (Ranges{{200, 0}, {60, 40}, {60, -5}}));

    // One removal takes one entry, wherever it stands.
    z.removeZoneListener(&a);
    EXPECT_TRUE(z.hasZoneListener(&a));
    EXPECT_EQ(z.listeners, (std::vector<QLZoneListener*>{&b, &a}));
    z.removeZoneListener(&a);
    EXPECT_FALSE(z.hasZoneListener(&a));
    z.removeZoneListener(&a);
    EXPECT_EQ(z.listeners, (std::vector<QLZoneListener*>{&b}));
    EXPECT_EQ(z.getType(), 0);
}

TEST(Zone, Chunk)
{
    QLZone source;
    source.setHiLoKey(36, 48);
    QLChunk c;
    writeTwoPass(source, c);
    EXPECT_EQ(wordsOf(c), (std::vector<uint32_t>{0, 36, 48}));

    // Read without skip: reset, then lo and hi through the setters (two notices).
    QLZone z;
    Recorder r;
    z.addZoneListener(&r);
    EXPECT_EQ(z.read(c, false), 1);
    EXPECT_EQ(r.seen, (Ranges{{36, 127}, {36, 48}}));

    // With skip the words are consumed and nothing changes.
    QLZone s;
    s.addZoneListener(&r);
    c.position = 0;
    EXPECT_EQ(s.read(c, true), 1);
    EXPECT_EQ(c.position, 3u);
    EXPECT_EQ(s.lo, 0);
    EXPECT_EQ(r.seen.size(), 2u);

    struct Case {
        const char* what;
        std::vector<uint32_t> words;
        uint32_t consumed;
    } refused[] = {
        {"version 1", {1, 36, 48}, 1},
        {"keys cut short", {0, 36}, 1},
        {"empty", {}, 0},
    };
    for (const Case& k : refused) {
        QLChunk bad;
        chunkFromWords(bad, k.words);
        QLZone t;
        EXPECT_EQ(t.read(bad, false), 4) << k.what;
        EXPECT_EQ(bad.position, k.consumed) << k.what;
        EXPECT_EQ(t.lo, 0) << k.what;
        EXPECT_EQ(t.hi, 0) << k.what;
    }
}

TEST_F(ZoneHandler, ConstructionRegistersAndDestructionUnregisters)
{
    auto& handlers = QLLibStatics::get().zoneHandlerInstanceList;
    const size_t before = handlers.size();
    {
        QLZoneHandler listed(&system, 0, false);
        QLZoneHandler unlisted(&system, 0, true);
        EXPECT_EQ(handlers.size(), before + 2);
        EXPECT_EQ(handlers[before], &listed);
        ASSERT_EQ(system.initInterfaces.size(), 1u);
        EXPECT_EQ(system.initInterfaces[0], static_cast<QLInitInterface*>(&listed));
        EXPECT_EQ(listed.copyGroupId, -1);
        EXPECT_EQ(listed.dimensionalCopyId, -1);
        EXPECT_EQ(listed.redrawRequest, 0);
        addRange(listed, 1, 2);
        addRange(listed, 3, 4);
    }
    EXPECT_EQ(handlers.size(), before);
    EXPECT_TRUE(system.initInterfaces.empty());
}

TEST_F(ZoneHandler, OrderingAndLookups)
{
    QLZoneHandler h(&system, 0, true);
    QLZone* a = addRange(h, 60, 70);
    QLZone* b = addRange(h, 20, 30);
    QLZone* c = addRange(h, 60, 65);
    EXPECT_EQ(h.zones, (std::vector<QLZone*>{b, a, c}));
    EXPECT_EQ(h.getNumZones(), 3u);
    EXPECT_EQ(h.getZones(), &h.zones);

    // Overlap: the first zone in list order answers.
    EXPECT_EQ(h.keyToZone(62), a);
    EXPECT_EQ(h.keyToZone(20), b);
    EXPECT_EQ(h.keyToZone(40), nullptr);
    EXPECT_EQ(h.IndexToZone(1), a);
    EXPECT_EQ(h.IndexToZone(3), nullptr);
    EXPECT_EQ(h.zoneToIndex(c), 2);
    QLZone stranger;
    EXPECT_EQ(h.zoneToIndex(&stranger), -1);
    EXPECT_EQ(h.zoneToIndex(nullptr), -1);

    // A zone flagged removed is passed over by the lookups but still counted.
    a->removed = 1;
    EXPECT_EQ(h.keyToZone(62), c);
    EXPECT_EQ(h.IndexToZone(1), c);
    EXPECT_EQ(h.zoneToIndex(c), 1);
    EXPECT_EQ(h.getNumZones(), 3u);
    a->removed = 0;

    // While the handler edits, readers get the empty list and no index.
    h.editing = 1;
    EXPECT_EQ(h.getZones(), &h.emptyZones);
    EXPECT_EQ(h.zoneToIndex(b), -1);
    h.editing = 0;

    EXPECT_STREQ(h.getTypeString(3), "empty");
    EXPECT_EQ(h.getZoneIdxForKey(62), -1);
    EXPECT_EQ(h.getViewOffset(0), 0);
    EXPECT_EQ(h.getStateOffset(), 0);
}

TEST_F(ZoneHandler, PossibleRange)
{
    QLZoneHandler h(&system, 0, true);
    addRange(h, 30, 40);
    addRange(h, 10, 20);
    struct Case {
        int key;
        bool free;
        int upper;
    } cases[] = {{5, true, 9}, {10, false, 127}, {15, false, 127}, {25, true, 29},
                 {40, false, 127}, {50, true, 127}, {-1, false, 127}, {128, false, 127}};
    for (const Case& c : cases) {
        int upper = -99;
        EXPECT_EQ(h.getPossibleRange(c.key, upper), c.free) << c.key;
        EXPECT_EQ(upper, c.upper) << c.key;
    }
}

TEST_F(ZoneHandler, RemovalWaitsForTheZoneInUse)
{
    QLZoneHandler h(&system, 0, true);
    QLZone* a = addRange(h, 10, 20);
    QLZone* b = addRange(h, 30, 40);
    b->inUse = 1;
    h.remZone(b);
    EXPECT_EQ(b->removed.load(), 1);
    EXPECT_EQ(h.removeList, (std::vector<QLZone*>{b}));
    EXPECT_EQ(h.keyToZone(35), nullptr);
    EXPECT_EQ(h.IndexToZone(1), nullptr);
    EXPECT_EQ(h.getNumZones(), 2u);
    QLChunk c;
    writeTwoPass(h, c);
    EXPECT_EQ(wordsOf(c).size(), 3u + 2u * 4u);  // still written
    // Still in use: the cleanup leaves it.
    EXPECT_TRUE(h.tryCleanUp());
    EXPECT_EQ(h.getNumZones(), 2u);
    b->inUse = 0;
    EXPECT_TRUE(h.tryCleanUp());
    EXPECT_EQ(h.zones, (std::vector<QLZone*>{a}));
    EXPECT_TRUE(h.removeList.empty());
    EXPECT_FALSE(h.tryCleanUp());  // nothing waits

    // A free zone goes at once; one not in the handler is ignored.
    h.remZone(a);
    EXPECT_TRUE(h.zones.empty());
    QLZone stranger;
    h.remZone(&stranger);
    EXPECT_EQ(stranger.removed.load(), 0);
}

TEST_F(ZoneHandler, ZoneQueuedThenRemovedIsNotLeftInTheQueue)
{
    QLZoneHandler h(&system, 0, true);
    QLZone* a = addRange(h, 10, 20);
    addRange(h, 30, 40);
    a->inUse = 1;
    h.remZone(a);  // queued
    a->inUse = 0;
    h.remZone(a);  // deleted now
    EXPECT_EQ(h.zones.size(), 1u);
    EXPECT_TRUE(h.removeList.empty());
    EXPECT_FALSE(h.tryCleanUp());  // the sanitized build catches any use of the deleted zone

    // The same after a deferred clear.
    h.clearZones(true);
    EXPECT_EQ(h.removeList.size(), 1u);
    h.remZone(h.zones[0]);
    EXPECT_TRUE(h.zones.empty());
    EXPECT_TRUE(h.removeList.empty());
}

TEST_F(ZoneHandler, ClearZones)
{
    QLZoneHandler h(&system, 0, true);
    addRange(h, 1, 2);
    QLZone* busy = addRange(h, 3, 4);
    addRange(h, 5, 6);
    h.clearZones(true);
    EXPECT_EQ(h.zones.size(), 3u);
    EXPECT_EQ(h.removeList.size(), 3u);
    for (QLZone* z : h.zones)
        EXPECT_EQ(z->removed.load(), 1);
    busy->inUse = 1;
    h.clearZones(false);
    EXPECT_EQ(h.zones, (std::vector<QLZone*>{busy}));
    EXPECT_EQ(h.removeList, (std::vector<QLZone*>{busy}));
    EXPECT_EQ(h.editing.load(), 0);
    busy->inUse = 0;
    h.doFullInit();
    EXPECT_TRUE(h.zones.empty());
    EXPECT_TRUE(h.removeList.empty());
}

TEST_F(ZoneHandler, AudioLockHeldForGood)
{
    QLZoneHandler h(&system, 0, true);
    addRange(h, 1, 2);
    addRange(h, 3, 4);
    addRange(h, 5, 6);
    h.setAudioLock(true);
    EXPECT_TRUE(h.isAudioLocked());

    QLZone* z = h.createZone(0);
    EXPECT_FALSE(h.addZone(z));
    EXPECT_EQ(lockMessages(), 1u);
    EXPECT_EQ(h.editing.load(), 0);
    h.deleteZone(z);

    // One wait, and one message, per zone tried; every zone stays, flagged.
    h.clearZones(false);
    EXPECT_EQ(lockMessages(), 4u);
    EXPECT_EQ(h.zones.size(), 3u);
    EXPECT_EQ(h.IndexToZone(0), nullptr);

    h.remZone(h.zones[0]);
    EXPECT_EQ(lockMessages(), 5u);
    EXPECT_EQ(h.removeList.size(), 1u);
    EXPECT_FALSE(h.tryCleanUp());  // refuses at once while the lock is held
    EXPECT_EQ(lockMessages(), 5u);

    // Once the audio side lets go, the next cleanup and clear finish the work.
    h.setAudioLock(false);
    EXPECT_TRUE(h.tryCleanUp());
    EXPECT_EQ(h.zones.size(), 2u);
    h.clearZones(false);
    EXPECT_TRUE(h.zones.empty());
    EXPECT_EQ(lockMessages(), 5u);
}

TEST_F(ZoneHandler, Chunk)
{
    QLZoneHandler h(&system, 0, true);
    addRange(h, 40, 50);
    addRange(h, 10, 20);
    QLChunk c;
    writeTwoPass(h, c);
    EXPECT_EQ(wordsOf(c), (std::vector<uint32_t>{1, 0x0007F29C, 2, 0, 0, 10, 20, 0, 0, 40, 50}));

    // The reader adds to the zones already there.
    QLZoneHandler back(&system, 0, true);
    addRange(back, 15, 15);
    EXPECT_EQ(back.read(c, false), 1);
    EXPECT_EQ(c.position, c.heldWords);
    EXPECT_EQ(rangesOf(back), (Ranges{{10, 20}, {15, 15}, {40, 50}}));
    c.position = 0;
    QLZoneHandler skipped(&system, 0, true);
    EXPECT_EQ(skipped.read(c, true), 1);
    EXPECT_EQ(c.position, c.heldWords);
    EXPECT_TRUE(skipped.zones.empty());

    struct Case {
        const char* what;
        std::vector<uint32_t> words;
        int result;
        uint32_t consumed;
        Ranges zones;
    } cases[] = {
        {"version 0 has no marker", {0, 1, 0, 0, 3, 9}, 1, 6, {{3, 9}}},
        {"wrong marker", {1, 0x1234, 1, 0, 0, 3, 9}, 3, 2, {}},
        {"count 0", {1, 0x0007F29C, 0}, 1, 3, {}},
        {"negative count", {1, 0x0007F29C, 0xFFFFFFFFu}, 1, 3, {}},
        {"huge count", {1, 0x0007F29C, 0x7FFFFFFF, 0, 0, 3, 9}, 3, 3, {}},
        {"count beyond the zones held", {1, 0x0007F29C, 2, 0, 0, 3, 9}, 3, 3, {}},
        {"second zone refused, first stays", {1, 0x0007F29C, 2, 0, 0, 3, 9, 0, 1, 5, 6}, 3, 9, {{3, 9}}},
        {"empty chunk", {}, 1, 2, {}},
    };
    for (const Case& k : cases) {
        QLChunk bad;
        chunkFromWords(bad, k.words);
        QLZoneHandler t(&system, 0, true);
        EXPECT_EQ(t.read(bad, false), k.result) << k.what;
        EXPECT_EQ(bad.position, k.consumed) << k.what;
        EXPECT_EQ(rangesOf(t), k.zones) << k.what;
    }
}

TEST_F(ZoneHandler, CopyAndPaste)
{
    QLZoneHandler a(&system, 0, true);
    QLZoneHandler b(&system, 0, true);
    addRange(b, 1, 1);
    b.paste();  // nothing copied yet
    EXPECT_EQ(rangesOf(b), (Ranges{{1, 1}}));

    addRange(a, 30, 40);
    QLZone* gone = addRange(a, 10, 20);
    addRange(a, 50, 60);
    gone->inUse = 1;
    a.remZone(gone);  // flagged: not copied
    a.copy();
    EXPECT_EQ(QLZoneHandler::copyHandler, &a);
    b.paste();
    EXPECT_EQ(rangesOf(b), (Ranges{{30, 40}, {50, 60}}));
    b.paste();  // replaces, does not add
    EXPECT_EQ(rangesOf(b), (Ranges{{30, 40}, {50, 60}}));

    // Pasting into the copied handler clears it first, so it ends empty
    // (apart from the zone still in use).
    a.paste();
    EXPECT_EQ(a.IndexToZone(0), nullptr);
    gone->inUse = 0;

    // A paste after the copied handler is gone copies nothing.
    {
        QLZoneHandler temp(&system, 0, true);
        addRange(temp, 70, 80);
        temp.copy();
    }
    EXPECT_EQ(QLZoneHandler::copyHandler, nullptr);
    b.paste();
    EXPECT_EQ(rangesOf(b), (Ranges{{30, 40}, {50, 60}}));
}

TEST_F(ZoneHandler, InstanceInitClearsOneInstanceAndLayer)
{
    QLSystemInfo otherSystem(16, nullptr, nullptr);
    ASSERT_NE(system.instanceNumber, otherSystem.instanceNumber);
    QLZoneHandler self(&system, 1, true);
    QLZoneHandler sameLayer(&system, 1, true);
    QLZoneHandler otherLayer(&system, 2, true);
    QLZoneHandler otherInstance(&otherSystem, 1, true);
    for (QLZoneHandler* h : {&self, &sameLayer, &otherLayer, &otherInstance})
        addRange(*h, 5, 6);
    self.instanceInit(1);
    EXPECT_TRUE(self.zones.empty());
    EXPECT_TRUE(sameLayer.zones.empty());
    EXPECT_EQ(otherLayer.zones.size(), 1u);
    EXPECT_EQ(otherInstance.zones.size(), 1u);
}

// The zone set the random rule gives for a sequence of draws, straight from the rule.
Ranges expectedRandomZones(const std::vector<float>& d, unsigned keyCount, size_t* used)
{
    Ranges zones;
    size_t k = 0;
    const float u0 = d[k++];
    if (keyCount == 0) {
        *used = k;
        return zones;
    }
    float base = (u0 * 2.1f) * (1.0f / static_cast<float>(keyCount));
    float p = base;
    int last = -1;
    for (unsigned key = 0; key < keyCount; ++key) {
        const float f = key % 4 == 0 ? 0.5f : 1.0f;
        const float u = d[k++];
        if (u < f * p) {
            if (last >= 0 && last + 1 == static_cast<int>(key)) {
                zones.back().second = static_cast<int>(key);
                p = p * 0.9f;
            } else {
                zones.emplace_back(key, key);
                p = last == -1 ? base * 6.0f + 0.7f : base * 3.0f + 0.4f;
                base = base * 0.93f;
            }
            last = static_cast<int>(key);
        } else {
            p = last == -1 ? base : p * 0.75f;
        }
    }
    *used = k;
    return zones;
}

TEST_F(ZoneHandler, RandomizeFollowsTheSharedSequence)
{
    struct Case {
        int seed;
        unsigned keyCount;
    } cases[] = {{1, 0}, {12345, 12}, {777, 24}, {31337, 61}, {2024, 128}};
    for (const Case& c : cases) {
        QLLIB::setRandStart(c.seed);
        std::vector<float> d;
        for (unsigned i = 0; i <= c.keyCount; ++i)
            d.push_back(QLLIB::getRandValue(0));
        const int after = QLLIB::getRandStart();
        size_t used = 0;
        const Ranges want = expectedRandomZones(d, c.keyCount, &used);
        EXPECT_EQ(used, c.keyCount + 1u);

        QLZoneHandler h(&system, 0, true);
        addRange(h, 100, 110);  // cleared first
        QLLIB::setRandStart(c.seed);
        h.randomize(c.keyCount);
        EXPECT_EQ(QLLIB::getRandStart(), after) << c.keyCount;
        EXPECT_EQ(rangesOf(h), want) << c.keyCount;
        // Zones of consecutive keys, never overlapping.
        for (size_t i = 1; i < h.zones.size(); ++i)
            EXPECT_GT(h.zones[i]->lo, h.zones[i - 1]->hi + 1);
    }
}

TEST_F(ZoneHandler, FloatHandlerKeyTables)
{
    QLFloatZoneHandler h(&system, 0, true);
    EXPECT_EQ(h.getZoneIdxForKey(64), 0);
    QLZone* a = addRange(h, 10, 30);
    ASSERT_NE(dynamic_cast<QLFloatZone*>(a), nullptr);
    addRange(h, 20, 25);
    addRange(h, 60, 60);
    // The last zone covering a key names it.
    EXPECT_EQ(h.getZoneIdxForKey(15), 1);
    EXPECT_EQ(h.getZoneIdxForKey(22), 2);
    EXPECT_EQ(h.getZoneIdxForKey(26), 1);
    EXPECT_EQ(h.getZoneIdxForKey(60), 3);
    EXPECT_EQ(h.getZoneIdxForKey(61), 0);
    EXPECT_EQ(h.getZoneIdxForKey(5000), 0);
    EXPECT_EQ(h.zoneCount, 3.0f);
    EXPECT_EQ(h.zoneLo[1], 20.0f);
    EXPECT_EQ(h.zoneHi[1], 25.0f);

    // A range change of one of its zones rebuilds the tables.
    a->setHi(12);
    EXPECT_EQ(h.getZoneIdxForKey(13), 0);
    EXPECT_EQ(h.zoneHi[0], 12.0f);
    // Keys outside the table are left out of it.
    a->setHiLoKey(-40, 400);
    EXPECT_EQ(h.getZoneIdxForKey(0), 1);
    EXPECT_EQ(h.getZoneIdxForKey(127), 1);

    // A zone in use stays in the tables until the cleanup deletes it.
    QLZone* mid = h.zones[1];
    mid->inUse = 1;
    h.remZone(mid);
    EXPECT_EQ(h.zoneCount, 3.0f);
    mid->inUse = 0;
    EXPECT_TRUE(h.tryCleanUp());
    EXPECT_EQ(h.zoneCount, 2.0f);
    EXPECT_EQ(h.getZoneIdxForKey(60), 2);

    h.clearZones(false);
    EXPECT_EQ(h.zoneCount, 0.0f);
    EXPECT_EQ(h.getZoneIdxForKey(60), 0);

    h.viewOffset = 4;
    EXPECT_EQ(h.getViewOffset(4), 1);
    EXPECT_EQ(h.getViewOffset(3), 0);
    h.setStateOffset(-3);
    EXPECT_EQ(h.getStateOffset(), 0);
    h.setStateOffset(7);
    EXPECT_EQ(h.getStateOffset(), 7);
}

// Moving a float zone's low key rebuilds the handler's key tables at once: every
// key of the new range names the zone and every key outside it names none.
TEST_F(ZoneHandler, FloatZoneLowKeyMoveRebuildsTheKeyTables)
{
    QLFloatZoneHandler h(&system, 0, true);
    QLZone* z = addRange(h, 10, 30);
    // Down, up, onto the high key, to the bottom, past the high key (no key), back.
    for (int lo : {5, 15, 30, 0, 31, 10}) {
        z->setLo(lo);
        std::vector<int> expected(128), seen(128);
        for (int key = 0; key < 128; ++key) {
            expected[key] = key >= lo && key <= 30 ? 1 : 0;
            seen[key] = h.getZoneIdxForKey((unsigned)key);
        }
        EXPECT_EQ(seen, expected) << "lo " << lo;
        EXPECT_EQ(h.zoneLo[0], (float)lo) << "lo " << lo;
    }
}

TEST_F(ZoneHandler, FloatHandlerHoldsAtMost128Zones)
{
    QLFloatZoneHandler h(&system, 0, true);
    for (int k = 0; k < 128; ++k)
        addRange(h, k, k);
    QLZone* extra = h.createZone(0);
    extra->setHiLoKey(5, 5);
    EXPECT_FALSE(h.addZone(extra));
    h.deleteZone(extra);
    EXPECT_EQ(h.zoneCount, 128.0f);
    EXPECT_EQ(h.getZoneIdxForKey(127), 128);

    // A stored set larger than the tables reads without overrunning them.
    QLZoneHandler big(&system, 0, true);
    for (int k = 0; k < 130; ++k)
        addRange(big, k % 128, k % 128);
    QLChunk c;
    writeTwoPass(big, c);
    QLFloatZoneHandler back(&system, 0, true);
    EXPECT_EQ(back.read(c, false), 1);
    EXPECT_EQ(back.zones.size(), 128u);
    EXPECT_EQ(back.zoneCount, 128.0f);
}

}  // namespace
