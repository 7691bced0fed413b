// MIDI program lists: the list chunk and list file, filling slots from preset
// files, moving presets between slots, and malformed lists and files that must
// neither read past their words nor leave a slot claiming words it does not hold.
#include "QLLib/presets/QLMidiPrgList.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/macos/CFUserNotification.h"
#include "tests/QLLib/presets/PresetTestFiles.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace presettest;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// Both passes of list.write into a memory chunk; the words as stored.
Words listWords(QLMidiPrgList& list)
{
    // A new chunk only counts, so the first write just advances position. After allocate, position
    // has to go back to 0 or the second write would start behind the end of the block. Both passes
    // must stop at the same position, since the first one decides how much the second may store.
    QLChunk c;
    list.write(c);
    uint32_t counted = c.position;
    c.allocate();
    c.position = 0;
    list.write(c);
    EXPECT_EQ(c.position, counted);
    EXPECT_EQ(c.failed, 0);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(c.data);
    return toWords(Bytes(b, b + c.heldWords * 4u));
}

// A memory chunk holding exactly these words.
void load(QLChunk& c, const Words& words)
{
    Bytes b = toBytes(words);
    // An empty word list still gets a block of one zeroed word, so the chunk is attached to real
    // memory while its size says 0. The block is handed over to the chunk and not deleted here.
    uint32_t* block = new uint32_t[words.size() ? words.size() : 1]();
    std::memcpy(block, b.data(), b.size());
    c.attach(block, static_cast<uint32_t>(words.size()));
    c.countOnly = 0;
}

// Copies as many words as the slot's size claims, not as many as it holds, so it depends on size
// never exceeding heldWords.
Words slotWords(const QLMidiPrgSlot& s)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(s.words.data);
    return toWords(Bytes(b, b + s.words.size * 4u));
}

// An empty slot is more than a slot without data: the name is the literal "empty", the position is
// back at 0 and the chunk is in counting mode again, as in a new list.
void expectEmpty(const QLMidiPrgList& list, int slot)
{
    const QLMidiPrgSlot& s = list.slots[slot];
    EXPECT_EQ(s.name, "empty") << "slot " << slot;
    EXPECT_EQ(s.words.data, nullptr) << "slot " << slot;
    EXPECT_EQ(s.words.dataAttached, 0) << "slot " << slot;
    EXPECT_EQ(s.words.position, 0u) << "slot " << slot;
    EXPECT_EQ(s.words.countOnly, 1) << "slot " << slot;
}

// Notices are silenced and the recorded boxes cleared before each test, because that record is
// shared by the whole process and the tests compare exact box counts.
class MidiPrgListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        macos::setPrintNotices(false);
        macos::clearShownBoxes();
    }
    void TearDown() override { macos::setPrintNotices(true); }

    // A 100-word preset file named deep.vyr.
    std::string deepPreset()
    {
        // The 95 body words plus the five header words give the 100 words that the tests expect as
        // slot size. The values run from 0xA0000000 to 0xA000005E, so a shifted or repeated word
        // shows up in a comparison.
        Words body;
        for (uint32_t i = 0; i < 95; ++i)
            body.push_back(0xA0000000u + i);
        // Kept in the fixture so that a test can compare a slot with the whole file, header
        // included.
        deepWords = presetFile(body);
        std::string path = dir.file("deep.vyr");
        writeFile(path, toBytes(deepWords));
        return path;
    }

    TempDir dir;
    Words deepWords;
};

// An empty list takes 129 words: the format word and one zero flag for each of the 128 slots. The
// file puts five header words in front, and its first word counts all 134, itself included.
TEST_F(MidiPrgListTest, EmptyListChunkAndFile)
{
    QLMidiPrgList list;
    for (int i = 0; i < QLMidiPrgList::kNumSlots; ++i)
        expectEmpty(list, i);
    EXPECT_EQ(list.fileName, "");

    Words expected(129, 0u);
    expected[0] = 0x000F69B4u;
    EXPECT_EQ(listWords(list), expected);

    std::string path = dir.file("Default.qlmp");
    list.write(path.c_str());
    Words file = toWords(readFile(path));
    ASSERT_EQ(file.size(), 134u);
    EXPECT_EQ(file[0], 134u);
    EXPECT_EQ(file[1], static_cast<uint32_t>(QLLIB::getPresetVersion()));
    EXPECT_EQ(file[2], floatBits(120.0f));
    EXPECT_EQ(file[3], floatBits(44100.0f));
    EXPECT_EQ(file[4], kPlain);
    EXPECT_EQ(Words(file.begin() + 5, file.end()), expected);
    // Writing to a path also renames the list, to the last part of the path with its extension
    // kept.
    EXPECT_EQ(list.fileName, "Default.qlmp");
}

