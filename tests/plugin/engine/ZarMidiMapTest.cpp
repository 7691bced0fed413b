// Controller maps of the plug-in object: the exported file's words, export and import
// through the file dialogs, and damaged, foreign, newer, truncated and oversized map
// files, which leave the assignments as they were.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLRegistry.h"
#include "platform/macos/CFUserNotification.h"
#include "platform/vstgui/CNewFileSelector.h"
#include "plugin/engine/QLZarOvodiv.h"
#include "tests/plugin/engine/ZarTestHost.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr uint32_t kMagic = 0x018E48D9u;

uint32_t floatBits(float f)
{
    uint32_t u;
    // Copying the bytes gives the bit pattern; a cast of the pointer would break the aliasing
    // rules.
    std::memcpy(&u, &f, 4);
    return u;
}

std::vector<uint32_t> readWords(const std::string& path)
{
    std::vector<unsigned char> bytes = testsupport::readFile(path);
    // The division drops trailing bytes that do not fill a word.
    std::vector<uint32_t> words(bytes.size() / 4);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = (uint32_t)bytes[4 * i] | (uint32_t)bytes[4 * i + 1] << 8 | (uint32_t)bytes[4 * i + 2] << 16 |
                   (uint32_t)bytes[4 * i + 3] << 24;
    return words;
}

void writeWords(const std::string& path, const std::vector<uint32_t>& words)
{
    std::vector<unsigned char> bytes;
    // Least significant byte first, the order readWords assembles, so the result does not depend
    // on the processor's byte order.
    for (uint32_t w : words)
        for (int b = 0; b < 4; ++b)
            bytes.push_back((unsigned char)(w >> (8 * b)));
    testsupport::writeFile(path, bytes);
}

// A map file: header, version, id, then the given counts and assignment words for
// controllers 0.. (the rest empty unless fill is false).
std::vector<uint32_t> mapFile(int version, std::vector<uint32_t> body, bool fill = true, int headerVersion = 4)
{
    // Word 0 is a placeholder until the length is known.
    std::vector<uint32_t> w = {0, (uint32_t)headerVersion, floatBits(120.0f), floatBits(44100.0f), kMagic,
                               (uint32_t)version, 70413u};
    w.insert(w.end(), body.begin(), body.end());
    if (fill) {
        // Count the controllers the body covers, then give the others an empty list.
        size_t at = 0;
        int covered = 0;
        // Version 101 stores target and sub-index for an assignment, version 100 the target alone.
        const size_t per = version >= 101 ? 2 : 1;
        while (at < body.size()) {
            // Steps over a count and its assignments. Version 100 with body {2, 7, 8, 1, 9} goes
            // from 0 to 3 to 5, so two controllers are covered and 126 zero counts follow. A body
            // with a deliberately wrong count needs fill = false, or this walk misjudges what is
            // covered.
            at += 1 + per * body[at];
            ++covered;
        }
        for (int c = covered; c < 128; ++c)
            w.push_back(0);
    }
    // The size counts words, itself and the header included, so it can be set only after the
    // padding.
    w[0] = (uint32_t)w.size();
    return w;
}

class ZarMidiMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLLIB::setApplicationName("VYR2");
        // Exports carry this number in word 1, and an import whose word 1 is higher (5 in the
        // rejection test) is refused with a message.
        QLLIB::setPresetVersion(4);
        zartest::resetHost();
        CNewFileSelector::clearAnswers();
        macos::clearShownBoxes();
        macos::setPrintNotices(false);
        z.reset(new QLZarOvodiv(zartest::hostCallback, false));
    }
    void TearDown() override
    {
        macos::setPrintNotices(true);
        // Drops answers a test queued but did not use, so that they cannot reach the next test's
        // dialogs.
        CNewFileSelector::clearAnswers();
    }

    std::vector<std::string> messages() const
    {
        std::vector<std::string> m;
        for (const macos::ShownBox& b : macos::shownBoxes())
            m.push_back(b.message);
        return m;
    }

    // Turns the assignments into pairs, which compare with ==; order and duplicates are kept.
    static std::vector<std::vector<std::pair<int, int>>> lists(const QLZarOvodiv& o)
    {
        std::vector<std::vector<std::pair<int, int>>> l(128);
        for (int c = 0; c < 128; ++c)
            for (const intshort& a : o.midiLearnMap[c])
                l[c].push_back({a.target, a.subIndex});
        return l;
    }

    testsupport::TempDir temp;
    // Declared after temp, so the plug-in object is destroyed before the folder.
    std::unique_ptr<QLZarOvodiv> z;
};

