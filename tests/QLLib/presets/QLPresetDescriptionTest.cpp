// Preset descriptions: the exact chunk words, every stored version read back from
// a preset file that carries one in front of its state, malformed chunks, and the
// preset file path that must stay below the preset root.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLFileio.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/presets/QLPresetDescription.h"
#include "tests/support/TestSupport.h"

namespace {

// Runs both passes of a writer and returns the chunk holding its words.
void build(QLChunk& c, const std::function<void(QLChunk&)>& write)
{
    write(c);
    c.allocate();
    c.position = 0;
    write(c);
}

std::vector<uint32_t> wordsOf(const QLChunk& c) { return std::vector<uint32_t>(c.data, c.data + c.position); }

uint32_t textWord(const char* s)
{
    unsigned char b[4] = {0, 0, 0, 0};
    std::memcpy(b, s, std::min<size_t>(4, std::strlen(s)));
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

TEST(PresetDescription, CurrentChunkWordsAndReadBack)
{
    QLPresetDescription d;
    d.author = "Ann";
    d.tag1 = "dark";
    d.tag3 = "bass";
    d.rating = 3;
    d.folder = "Bank A";
    d.name = "not stored";
    d.info = "not stored";
    QLChunk c;
    build(c, [&](QLChunk& ch) { d.addToChunk(ch); });
    const std::vector<uint32_t> expected{11003, 3, textWord("Ann"), 4, textWord("dark"), 0, 4, textWord("bass"),
                                         0,     3, 6, textWord("Bank"), textWord(" A")};
    EXPECT_EQ(wordsOf(c), expected);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(c.data);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 4), (std::vector<unsigned char>{0xFB, 0x2A, 0x00, 0x00}));

    c.position = 0;
    QLPresetDescription r;
    r.getFromChunk(c);
    EXPECT_EQ(c.position, expected.size());
    EXPECT_EQ(r.author, "ANN");
    EXPECT_EQ(r.tag1, "DARK");
    EXPECT_EQ(r.tag2, "");
    EXPECT_EQ(r.tag3, "BASS");
    EXPECT_EQ(r.tag4, "");
    EXPECT_EQ(r.rating, 3);
    EXPECT_EQ(r.folder, "Bank A");
    EXPECT_EQ(r.name, "name");
    EXPECT_EQ(r.fileName, "name");
    EXPECT_EQ(r.info, "info");
}

// A preset file with a description in front of its state, in each layout the reader
// knows; the state's words must follow right where the description ends.
TEST(PresetDescription, EveryVersionInFrontOfAPreset)
{
    testsupport::TempDir tmp;
    struct Case {
        int version;
        bool name, tag4, folder;
    };
    const Case cases[] = {
        {10500, true, false, false}, {11000, true, false, false}, {11001, true, true, false},
        {11002, false, true, false}, {11003, false, true, true},  {12000, false, true, true},
    };
    const std::vector<int> state{5, 1, 4, 70413, 77};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.version);
        auto write = [&](QLChunk& ch) {
            ch.writeHeader(true);
            if (k.version == 11003) {
                QLPresetDescription d;
                d.author = "ann \xe9";
                d.tag1 = "dark";
                d.tag3 = "bass";
                d.tag4 = "x4";
                d.rating = 3;
                d.folder = "Bank A";
                d.addToChunk(ch);
            } else {
                ch.addInt(k.version);
                if (k.name)
                    ch.addString("Deep Bass");
                ch.addString("ann \xe9");
                ch.addString("dark");
                ch.addString("");
                ch.addString("bass");
                if (k.tag4)
                    ch.addString("x4");
                ch.addInt(3);
                if (k.folder)
                    ch.addString("Bank A");
            }
            for (int w : state)
                ch.addInt(w);
        };
        QLChunk out;
        write(out);
        out.allocate();
        write(out);
        std::string path = tmp.file("p" + std::to_string(k.version) + ".vyr");
        ASSERT_EQ(QLFileio::writetopath(path.c_str(), out.data, static_cast<int>(out.position * 4)), 1);

        int bytes = QLFileio::getFileSizeInBytes(path.c_str());
        ASSERT_EQ(bytes % 4, 0);
        uint32_t* words = new uint32_t[bytes / 4];
        ASSERT_EQ(QLFileio::readfrompath(path.c_str(), words, bytes), 1);
        QLChunk in;
        in.attach(words, static_cast<uint32_t>(bytes / 4));
        in.readHeader();
        EXPECT_EQ(in.formatId, QLChunk::kChunkFileWithDescriptionId);
        EXPECT_EQ(in.size * 4, static_cast<uint32_t>(bytes));
        QLPresetDescription r;
        r.getFromChunk(in);
        EXPECT_EQ(r.name, k.name ? "Deep Bass" : "name");
        EXPECT_EQ(r.author, "ANN \xe9");  // bytes above 127 keep their case
        EXPECT_EQ(r.tag1, "DARK");
        EXPECT_EQ(r.tag2, "");
        EXPECT_EQ(r.tag3, "BASS");
        EXPECT_EQ(r.tag4, k.tag4 ? "X4" : "UNTAGGED");
        EXPECT_EQ(r.rating, 3);
        EXPECT_EQ(r.folder, k.folder ? "Bank A" : "path");
        for (int w : state)
            EXPECT_EQ(in.getInt(), w);
        EXPECT_FALSE(in.failed);
    }
}

