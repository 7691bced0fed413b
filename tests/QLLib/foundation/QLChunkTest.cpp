// The chunk word stream: word encoding, the two-pass writer, reading back, and
// reads of ill-formed data that must stay inside the words held.
#include "QLLib/foundation/QLChunk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "QLLib/foundation/QLLIB.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Writer = std::function<void(QLChunk&)>;

// Copies the chunk's memory as it lies, four bytes to a word, so the caller must ask for no more
// words than the chunk holds.
Bytes bytesOf(const QLChunk& c, uint32_t words)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(c.data);
    return Bytes(p, p + words * 4u);
}

// Runs a writer through both passes; the counted size must equal the written one.
Bytes twoPass(const Writer& write)
{
    // The same writer runs twice. The first pass has no memory and moves only the position, which
    // tells allocate how many words to reserve; the second stores into them.
    QLChunk c;
    write(c);
    uint32_t counted = c.position;
    EXPECT_EQ(c.data, nullptr) << "the counting pass stores nothing";
    c.allocate();
    EXPECT_EQ(c.position, counted) << "allocate leaves the position";
    // The position still stands at the end of the count. Without this reset the second pass would
    // begin past the last reserved word and every store would be refused.
    c.position = 0;
    write(c);
    EXPECT_EQ(c.position, counted) << "both passes advance alike";
    EXPECT_EQ(c.failed, 0);
    return bytesOf(c, c.position);
}

// A chunk reading a copy of the given bytes (whole words), allocated to exactly that size.
void attachBytes(QLChunk& c, const Bytes& b)
{
    uint32_t words = static_cast<uint32_t>(b.size() / 4);
    // One word is reserved even for empty input, so the chunk gets a real block while being told
    // that it holds 0 words.
    uint32_t* block = new uint32_t[words ? words : 1];
    // An empty vector may give a null data pointer, which memcpy must not receive even for zero
    // bytes.
    if (words)
        std::memcpy(block, b.data(), words * 4u);
    // Nothing here frees the block afterwards: it stays with the chunk unless detach is called, so
    // it has to come from new[].
    c.attach(block, words);
}

// The writer is called once per pass, so it must make the same calls both times or the counted and
// written sizes differ.
struct EncodingCase {
    const char* name;
    Writer write;
    Bytes expected;
};