TEST_F(MidiPrgListTest, FilledSlotsRoundTripThroughChunkAndFile)
{
    QLMidiPrgList list;
    list.addChunk(deepPreset().c_str(), 5);
    QLPresetDescription d;
    d.author = "Ann";
    // This preset carries a description in front of its body. The slot has to keep the file's
    // words as they are, so the description must come back with them. Its name "pad.one" shows
    // that only the last extension is dropped.
    Words described = presetFile({1, 2, 3}, &d);
    writeFile(dir.file("pad.one.vyr"), toBytes(described));
    list.addChunk(dir.file("pad.one.vyr").c_str(), 127);

    ASSERT_EQ(list.slots[5].name, "deep");
    EXPECT_EQ(list.slots[5].words.size, 100u);
    EXPECT_EQ(list.slots[5].words.position, 5u) << "the header has been read";
    EXPECT_EQ(list.slots[127].name, "pad.one");

    Words w = listWords(list);
    // slot 5 sits after the format word and five empty slots
    Words slot5{1};
    // A filled slot is stored as flag 1, the name, the word count and the words. For "deep" that
    // is 1 + 2 + 1 + 100 = 104 words, the name taking a length word and one word of text.
    append(slot5, chunkString("deep"));
    slot5.push_back(100);
    append(slot5, deepWords);
    // Stops the test before the iterators below could run past the end of a list that came out too
    // short.
    ASSERT_GE(w.size(), 6 + slot5.size());
    EXPECT_EQ(Words(w.begin() + 6, w.begin() + 6 + static_cast<long>(slot5.size())), slot5);

    for (bool viaFile : {false, true}) {
        SCOPED_TRACE(viaFile ? "list file" : "chunk");
        QLMidiPrgList back;
        back.slots[3].name = "stale";  // every slot is replaced
        if (viaFile) {
            std::string path = dir.file("list.qlmp");
            list.write(path.c_str());
            EXPECT_EQ(back.read(path.c_str()), 1);
            EXPECT_EQ(back.fileName, "list.qlmp");
        } else {
            QLChunk c;
            load(c, w);
            EXPECT_EQ(back.read(c, false), 1);
        }
        EXPECT_EQ(back.slots[5].name, "deep");
        EXPECT_EQ(back.slots[5].words.size, 100u);
        EXPECT_EQ(slotWords(back.slots[5]), deepWords);
        EXPECT_EQ(back.slots[127].name, "pad.one");
        EXPECT_EQ(slotWords(back.slots[127]), described);
        expectEmpty(back, 3);
        // Writing the loaded list again must give the same words, which also covers the slots not
        // looked at one by one.
        EXPECT_EQ(listWords(back), w);
    }
}

TEST_F(MidiPrgListTest, ReadEntryFlags)
{
    // slot 0: flag 2 empties; slot 1: flag 1 with an empty stored name keeps the name
    Words w{0x000F69B4u, 2, 1, 0, 2, 0xDEADBEEFu, 0x12345678u};
    // Slots 0 and 1 use the seven words above with the format word, and the other 126 slots need
    // one zero flag each. That makes 133, so one zero word is left over after the last slot.
    w.resize(1 + 128 + 5, 0u);
    QLMidiPrgList list;
    // Slot 0 is filled first, so that finding it empty afterwards proves that flag 2 cleared it.
    list.addChunk(deepPreset().c_str(), 0);
    list.slots[1].name = "kept";
    QLChunk c;
    load(c, w);
    list.read(c, false);
    expectEmpty(list, 0);
    EXPECT_EQ(list.slots[1].name, "kept");
    EXPECT_EQ(slotWords(list.slots[1]), (Words{0xDEADBEEFu, 0x12345678u}));
    expectEmpty(list, 2);
}

// A move overwrites the target and empties the source. Moving a slot onto itself must not empty
// it, and a slot number outside 0 to 127 on either side changes nothing.
TEST_F(MidiPrgListTest, Move)
{
    struct Case {
        int from, to;
        bool moves;
    };
    for (const Case& k : {Case{5, 9, true}, Case{5, 5, false}, Case{5, 128, false}, Case{-1, 3, false}}) {
        SCOPED_TRACE(testing::Message() << k.from << " -> " << k.to);
        QLMidiPrgList list;
        list.addChunk(deepPreset().c_str(), 5);
        list.addChunk(deepPreset().c_str(), 9);
        // Both slots hold the same preset, so only the changed name tells whether slot 9 was
        // overwritten.
        list.slots[9].name = "old";
        list.move(k.from, k.to);
        if (k.moves) {
            EXPECT_EQ(list.slots[9].name, "deep");
            EXPECT_EQ(list.slots[9].words.size, 100u);
            EXPECT_EQ(slotWords(list.slots[9]), deepWords);
            expectEmpty(list, 5);
        } else {
            EXPECT_EQ(list.slots[5].name, "deep");
            EXPECT_EQ(slotWords(list.slots[5]), deepWords);
            EXPECT_EQ(list.slots[9].name, "old");
        }
    }
}

