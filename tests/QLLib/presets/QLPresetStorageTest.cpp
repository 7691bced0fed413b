// The preset database over preset folders built here: direct scans, the cache file
// "db.ql" written and read back, tag and author lists, rewriting a preset's
// description, and hostile database files and descriptions that must never reach
// outside the preset root.
#include "QLLib/presets/QLPresetStorage.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLRegistry.h"
#include "platform/macos/CFUserNotification.h"
#include "tests/QLLib/presets/PresetTestFiles.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace presettest;
using testsupport::makeDirs;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// Each record in the database file starts with this word; kEnd stands in the same place after the
// last record.
constexpr uint32_t kRecord = 0x033E0F05u;
constexpr uint32_t kEnd = 0x26884361u;

// Entries of a folder in the order the directory returns them, without '.' names.
std::vector<std::string> listed(const std::string& path, bool folders)
{
    // The names are left unsorted on purpose: the storage numbers its records in directory order,
    // and the tests compare them one by one with this list.
    std::vector<std::string> out;
    DIR* d = opendir(path.c_str());
    if (!d)
        return out;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        struct stat st;
        std::string full = path + "/" + e->d_name;
        // lstat does not follow links, so a symbolic link counts neither as a folder nor as a file
        // and is left out.
        if (lstat(full.c_str(), &st) != 0)
            continue;
        if (folders ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode))
            out.push_back(e->d_name);
    }
    closedir(d);
    return out;
}

// Cuts at the last dot only. Without a dot, rfind gives npos and substr returns the whole name.
std::string withoutExtension(const std::string& s) { return s.substr(0, s.rfind('.')); }

// Changes a to z only, so bytes above 127 stay as they are whatever the locale.
std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return s;
}

// Takes the count separately because the record arrays have spare entries behind the ones in use.
std::vector<std::string> texts(const QLTagRecord* records, unsigned n)
{
    std::vector<std::string> out;
    for (unsigned i = 0; i < n; ++i)
        out.push_back(records[i].text);
    return out;
}

// A db.ql record as words.
Words dbRecord(const std::vector<std::string>& strings, int rating)
{
    // The strings go in the order file name, folder, author and tag 1 to tag 4, followed by the
    // rating. An empty string still takes one word, its zero length.
    Words w{kRecord};
    for (const std::string& s : strings)
        append(w, chunkString(s));
    w.push_back(static_cast<uint32_t>(rating));
    return w;
}

Words dbFile(const std::vector<Words>& records, bool withEnd = true)
{
    // The body opens with the word 1 before the first record, so records begin at word 6 of the
    // file, after the five header words.
    Words body{1};
    for (const Words& r : records)
        append(body, r);
    if (withEnd)
        body.push_back(kEnd);
    return presetFile(body);
}

class PresetStorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        macos::setPrintNotices(false);
        macos::clearShownBoxes();
        root = dir.file("Presets");
        makeDirs(root);
        // The storage finds its folder through this preference, so it has to be set before a test
        // scans, reads or writes anything.
        setkeyvalue("presetpath0", root.c_str());
    }
    void TearDown() override { macos::setPrintNotices(true); }

    void preset(const std::string& rel, const Words& words) { writeFile(root + "/" + rel, toBytes(words)); }

    TempDir dir;
    std::string root;
};

// A preset without a description gets default author and tags. The displayed name is upper-cased,
// while fileName keeps its case, since it has to lead back to the file.
TEST_F(PresetStorageTest, ReadDirectOnePlainPreset)
{
    makeDirs(root + "/Bass");
    preset("Bass/deep.vyr", presetFile({1, 2, 3}));
    QLPresetStorage s;
    s.readDirect();
    ASSERT_EQ(s.descriptionCount, 1u);
    const QLPresetDescription& d = s.descriptions[0];
    EXPECT_EQ(d.name, "DEEP");
    EXPECT_EQ(d.fileName, "deep");
    EXPECT_EQ(d.folder, "Bass");
    EXPECT_EQ(d.author, "NOAUTHOR");
    EXPECT_EQ((std::vector<std::string>{d.tag1, d.tag2, d.tag3, d.tag4}),
              (std::vector<std::string>(4, "UNTAGGED")));
    EXPECT_EQ(d.rating, 0);
    EXPECT_EQ(d.index, 0);
    // All four tags are the same text, which gives a single tag record that lists preset 0 once,
    // not four times.
    ASSERT_EQ(s.tagCount, 1u);
    EXPECT_EQ(s.tags[0].text, "UNTAGGED");
    EXPECT_EQ(s.tags[0].presets, std::vector<unsigned>{0});
    ASSERT_EQ(s.authorCount, 1u);
    EXPECT_EQ(s.authors[0].text, "NOAUTHOR");
    EXPECT_EQ(s.authors[0].presets, std::vector<unsigned>{0});
    EXPECT_EQ(s.sortedByName, std::vector<unsigned>{0});
    EXPECT_EQ(g__storage, &s);
    // The expected pointer is the address of the storage itself and not an entry of descriptions,
    // so after a scan it stands for no record.
    EXPECT_EQ(s.currentDescription, reinterpret_cast<QLPresetDescription*>(&s));
    EXPECT_EQ(s.selectedPosition, -1);
}

