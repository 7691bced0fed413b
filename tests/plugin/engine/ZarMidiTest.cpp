// MIDI intake of the plug-in object: how host events are classified and queued, how
// each due event reaches the time base at the control tick (notes, controllers, pitch
// bend, pressure, sustain, all-notes-off), MIDI learn, clearing assignments and remote
// slots. The control tick is driven here as the audio callback drives it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "QLLib/foundation/QLLIB.h"
#include "platform/macos/CFUserNotification.h"
#include "platform/macos/Carbon.h"
#include "plugin/engine/QLRemoteSourceList.h"
#include "plugin/engine/QLZarOvodiv.h"
#include "tests/plugin/engine/ZarTestHost.h"
#include "tests/support/TestSupport.h"

namespace {

struct Set {
    int id;
    float value;
    int subIndex;
};

// Records the parameters MIDI learn sets, with the sub-index current at the time.
class LearnZar : public QLZarOvodiv {
public:
    using QLZarOvodiv::QLZarOvodiv;
    void setParameter(VstInt32 index, float value) override
    {
        if (recording)
            sets.push_back({index, value, currentSubIndex});
        QLZarOvodiv::setParameter(index, value);
    }
    bool recording = false;
    std::vector<Set> sets;
};

struct Midi {
    unsigned char status, data1, data2;
    int offset;
};

class ZarMidiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLLIB::setApplicationName("VYR2");
        zartest::resetHost();
        z.reset(new LearnZar(zartest::hostCallback, false));
    }

    void send(std::vector<Midi> messages)
    {
        std::vector<VstMidiEvent> events(messages.size());
        VstEvents list;
        for (size_t i = 0; i < messages.size(); ++i) {
            events[i].type = kVstMidiType;
            events[i].byteSize = 24;
            events[i].deltaFrames = messages[i].offset;
            events[i].midiData[0] = messages[i].status;
            events[i].midiData[1] = messages[i].data1;
            events[i].midiData[2] = messages[i].data2;
            list.events[i] = &events[i];
        }
        list.numEvents = (VstInt32)messages.size();
        EXPECT_EQ(z->processEvents(&list), 1);
    }

    // One control tick as the audio callback runs it.
    void tick()
    {
        auto& q = z->eventQueue;
        if (q.empty())
            return;
        q.front().offset -= QLZarOvodiv::kControlPeriod;
        while (!q.empty() && q.front().offset <= 0) {
            QLZarOvodiv::QLEvent due = q.front();
            q.erase(q.begin());
            z->processEvent(&due);
        }
    }

    void apply(std::vector<Midi> messages)
    {
        send(messages);
        tick();
    }

    std::vector<int> offsets() const
    {
        std::vector<int> o;
        for (const QLUserEvent& e : z->eventQueue)
            o.push_back(e.offset);
        return o;
    }

    float* velocity() { return z->systemInfo.slotVelocity; }

    testsupport::TempDir temp;
    std::unique_ptr<LearnZar> z;
};

TEST_F(ZarMidiTest, QueueKeepsDistancesToTheEntryBefore)
{
    send({{0x90, 1, 100, 10}, {0x90, 2, 100, 5}, {0x90, 3, 100, 5}});
    EXPECT_EQ(offsets(), (std::vector<int>{5, 0, 5}));
    EXPECT_EQ(z->eventQueue[0].data1, 2);
    EXPECT_EQ(z->eventQueue[1].data1, 3);
    EXPECT_EQ(z->eventQueue[2].data1, 1);
    send({{0x90, 4, 100, 7}});
    EXPECT_EQ(offsets(), (std::vector<int>{5, 0, 2, 3}));
    EXPECT_EQ(z->eventQueue[2].data1, 4);
    EXPECT_EQ(z->eventQueue[0].header[0], 100);
    EXPECT_EQ(z->eventQueue[0].header[1], 1);

    // A frame before the block is due at once, ahead of everything queued.
    send({{0x90, 5, 100, -40}});
    EXPECT_EQ(offsets(), (std::vector<int>{0, 5, 0, 2, 3}));
    EXPECT_EQ(z->eventQueue[0].data1, 5);
}