// A file that cannot be loaded still empties the slot it was meant for. A box appears only when
// the file has content that is no preset; an empty file, a missing one and a one-letter path are
// passed over silently.
TEST_F(MidiPrgListTest, AddChunkRefusals)
{
    writeFile(dir.file("notes.txt"), std::string("not a preset at all, just text"));
    writeFile(dir.file("tiny.vyr"), Bytes{0xD9, 0x48});
    writeFile(dir.file("empty.vyr"), Bytes{});
    struct Case {
        std::string path;
        int boxes;
    };
    for (const Case& k : {Case{dir.file("notes.txt"), 1}, Case{dir.file("tiny.vyr"), 1}, Case{dir.file("empty.vyr"), 0},
                          Case{dir.file("missing.vyr"), 0}, Case{"x", 0}}) {
        SCOPED_TRACE(k.path);
        // The boxes add up over calls, so the count starts again for each case.
        macos::clearShownBoxes();
        QLMidiPrgList list;
        list.addChunk(deepPreset().c_str(), 7);
        list.addChunk(k.path.c_str(), 7);
        expectEmpty(list, 7);
        EXPECT_EQ(invalidFormatBoxes(), k.boxes);
    }
    // With a slot number just outside either end, a good preset must not land in any slot.
    QLMidiPrgList list;
    list.addChunk(deepPreset().c_str(), 128);
    list.addChunk(deepPreset().c_str(), -1);
    for (int i = 0; i < QLMidiPrgList::kNumSlots; ++i)
        expectEmpty(list, i);
}

TEST_F(MidiPrgListTest, HeaderClaimingMoreThanTheFileKeepsOnlyWhatWasRead)
{
    Words w = presetFile({1, 2, 3});
    // The file is five header words and three body words, so the claim is 992 words too high.
    w[0] = 1000;  // the header claims 1000 words, the file holds 8
    writeFile(dir.file("short.vyr"), toBytes(w));
    QLMidiPrgList list;
    list.addChunk(dir.file("short.vyr").c_str(), 0);
    EXPECT_EQ(list.slots[0].words.size, 8u);
    Words out = listWords(list);
    EXPECT_EQ(out[1], 1u);
    // format word, flag 1, the name "short" (three words), the count, the words
    EXPECT_EQ(out[5], 8u) << "the count written is what the slot holds";
    // The slot's own words stay untouched: the first of them is still the 1000 from the header,
    // although the list stores a count of 8 in front.
    EXPECT_EQ(Words(out.begin() + 6, out.begin() + 14), w);
}

// Word 4 of the file is its format id. A described file is ignored silently and a foreign one
// gives a box, but both leave the slots and the file name alone.
TEST_F(MidiPrgListTest, ReadPathFormats)
{
    QLMidiPrgList source;
    source.addChunk(deepPreset().c_str(), 2);
    std::string good = dir.file("good.qlmp");
    source.write(good.c_str());
    Words file = toWords(readFile(good));

    Words described = file;
    described[4] = kDescribed;
    writeFile(dir.file("described.qlmp"), toBytes(described));
    Words foreign = file;
    foreign[4] = 0x12345678u;
    writeFile(dir.file("foreign.qlmp"), toBytes(foreign));

    struct Case {
        std::string path;
        int boxes;
    };
    for (const Case& k : {Case{dir.file("described.qlmp"), 0}, Case{dir.file("foreign.qlmp"), 1},
                          Case{dir.file("missing.qlmp"), 0}, Case{"", 0}, Case{"a", 0}}) {
        SCOPED_TRACE(k.path);
        macos::clearShownBoxes();
        QLMidiPrgList list;
        list.addChunk(deepPreset().c_str(), 9);
        // The result is 1 even when nothing was loaded, so a caller cannot tell a refusal from it.
        EXPECT_EQ(list.read(k.path.c_str()), 1);
        EXPECT_EQ(list.slots[9].name, "deep");
        EXPECT_EQ(list.fileName, "");
        EXPECT_EQ(invalidFormatBoxes(), k.boxes);
    }
    QLMidiPrgList list;
    EXPECT_EQ(list.read(nullptr), 1);
}