// The scan looks exactly one level below the root: files in the root and in nested folders are
// left out, and an empty folder adds nothing. Five of the files made here become records.
TEST_F(PresetStorageTest, ReadDirectOverATree)
{
    for (const char* f : {"New", "Bass", "Keys", "Empty", "Keys/Nested"})
        makeDirs(root + "/" + f);
    QLPresetDescription old;
    old.author = "ann";
    old.tag1 = "dark";
    old.tag2 = "Pad";
    old.rating = 4;
    old.folder = "Old";
    preset("New/Moody.vyr", presetFile({7}, &old));
    preset("Bass/deep.vyr", presetFile({1}));
    preset("Keys/Deep.vyr", presetFile({2}));
    preset("Keys/alpha.vyr", presetFile({3}));
    preset("Keys/Nested/hidden.vyr", presetFile({4}));  // two levels down: not a bank entry
    preset("Keys/foreign.vyr", Words{8, 4, 0, 0, 0x12345678u, 0, 0, 0});
    writeFile(root + "/Keys/tiny.vyr", Bytes{1, 2, 3});
    Words cutDescribed = presetFile({9, 9}, &old);
    // Eight words are the header, the description's version and the author "ann", so the file ends
    // before the first tag. It still counts as a preset and must get a record.
    cutDescribed.resize(8);
    preset("Keys/cut.vyr", cutDescribed);
    preset("loose.vyr", presetFile({5}));  // in the root itself: no bank

    // Expected records: bank folders and their files in listing order.
    std::vector<std::pair<std::string, std::string>> expected;
    for (const std::string& folder : listed(root, true))
        for (const std::string& file : listed(root + "/" + folder, false))
            if (file != "foreign.vyr" && file != "tiny.vyr")
                expected.push_back({folder, file});

    QLPresetStorage s;
    s.readDirect();
    EXPECT_EQ(invalidFormatBoxes(), 0) << "the direct scan skips foreign files silently";
    // Has to stop the test on a mismatch, because the loop below uses the same index for the
    // expected list.
    ASSERT_EQ(s.descriptionCount, expected.size());
    for (unsigned i = 0; i < s.descriptionCount; ++i) {
        const QLPresetDescription& d = s.descriptions[i];
        SCOPED_TRACE(expected[i].second);
        EXPECT_EQ(d.folder, expected[i].first);
        EXPECT_EQ(d.fileName, withoutExtension(expected[i].second));
        EXPECT_EQ(d.name, upper(withoutExtension(expected[i].second)));
        EXPECT_EQ(d.index, static_cast<int>(i));
        if (expected[i].second == "Moody.vyr") {
            EXPECT_EQ(d.folder, "New") << "where the file lies wins over its description";
            EXPECT_EQ(d.author, "ANN");
            EXPECT_EQ(d.tag1, "DARK");
            EXPECT_EQ(d.tag2, "PAD");
            EXPECT_EQ(d.rating, 4);
        }
    }
    // names sorted byte-wise; deep and Deep both became DEEP
    std::vector<std::string> sorted;
    // sortedByName holds indices into descriptions, which themselves stay in directory order.
    for (unsigned i : s.sortedByName)
        sorted.push_back(s.descriptions[i].name);
    std::vector<std::string> names = sorted;
    // std::sort compares the strings byte by byte, which is the order the storage has to produce.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(sorted, names);
    EXPECT_EQ(std::count(sorted.begin(), sorted.end(), "DEEP"), 2);
}