TEST_F(ZarMidiTest, MessagesClassifiedAndDataBytesKeptToSevenBits)
{
    struct Case {
        Midi in;
        int type;  // 0: not queued
        int data1, data2;
    } cases[] = {
        {{0x93, 60, 90, 0}, 200, 60, 90},  {{0x9F, 60, 0, 0}, 201, 60, 0},   {{0x85, 61, 40, 0}, 201, 61, 40},
        {{0xB0, 123, 0, 0}, 202, 123, 0},  {{0xB1, 123, 5, 0}, 203, 123, 5}, {{0xB7, 7, 99, 0}, 203, 7, 99},
        {{0xE2, 11, 64, 0}, 204, 11, 64},  {{0xD4, 50, 0, 0}, 206, 50, 0},   {{0xC0, 3, 0, 0}, 0, 0, 0},
        {{0xA0, 60, 10, 0}, 0, 0, 0},      {{0xF8, 0, 0, 0}, 0, 0, 0},       {{0x40, 60, 10, 0}, 0, 0, 0},
        {{0x90, 0xFF, 0xC0, 0}, 200, 127, 64},
    };
    for (const Case& c : cases) {
        z->eventQueue.clear();
        send({c.in});
        if (!c.type) {
            EXPECT_TRUE(z->eventQueue.empty()) << std::hex << (int)c.in.status;
            continue;
        }
        ASSERT_EQ(z->eventQueue.size(), 1u) << std::hex << (int)c.in.status;
        EXPECT_EQ(z->eventQueue[0].type, c.type);
        EXPECT_EQ(z->eventQueue[0].data1, c.data1);
        EXPECT_EQ(z->eventQueue[0].data2, c.data2);
    }
    // A program change is never queued, and with "ignorePrgChange" at its default it
    // requests nothing.
    EXPECT_EQ(z->programRequest.load(), -1);
    EXPECT_EQ(z->programThreadBusy.load(), 0);

    // Other event kinds are skipped; a host list claiming more events than it holds is
    // read within its bounds.
    VstEvent other;
    other.type = 6;
    VstEvents list;
    list.numEvents = 100000;
    list.events[0] = &other;
    z->eventQueue.clear();
    EXPECT_EQ(z->processEvents(&list), 1);
    EXPECT_EQ(z->processEvents(nullptr), 1);
    EXPECT_TRUE(z->eventQueue.empty());
}

TEST_F(ZarMidiTest, NoteReachesTheTimeBaseAtItsTick)
{
    QLSystemInfo& si = z->systemInfo;
    send({{0x90, 69, 64, 20}});
    tick();
    EXPECT_EQ(velocity()[0], 0.0f);
    EXPECT_EQ(z->eventQueue.size(), 1u);
    tick();
    EXPECT_TRUE(z->eventQueue.empty());
    EXPECT_EQ(velocity()[0], 0.5f + 1.2e-6f);
    EXPECT_EQ(si.slotNote[0], 69.0f);
    EXPECT_EQ(si.slotFrequency[0], si.noteFrequencies[69 + 36].frequency);
    EXPECT_EQ(si.lastNote, 69.0f);
    EXPECT_EQ(si.lastVelocity, 0.5f + 1.2e-6f);
    EXPECT_EQ(si.lastNoteFrequency, si.noteFrequencies[105].frequency);
    EXPECT_EQ(si.firstNote, 1.0f);
    EXPECT_EQ(si.heldNoteCount, 0.0f);
    EXPECT_EQ(z->nextSlot, 1);

    // The velocity offset cycles over four note-ons; the fifth starts it again.
    apply({{0x90, 70, 64, 0}, {0x90, 71, 64, 0}, {0x90, 72, 64, 0}, {0x90, 73, 64, 0}});
    EXPECT_EQ(velocity()[1], 0.5f + 2.4e-6f);
    EXPECT_EQ(velocity()[2], 0.5f + 3.6e-6f);
    EXPECT_EQ(velocity()[3], 0.5f);
    EXPECT_EQ(velocity()[4], 0.5f + 1.2e-6f);
    EXPECT_EQ(si.firstNote, 0.0f);
    EXPECT_EQ(si.heldNoteCount, 4.0f);
    EXPECT_EQ(si.noteListCount, 16);
    EXPECT_EQ(si.noteList[15], 4);
}