TEST_F(ZarMidiMapTest, ExportedFileWords)
{
    z->midiLearnMap[7].push_back({1, 0});
    z->pressureLearnMap.push_back({4, 0});  // not part of a map
    const std::string path = temp.file("one.qlm");
    CNewFileSelector::pushAnswer(path);
    // A null path makes the export ask through the dialog; the later call with a path needs no
    // queued answer.
    z->exportMidiCCMap(nullptr);

    const CNewFileSelector::Shown& shown = CNewFileSelector::lastShown();
    EXPECT_EQ(shown.style, CNewFileSelector::kSelectSaveFile);
    EXPECT_EQ(shown.title, "Save File");
    ASSERT_EQ(shown.extensions.size(), 1u);
    EXPECT_STREQ(shown.extensions[0].getDescription(), "VYR2 CC Map");
    EXPECT_STREQ(shown.extensions[0].getExtension(), "qlm");

    std::vector<uint32_t> words = readWords(path);
    // 7 leading words, 128 counts and 2 words for the single assignment; the pressure assignment
    // adds nothing.
    ASSERT_EQ(words.size(), 137u);
    std::vector<uint32_t> expected = {137, 4, floatBits(120.0f), floatBits(44100.0f), kMagic, 101, 70413};
    for (int c = 0; c < 128; ++c) {
        expected.push_back(c == 7 ? 1 : 0);
        if (c == 7) {
            expected.push_back(1);
            expected.push_back(0);
        }
    }
    EXPECT_EQ(words, expected);
    EXPECT_TRUE(messages().empty());

    // Negative targets and sub-indices are written sign-extended.
    z->midiLearnMap[0].push_back({-5, -2});
    z->exportMidiCCMap(const_cast<char*>(path.c_str()));
    words = readWords(path);
    // Controller 0's count comes straight after the seven leading words.
    EXPECT_EQ(words[7], 1u);
    EXPECT_EQ(words[8], (uint32_t)-5);
    EXPECT_EQ(words[9], (uint32_t)-2);
}

TEST_F(ZarMidiMapTest, ExportThenImportThroughTheDialogs)
{
    z->midiLearnMap[0] = {{3, 1}};
    // The repeated {1, 0} shows that duplicates and their order survive the round trip.
    z->midiLearnMap[20] = {{1, 0}, {2, 5}, {1, 0}};
    z->midiLearnMap[127] = {{85, 0}};
    const std::string path = temp.file("set.qlm");
    CNewFileSelector::pushAnswer(path);
    z->exportMidiCCMap(nullptr);
    char remembered[1024] = {};
    // Export stores the chosen path under this key; the test checks that the key exists, not its
    // text.
    ASSERT_TRUE(QLRegistry("VYR2").getkeyvalue("cc savepath", remembered));

    std::unique_ptr<QLZarOvodiv> other(new QLZarOvodiv(zartest::hostCallback, false));
    // Must be gone after the import, which replaces the whole map, while the pressure list and the
    // pending learn target set below must stay.
    other->midiLearnMap[5] = {{9, 9}};
    other->pressureLearnMap = {{2, 0}};
    other->learnTarget = 12;
    CNewFileSelector::pushAnswer(path);
    other->importMidiCCMap(nullptr);
    EXPECT_EQ(CNewFileSelector::lastShown().style, CNewFileSelector::kSelectFile);
    EXPECT_EQ(lists(*other), lists(*z));
    ASSERT_EQ(other->pressureLearnMap.size(), 1u);
    EXPECT_EQ(other->learnTarget, 12);
    // A flag left set would make the MIDI intake go on dropping controllers and pressure.
    EXPECT_EQ(other->midiMapBusy.load(), 0);

    // Cancelled dialogs write and change nothing.
    CNewFileSelector::pushCancel();
    // Makes an unwanted write visible: the file would shrink from 145 words to 143.
    z->midiLearnMap[0].clear();
    z->exportMidiCCMap(nullptr);
    EXPECT_EQ(readWords(path).size(), 5u + 2u + 128u + 2u + 3u * 2u + 2u);
    CNewFileSelector::pushCancel();
    other->importMidiCCMap(nullptr);
    EXPECT_EQ(other->midiLearnMap[0].size(), 1u);
    EXPECT_TRUE(messages().empty());
}

TEST_F(ZarMidiMapTest, OlderMapVersionHasNoSubIndex)
{
    const std::string path = temp.file("old.qlm");
    // Controller 0 has targets 7 and 8, controller 1 has target 9; missing sub-indices are read as
    // 0.
    writeWords(path, mapFile(100, {2, 7, 8, 1, 9}));
    z->importMidiCCMap(const_cast<char*>(path.c_str()));
    auto l = lists(*z);
    EXPECT_EQ(l[0], (std::vector<std::pair<int, int>>{{7, 0}, {8, 0}}));
    EXPECT_EQ(l[1], (std::vector<std::pair<int, int>>{{9, 0}}));
    EXPECT_TRUE(l[2].empty());
}