TEST_F(PresetStorageTest, DatabaseFileWrittenAndReadBack)
{
    makeDirs(root + "/Bass");
    makeDirs(root + "/Pads");
    preset("Bass/deep.vyr", presetFile({1}));
    preset("Bass/wide.vyr", presetFile({2}));
    QLPresetDescription d;
    d.author = "ann";
    d.tag1 = "soft";
    d.tag4 = "warm";
    d.rating = 2;
    preset("Pads/Cloud.vyr", presetFile({3}, &d));
    preset("Pads/junk.vyr", Words{8, 4, 0, 0, 0x1234u, 0, 0, 0});
    preset("Pads/junk2.vyr", Words{8, 4, 0, 0, 0x5678u, 0, 0, 0});

    // Expected records in listing order; plain presets draw their third tag from
    // the shared generator, one draw each.
    QLLIB::setRandStart(4242);
    // The draw is scaled by 3.3 and cut to an integer to pick an entry. For example, 0.5 gives
    // 1.65 and so "Nice", while "Fett" needs a draw of about 0.91 or more.
    const char* const moods[] = {"Grob", "Nice", "Komisch", "Fett"};
    Words body{1};
    std::vector<std::vector<std::string>> records;
    for (const std::string& folder : listed(root, true)) {
        for (const std::string& file : listed(root + "/" + folder, false)) {
            // Skipped before any draw, because a foreign file takes no number from the generator.
            // A draw here would shift the third tag of the plain presets that follow.
            if (file.rfind("junk", 0) == 0)
                continue;
            // The file keeps the name with its extension. A plain preset gets a fixed author and
            // its folder as first tag here, unlike in a direct scan, where these fields read
            // NOAUTHOR and UNTAGGED.
            std::vector<std::string> r;
            if (file == "Cloud.vyr")
                r = {file, folder, "ANN", "SOFT", "", "", "WARM"};
            else
                r = {file, folder, "Quarnelight", folder, "", moods[static_cast<int>(3.3 * QLLIB::getRandValue(0))], ""};
            records.push_back(r);
            append(body, dbRecord(r, file == "Cloud.vyr" ? 2 : 0));
        }
    }
    body.push_back(kEnd);
    Words expected = presetFile(body);

    // Starting from the same seed again makes the writer draw the same numbers as the loop above.
    // This works only while both visit the files in the same order.
    QLLIB::setRandStart(4242);
    QLPresetStorage writer;
    writer.createDatabaseFile();
    EXPECT_EQ(writer.descriptionCount, 0u) << "writing the file leaves the records alone";
    EXPECT_EQ(invalidFormatBoxes(), 2) << "one box per foreign file";
    EXPECT_EQ(toWords(readFile(root + "/db.ql")), expected);

    QLPresetStorage reader;
    reader.readDatabaseFile();
    ASSERT_EQ(reader.descriptionCount, records.size());
    for (unsigned i = 0; i < reader.descriptionCount; ++i) {
        const QLPresetDescription& r = reader.descriptions[i];
        const std::vector<std::string>& w = records[i];
        SCOPED_TRACE(w[0]);
        // The name read back still has its extension and its case, as the database stores it; only
        // fileName is matched to the file and shortened.
        EXPECT_EQ((std::vector<std::string>{r.name, r.folder, r.author, r.tag1, r.tag2, r.tag3, r.tag4}), w);
        EXPECT_EQ(r.fileName, withoutExtension(w[0])) << "the listed name finds the file again";
        EXPECT_EQ(r.info, "info");
    }
    EXPECT_GT(reader.tagCount, 0u);
    // Reading the database builds the tag lists but not the name order, which a direct scan does
    // fill.
    EXPECT_TRUE(reader.sortedByName.empty());
}

// With no presets the file is five header words, the leading 1 and the end marker. The first word
// says 7, so it counts itself.
TEST_F(PresetStorageTest, EmptyRootGivesSevenWords)
{
    QLPresetStorage s;
    s.createDatabaseFile();
    EXPECT_EQ(readFile(root + "/db.ql"),
              toBytes({7, static_cast<uint32_t>(QLLIB::getPresetVersion()), floatBits(120.0f), floatBits(44100.0f),
                       kPlain, 1, kEnd}));
    Bytes b = readFile(root + "/db.ql");
    // Compares plain bytes as well, which pins the low-byte-first order without relying on
    // toBytes.
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), (Bytes{7, 0, 0, 0}));
    EXPECT_EQ(Bytes(b.begin() + 16, b.end()), (Bytes{0xD9, 0x48, 0x8E, 0x01, 1, 0, 0, 0, 0x61, 0x43, 0x88, 0x26}));
}