TEST(QLChunk, WordsAndStringsAreEncodedLittleEndianAndPadded)
{
    // One writer below captures this array by reference, so it has to outlive the loop over the
    // cases.
    unsigned char six[6] = {1, 2, 3, 4, 5, 6};
    // A string is a length word followed by its text, filled with zeros to a whole word: "abcde"
    // gives 5, then 5 bytes and 3 zeros, 12 bytes in all. A length that is a multiple of four gets
    // no filling and no terminator.
    const std::vector<EncodingCase> cases = {
        {"int 1", [](QLChunk& c) { c.addInt(1); }, {1, 0, 0, 0}},
        {"int -2", [](QLChunk& c) { c.addInt(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"int 0x12345678", [](QLChunk& c) { c.addInt(0x12345678); }, {0x78, 0x56, 0x34, 0x12}},
        {"float 1.0", [](QLChunk& c) { c.addFloat(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
        {"float 120.0", [](QLChunk& c) { c.addVal(120.0f); }, {0x00, 0x00, 0xF0, 0x42}},
        {"unsigned max", [](QLChunk& c) { c.addVal(0xFFFFFFFFu); }, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"string abc", [](QLChunk& c) { c.addString("abc"); }, {3, 0, 0, 0, 'a', 'b', 'c', 0}},
        {"string abcd", [](QLChunk& c) { c.addString("abcd"); }, {4, 0, 0, 0, 'a', 'b', 'c', 'd'}},
        {"string abcde",
         [](QLChunk& c) { c.addString("abcde"); },
         {5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0, 0, 0}},
        {"empty string", [](QLChunk& c) { c.addString(""); }, {0, 0, 0, 0}},
        {"null string", [](QLChunk& c) { c.addString(static_cast<const char*>(nullptr)); }, {0, 0, 0, 0}},
        {"128 bits",
         [](QLChunk& c) { c.add128Bit(QLBitfield128{{1, 2, 3, 0x80000000u}}); },
         {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0x80}},
        {"raw bytes, 8", [](QLChunk& c) { c.addString("wxyz1234", 8); }, {'w', 'x', 'y', 'z', '1', '2', '3', '4'}},
        // Six bytes advance one word: the next word overwrites the last two bytes.
        {"raw bytes, 6 then int",
         [&](QLChunk& c) {
             c.writeBytes(six, 6);
             c.addInt(9);
         },
         {1, 2, 3, 4, 9, 0, 0, 0}},
        {"text then int",
         [](QLChunk& c) {
             c.addString("hi");
             c.addInt(7);
         },
         {2, 0, 0, 0, 'h', 'i', 0, 0, 7, 0, 0, 0}},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(twoPass(tc.write), tc.expected) << tc.name;
}

TEST(QLChunk, CountingPassOnlyAdvances)
{
    QLChunk c;
    EXPECT_EQ(c.formatId, 0x0193A7DAu);
    EXPECT_EQ(c.tempo, 120.0f);
    EXPECT_EQ(c.sampleRate, 44100.0f);
    EXPECT_EQ(c.countOnly, 1);
    c.addString("abcde");
    // One length word plus two words for five characters.
    EXPECT_EQ(c.position, 3u);
    c.addString(static_cast<const char*>(nullptr));
    c.addInt(5);
    c.writeBytes("12345678", 8);
    // From 3, the null string adds its zero length word (4), the int one more (5) and eight raw
    // bytes two more (7).
    EXPECT_EQ(c.position, 7u);
    EXPECT_EQ(c.data, nullptr);
    EXPECT_EQ(c.failed, 0);
}

TEST(QLChunk, ReadsBackWhatWasWritten)
{
    QLChunk c;
    // The reads below must follow this order exactly, since the words carry no type marks.
    auto write = [](QLChunk& w) {
        w.addString("hi");
        w.addInt(7);
        w.addVal(-1);
        w.addFloat(-0.25f);
        w.add128Bit(QLBitfield128{{1, 2, 3, 4}});
        w.addString("");
        w.addString("longer text");
        w.addString("abcd", 4);
    };
    write(c);
    c.allocate();
    c.position = 0;
    write(c);
    c.position = 0;

    std::string s = "before";
    c.getString(s);
    EXPECT_EQ(s, "hi");
    EXPECT_EQ(c.getInt(), 7);
    // The word written as -1 is read twice: as unsigned it gives 4294967295, then stepBack returns
    // to it and it reads as -1 again.
    unsigned u = 0;
    c.getVal(u);
    EXPECT_EQ(u, 4294967295u);
    c.stepBack();
    int i = 0;
    c.getVal(i);
    EXPECT_EQ(i, -1);
    float f = 0;
    c.getVal(f);
    EXPECT_EQ(f, -0.25f);
    QLBitfield128 b = c.get128Bit();
    EXPECT_EQ(b.words[0], 1u);
    EXPECT_EQ(b.words[3], 4u);
    EXPECT_EQ(c.getString(), nullptr);  // a 0 length word
    char* text = c.getString();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "longer text");
    // The returned text is a new[] array that belongs to the caller.
    delete[] text;
    char raw[4];
    // Text added with an explicit size has no length word, so the reader must already know the
    // size, here 4.
    c.getString(raw, 4);
    EXPECT_EQ(std::memcmp(raw, "abcd", 4), 0);
    // Every word has been consumed: 2 + 1 + 1 + 1 + 4 + 1 + 4 + 1 = 15.
    EXPECT_EQ(c.position, c.heldWords);
    EXPECT_EQ(c.failed, 0);
}

TEST(QLChunk, EmptyLengthWordLeavesStdStringAlone)
{
    QLChunk c;
    attachBytes(c, {0, 0, 0, 0, 9, 0, 0, 0});
    std::string s = "kept";
    c.getString(s);
    EXPECT_EQ(s, "kept");
    EXPECT_EQ(c.position, 1u);
    EXPECT_EQ(c.getInt(), 9);
}

// An object writing a chunk-file header around its words, as the savers do.
TEST(QLChunk, HeaderCarriesTheCountedSize)
{
    QLLIB::setPresetVersion(4);
    QLChunk c;
    c.tempo = 98.5f;
    c.writeHeader(true);
    EXPECT_EQ(c.chunkVersion, 4);
    c.addString("abc");
    c.addInt(1);
    // The position is not reset here, unlike in twoPass. The second writeHeader has to go back to
    // the first word by itself, or the position would end at 16 instead of 8.
    c.allocate();
    c.writeHeader(true);
    c.addString("abc");
    c.addInt(1);
    ASSERT_EQ(c.position, 8u);

    QLChunk r;
    attachBytes(r, bytesOf(c, 8));
    r.readHeader();
    // The size counts the header too: 5 header words, 2 for "abc" and 1 for the int.
    EXPECT_EQ(r.size, 8u);
    EXPECT_EQ(r.chunkVersion, 4);
    EXPECT_EQ(r.tempo, 98.5f);
    EXPECT_EQ(r.sampleRate, 44100.0f);
    // With preset version 4 the header holds another format id than the one a new chunk starts
    // with.
    EXPECT_EQ(r.formatId, 0x018E48DAu);
    EXPECT_EQ(r.position, 5u);
}

struct BadReadCase {
    const char* name;
    Bytes words;
    std::function<void(QLChunk&)> read;
    // Refused reads still advance, so this can lie beyond the words held: three reads of a
    // one-word chunk end at 3.
    uint32_t positionAfter;
};

// Reads of ill-formed data stay inside the buffer (the sanitizer build checks the
// memory side), yield zeros or null, and flag the chunk.
TEST(QLChunk, ReadsOutsideTheWordsHeldAreRefused)
{
    const std::vector<BadReadCase> cases = {
        {"int past the end", {1, 0, 0, 0},
         [](QLChunk& c) {
             EXPECT_EQ(c.getInt(), 1);
             EXPECT_EQ(c.getInt(), 0);
             EXPECT_EQ(c.getFloat(), 0.0f);
         },
         3},
        {"128 bits with two words", {1, 0, 0, 0, 2, 0, 0, 0},
         [](QLChunk& c) {
             QLBitfield128 b = c.get128Bit();
             EXPECT_EQ(b.words[1], 2u);
             EXPECT_EQ(b.words[2], 0u);
         },
         4},
        {"string length larger than the rest", {200, 0, 0, 0, 'a', 'b', 'c', 'd'},
         [](QLChunk& c) { EXPECT_EQ(c.getString(), nullptr); }, 2},
        {"string length one byte too long", {5, 0, 0, 0, 'a', 'b', 'c', 'd'},
         [](QLChunk& c) {
             // Five bytes need two words and one is left. The string keeps its value and the
             // position stops at the end of the words held, as for the other bad lengths.
             std::string s = "kept";
             c.getString(s);
             EXPECT_EQ(s, "kept");
         },
         2},
        {"negative string length", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c', 'd'},
         [](QLChunk& c) { EXPECT_EQ(c.getString(), nullptr); }, 2},
        {"huge string length", {0xFC, 0xFF, 0xFF, 0x7F},
         [](QLChunk& c) { EXPECT_EQ(c.getString(), nullptr); }, 1},
        {"bytes past the end", {'a', 'b', 'c', 'd'},
         [](QLChunk& c) {
             char dst[12];
             // The filling shows that the 8 bytes the chunk cannot supply are set to zero, not
             // left as they were.
             std::memset(dst, 'x', sizeof dst);
             c.readNextBytes(dst, 12);
             EXPECT_EQ(std::memcmp(dst, "abcd\0\0\0\0\0\0\0\0", 12), 0);
         },
         3},
        {"step back before the start", {4, 0, 0, 0},
         [](QLChunk& c) {
             // The following read yields 0 instead of the stored 4, and one step back and one
             // forward bring the position to 0 again.
             c.stepBack();
             EXPECT_EQ(c.getInt(), 0);
         },
         0},
        {"empty chunk", {},
         [](QLChunk& c) {
             c.readHeader();
             EXPECT_EQ(c.size, 0u);
             EXPECT_EQ(c.formatId, 0u);
         },
         5},
    };
    for (const auto& tc : cases) {
        QLChunk c;
        attachBytes(c, tc.words);
        tc.read(c);
        EXPECT_EQ(c.failed, 1) << tc.name;
        EXPECT_EQ(c.position, tc.positionAfter) << tc.name;
    }
}

TEST(QLChunk, StoresPastTheCountedSizeAreRefused)
{
    QLChunk c;
    c.addInt(1);
    c.allocate();
    c.position = 0;
    c.addInt(1);
    // The block holds one word, so this and the stores after it must leave that word as it was.
    c.addInt(2);           // the writer's second pass adds more than it counted
    c.addString("abcdefgh");
    c.writeBytes("12345678", 8);
    EXPECT_EQ(c.failed, 1);
    EXPECT_EQ(c.heldWords, 1u);
    EXPECT_EQ(bytesOf(c, 1), (Bytes{1, 0, 0, 0}));
}

TEST(QLChunk, DetachLeavesTheWordsToTheirOwner)
{
    uint32_t* host = new uint32_t[2]{7, 8};
    {
        QLChunk c;
        c.attach(host, 2);
        EXPECT_EQ(c.getInt(), 7);
        c.detach();
        EXPECT_EQ(c.data, nullptr);
        EXPECT_EQ(c.getInt(), 0);
    }
    // If the chunk had freed the block at the end of its scope, this read and the delete[] below
    // would touch freed memory.
    EXPECT_EQ(host[1], 8u);
    delete[] host;

    QLChunk a;
    a.addInt(3);
    a.allocate();
    a.position = 0;
    a.addInt(3);
    QLChunk b(std::move(a));
    // The moved-from chunk gives up its pointer, so the block has a single owner.
    EXPECT_EQ(a.data, nullptr);
    b.position = 0;
    EXPECT_EQ(b.getInt(), 3);
}

// Random and truncated words fed to every reading operation: nothing may crash or
// touch memory outside the buffer (the sanitized build reports any such access).
TEST(QLChunk, FuzzedWordsNeverReadOutsideTheBuffer)
{
    // A fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937 rng(12345);
    for (int round = 0; round < 3000; ++round) {
        uint32_t words = rng() % 12;
        Bytes b(words * 4u);
        // About three bytes in four are below 16, which makes small, plausible lengths more likely
        // than evenly spread bytes would.
        for (auto& x : b)
            x = static_cast<unsigned char>(rng() % 4 == 0 ? rng() : rng() % 16);
        QLChunk c;
        attachBytes(c, b);
        for (int op = 0; op < 12; ++op) {
            switch (rng() % 10) {
            case 0: c.getInt(); break;
            case 1: c.getFloat(); break;
            case 2: delete[] c.getString(); break;
            case 3: {
                std::string s;
                c.getString(s);
                break;
            }
            case 4: c.get128Bit(); break;
            case 5: {
                char dst[64];
                // At most 63 bytes are asked for, so the destination itself cannot overflow.
                c.readNextBytes(dst, rng() % 64);
                break;
            }
            case 6: {
                char dst[64];
                c.getString(dst, static_cast<int>(rng() % 64));
                break;
            }
            case 7: c.stepBack(); break;
            case 8: c.readHeader(); break;
            default: {
                unsigned v;
                c.getVal(v);
            }
            }
        }
    }
    // The loop checks no values; the test fails through a crash or a sanitizer report.
    SUCCEED();
}

}  // namespace
