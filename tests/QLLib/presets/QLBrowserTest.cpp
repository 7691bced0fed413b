// The file-tree model over a home folder built here: roots, folding out and in,
// name order, paths, filters, selection, opening a remembered branch, and paths
// too long for the caller's buffer.
#include "QLLib/presets/QLBrowser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/macos/CFUserNotification.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::makeDirs;
using testsupport::TempDir;
using testsupport::writeFile;

// One list row reduced to what the tests compare. A row counts as a folder when kQLItemFolder is
// set in its state; the other state bits, such as open, are not part of the comparison.
struct Row {
    std::string name;
    int level;
    bool folder;
    bool operator==(const Row& o) const { return name == o.name && level == o.level && folder == o.folder; }
};

// Lets gtest print rows when a comparison fails: a folder "Music" at level 2 reads [Music]@2, a
// file "b.wav" at level 1 reads b.wav@1.
std::ostream& operator<<(std::ostream& os, const Row& r)
{
    return os << (r.folder ? "[" : "") << r.name << (r.folder ? "]" : "") << "@" << r.level;
}

// Snapshots the linked list from first to last. Each call also checks that every prev pointer
// names the row before it and that itemCount matches the rows walked, so any test that compares
// rows checks the links as well.
std::vector<Row> rows(QLBrowser& b)
{
    std::vector<Row> out;
    unsigned n = 0;
    QLItem* prev = nullptr;
    for (QLItem* r = b.first; r; r = r->next, ++n) {
        EXPECT_EQ(r->prev, prev) << "row " << n;
        prev = r;
        out.push_back({r->name, r->level, (r->state & kQLItemFolder) != 0});
    }
    EXPECT_EQ(n, b.itemCount);
    return out;
}

std::string pathOf(QLBrowser& b, unsigned index)
{
    // The prefilled text tells a getpath call that wrote nothing from one that wrote an empty
    // path.
    char path[QLBrowser::kPathSize] = "unchanged";
    b.getpath(index, path);
    return path;
}

// The first match in list order wins. With the home folder open there are two rows named
// "Desktop", and this finds the root at index 0, not the sub-folder.
int indexOf(QLBrowser& b, const std::string& name)
{
    int i = 0;
    for (QLItem* r = b.first; r; r = r->next, ++i)
        if (name == r->name)
            return i;
    return -1;
}

class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        macos::setPrintNotices(false);
        macos::clearShownBoxes();
        // HOME must be set by now, as a null pointer may not be assigned to a std::string.
        home = std::getenv("HOME");
        // Mixed case in the names tests the ordering, and the dot names must not turn up in any
        // listing.
        for (const char* d : {"Gamma", "Alpha", "beta", "Music", "Desktop/Z/sub", ".hidden"})
            makeDirs(home + "/" + d);
        for (const char* f : {"b.wav", "a.WAV", "Zeta.txt", "c.aif", ".profile", "Music/song.wav", "Desktop/Z/f"})
            writeFile(home + "/" + f, std::string("x"));
        // Called once the tree exists; it leaves only the two roots listed, both folded in.
        browser.refresh();
    }
    void TearDown() override { macos::setPrintNotices(true); }

    TempDir dir;
    std::string home;
    QLBrowser browser;
};

// The list after the second root is folded out. Folders come before files, each group ordered
// without regard to case. Sub-folders sit one level below the root, while files carry the level of
// the folder that holds them, hence level 1 here.
const std::vector<Row> kFoldedHome{
    {"Desktop", 1, true},  {"Eigene Dateien", 1, true}, {"Alpha", 2, true},    {"beta", 2, true},
    {"Desktop", 2, true},  {"Gamma", 2, true},          {"Music", 2, true},    {"a.WAV", 1, false},
    {"b.wav", 1, false},   {"c.aif", 1, false},         {"Zeta.txt", 1, false}};

TEST_F(BrowserTest, RootsAndTheirPaths)
{
    EXPECT_EQ(rows(browser), (std::vector<Row>{{"Desktop", 1, true}, {"Eigene Dateien", 1, true}}));
    for (unsigned i = 0; i < 2; ++i) {
        QLItem* r = browser.getItem(i);
        EXPECT_EQ(r->state, kQLItemFolder | kQLItemRealPath);
        unsigned char level = 0;
        EXPECT_EQ(browser.getItemAndLevel(&level, nullptr, i), 1);
        EXPECT_EQ(level, 1);
    }
    EXPECT_EQ(pathOf(browser, 0), home + "/Desktop/");
    EXPECT_EQ(pathOf(browser, 1), home + "/");
    EXPECT_EQ(pathOf(browser, 2), "unchanged");
    EXPECT_EQ(browser.getItem(2), nullptr);
    // A value the browser would not give for these rows, so a failed lookup that still wrote to
    // level would show.
    unsigned char level = 7;
    EXPECT_EQ(browser.getItemAndLevel(&level, nullptr, 2), 0);
    EXPECT_EQ(level, 7);
    // A second refresh replaces the roots; appending them would give 4 rows.
    browser.refresh();
    EXPECT_EQ(browser.itemCount, 2u);
}