TEST_F(PresetStorageTest, WithoutAPresetRootNothingIsScannedOrWritten)
{
    makeDirs(root + "/Bass");
    preset("Bass/deep.vyr", presetFile({1}));
    // An empty preference counts as no root. The preset made above would be found if the storage
    // still used the old folder.
    setkeyvalue("presetpath0", "");
    QLPresetStorage s;
    s.readDirect();
    s.createDatabaseFile();
    s.readDatabaseFile();
    EXPECT_EQ(s.descriptionCount, 0u);
    EXPECT_TRUE(readFile(root + "/db.ql").empty());
}

// Adding the same preset to the same tag twice returns 0 the second time and leaves one entry. The
// tag text is compared exactly, so case matters and even an empty text gets a record.
TEST_F(PresetStorageTest, AddTagToList)
{
    QLPresetStorage s;
    EXPECT_EQ(s.addTagToList(5, "Bass", true), 1);
    EXPECT_EQ(s.addTagToList(5, "Bass", true), 0);
    EXPECT_EQ(s.tags[0].presets, std::vector<unsigned>{5});
    EXPECT_EQ(s.addTagToList(5, "bass", true), 1) << "tags are case-sensitive";
    EXPECT_EQ(s.addTagToList(1, "", false), 1) << "an empty tag is a tag";

    struct Case {
        bool sort;
        std::vector<unsigned> expected;
    };
    // The presets arrive as 7, 2, 4. With sorting they are kept in ascending order, without it in
    // order of arrival.
    for (const Case& k : {Case{true, {2, 4, 7}}, Case{false, {7, 2, 4}}}) {
        QLPresetStorage t;
        t.addTagToList(7, "Pad", k.sort);
        // Set by hand before "Other" adds a second record, so that a value lost while the array is
        // enlarged would be noticed.
        t.tags[0].extra = 3;
        t.addTagToList(0, "Other", k.sort);
        t.addTagToList(2, "Pad", k.sort);
        t.addTagToList(4, "Pad", k.sort);
        EXPECT_EQ(t.tags[0].presets, k.expected);
        EXPECT_EQ(t.tags[0].extra, 3) << "the flag survives the array growing";
        EXPECT_EQ(t.tags[1].extra, 0);
    }
}

TEST_F(PresetStorageTest, BuildTagListsAndAuthorGrowth)
{
    // Descriptions through the database file: 12 presets by ten authors, the
    // first two by the same one, the first tagged Pad, Pad, Soft, Pad.
    makeDirs(root + "/B");
    std::vector<Words> records;
    for (int i = 0; i < 12; ++i) {
        // Presets 0 and 1 share author A, presets 2 to 10 get A2 to A10, and preset 11 is by A2
        // again. That makes ten different authors for twelve presets.
        std::string author = i < 2 ? "A" : (i < 11 ? "A" + std::to_string(i) : "A2");
        std::vector<std::string> tags = i == 0 ? std::vector<std::string>{"Pad", "Pad", "Soft", "Pad"}
                                               : std::vector<std::string>{"X", "X", "X", "X"};
        // No preset files exist for these names. The records stay all the same, because their
        // folder B does exist.
        records.push_back(dbRecord({"p" + std::to_string(i), "B", author, tags[0], tags[1], tags[2], tags[3]}, 0));
    }
    preset("db.ql", dbFile(records));
    QLPresetStorage s;
    s.readDatabaseFile();
    ASSERT_EQ(s.descriptionCount, 12u);
    EXPECT_EQ(texts(s.tags, s.tagCount), (std::vector<std::string>{"Pad", "Soft", "X"}));
    EXPECT_EQ(s.tags[0].presets, std::vector<unsigned>{0});
    EXPECT_EQ(s.tags[1].presets, std::vector<unsigned>{0});
    // The other eleven presets carry X in all four tags, and each is listed once.
    EXPECT_EQ(s.tags[2].presets.size(), 11u);
    ASSERT_EQ(s.authorCount, 10u);
    EXPECT_EQ(s.authors[0].presets, (std::vector<unsigned>{0, 1}));
    EXPECT_EQ(s.authors[1].text, "A2");
    EXPECT_EQ(s.authors[1].presets, (std::vector<unsigned>{2, 11}));
    // The first nine authors fill the array, and the tenth makes it grow to 9 + 9 = 18, which
    // leaves eight spare entries.
    EXPECT_EQ(s.authorCapacity, 18u) << "9 at the first author, then the count plus 9";
    for (unsigned i = s.authorCount; i < s.authorCapacity; ++i) {
        EXPECT_EQ(s.authors[i].text, "empty");
        EXPECT_TRUE(s.authors[i].presets.empty());
    }
}

