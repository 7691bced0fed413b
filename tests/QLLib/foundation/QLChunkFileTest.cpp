// Chunk files: the header, saving and loading any serialisable object, and the
// file-backed stream chunk. Files are checked with a small reader written here
// from the file format itself (little-endian words), not with the chunk classes.
#include "QLLib/foundation/QLChunkFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLStreamChunk.h"
#include "platform/macos/CFUserNotification.h"
#include "tests/support/TestSupport.h"

namespace {

using Bytes = std::vector<unsigned char>;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// The independent reader: word i of a file, little-endian.
uint32_t wordAt(const Bytes& b, size_t i)
{
    // There is no bounds check, so callers make sure that the file holds word i. Each byte is
    // widened to unsigned before shifting, since a set top bit shifted by 24 would not fit an int.
    return static_cast<uint32_t>(b[4 * i]) | (static_cast<uint32_t>(b[4 * i + 1]) << 8) |
           (static_cast<uint32_t>(b[4 * i + 2]) << 16) | (static_cast<uint32_t>(b[4 * i + 3]) << 24);
}

float floatAt(const Bytes& b, size_t i)
{
    uint32_t u = wordAt(b, i);
    float f;
    // Reinterprets the bits instead of converting the number: 0x42F00000 becomes 120.0.
    std::memcpy(&f, &u, sizeof f);
    return f;
}

void putWord(Bytes& b, uint32_t v)
{
    // Lowest byte first, whatever the host's byte order: 7 is stored as 07 00 00 00.
    for (int k = 0; k < 4; ++k)
        b.push_back(static_cast<unsigned char>(v >> (8 * k)));
}

// A chunk-file image built by hand from the format.
Bytes chunkFile(uint32_t sizeWord, uint32_t formatId, const std::vector<uint32_t>& body)
{
    Bytes b;
    // The size counts words, the five of the header included, so a body of two words needs 7. It
    // is taken from the caller unchecked, which lets tests build files whose size word lies.
    putWord(b, sizeWord);
    putWord(b, 4);
    putWord(b, 0x42F00000u);  // 120.0
    putWord(b, 0x472C4400u);  // 44100.0
    putWord(b, formatId);
    for (uint32_t w : body)
        putWord(b, w);
    return b;
}

// Writes the ints it holds; reads back as many as it was told to expect.
class IntsObject : public QLChunkableClass {
public:
    std::vector<int> values;
    // Kept apart from values, because a fresh object holds no ints and still has to know how many
    // to read.
    size_t expect = 2;
    std::string name = "unnamed";
    // What the chunk held when read() was called.
    uint32_t seenSize = 0, seenPosition = 0;
    int seenVersion = 0;
    float seenTempo = 0, seenRate = 0;
    // What read() returns, so a test can play an object that refuses its data.
    int result = 1;

    int read(QLChunk& c, bool skip) override
    {
        // Noted before the first getInt(), which would move the position.
        seenSize = c.size;
        seenPosition = c.position;
        seenVersion = c.chunkVersion;
        seenTempo = c.tempo;
        seenRate = c.sampleRate;
        std::vector<int> got;
        // The words are consumed even when skipping, so whatever follows in the chunk is still
        // found; skip only keeps them out of values.
        for (size_t i = 0; i < expect; ++i)
            got.push_back(c.getInt());
        if (!skip)
            values = got;
        return result;
    }
    void write(QLChunk& c) override
    {
        // Leaves the object unchanged, so a writer that calls this once to count and once to store
        // gets the same words both times.
        for (int v : values)
            c.addInt(v);
    }
    void setPresetName(const char* n) override { name = n; }
    const char* getPresetNamePtr() override { return name.c_str(); }
};

class ChunkFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These settings are global. The version appears as word 1 of every saved file and the
        // application name in the "no valid format" message, so the expected bytes and texts below
        // depend on them.
        QLLIB::setPresetVersion(4);
        QLLIB::setApplicationName("VYR2");
        macos::setPrintNotices(false);
        // Boxes recorded by an earlier test would otherwise be counted in this one.
        macos::clearShownBoxes();
    }
    void TearDown() override { macos::setPrintNotices(true); }

    std::vector<std::string> messages()
    {
        std::vector<std::string> out;
        for (const auto& box : macos::shownBoxes())
            out.push_back(box.message);
        return out;
    }

    size_t filesIn(const std::string& folder)
    {
        size_t n = 0;
        for (auto it = std::filesystem::directory_iterator(folder); it != std::filesystem::directory_iterator(); ++it)
            ++n;
        return n;
    }

    // The fixture is built anew for each test, so every test gets its own folder.
    TempDir dir;
};