TEST_F(BrowserTest, HitFoldsOutAndInInNameOrder)
{
    EXPECT_EQ(browser.hit(1), nullptr);
    EXPECT_EQ(rows(browser), kFoldedHome);
    EXPECT_EQ(browser.selectionStart, 1u);
    EXPECT_EQ(browser.selectionEnd, 1u);
    EXPECT_TRUE(browser.getItem(1)->state & kQLItemOpen);

    int music = indexOf(browser, "Music");
    browser.hit(static_cast<unsigned>(music));
    EXPECT_EQ(pathOf(browser, static_cast<unsigned>(music)), home + "/Music/");
    EXPECT_EQ(pathOf(browser, static_cast<unsigned>(music + 1)), home + "/Music/song.wav");
    // The row after an open sub-folder's contents must resolve to the home folder again, not to
    // Music.
    EXPECT_EQ(pathOf(browser, static_cast<unsigned>(music + 2)), home + "/a.WAV");

    // sorting again with an open sub-folder keeps its contents with it
    browser.sort(browser.getItem(1));
    EXPECT_EQ(indexOf(browser, "song.wav"), indexOf(browser, "Music") + 1);

    // Folding in the root also takes away song.wav, which lies one folder deeper. Index 2 is then
    // past the end, and hit answers null for it.
    EXPECT_EQ(browser.hit(1), nullptr);
    EXPECT_EQ(rows(browser), (std::vector<Row>{{"Desktop", 1, true}, {"Eigene Dateien", 1, true}}));
    EXPECT_FALSE(browser.getItem(1)->state & kQLItemOpen);
    EXPECT_EQ(browser.hit(2), nullptr);
}

TEST_F(BrowserTest, FoldingOutTheLastFolderBeforeTheNextRootKeepsThatRoot)
{
    browser.hit(0);  // Desktop: only the folder Z
    browser.hit(1);  // Z
    EXPECT_EQ(rows(browser), (std::vector<Row>{{"Desktop", 1, true},
                                                {"Z", 2, true},
                                                {"sub", 3, true},
                                                {"f", 2, false},
                                                {"Eigene Dateien", 1, true}}));
    // f has the same level as Z, the folder that holds it, and follows the closed folder sub; its
    // path must go through Z and leave sub out.
    EXPECT_EQ(pathOf(browser, 3), home + "/Desktop/Z/f");
    EXPECT_EQ(pathOf(browser, 2), home + "/Desktop/Z/sub/");
    browser.hit(0);
    EXPECT_EQ(rows(browser), (std::vector<Row>{{"Desktop", 1, true}, {"Eigene Dateien", 1, true}}));
    EXPECT_TRUE(macos::shownBoxes().empty());
}

TEST_F(BrowserTest, FilterAll)
{
    struct Case {
        std::vector<std::string> extensions;
        int foldersOnly;
        std::vector<std::string> files;
    };
    // Extensions match by case, so "wav" keeps b.wav and drops a.WAV. An empty list and an empty
    // extension both let every file through, and foldersOnly drops the files whatever the
    // extensions are.
    const Case cases[] = {
        {{}, 0, {"a.WAV", "b.wav", "c.aif", "Zeta.txt"}},
        {{"wav"}, 0, {"b.wav"}},
        {{"wav", "aif"}, 0, {"b.wav", "c.aif"}},
        {{""}, 0, {"a.WAV", "b.wav", "c.aif", "Zeta.txt"}},
        {{"wav"}, 1, {}},
        {{}, 1, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.extensions.size() << " extensions, foldersOnly " << k.foldersOnly);
        // Filtering takes rows out of the list, so each case rebuilds the full list before it sets
        // its own filter.
        browser.refresh();
        browser.hit(1);
        browser.extensions = k.extensions;
        browser.foldersOnly = k.foldersOnly;
        browser.filterall();
        std::vector<std::string> files;
        int folders = 0;
        for (const Row& r : rows(browser))
            r.folder ? void(++folders) : files.push_back(r.name);
        EXPECT_EQ(files, k.files);
        // The two roots and the five folders in home; no filter removes a folder.
        EXPECT_EQ(folders, 7);
    }
}