TEST_F(MidiPrgListTest, WriteToAnUnusablePathWritesNothing)
{
    // Run in an empty folder, so that a write to a relative or empty name would land in it.
    struct InFolder {
        explicit InFolder(const std::string& folder)
        {
            // The old folder is fetched first; if that fails, chdir is not tried and entered stays
            // false, so the destructor has no unset path to return to.
            entered = getcwd(previous, sizeof previous) != nullptr && chdir(folder.c_str()) == 0;
        }
        ~InFolder()
        {
            if (entered && chdir(previous) != 0)
                ADD_FAILURE() << "cannot go back to " << previous;
        }
        char previous[4096];
        bool entered;
    };
    const std::string work = dir.file("work");
    testsupport::makeDirs(work);
    QLMidiPrgList list;
    // A failed write must keep the earlier name, which an empty start value could not show.
    list.fileName = "before.qlmp";
    {
        InFolder in(work);
        ASSERT_TRUE(in.entered);
        list.write("");
        list.write(nullptr);
        // The parent folders do not exist, and the write must not create them.
        list.write(dir.file("no/such/folder/x.qlmp").c_str());
    }

    EXPECT_EQ(list.fileName, "before.qlmp");
    EXPECT_TRUE(std::filesystem::is_empty(work));
    EXPECT_FALSE(std::filesystem::exists(dir.file("no")));
}

// Hostile lists: counts past the data, negative counts, truncated files. Every
// slot ends empty or holds exactly the words its count names.
TEST_F(MidiPrgListTest, MalformedCountsNeverReadPastTheData)
{
    struct Case {
        const char* what;
        Words words;
    };
    // After the format word come flag 1, an empty name and the count, with only two words behind
    // it. In 32 bits, four times 0x7FFFFFFF wraps to 0xFFFFFFFC, so a limit checked in bytes could
    // go wrong.
    Words huge{0x000F69B4u, 1, 0, 0x7FFFFFFFu, 1, 2};
    Words negative{0x000F69B4u, 1, 0, 0xFFFFFFFFu, 1, 2};
    // The nearest miss: a count of 3 with two words present must empty the slot, not fill it
    // partly.
    Words oneShort{0x000F69B4u, 1, 0, 3, 1, 2};
    Words hugeName{0x000F69B4u, 1, 0x7FFFFFF0u, 1, 2};
    Words cut{0x000F69B4u, 1};
    for (const Case& k : {Case{"huge count", huge}, Case{"negative count", negative}, Case{"one word short", oneShort},
                          Case{"huge name", hugeName}, Case{"cut after a flag", cut}}) {
        SCOPED_TRACE(k.what);
        QLMidiPrgList list;
        // Slot 4 holds a preset beforehand, since a malformed list must still clear what was
        // there.
        list.addChunk(deepPreset().c_str(), 4);
        QLChunk c;
        load(c, k.words);
        EXPECT_EQ(list.read(c, false), 1);
        for (int i = 0; i < QLMidiPrgList::kNumSlots; ++i)
            expectEmpty(list, i);

        // The same words as a list file read through the file path.
        Words fileWords = presetFile(k.words);
        writeFile(dir.file("bad.qlmp"), toBytes(fileWords));
        QLMidiPrgList fromFile;
        fromFile.addChunk(deepPreset().c_str(), 4);
        EXPECT_EQ(fromFile.read(dir.file("bad.qlmp").c_str()), 1);
        for (int i = 0; i < QLMidiPrgList::kNumSlots; ++i)
            expectEmpty(fromFile, i);
    }
    // A valid list file cut at every word boundary loads without reading past it.
    QLMidiPrgList source;
    source.addChunk(deepPreset().c_str(), 0);
    source.addChunk(deepPreset().c_str(), 1);
    std::string path = dir.file("whole.qlmp");
    source.write(path.c_str());
    Bytes whole = readFile(path);
    // The whole file has 340 words, so this runs through 340 shorter files, from an empty one to
    // one lacking just the last word.
    for (size_t cutAt = 0; cutAt < whole.size(); cutAt += 4) {
        writeFile(dir.file("cut.qlmp"), Bytes(whole.begin(), whole.begin() + static_cast<long>(cutAt)));
        QLMidiPrgList list;
        list.read(dir.file("cut.qlmp").c_str());
        // Later writes and copies go by size, so it may not exceed the words held, wherever the
        // cut fell.
        for (const QLMidiPrgSlot& s : list.slots)
            EXPECT_LE(s.words.size, s.words.heldWords);
    }
}

}  // namespace