// Enough records to make the array grow while the file is being read. Index, name and rating are
// checked for each one, so a record lost or shifted in the move would show.
TEST_F(PresetStorageTest, DescriptionArrayGrows)
{
    makeDirs(root + "/B");
    std::vector<Words> records;
    for (int i = 0; i < 300; ++i)
        records.push_back(dbRecord({"p" + std::to_string(i), "B", "A", "T", "", "", ""}, i % 5));
    preset("db.ql", dbFile(records));
    QLPresetStorage s;
    s.readDatabaseFile();
    ASSERT_EQ(s.descriptionCount, 300u);
    EXPECT_EQ(s.descriptionCapacity, 512u);
    for (unsigned i = 0; i < 300; ++i) {
        EXPECT_EQ(s.descriptions[i].index, static_cast<int>(i));
        EXPECT_EQ(s.descriptions[i].name, "p" + std::to_string(i));
        EXPECT_EQ(s.descriptions[i].rating, static_cast<int>(i % 5));
    }
}

TEST_F(PresetStorageTest, UpdatePreset)
{
    makeDirs(root + "/Bass");
    const Words body{0x11111111u, 0x22222222u, 0x33333333u};
    // Author and tag are given in capitals already, so the expected file does not depend on
    // whether the update changes their case.
    QLPresetDescription fresh;
    fresh.fileName = "deep";
    fresh.folder = "Bass";
    fresh.author = "ANN";
    fresh.tag1 = "DARK";
    fresh.rating = 3;

    QLPresetDescription stale;
    // A longer author than the new one makes the old description longer, so the updated file has
    // to shrink and no words of the old one may remain at its end.
    stale.author = "somebody else with a long name";
    struct Case {
        const char* what;
        Words before;
    };
    // The old headers hold 90 and 48000, but the expected file has the defaults 120 and 44100. The
    // header is therefore written anew and not copied; only the body words are carried over.
    for (const Case& k : {Case{"plain preset", presetFile(body, nullptr, 90.0f, 48000.0f)},
                          Case{"described preset", presetFile(body, &stale, 90.0f, 48000.0f)}}) {
        SCOPED_TRACE(k.what);
        preset("Bass/deep.vyr", k.before);
        QLPresetStorage s;
        s.extension = "vyr";
        s.updatePreset(&fresh);
        EXPECT_EQ(toWords(readFile(root + "/Bass/deep.vyr")), presetFile(body, &fresh));
    }
    // the extension already on the file name is not added again
    QLPresetStorage s;
    s.extension = "vyr";
    QLPresetDescription named = fresh;
    named.fileName = "deep.vyr";
    // A different rating makes sure that the comparison below fails if the update did not reach
    // the file.
    named.rating = 1;
    s.updatePreset(&named);
    EXPECT_EQ(toWords(readFile(root + "/Bass/deep.vyr")), presetFile(body, &named));

    // a header claiming more words than the file holds copies only what is there
    Words longClaim = presetFile(body);
    // The file holds eight words, so three body words are copied and the new header counts what
    // was really written.
    longClaim[0] = 500;
    preset("Bass/deep.vyr", longClaim);
    s.updatePreset(&fresh);
    EXPECT_EQ(toWords(readFile(root + "/Bass/deep.vyr")), presetFile(body, &fresh));

    // foreign format: a message and the file as it was
    Words foreign{8, 4, 0, 0, 0x12345678u, 1, 2, 3};
    preset("Bass/deep.vyr", foreign);
    s.updatePreset(&fresh);
    // The boxes have added up since the start of the test, so this also shows that the updates
    // before it gave none. The same count at the end does so for the empty file, the missing file
    // and the null pointer.
    EXPECT_EQ(invalidFormatBoxes(), 1);
    EXPECT_EQ(toWords(readFile(root + "/Bass/deep.vyr")), foreign);

    // an empty or missing file: nothing happens
    writeFile(root + "/Bass/deep.vyr", Bytes{});
    s.updatePreset(&fresh);
    EXPECT_TRUE(readFile(root + "/Bass/deep.vyr").empty());
    unlink((root + "/Bass/deep.vyr").c_str());
    s.updatePreset(&fresh);
    s.updatePreset(nullptr);
    // The folder must stay empty: an update changes an existing preset and does not create one.
    EXPECT_TRUE(listed(root + "/Bass", false).empty());
    EXPECT_EQ(invalidFormatBoxes(), 1);
}