TEST_F(ZarMidiTest, NoteOnFindsItsSlot)
{
    QLSystemInfo& si = z->systemInfo;
    // Every slot held: the note in nextSlot is replaced.
    for (int s = 0; s < 16; ++s) {
        velocity()[s] = 0.25f;
        si.slotNote[s] = (float)(40 + s);
    }
    z->nextSlot = 6;
    apply({{0x90, 90, 127, 0}});
    EXPECT_EQ(si.slotNote[6], 90.0f);
    EXPECT_EQ(z->nextSlot, 7);
    EXPECT_EQ(si.heldNoteCount, 16.0f);

    // Slots 0 and 5 free, 9 to 15 held, nextSlot 9: the search wraps round to slot 0.
    velocity()[0] = 0.0f;
    velocity()[5] = 0.0f;
    z->nextSlot = 9;
    apply({{0x90, 91, 127, 0}});
    EXPECT_EQ(si.slotNote[0], 91.0f);
    EXPECT_EQ(z->nextSlot, 1);
    // The last slot wraps nextSlot to 0.
    velocity()[15] = 0.0f;
    z->nextSlot = 15;
    apply({{0x90, 92, 127, 0}});
    EXPECT_EQ(si.slotNote[15], 92.0f);
    EXPECT_EQ(z->nextSlot, 0);
}

TEST_F(ZarMidiTest, NoteOnTakesTheOnlyFreeSlotWhereverItLiesFromTheCursor)
{
    QLSystemInfo& si = z->systemInfo;
    const int n = (int)si.blockSize;
    ASSERT_EQ(n, 16);
    auto note = [](int slot) { return (unsigned char)(40 + slot); };
    // For every cursor and every place of the one free slot counted on from it (the
    // cursor's own slot first, the slot just before it last, round the end of the
    // slots), played as a player would: all notes off, every slot filled, one note
    // released and played again to put the cursor in place, then one released.
    for (int cursor = 0; cursor < n; ++cursor) {
        for (int ahead = 0; ahead < n; ++ahead) {
            const int freeSlot = (cursor + ahead) % n;
            SCOPED_TRACE("cursor " + std::to_string(cursor) + ", free slot " + std::to_string(freeSlot));
            apply({{0xB0, 123, 0, 0}});
            std::vector<Midi> fill;
            for (int s = 0; s < n; ++s)
                fill.push_back({0x90, note(s), 100, 0});
            apply(fill);
            if (cursor != 0)
                apply({{0x80, note(cursor - 1), 0, 0}, {0x90, note(cursor - 1), 100, 0}});
            ASSERT_EQ(z->nextSlot, cursor);
            apply({{0x80, note(freeSlot), 0, 0}});
            const std::vector<float> held(velocity(), velocity() + n);
            ASSERT_EQ(held[(size_t)freeSlot], 0.0f);

            apply({{0x90, 100, 90, 0}});
            EXPECT_EQ(si.slotNote[freeSlot], 100.0f);
            EXPECT_NE(velocity()[freeSlot], 0.0f);
            EXPECT_EQ(si.heldNoteCount, (float)(n - 1));
            EXPECT_EQ(z->nextSlot, (freeSlot + 1) % n);
            int cut = 0;
            for (int s = 0; s < n; ++s)
                if (s != freeSlot && (velocity()[s] != held[(size_t)s] || si.slotNote[s] != (float)note(s)))
                    ++cut;
            EXPECT_EQ(cut, 0) << "held notes cut off or moved";
        }
    }
}

TEST_F(ZarMidiTest, NoteOffSustainAndAllNotesOff)
{
    QLSystemInfo& si = z->systemInfo;
    apply({{0x90, 60, 64, 0}, {0x90, 50, 96, 0}, {0x90, 70, 32, 0}});
    apply({{0x80, 70, 0, 0}});
    EXPECT_EQ(velocity()[2], 0.0f);
    EXPECT_EQ(si.lastNote, 50.0f);
    EXPECT_EQ(si.lastVelocity, velocity()[1]);
    EXPECT_EQ(si.firstNote, 0.0f);

    // A note off for a note that is still queued cancels its note-on.
    send({{0x90, 80, 64, 40}, {0x90, 80, 0, 0}});
    ASSERT_EQ(z->eventQueue.size(), 2u);
    tick();
    ASSERT_EQ(z->eventQueue.size(), 1u);
    EXPECT_EQ(z->eventQueue[0].type, -1);
    tick();
    tick();
    for (int s = 0; s < 16; ++s)
        EXPECT_NE(si.slotNote[s] == 80.0f && velocity()[s] != 0.0f, true) << s;

    // Pedal value 1 is down: note offs wait; releasing the pedal frees them.
    si.channelPressure = 0.5f;
    apply({{0xB0, 64, 1, 0}, {0x80, 60, 0, 0}, {0x90, 50, 0, 0}});
    EXPECT_EQ(z->sustainOn, 1);
    EXPECT_NE(velocity()[0], 0.0f);
    EXPECT_NE(velocity()[1], 0.0f);
    EXPECT_EQ(z->sustainedNotes[1], (1u << (60 - 32)) | (1u << (50 - 32)));
    apply({{0xB0, 64, 0, 0}});
    EXPECT_EQ(z->sustainOn, 0);
    EXPECT_EQ(z->sustainedNotes[1], 0u);
    EXPECT_EQ(velocity()[0], 0.0f);
    EXPECT_EQ(velocity()[1], 0.0f);
    EXPECT_EQ(si.lastVelocity, 0.0f);
    EXPECT_EQ(si.channelPressure, 0.0f);

    // All notes off clears the slots, not the pedal's waiting notes.
    apply({{0x90, 30, 64, 0}, {0x90, 31, 64, 0}, {0xB0, 64, 127, 0}, {0x80, 30, 0, 0}});
    si.channelPressure = 0.5f;
    apply({{0xB0, 123, 0, 0}});
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ(velocity()[s], 0.0f);
    EXPECT_EQ(z->nextSlot, 0);
    EXPECT_EQ(si.channelPressure, 0.0f);
    EXPECT_EQ(si.lastVelocity, 0.0f);
    EXPECT_EQ(z->sustainOn, 1);
    EXPECT_EQ(z->sustainedNotes[0], 1u << 30);
}