TEST(PresetDescription, EmptyLongAndMalformedFields)
{
    // A stored empty author keeps the default, upper-cased; a field longer than the
    // library's 511-character buffers is upper-cased whole.
    QLPresetDescription d;
    d.author = "";
    d.tag1 = std::string(600, 'a');
    QLChunk c;
    build(c, [&](QLChunk& ch) { d.addToChunk(ch); });
    c.position = 0;
    QLPresetDescription r;
    r.getFromChunk(c);
    EXPECT_EQ(r.author, "AUTHOR");
    EXPECT_EQ(r.tag1, std::string(600, 'A'));

    // Truncated after the author, and a length word far beyond the data: the record is
    // filled as far as the words go and nothing is read past them.
    struct Bad {
        std::vector<uint32_t> words;
        std::string author;
    };
    const Bad bad[] = {
        {{11003, 3, textWord("Ann")}, "ANN"},
        {{11003, 0x7FFFFFFFu, 0, 0}, "AUTHOR"},
        {{11003, 0x80000000u}, "AUTHOR"},
        {{}, "AUTHOR"},
    };
    for (const Bad& b : bad) {
        QLChunk t;
        uint32_t* w = new uint32_t[b.words.size() + 1];
        for (size_t i = 0; i < b.words.size(); ++i) {
            unsigned char* p = reinterpret_cast<unsigned char*>(w + i);
            for (int k = 0; k < 4; ++k)
                p[k] = static_cast<unsigned char>(b.words[i] >> (8 * k));
        }
        t.attach(w, static_cast<uint32_t>(b.words.size()));
        QLPresetDescription x;
        x.getFromChunk(t);
        EXPECT_EQ(x.author, b.author);
        EXPECT_EQ(x.folder, "path");
        EXPECT_TRUE(t.failed);
    }
}

TEST(PresetDescription, FilePathStaysBelowThePresetRoot)
{
    testsupport::TempDir tmp;
    QLLIB::setApplicationName("VYR2");
    struct Case {
        const char* root;  // null: no preference
        const char* folder;
        const char* fileName;
        const char* expected;  // "" when refused
    };
    const std::string longFolder(600, 'f');
    const Case cases[] = {
        {"/P", "Bass", "Deep", "/P/Bass/Deep"},
        {"/P/", "Bass", "Deep", "/P/Bass/Deep"},
        {"/P", "", "Deep", "/P/Deep"},
        {nullptr, "Bass", "Deep", "/buffer/Bass/Deep"},
        {"/P", "..", "Deep", ""},
        {"/P", "../x", "Deep", ""},
        {"/P", "Bass/../../etc", "Deep", ""},
        {"/P", "Bass", "../../etc/passwd", ""},
        {"/P", "Bass", "..", ""},
        {"/P", "a\\b", "Deep", ""},
        {"/P", longFolder.c_str(), "Deep", ""},  // does not fit the 512-byte buffer
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.folder) + " | " + k.fileName);
        if (k.root)
            setkeyvalue("presetpath0", k.root);
        QLPresetDescription d;
        d.folder = k.folder;
        d.fileName = k.fileName;
        char path[QLPresetDescription::kPathSize];
        std::strcpy(path, "/buffer");
        if (!k.root) {
            testsupport::TempDir fresh;  // preferences without "presetpath0"
            EXPECT_EQ(d.createFilePath(path), 1);
        } else {
            EXPECT_EQ(d.createFilePath(path), k.expected[0] ? 1 : 0);
        }
        EXPECT_STREQ(path, k.expected);
    }

    // A larger buffer takes a longer path when its size is given.
    setkeyvalue("presetpath0", "/P");
    QLPresetDescription d;
    d.folder = std::string(600, 'f');
    d.fileName = "Deep";
    std::vector<char> big(2048, 0);
    EXPECT_EQ(d.createFilePath(big.data(), big.size()), 1);
    EXPECT_EQ(std::string(big.data()), "/P/" + d.folder + "/Deep");
}

}  // namespace