// Names from outside must not lead out of the preset root: every such update is
// refused and the files outside stay as they were.
TEST_F(PresetStorageTest, UpdatePresetStaysBelowTheRoot)
{
    std::string outside = dir.file("outside");
    makeDirs(outside);
    makeDirs(root + "/Bass");
    // A valid preset, so an update that did reach it would rewrite it. Its unchanged words then
    // show that the path was refused and not the format.
    const Words victim = presetFile({0xBADu});
    writeFile(outside + "/deep.vyr", toBytes(victim));
    // This copy lies next to the preset root, where a single step up leads, as with the folder
    // ".." or the file name "../deep".
    writeFile(dir.file("deep.vyr"), toBytes(victim));
    ASSERT_EQ(symlink(outside.c_str(), (root + "/Linked").c_str()), 0);
    // Here the folder is a real one below the root and only the file itself is a link, so checking
    // the folder alone would not be enough.
    ASSERT_EQ(symlink((outside + "/deep.vyr").c_str(), (root + "/Bass/deep.vyr").c_str()), 0);

    struct Case {
        std::string folder, fileName;
    };
    // Each pair leads out in its own way: "Bass/../../outside" goes down one level and up two,
    // "Linked" has no dots at all, and "../../deep" climbs by the file name. "Missing" simply does
    // not exist.
    const Case cases[] = {
        {"../outside", "deep"}, {"..", "deep"},        {"Bass/../../outside", "deep"}, {"Linked", "deep"},
        {"Bass", "deep"},       {"Bass", "../../deep"}, {".", "../deep"},              {"Missing", "deep"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.folder + " | " + k.fileName);
        QLPresetDescription d;
        d.folder = k.folder;
        d.fileName = k.fileName;
        QLPresetStorage s;
        s.extension = "vyr";
        s.updatePreset(&d);
        EXPECT_EQ(toWords(readFile(outside + "/deep.vyr")), victim);
        EXPECT_EQ(toWords(readFile(dir.file("deep.vyr"))), victim);
    }
    // Unlike a foreign format, a refused path gives no box.
    EXPECT_EQ(invalidFormatBoxes(), 0);
}