TEST_F(ChunkFiles, SavedFileHasTheHeaderAndTheObjectWords)
{
    IntsObject obj;
    obj.values = {7, 8};
    std::string path = dir.file("My Preset.vyr");
    ASSERT_EQ(saveClassWithPath(&obj, path.c_str()), 1);
    // Saving also names the object after the file, without folder and extension.
    EXPECT_EQ(obj.name, "My Preset");

    // In words: size 7, version 4, 120.0, 44100.0, format id 0x018E48D9, then the object's 7 and
    // 8.
    const Bytes expected = {0x07, 0, 0, 0, 0x04, 0, 0, 0, 0x00, 0x00, 0xF0, 0x42, 0x00, 0x44,
                            0x2C, 0x47, 0xD9, 0x48, 0x8E, 0x01, 0x07, 0, 0, 0, 0x08, 0, 0, 0};
    Bytes b = readFile(path);
    EXPECT_EQ(b, expected);
    ASSERT_EQ(b.size(), 28u);
    // The size word counts words, not bytes: 7 * 4 = 28.
    EXPECT_EQ(wordAt(b, 0) * 4u, b.size());
    EXPECT_EQ(floatAt(b, 2), 120.0f);
    EXPECT_EQ(floatAt(b, 3), 44100.0f);
    EXPECT_EQ(filesIn(dir.path()), 4u) << "no temporary file is left beside the preset";
    EXPECT_TRUE(messages().empty());
}

TEST_F(ChunkFiles, LoadHandsTheObjectTheWordsAfterTheHeader)
{
    std::string path = dir.file("Bass.vyr");
    writeFile(path, chunkFile(7, 0x018E48D9u, {7, 8}));
    IntsObject obj;
    ASSERT_EQ(loadClassWithPath(&obj, path.c_str()), 1);
    EXPECT_EQ(obj.values, (std::vector<int>{7, 8}));
    // The size still includes the header, while the position already stands behind its five words.
    // An object that wants to know what is left must subtract one from the other.
    EXPECT_EQ(obj.seenSize, 7u);
    EXPECT_EQ(obj.seenVersion, 4);
    EXPECT_EQ(obj.seenTempo, 120.0f);
    EXPECT_EQ(obj.seenRate, 44100.0f);
    EXPECT_EQ(obj.seenPosition, 5u);
    EXPECT_EQ(obj.name, "Bass");

    // With a preset description following, the object still starts at word 5.
    writeFile(path, chunkFile(8, 0x018E48DAu, {11, 7, 8}));
    IntsObject described;
    // The extra word 11 is not stripped by the loader; the object receives it as its first word.
    described.expect = 3;
    ASSERT_EQ(loadClassWithPath(&described, path.c_str()), 1);
    EXPECT_EQ(described.values, (std::vector<int>{11, 7, 8}));
    EXPECT_TRUE(messages().empty());

    IntsObject refusing;
    // The object's refusal becomes the result of the load, and the name is not set because that
    // happens only after a successful read.
    refusing.result = 0;
    EXPECT_EQ(loadClassWithPath(&refusing, path.c_str()), 0);
    EXPECT_EQ(refusing.name, "unnamed");
}

struct LoadCase {
    const char* name;
    Bytes file;  // empty with noFile: no file at all
    bool noFile;
    bool message;  // "no valid format" shown once
};