TEST_F(ZarMidiTest, OneNoteOffReleasesOneOfTwoNoteOnsOfTheSameNote)
{
    // Two note-ons of note 60 (velocities 100, then 80) and one note-off, queued in one
    // list: the note-off releases the first of them, wherever it is by then (held, or
    // still queued), and the second sounds on until a second note-off.
    struct Case {
        const char* name;
        std::vector<Midi> messages;
    } cases[] = {
        {"both held when the note-off comes", {{0x90, 60, 100, 0}, {0x90, 60, 80, 0}, {0x80, 60, 0, 0}}},
        {"both still queued", {{0x90, 60, 100, 32}, {0x90, 60, 80, 48}, {0x80, 60, 0, 0}}},
        {"one held, one queued", {{0x90, 60, 100, 0}, {0x90, 60, 80, 32}, {0x90, 60, 0, 0}}},
    };
    QLSystemInfo& si = z->systemInfo;
    auto holding = [&] {
        std::vector<int> slots;
        for (int s = 0; s < 16; ++s)
            if (si.slotNote[s] == 60.0f && velocity()[s] != 0.0f)
                slots.push_back(s);
        return slots;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        apply({{0xB0, 123, 0, 0}});
        ASSERT_TRUE(z->eventQueue.empty());
        send(c.messages);
        for (int t = 0; t < 4; ++t)
            tick();
        ASSERT_TRUE(z->eventQueue.empty());
        const std::vector<int> held = holding();
        ASSERT_EQ(held.size(), 1u) << "one note-off must release exactly one of the two";
        const float v = velocity()[held[0]];
        EXPECT_EQ(std::lround(v * 128.0f), 80) << "the second note-on sounds on";
        EXPECT_EQ(si.lastNote, 60.0f);
        EXPECT_EQ(si.lastVelocity, v);

        apply({{0x80, 60, 0, 0}});
        EXPECT_TRUE(holding().empty());
        EXPECT_EQ(si.lastVelocity, 0.0f);
    }
}

TEST_F(ZarMidiTest, SustainReleasesEveryNoteNumber)
{
    // The pedal's waiting notes are a mask of four 32-bit words. Eight rounds of sixteen
    // held notes (one per slot), each round taking every eighth note so that it spans all
    // four words, cover 0..127 and every word's first and last bit.
    QLSystemInfo& si = z->systemInfo;
    for (int first = 0; first < 8; ++first) {
        SCOPED_TRACE(first);
        std::vector<Midi> ons, offs;
        for (int note = first; note < 128; note += 8) {
            ons.push_back({0x90, (unsigned char)note, 100, 0});
            offs.push_back({0x80, (unsigned char)note, 0, 0});
        }
        apply(ons);
        apply({{0xB0, 64, 127, 0}});
        apply(offs);
        uint32_t expected[4] = {0, 0, 0, 0};
        for (int note = first; note < 128; note += 8)
            expected[note / 32] |= 1u << (note % 32);
        for (int word = 0; word < 4; ++word)
            EXPECT_EQ(z->sustainedNotes[word], expected[word]) << "word " << word;
        for (int s = 0; s < 16; ++s)
            EXPECT_NE(velocity()[s], 0.0f) << "slot " << s << " released while the pedal is down";

        apply({{0xB0, 64, 0, 0}});
        for (int word = 0; word < 4; ++word)
            EXPECT_EQ(z->sustainedNotes[word], 0u) << "word " << word;
        for (int s = 0; s < 16; ++s)
            EXPECT_EQ(velocity()[s], 0.0f) << "note " << si.slotNote[s] << " still held";
        EXPECT_EQ(si.lastVelocity, 0.0f);
    }
}