TEST_F(PresetStorageTest, HostileDatabaseFiles)
{
    std::string outside = dir.file("outside");
    makeDirs(outside);
    makeDirs(root + "/Bass");
    preset("Bass/deep.vyr", presetFile({1}));
    ASSERT_EQ(symlink(outside.c_str(), (root + "/Linked").c_str()), 0);
    std::vector<Words> records;
    // Of these eight folders only "Bass" is a real folder below the root, so the other seven
    // records are dropped, including the root itself under the names "." and "".
    for (const char* folder : {"../outside", "..", ".", "Bass/..", "Linked", "Missing", "", "Bass"})
        records.push_back(dbRecord({"deep.vyr", folder, "A", "T", "", "", ""}, 0));
    records.push_back(dbRecord({"../../x.vyr", "Bass", "A", "T", "", "", ""}, 0));
    preset("db.ql", dbFile(records));
    {
        QLPresetStorage s;
        s.readDatabaseFile();
        ASSERT_EQ(s.descriptionCount, 2u) << "only records of folders below the root stay";
        EXPECT_EQ(s.descriptions[0].folder, "Bass");
        EXPECT_EQ(s.descriptions[0].fileName, "deep");
        // The record stays because its folder is good, but fileName keeps the default of a new
        // description, so the stored path never becomes a file name.
        EXPECT_EQ(s.descriptions[1].fileName, "name") << "a name that is no file of the folder matches nothing";
    }

    // Cut at every word and just before the end: complete records only, no reads past the file.
    Words first = dbRecord({"deep.vyr", "Bass", "A", "T1", "T2", "T3", "T4"}, 1);
    Words second = dbRecord({"deep.vyr", "Bass", "B", "U1", "U2", "U3", "U4"}, 2);
    Words whole = dbFile({first, second});
    Bytes bytes = toBytes(whole);
    // Six words come before the first record: the header and the leading 1. Each record here has
    // 17 words, so they end at bytes 4 * 23 = 92 and 92 + 68 = 160 of the 164.
    const size_t firstEnds = 4 * (6 + first.size()), secondEnds = firstEnds + 4 * second.size();
    // Steps of two bytes also cut in the middle of a word, so the file size is not always a
    // multiple of four.
    for (size_t cut = 0; cut < bytes.size(); cut += 2) {
        writeFile(root + "/db.ql", Bytes(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
        QLPresetStorage s;
        s.readDatabaseFile();
        // A record counts as soon as its last byte is there, even without an end marker: a cut at
        // 90 gives none, at 92 one and at 160 two.
        EXPECT_EQ(s.descriptionCount, unsigned(cut >= firstEnds) + unsigned(cut >= secondEnds)) << "cut at " << cut;
        for (unsigned i = 0; i < s.descriptionCount; ++i)
            EXPECT_EQ(s.descriptions[i].folder, "Bass");
    }
    // no end marker, a huge string length, a huge word count in the header
    Words noEnd = dbFile({dbRecord({"deep.vyr", "Bass", "A", "T", "", "", ""}, 0)}, false);
    Words hugeString = dbFile({{kRecord, 0x7FFFFFF0u, 1, 2, 3}});
    Words hugeHeader = whole;
    // In 32 bits, four times this size wraps to 0xFFFFFFC0. Both records must still load, since
    // the words really present set the limit.
    hugeHeader[0] = 0xFFFFFFF0u;
    struct Case {
        const char* what;
        Words words;
        unsigned records;
    };
    for (const Case& k : {Case{"no end marker", noEnd, 1}, Case{"huge string", hugeString, 0},
                          Case{"huge header size", hugeHeader, 2}}) {
        SCOPED_TRACE(k.what);
        preset("db.ql", k.words);
        QLPresetStorage s;
        s.readDatabaseFile();
        EXPECT_EQ(s.descriptionCount, k.records);
    }

    // format ids: plain reads, described is ignored silently, foreign gives one box
    Words described = whole;
    described[4] = kDescribed;
    Words foreign = whole;
    foreign[4] = 0x1234u;
    macos::clearShownBoxes();
    for (const Words& w : {described, foreign}) {
        preset("db.ql", w);
        QLPresetStorage s;
        s.readDatabaseFile();
        EXPECT_EQ(s.descriptionCount, 0u);
    }
    // One box for the two files together, and it belongs to the foreign one.
    EXPECT_EQ(invalidFormatBoxes(), 1);
    unlink((root + "/db.ql").c_str());
    QLPresetStorage missing;
    missing.readDatabaseFile();
    EXPECT_EQ(missing.descriptionCount, 0u);
}

TEST_F(PresetStorageTest, HostilePresetFilesInADirectScan)
{
    makeDirs(root + "/Bass");
    QLPresetDescription d;
    d.author = "ann";
    Words described = presetFile({1, 2, 3}, &d);
    Bytes bytes = toBytes(described);
    // every cut of a described preset, and a description with a huge string length
    for (size_t cut = 0; cut < bytes.size(); cut += 3)
        writeFile(root + "/Bass/cut" + std::to_string(cut) + ".vyr", Bytes(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
    Words huge = described;
    // Word 5 is the description's version and word 6 the length of the author, so the very first
    // string claims to run far past the file.
    huge[6] = 0x7FFFFFF0u;
    preset("Bass/huge.vyr", huge);
    QLPresetStorage s;
    s.readDirect();
    for (unsigned i = 0; i < s.descriptionCount; ++i)
        EXPECT_EQ(s.descriptions[i].folder, "Bass");
    // Each record has to appear in the name order, including those whose description was cut
    // short.
    EXPECT_EQ(s.sortedByName.size(), s.descriptionCount);
    QLPresetStorage w;
    w.createDatabaseFile();
    QLPresetStorage r;
    r.readDatabaseFile();
    // The scan and the way through the database file must agree on which damaged files still count
    // as presets. The exact number is left open.
    EXPECT_EQ(r.descriptionCount, s.descriptionCount);
}

}  // namespace