TEST_F(ChunkFiles, ForeignOrDamagedFilesAreRefused)
{
    Bytes good = chunkFile(7, 0x018E48D9u, {7, 8});
    // Six whole words remain while the size word still says seven.
    Bytes truncated(good.begin(), good.begin() + 24);
    Bytes oddLength = good;
    oddLength.push_back(0);
    // A missing and an empty file are refused silently. Anything with content, even just 8 bytes,
    // must produce the message. The size word has to match the file exactly, so both a larger and
    // a smaller one are refused.
    const std::vector<LoadCase> cases = {
        {"missing file", {}, true, false},
        {"empty file", {}, false, false},
        {"foreign format id", chunkFile(7, 0x12345678u, {7, 8}), false, true},
        {"the default in-memory id", chunkFile(7, 0x0193A7DAu, {7, 8}), false, true},
        {"size word larger than the file", chunkFile(1000000, 0x018E48D9u, {7, 8}), false, true},
        {"size word 0xFFFFFFFF", chunkFile(0xFFFFFFFFu, 0x018E48D9u, {7, 8}), false, true},
        {"size word smaller than the file", chunkFile(6, 0x018E48D9u, {7, 8}), false, true},
        {"file cut after the header's size", truncated, false, true},
        {"length not whole words", oddLength, false, true},
        {"shorter than a header", Bytes(good.begin(), good.begin() + 8), false, true},
    };
    for (const auto& tc : cases) {
        // Cleared for each case, so that exactly one message, or none, can be expected.
        macos::clearShownBoxes();
        std::string path = dir.file("case.vyr");
        std::filesystem::remove(path);
        if (!tc.noFile)
            writeFile(path, tc.file);
        IntsObject obj;
        // Values that differ from the 7 and 8 in the files, so a read that should not have
        // happened would show.
        obj.values = {1, 2};
        EXPECT_EQ(loadClassWithPath(&obj, path.c_str()), 0) << tc.name;
        EXPECT_EQ(obj.values, (std::vector<int>{1, 2})) << tc.name << ": object untouched";
        EXPECT_EQ(obj.name, "unnamed") << tc.name;
        std::vector<std::string> shown = messages();
        if (tc.message)
            EXPECT_EQ(shown, std::vector<std::string>{"\t This is no valid VYR2 format!"}) << tc.name;
        else
            EXPECT_TRUE(shown.empty()) << tc.name;
    }
}

TEST_F(ChunkFiles, ShortPathsAreRefusedEverywhere)
{
    IntsObject obj;
    // A one-character path and a null path are both turned down before any message is shown.
    EXPECT_EQ(loadClassWithPath(&obj, "x"), 0);
    EXPECT_EQ(loadClassWithPath(&obj, nullptr), 0);
    QLStreamChunk w;
    w.openWrite("x");
    EXPECT_FALSE(w.file.isOpen());
    // writeMode stays 0, so the chunk does not take itself for an open writer.
    EXPECT_EQ(w.writeMode, 0);
    QLStreamChunk r;
    r.openRead("x");
    EXPECT_FALSE(r.file.isOpen());
    EXPECT_TRUE(messages().empty());
}

TEST_F(ChunkFiles, SaveFailureIsReportedAndKeepsTheOldFile)
{
    IntsObject obj;
    obj.values = {1, 2, 3};
    std::string missing = dir.file("no such folder/p.vyr");
    // The folder does not exist, so no file can be created. The message carries the full path, and
    // the object keeps its old name because the save did not succeed.
    EXPECT_EQ(saveClassWithPath(&obj, missing.c_str()), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{"saving preset to " + missing + " failed"});
    EXPECT_EQ(obj.name, "unnamed");

    // A write that fails half-way (the file size limit stands in for a full disk).
    std::string path = dir.file("old.vyr");
    Bytes old = chunkFile(7, 0x018E48D9u, {7, 8});
    writeFile(path, old);
    // 100 ints and the header make 105 words, or 420 bytes, well over the 64-byte limit set below.
    // The old file of 28 bytes is written before the limit applies.
    obj.values.assign(100, 5);
    macos::clearShownBoxes();
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, the write
    // returns an error that the code under test can handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, as a process without privileges could not raise the hard one
    // again.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int result = saveClassWithPath(&obj, path.c_str());
    // Limit and handler are restored before any check, so a failing check cannot leave them in
    // place for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(messages().size(), 1u);
    // The old preset survives byte for byte, so the target may not be truncated or overwritten
    // before the new data is complete.
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(filesIn(dir.path()), 4u) << "the partial file is removed";
}