TEST_F(ZarMidiTest, ControllersPitchBendAndPressure)
{
    QLSystemInfo& si = z->systemInfo;
    apply({{0xB3, 7, 100, 0}, {0xB0, 1, 127, 0}, {0xD0, 64, 0, 0}});
    EXPECT_EQ(si.controllerValues[7], 100.0f * (1.0f / 127.0f));
    EXPECT_EQ(si.controllerValues[1], 127.0f * (1.0f / 127.0f));
    EXPECT_EQ(si.channelPressure, 64.0f / 127.0f);

    struct {
        unsigned char msb;
        float bend;
    } bends[] = {{0, -1.0f}, {32, -0.5f}, {64, 0.0f}, {127, 1.0f}};
    for (auto b : bends) {
        apply({{0xE0, 99, b.msb, 0}});
        EXPECT_EQ(si.pitchBend, b.bend) << (int)b.msb;
    }

    // A record with a controller number outside 0..127 is skipped.
    QLZarOvodiv::QLEvent bad;
    bad.type = 203;
    bad.data1 = 300;
    bad.data2 = 5;
    z->learnTarget = 1;
    z->processEvent(&bad);
    bad.data1 = -1;
    z->processEvent(&bad);
    EXPECT_EQ(z->learnTarget, 1);
}

TEST_F(ZarMidiTest, MidiLearnBindsControllersAndPressure)
{
    z->learnTarget = 1;
    z->learnSubIndex = 3;
    apply({{0xB0, 20, 10, 0}});
    EXPECT_EQ(z->learnTarget, -1);
    z->learnTarget = 2;
    z->learnSubIndex = 0;
    apply({{0xB5, 20, 10, 0}});
    // Controller 123 on another channel than 1 is an ordinary, learnable controller.
    z->learnTarget = 4;
    apply({{0xB1, 123, 10, 0}});
    z->learnTarget = 5;
    z->learnSubIndex = 2;
    apply({{0xD0, 10, 0, 0}});
    ASSERT_EQ(z->midiLearnMap[20].size(), 2u);
    EXPECT_EQ(z->midiLearnMap[20][0].target, 1);
    EXPECT_EQ(z->midiLearnMap[20][0].subIndex, 3);
    EXPECT_EQ(z->midiLearnMap[20][1].target, 2);
    EXPECT_EQ(z->midiLearnMap[123].size(), 1u);
    ASSERT_EQ(z->pressureLearnMap.size(), 1u);
    EXPECT_EQ(z->pressureLearnMap[0].subIndex, 2);

    z->recording = true;
    apply({{0xB0, 20, 127, 0}, {0xD0, 127, 0, 0}});
    ASSERT_EQ(z->sets.size(), 3u);
    EXPECT_EQ(z->sets[0].id, 1);
    EXPECT_EQ(z->sets[0].value, 1.0f);
    EXPECT_EQ(z->sets[0].subIndex, 3);
    EXPECT_EQ(z->sets[1].id, 2);
    EXPECT_EQ(z->sets[1].subIndex, 0);
    EXPECT_EQ(z->sets[2].id, 5);
    EXPECT_EQ(z->sets[2].value, 1.0f);
    EXPECT_EQ(z->getParameter(1), 1.0f);
    EXPECT_EQ(z->getParameter(2), 1.0f);
}

TEST_F(ZarMidiTest, RewritingListsDropsControllersAndPressure)
{
    z->midiLearnMap[20].push_back({1, 0});
    z->recording = true;
    // Dropped at intake while the lists are rewritten.
    z->midiMapBusy = 1;
    apply({{0xB0, 20, 127, 0}, {0xD0, 90, 0, 0}});
    EXPECT_TRUE(z->eventQueue.empty());
    // Queued before, dispatched during a rewrite: dropped at dispatch.
    z->midiMapBusy = 0;
    send({{0xB0, 20, 127, 0}, {0xD0, 90, 0, 0}});
    z->midiMapBusy = 1;
    z->learnTarget = 7;
    tick();
    z->midiMapBusy = 0;
    EXPECT_EQ(z->systemInfo.controllerValues[20], 0.0f);
    EXPECT_EQ(z->systemInfo.channelPressure, 0.0f);
    EXPECT_TRUE(z->sets.empty());
    EXPECT_EQ(z->learnTarget, 7);
    EXPECT_EQ(z->midiMapReading.load(), 0);
}