TEST_F(BrowserTest, Selection)
{
    browser.hit(1);
    // Written after the refresh but before Music is folded out, so they are listed with it: 11
    // rows plus 4 in Music make 15, with 14 as the last index.
    for (const char* d : {"m1", "m2", "m3"})
        writeFile(home + "/Music/" + d, std::string("x"));
    browser.hit(static_cast<unsigned>(indexOf(browser, "Music")));
    // rows 7.. are song.wav, m1, m2, m3 inside Music, then the home files
    browser.selectionStart = 5;
    browser.selectionEnd = 2;
    QLItem* r = browser.hit(3);  // a folder: folds out, selection moves to it
    EXPECT_EQ(r, nullptr);
    // Folds the same folder in again. It is empty, so the row numbers used below hold either way.
    browser.hit(3);
    browser.selectionStart = 12;
    browser.selectionEnd = 9;
    r = browser.hit(10);  // a file inside the range (given in reverse)
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->state & kQLItemFolder);
    EXPECT_EQ(browser.selectionStart, 12u);
    EXPECT_EQ(browser.selectionEnd, 9u);
    // Row 13 lies outside 9 to 12, so the selection shrinks to that row alone.
    r = browser.hit(13);
    EXPECT_NE(r, nullptr);
    EXPECT_EQ(browser.selectionStart, 13u);
    EXPECT_EQ(browser.selectionEnd, 13u);
    // hitshift moves only the end and keeps the start as the anchor; past the last row it changes
    // neither.
    EXPECT_EQ(browser.hitshift(14), browser.getItem(14));
    EXPECT_EQ(browser.selectionStart, 13u);
    EXPECT_EQ(browser.selectionEnd, 14u);
    EXPECT_EQ(browser.hitshift(browser.itemCount), nullptr);
    EXPECT_EQ(browser.selectionEnd, 14u);
    EXPECT_EQ(browser.hit(browser.itemCount), nullptr);
}

TEST_F(BrowserTest, OpenBranch)
{
    // openbranch takes a writable char pointer, so the path lives in a string of its own, as does
    // the copy made for each case below.
    std::string branch = "Eigene Dateien/Music";
    int music = browser.openbranch(branch.data());
    ASSERT_GT(music, 0);
    QLItem* r = browser.getItem(static_cast<unsigned>(music));
    EXPECT_STREQ(r->name, "Music");
    EXPECT_TRUE(r->state & kQLItemOpen);
    EXPECT_STREQ(r->next->name, "song.wav");
    EXPECT_TRUE(browser.getItem(1)->state & kQLItemOpen);

    struct Case {
        std::string path;
        bool lastRow;  // else index 0 with nothing folded out
    };
    const Case cases[] = {
        {home, false},
        {home + "/Desktop", false},
        {"", false},
        {"Eigene Dateien/Nowhere", true},
        {home + "/Music", true},  // a full path starts with the component "/..."
        {"Eigene Dateien/" + std::string(257, 'n'), false},
        {std::string(70, 'x'), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        browser.refresh();
        std::string p = k.path;
        int got = browser.openbranch(p.data());
        if (k.lastRow) {
            // itemCount is read after the call, so rows folded out on the way are counted.
            EXPECT_EQ(got, static_cast<int>(browser.itemCount) - 1);
        } else {
            // The rfind call tests for a prefix. The 257-character component is refused after its
            // root has matched, which leaves index 1; the other paths here match no root and give
            // 0.
            EXPECT_EQ(got, k.path.rfind("Eigene Dateien/", 0) == 0 ? 1 : 0);
        }
    }
    QLBrowser empty;
    EXPECT_EQ(empty.openbranch(branch.data()), 0);
}

TEST_F(BrowserTest, BrokenLinkIsReportedOnceAndPathsTooLongAreRefused)
{
    browser.hit(1);
    QLItem* r = browser.getItem(4);
    QLItem* saved = r->prev;
    // The return value stays 0 even with a broken link, so the message box is what shows that the
    // break was noticed. The link is put back because the rest of the test works on the same list.
    r->prev = nullptr;
    EXPECT_EQ(browser.haschainerror(), 0);
    r->prev = saved;
    auto boxes = macos::shownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].message.find("realtimeAssertion in ../QLLib/QLBrowser 310"), std::string::npos);

    // A branch whose path outgrows the path buffer: the path is refused, and the
    // folder at its end folds out empty instead of listing the wrong folder.
    std::string deep = home + "/Alpha";
    // Each name is short enough for a file system to accept, but four of them with their slashes
    // add 1004 characters to the path.
    std::string name(250, 'd');
    for (int i = 0; i < 4; ++i) {
        deep += "/" + name;
        makeDirs(deep);
    }
    writeFile(deep + "/file", std::string("x"));
    QLItem* folder = browser.getItem(static_cast<unsigned>(indexOf(browser, "Alpha")));
    // Each round opens a folder and steps to the first row inside it. After four rounds, folder is
    // the deepest one, still closed.
    for (int level = 0; level < 4; ++level) {
        browser.foldout(folder);
        folder = folder->next;
        ASSERT_NE(folder, nullptr);
    }
    char path[QLBrowser::kPathSize] = "unchanged";
    browser.getpath(folder, path);
    EXPECT_STREQ(path, "");
    // The deepest folder does hold a file, so an unchanged count shows that nothing was listed,
    // although the folder is marked open.
    unsigned before = browser.itemCount;
    browser.foldout(folder);
    EXPECT_TRUE(folder->state & kQLItemOpen);
    EXPECT_EQ(browser.itemCount, before);
    browser.getpath(static_cast<QLItem*>(nullptr), path);
}

}  // namespace