TEST_F(ChunkFiles, SaveThenLoadRoundTrips)
{
    IntsObject obj;
    // The extremes of sign and size show that ints keep all 32 bits.
    obj.values = {-1, 0, 0x7FFFFFFF};
    std::string path = dir.file("a.b.vyr");
    ASSERT_EQ(saveClassWithPath(&obj, path.c_str()), 1);
    // Only the last extension is cut off, so a dot inside the name stays.
    EXPECT_EQ(obj.name, "a.b");
    obj.values = {1, 2, 3};
    ASSERT_EQ(saveClassWithPath(&obj, path.c_str()), 1);  // replaces the file
    IntsObject back;
    back.expect = 3;
    ASSERT_EQ(loadClassWithPath(&back, path.c_str()), 1);
    EXPECT_EQ(back.values, obj.values);
}

TEST_F(ChunkFiles, StreamChunkPatchesTheSizeWordWhenClosed)
{
    std::string path = dir.file("db.ql");
    {
        // The inner scope ends the stream's life before the file is read; its destructor closes
        // the file and fills in the final size.
        QLStreamChunk s;
        // A stream writes straight to the file and needs no counting pass beforehand.
        EXPECT_EQ(s.countOnly, 0);
        s.openWrite(path.c_str());
        ASSERT_TRUE(s.file.isOpen());
        EXPECT_EQ(s.writeMode, 1);
        s.addInt(1);
        s.addInt(2);
    }
    Bytes b = readFile(path);
    // Five header words and two ints make 7 words, or 28 bytes.
    ASSERT_EQ(b.size(), 28u);
    EXPECT_EQ(wordAt(b, 0), 7u);
    EXPECT_EQ(wordAt(b, 1), 4u);
    EXPECT_EQ(floatAt(b, 2), 120.0f);
    EXPECT_EQ(floatAt(b, 3), 44100.0f);
    EXPECT_EQ(wordAt(b, 4), 0x018E48D9u);
    EXPECT_EQ(wordAt(b, 5), 1u);
    EXPECT_EQ(wordAt(b, 6), 2u);

    // The buffered loader accepts what the stream chunk wrote.
    IntsObject obj;
    EXPECT_EQ(loadClassWithPath(&obj, path.c_str()), 1);
    EXPECT_EQ(obj.values, (std::vector<int>{1, 2}));
}