TEST_F(ZarMidiTest, ClearRemoteForgetsAParameter)
{
    z->midiLearnMap[5] = {{9, 0}, {9, 0}, {3, 1}};
    z->midiLearnMap[6] = {{9, 4}};
    z->pressureLearnMap = {{3, 0}, {9, 1}, {9, 2}};
    EXPECT_EQ(z->clearRemote(9), 1);
    ASSERT_EQ(z->midiLearnMap[5].size(), 1u);
    EXPECT_EQ(z->midiLearnMap[5][0].target, 3);
    EXPECT_TRUE(z->midiLearnMap[6].empty());
    ASSERT_EQ(z->pressureLearnMap.size(), 2u);
    EXPECT_EQ(z->pressureLearnMap[1].subIndex, 2);
    EXPECT_EQ(z->loadBusy.load(), 0);
    EXPECT_EQ(z->midiMapBusy.load(), 0);

    // An audio block that does not end: clearRemote gives up and changes nothing.
    z->processBusy = 1;
    EXPECT_EQ(z->clearRemote(3), 0);
    EXPECT_EQ(z->loadBusy.load(), 0);
    EXPECT_EQ(z->midiLearnMap[5].size(), 1u);
    z->addMonsterRemote(1, 2);
    EXPECT_EQ(z->loadBusy.load(), 0);
    z->processBusy = 0;
}

// A render thread that runs its blocks back to back is inside one at nearly every look, but
// each block that enters after the removal began sees loadBusy and stays silent: the removal
// waits only for the block it found running. Here every short sleep of the removal's wait
// finds a new block entered (processBusy never seen low): the removal is made.
TEST_F(ZarMidiTest, ClearRemoteWaitsOnlyForTheBlockItFoundRunning)
{
    static QLZarOvodiv* running;
    running = z.get();
    z->midiLearnMap[5] = {{9, 0}, {3, 1}};
    z->processBusy = 1;
    macos::setDelayObserver([](unsigned long) { running->blocksEntered.fetch_add(1); });
    const int cleared = z->clearRemote(9);
    const int forgotten = z->forgetControllers(3);
    macos::setDelayObserver(nullptr);
    z->processBusy = 0;
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(forgotten, 1);
    EXPECT_TRUE(z->midiLearnMap[5].empty());
    EXPECT_EQ(z->loadBusy.load(), 0);
}

class RemoteOwner : public QLChunkableClass, public QLRemoteSourceList {
public:
    int read(QLChunk&, bool) override { return 1; }
    void write(QLChunk&) override {}
};

TEST_F(ZarMidiTest, RemoteSlots)
{
    // The product has no remote slot.
    z->addMonsterRemote(3, 7);
    EXPECT_FALSE(z->hasMonsterConnection(3, 7));

    RemoteOwner owner;
    QLParameterObject slot(10003, 480, 1, nullptr, &owner, nullptr, nullptr, 0, 0.0f);
    z->parameterLists[4].push_back(&slot);
    z->addMonsterRemote(3, 7);
    z->addMonsterRemote(3, 7);
    EXPECT_TRUE(z->hasMonsterConnection(3, 7));
    EXPECT_FALSE(z->hasMonsterConnection(3, 8));
    EXPECT_FALSE(z->hasMonsterConnection(4, 7));
    EXPECT_EQ(owner.sources, (std::vector<int>{7, 7}));
    EXPECT_EQ(z->loadBusy.load(), 0);
    z->parameterLists[4].pop_back();
}

TEST_F(ZarMidiTest, SendMidiToVstFeedsTheIntake)
{
    z->sendmiditovst(0x90, 0, 64, 100, 1);
    z->sendmiditovst(0x93, 0, 65, 100, 0);  // any other status becomes 0: dropped
    ASSERT_EQ(z->eventQueue.size(), 1u);
    EXPECT_EQ(z->eventQueue[0].type, 200);
    EXPECT_EQ(z->eventQueue[0].offset, 1);
    z->sendmiditovst(0x80, 0, 64, 0, 0);
    EXPECT_EQ(z->eventQueue[0].type, 201);
}

}  // namespace