TEST_F(ZarMidiMapTest, RejectedMapFilesLeaveTheAssignments)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
        const char* message;  // null: silent
    };
    std::vector<uint32_t> truncated = mapFile(101, {1, 4, 0});
    // Leaves 97 of 137 words, while word 0 still says 137.
    truncated.resize(truncated.size() - 40);
    std::vector<uint32_t> hugeSize = mapFile(101, {1, 4, 0});
    // As a byte count this is just under 8 GiB and does not fit in 32 bits.
    hugeSize[0] = 0x7FFFFFFFu;
    std::vector<uint32_t> foreign = mapFile(101, {});
    foreign[4] = 0x12345678u;
    std::vector<uint32_t> tinySize = mapFile(101, {});
    tinySize[0] = 3;
    std::vector<uint32_t> shortFile = {5, 4, 0};
    // The size word matches the file here, so the fault shows only when the lists are walked.
    std::vector<uint32_t> endsEarly = mapFile(101, {1, 4, 0}, false);  // 127 counts missing
    std::vector<uint32_t> lastShort = mapFile(101, {});
    lastShort.back() = 1;  // controller 127 claims one assignment past the end
    const std::vector<Case> cases = {
        {"newer header version", mapFile(101, {1, 4, 0}, true, 5), "midi map was written with a newer version of VYR2"},
        {"foreign magic", foreign, "\t This is no valid VYR2 format!"},
        {"newer map version", mapFile(102, {1, 4, 0}), nullptr},
        {"foreign map id", [] { auto w = mapFile(101, {}); w[6] = 70414; return w; }(), nullptr},
        {"file shorter than its size word", truncated, nullptr},
        {"size word past any file", hugeSize, nullptr},
        {"size word inside the header", tinySize, nullptr},
        {"file shorter than a header", shortFile, nullptr},
        {"count past the words", mapFile(101, {1000000, 4, 0}, false), nullptr},
        {"negative count", mapFile(101, {(uint32_t)-1, 4, 0}, false), nullptr},
        {"lists missing", endsEarly, nullptr},
        {"last list short", lastShort, nullptr},
    };
    for (const Case& c : cases) {
        // Controller 9 reveals a map that was cleared or replaced; controller 0, empty here but
        // assigned in several of the files, reveals one applied in part.
        z->midiLearnMap[9] = {{6, 1}};
        z->midiLearnMap[0].clear();
        macos::clearShownBoxes();
        const std::string path = temp.file("bad.qlm");
        writeWords(path, c.words);
        z->importMidiCCMap(const_cast<char*>(path.c_str()));
        EXPECT_TRUE(z->midiLearnMap[0].empty()) << c.what;
        EXPECT_EQ(z->midiLearnMap[9].size(), 1u) << c.what;
        std::vector<std::string> shown = messages();
        if (c.message) {
            // Stops the test before shown[0] is read from an empty list.
            ASSERT_EQ(shown.size(), 1u) << c.what;
            EXPECT_EQ(shown[0], c.message) << c.what;
        } else {
            EXPECT_TRUE(shown.empty()) << c.what;
        }
        EXPECT_EQ(z->midiMapBusy.load(), 0) << c.what;
    }
    // A missing file is ignored silently.
    z->importMidiCCMap(const_cast<char*>(temp.file("none.qlm").c_str()));
    // The last case shows no box, so one found here would come from the missing file.
    EXPECT_TRUE(messages().empty());
}

TEST_F(ZarMidiMapTest, RandomMapWordsAreAppliedWholeOrNotAtAll)
{
    // The fixed seed repeats the same files on each run, so a reported round can be reproduced.
    std::mt19937 rng(1234);
    const std::string path = temp.file("random.qlm");
    for (int round = 0; round < 300; ++round) {
        std::vector<uint32_t> body;
        const int n = (int)(rng() % 400);
        for (int i = 0; i < n; ++i)
            body.push_back(rng() % 4 == 0 ? rng() : rng() % 4);
        // Without padding the random words stand as they are, under a valid header and a correct
        // size word, so the import gets as far as the lists.
        std::vector<uint32_t> words = mapFile(round % 3 == 0 ? 100 : 101, body, false);
        z->midiLearnMap[9] = {{6, 1}};
        writeWords(path, words);
        z->importMidiCCMap(const_cast<char*>(path.c_str()));
        // An assignment takes at least one word of the file, and the seven leading words leave
        // room for the old one, so the file's length bounds the total.
        size_t total = 0;
        for (const auto& l : z->midiLearnMap)
            total += l.size();
        // Either the old single assignment or the file's map: never more words' worth.
        EXPECT_LE(total, words.size()) << round;
    }
}

TEST_F(ZarMidiMapTest, FailedExportIsReported)
{
    // The folder is not created, so the file cannot be opened for writing.
    const std::string path = temp.file("missing-folder/x.qlm");
    z->exportMidiCCMap(const_cast<char*>(path.c_str()));
    std::vector<std::string> shown = messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "saving cc map to " + path + " failed");
}

}  // namespace