TEST_F(ChunkFiles, StreamChunkWordsAndStringsMatchTheMemoryChunk)
{
    // Takes the base class, so exactly the same calls run on the stream and on the memory chunk.
    // An empty and a null string are included because both must still take up their place in the
    // data.
    auto write = [](QLChunk& c) {
        c.addString("abcde");
        c.addString("");
        c.addString(static_cast<const char*>(nullptr));
        c.addFloat(-2.5f);
        c.addVal(0xFFFFFFFFu);
        c.add128Bit(QLBitfield128{{9, 8, 7, 6}});
        c.addString("wxyz", 4);
        c.writeBytes("12345678", 8);
        c.addString("last");
    };
    std::string path = dir.file("list.qlmp");
    {
        QLStreamChunk s;
        s.openWrite(path.c_str());
        write(s);
        // Closed explicitly to see the result, which a destructor could not report.
        EXPECT_TRUE(s.close());
        EXPECT_EQ(s.failed, 0);
    }
    Bytes b = readFile(path);
    // The memory chunk's two-pass writer gives the same words.
    QLChunk m;
    // The first pass only counts, allocate() then provides that many words, and the second pass
    // fills them. Both passes must make the same calls, or the count would not fit the data.
    m.writeHeader(false);
    write(m);
    m.allocate();
    m.writeHeader(false);
    write(m);
    const unsigned char* mp = reinterpret_cast<const unsigned char*>(m.data);
    // position counts words, hence the factor 4 for bytes.
    EXPECT_EQ(b, Bytes(mp, mp + m.position * 4u));
    // addString of five characters: length word, the bytes, three zero bytes.
    EXPECT_EQ(Bytes(b.begin() + 20, b.begin() + 32), (Bytes{5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0, 0, 0}));

    QLStreamChunk r;
    r.openRead(path.c_str());
    EXPECT_EQ(r.size, m.position);
    EXPECT_EQ(r.formatId, 0x018E48D9u);
    std::string s = "x";
    r.getString(s);
    EXPECT_EQ(s, "abcde");
    // An empty string comes back as null from this form, while the form with a std::string leaves
    // its argument alone, as the next read shows. Both still move past the entry, or the float
    // after them would be misread.
    EXPECT_EQ(r.getString(), nullptr);
    s = "kept";
    r.getString(s);
    EXPECT_EQ(s, "kept");
    EXPECT_EQ(r.getFloat(), -2.5f);
    unsigned u = 0;
    r.getVal(u);
    EXPECT_EQ(u, 0xFFFFFFFFu);
    QLBitfield128 bits;
    r.get128Bit(bits);
    EXPECT_EQ(bits.words[3], 6u);
    char raw[4];
    // The fixed-length form is compared with memcmp because the four characters fill the buffer
    // and leave no room for a terminator.
    r.getString(raw, 4);
    EXPECT_EQ(std::memcmp(raw, "wxyz", 4), 0);
    // The bytes arrive in file order without conversion, so they are compared as bytes and not as
    // a number.
    int native = r.readNext4Bytes();
    EXPECT_EQ(std::memcmp(&native, "1234", 4), 0);
    r.readNextBytes(raw, 4);
    EXPECT_EQ(std::memcmp(raw, "5678", 4), 0);
    char* last = r.getString();
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last, "last");
    // This form returns a new array that the caller must delete.
    delete[] last;
    EXPECT_EQ(r.failed, 0);
    // Reading past the end gives 0, which is also a valid value; only the failed flag tells the
    // two apart.
    EXPECT_EQ(r.getInt(), 0);  // past the end
    EXPECT_EQ(r.failed, 1);
}

TEST_F(ChunkFiles, StreamChunkWithoutAFileDoesNothingAndFlagsIt)
{
    QLStreamChunk s;
    // The open fails because the folder is missing. The calls that follow are dropped without harm
    // and leave the flag set, so a caller can write everything and check once.
    s.openWrite(dir.file("missing folder/db.ql").c_str());
    EXPECT_FALSE(s.file.isOpen());
    EXPECT_EQ(s.writeMode, 0);
    s.addInt(1);
    s.addString("text");
    EXPECT_EQ(s.failed, 1);

    QLStreamChunk r;
    r.openRead(dir.file("absent").c_str());
    EXPECT_EQ(r.getInt(), 0);
    EXPECT_EQ(r.getString(), nullptr);
    // Filled with 'x' to prove that a failed read zeroes the whole destination instead of leaving
    // old bytes in it.
    char dst[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    r.readNextBytes(dst, 8);
    EXPECT_EQ(std::memcmp(dst, "\0\0\0\0\0\0\0\0", 8), 0);
    EXPECT_EQ(r.failed, 1);
    // Closing without an open file counts as a failure.
    EXPECT_FALSE(r.close());
}

TEST_F(ChunkFiles, StreamChunkRefusesStringLengthsTheFileCannotHold)
{
    std::string path = dir.file("bad.ql");
    // The first body word is a string length of nearly 2 GB in a file of 36 bytes. The length must
    // be checked against what is left before memory is allocated or bytes are copied.
    writeFile(path, chunkFile(9, 0x018E48D9u, {0x7FFFFFF0u, 0x61616161u, 0xFFFFFFFFu, 1}));
    QLStreamChunk r;
    r.openRead(path.c_str());
    std::string s = "kept";
    r.getString(s);
    EXPECT_EQ(s, "kept");
    EXPECT_EQ(r.failed, 1);
    // If the reader had stayed behind the bad length, this would return 0x61616161.
    EXPECT_EQ(r.getInt(), 0) << "the reader stands at the end of the file";
}

TEST_F(ChunkFiles, FailedStreamWriteKeepsTheOldFile)
{
    std::string path = dir.file("db.ql");
    Bytes old = chunkFile(7, 0x018E48D9u, {7, 8});
    writeFile(path, old);
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 32;
    // Starts as true, so the expected false can only come from close().
    bool closed = true;
    {
        QLStreamChunk s;
        s.openWrite(path.c_str());
        // Set after opening, so the failure happens while writing and not while creating the file.
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        // 50000 ints are 200000 bytes, so data reaches the disk before close() and the error
        // occurs in the middle of writing.
        for (int i = 0; i < 50000; ++i)  // more than the stdio buffer holds
            s.addInt(i);
        // Closed while the limit still applies, because close() flushes the remaining data and
        // must see the error too.
        closed = s.close();
        setrlimit(RLIMIT_FSIZE, &saved);
    }
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(closed);
    EXPECT_EQ(readFile(path), old);
}

// An object that reads whatever the words say: counts, strings, floats, bit masks.
class GreedyReader : public QLChunkableClass {
public:
    int read(QLChunk& c, bool) override
    {
        int n = c.getInt();
        // The mask caps the rounds at 31 for every n, negative ones included, so random data
        // cannot make the test run endlessly.
        for (int i = 0; i < (n & 31); ++i) {
            // The string may be null, which delete[] accepts.
            delete[] c.getString();
            std::string s;
            c.getString(s);
            c.getFloat();
            c.get128Bit();
            char raw[16];
            // The cast keeps the remainder within 0 to 16, the size of raw. For -1 it gives
            // 4294967295 % 17 = 0, whereas a signed -1 % 17 would stay -1 and turn into a huge
            // count.
            c.readNextBytes(raw, static_cast<unsigned>(c.getInt()) % 17u);
        }
        return 1;
    }
    void write(QLChunk&) override {}
};

// Truncated and random files through the loader and the stream chunk: no crash, no
// access outside what was read from the file (checked by the sanitized build).
TEST_F(ChunkFiles, FuzzedFilesNeverReadOutsideTheData)
{
    // A fixed seed gives the same files on every run, so a failing round can be repeated.
    std::mt19937 rng(2024);
    std::string path = dir.file("fuzz.vyr");
    for (int round = 0; round < 400; ++round) {
        std::vector<uint32_t> body;
        size_t n = rng() % 24;
        // About a third of the words are arbitrary; the rest lie below 40 and so pass as
        // believable counts and string lengths, which leads the reader deeper into the data.
        for (size_t i = 0; i < n; ++i)
            body.push_back(rng() % 3 == 0 ? rng() : rng() % 40);
        // The size word is right to begin with, so files left undamaged get past the loader's
        // checks and reach the object.
        Bytes file = chunkFile(static_cast<uint32_t>(5 + n), rng() % 2 ? 0x018E48D9u : 0x018E48DAu, body);
        if (rng() % 3 == 0)
            file.resize(rng() % (file.size() + 1));  // truncated
        if (!file.empty() && rng() % 5 == 0)
            file[rng() % file.size()] ^= 0xFF;  // a damaged byte
        writeFile(path, file);
        GreedyReader reader;
        // The result is ignored, as some files are valid and others are not; what matters is that
        // neither kind causes a bad access.
        loadClassWithPath(&reader, path.c_str());
        QLStreamChunk stream;
        stream.openRead(path.c_str());
        // The stream reads the same file directly, including those the loader has just refused.
        reader.read(stream, false);
    }
    SUCCEED();
}

}  // namespace
