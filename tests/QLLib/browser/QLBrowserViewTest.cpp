// The file-tree view over a temporary folder tree in the (redirected) home folder: rows
// against ls, folding out and in, drags out of the view and PLAY with their paths, the
// wheel, the options and favourites in the preferences, the preview's end switching
// PLAY off, and a picture of its icons and selection judged by PIL.
#include "QLLib/browser/QLBrowserView.h"

#include <cctype>
#include <sstream>

#include "QLLib/browser/QLPreview.h"
#include "QLLib/gui/QLButton.h"
#include "QLLib/gui/QLOptionMenu.h"
#include "tests/QLLib/browser/BrowserTestKit.h"

namespace {

using namespace browsertest;

class FileTreeTest : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        home = std::getenv("HOME");
        testsupport::makeDirs(home + "/tree/Alpha/Sub");
        testsupport::makeDirs(home + "/tree/beta");
        for (const char* f : {"tree/Alpha/a1.txt", "tree/c.txt", "tree/D.wav", "tree/.hidden"})
            testsupport::writeFile(home + "/" + f, std::string("x"));
        for (int i = 0; i < 40; ++i)
            testsupport::writeFile(home + "/tree/Alpha/many" + std::to_string(i), std::string("x"));
        view = add(new QLBrowserView(CRect(10, 10, 300, 400), &listener, 7, frame));
        view->browser.refresh();
        view->setViewSize(view->getViewSize());
    }
    // Row index of the first row named name, -1 when none.
    int rowOf(const std::string& name)
    {
        int i = 0;
        for (QLItem* r = view->browser.first; r; r = r->next, ++i)
            if (name == r->name)
                return i;
        return -1;
    }
    void clickRow(int index, long buttons = kLButton)
    {
        down(50, 10 + 15 * (index - int(view->firstVisibleRow())) + 5, buttons);
        up(50, 10 + 15 * (index - int(view->firstVisibleRow())) + 5, 0);
    }
    std::vector<std::string> namesAfter(int index, size_t n)
    {
        std::vector<std::string> out;
        QLItem* r = view->browser.getItem(unsigned(index));
        for (r = r ? r->next : nullptr; r && out.size() < n; r = r->next)
            out.push_back(r->name);
        return out;
    }
    // A folder's entries as ls lists them (hidden ones left out): its folders, then its
    // files, each group in caseless order; folders flagged true.
    static std::vector<std::pair<std::string, bool>> listed(const std::string& folder)
    {
        std::string out;
        EXPECT_EQ(testsupport::runCommand({"ls", "-A", "-p", folder}, &out), 0);
        std::vector<std::string> folders, files;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            if (line.empty() || line[0] == '.')
                continue;
            if (line.back() == '/')
                folders.push_back(line.substr(0, line.size() - 1));
            else
                files.push_back(line);
        }
        auto caseless = [](const std::string& a, const std::string& b) {
            return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                return std::toupper((unsigned char)x) < std::toupper((unsigned char)y);
            });
        };
        std::sort(folders.begin(), folders.end(), caseless);
        std::sort(files.begin(), files.end(), caseless);
        std::vector<std::pair<std::string, bool>> entries;
        for (const std::string& f : folders)
            entries.push_back({f, true});
        for (const std::string& f : files)
            entries.push_back({f, false});
        return entries;
    }
    std::string home;
    QLBrowserView* view = nullptr;
};

TEST_F(FileTreeTest, FoldsOutAsLsListsAndBackIn)
{
    const int homeRow = rowOf("Eigene Dateien");
    ASSERT_GE(homeRow, 0);
    clickRow(homeRow);
    const int tree = rowOf("tree");
    ASSERT_GT(tree, homeRow);
    const unsigned before = view->browser.itemCount;
    clickRow(tree);
    std::vector<std::string> expected;
    for (const auto& entry : listed(home + "/tree"))
        expected.push_back(entry.first);
    EXPECT_EQ(namesAfter(tree, expected.size()), expected);
    EXPECT_EQ(view->browser.itemCount, before + unsigned(expected.size()));
    EXPECT_EQ(view->current, nullptr);
    clickRow(tree);  // folds in: the whole subtree goes, nothing after it
    EXPECT_EQ(view->browser.itemCount, before);
    EXPECT_EQ(view->browser.getItem(unsigned(tree))->state & kQLItemOpen, 0);
}

TEST_F(FileTreeTest, DragsOutOfTheViewAndPlayReportPaths)
{
    clickRow(rowOf("Eigene Dateien"));
    clickRow(rowOf("tree"));
    const int c = rowOf("c.txt"), d = rowOf("D.wav");
    down(50, 10 + 15 * c + 5);
    EXPECT_EQ(view->getValue(), 1.0f);
    up(50, 10 + 15 * c + 5);  // inside: nothing
    EXPECT_EQ(listener.count(), 0u);
    down(50, 10 + 15 * c + 5);
    move(400, 200, 0);  // a move without a button outside is a drop
    ASSERT_EQ(listener.count(), 1u);
    EXPECT_EQ(listener.values[0], 2.0f);
    EXPECT_EQ(view->getValue(), 4.0f);
    EXPECT_EQ(std::string(view->path), home + "/tree/c.txt");
    // With the control key the selection becomes a range.
    down(50, 10 + 15 * d + 5, kLButton | kControl);
    EXPECT_EQ(view->browser.selectionStart, unsigned(c));
    EXPECT_EQ(view->browser.selectionEnd, unsigned(d));
    int reportedSeveral = -1;
    struct Several : CControlListener {
        QLBrowserView* v;
        int* out;
        void valueChanged(CControl*) override { *out = v->severalSelected; }
    } several;
    several.v = view;
    several.out = &reportedSeveral;
    view->setListener(&several);
    up(450, 200);
    EXPECT_EQ(reportedSeveral, 1);
    EXPECT_EQ(view->severalSelected, 0);
    EXPECT_EQ(std::string(view->path), home + "/tree/D.wav");
    view->setListener(&listener);
    // PLAY hands over the first selected row.
    listener.clear();
    down(10 + 110, 10 + 2);
    ASSERT_EQ(listener.count(), 1u);
    EXPECT_EQ(listener.values[0], 3.0f);
    EXPECT_EQ(std::string(view->path), home + "/tree/c.txt");
    // The preview's end switches PLAY off at the next idle step.
    QLPreview preview;
    view->preview = &preview;
    ASSERT_NE(view->playButton->getValue(), 0.0f);
    view->update(nullptr);
    EXPECT_EQ(view->playButton->getValue(), 0.0f);
    view->preview = nullptr;
}

TEST_F(FileTreeTest, WheelMovesOneRowPerUnit)
{
    clickRow(rowOf("Eigene Dateien"));
    clickRow(rowOf("tree"));
    clickRow(rowOf("Alpha"));
    ASSERT_GT(view->browser.itemCount, view->visibleRows);
    const unsigned n = view->browser.itemCount - view->visibleRows;
    view->positionY = 0.5f;
    view->onWheel(screen(), CPoint(50, 50), 1.0f);
    if (n != 0) {
        EXPECT_FLOAT_EQ(view->positionY, std::min(1.0f, (float(n) * 0.5f + 1.0f) / float(n)));
    }
    view->onWheel(screen(), CPoint(50, 50), 1e9f);
    EXPECT_EQ(view->positionY, n != 0 ? 1.0f : 0.5f);
    view->onWheel(screen(), CPoint(50, 50), -1e9f);
    EXPECT_EQ(view->positionY, n != 0 ? 0.0f : 0.5f);
}

TEST_F(FileTreeTest, OptionsAndFavouritesLiveInThePreferences)
{
    clickRow(rowOf("Eigene Dateien"));
    clickRow(rowOf("tree"));
    const int c = rowOf("c.txt");
    clickRow(c);
    view->browser.autoplay = 1;
    frame->removeView(view, true);  // saves its options
    EXPECT_EQ(getkeyvalue("selectedentry"), c);
    EXPECT_EQ(getkeyvalue("autoplay"), 1);
    EXPECT_EQ(regkeyToPath("lastpath"), home + "/tree/c.txt");
    setkeyvalue("favourite3", "/fav/three");
    setkeyvalue("favourite7", "/fav/seven");
    view = add(new QLBrowserView(CRect(10, 10, 300, 400), &listener, 7, frame));
    EXPECT_EQ(view->browser.autoplay, 1);
    EXPECT_EQ(view->browser.selectionStart, unsigned(c));
    EXPECT_EQ(view->targetRow, -5);  // the model is empty at construction
    QLOptionMenu menu(CRect(0, 0, 10, 10), nullptr, 0, frame, nullptr, 0);
    view->addfavstomenu(&menu);
    ASSERT_EQ(menu.getNbEntries(), 2);
    EXPECT_STREQ(menu.entryText(0), "/fav/three");
    EXPECT_STREQ(menu.entryText(1), "/fav/seven");
}

// Icons (hard disk for devices, folder for the rest), the selection fill and the list
// background at the rows' right ends; texts are left out of the comparison. The rows
// expected come from ls: the two roots (the desktop, then the home folder opened), the
// home folder's entries with "tree" opened under it, c.txt selected; folders one level in
// from their level, files at it. No volume is mounted in the stand-in.
TEST_F(FileTreeTest, PictureOfRowsMatchesTheGeometry)
{
    requirePython();
    clickRow(rowOf("Eigene Dateien"));
    clickRow(rowOf("tree"));
    clickRow(rowOf("c.txt"));
    struct Row {
        int level;
        bool folder;
        std::string name;
    };
    std::vector<Row> expected = {{1, true, "Desktop"}, {1, true, "Eigene Dateien"}};
    for (const auto& entry : listed(home)) {
        expected.push_back({2, entry.second, entry.first});
        if (entry.first == "tree")
            for (const auto& inner : listed(home + "/tree"))
                expected.push_back({3, inner.second, inner.first});
    }
    ASSERT_GE(expected.size(), 7u);  // the roots, tree and its four entries at least
    ASSERT_LE(expected.size(), size_t(view->visibleRows));  // all of them shown, from the top
    EXPECT_EQ(view->browser.itemCount, unsigned(expected.size()));
    std::string rows;
    for (const Row& row : expected) {
        const int depth = row.folder ? row.level - 1 : row.level;
        const bool selected = row.level == 3 && row.name == "c.txt";
        rows += std::to_string(depth) + ":" + (row.folder ? "1" : "0") + ":" + (selected ? "1" : "0") + ",";
    }
    clearScreen();
    view->draw(screen());
    const std::string png = tmp->file("tree.png");
    ASSERT_TRUE(frame->writePNG(png));
    EXPECT_PYTHON_CHECK(R"(
img = load(sys.argv[1])
rows = [tuple(int(v) for v in r.split(':')) for r in sys.argv[2].split(',') if r]
left, top, right, bottom = 10, 10, 300 - 14, 400 - 12
T, B, S = (255, 255, 255), (16, 16, 16), (80, 80, 80)
errors = []
def check(x, y, want, what):
    if tuple(img[y, x]) != want:
        errors.append((what, x, y, tuple(img[y, x]), want))
for i, (d, kind, sel) in enumerate(rows):
    rl, rt = left + 12 + 7 * d, top + 15 * i
    for x in range(right - 6, right):
        for y in range(rt, rt + 15):
            check(x, y, S if sel else B, 'row %d end' % i)
    x0, y0 = rl - 10, rt + 2
    icon = {}
    for yy in range(9):
        for xx in range(9):
            icon[(xx, yy)] = B
    if kind == 2:
        for k in icon: icon[k] = T
        for p in [(1,1),(2,1),(1,2),(1,7),(1,8),(2,8),(8,1),(7,1),(8,2),(8,7),(7,8),(8,8)]: icon[p] = B
        for xx in range(3, 6):
            for yy in range(3, 6):
                if (xx, yy) != (4, 4): icon[(xx, yy)] = B
    elif kind == 1:
        for k in range(9):
            icon[(k, 0)] = icon[(k, 8)] = icon[(0, k)] = icon[(8, k)] = T
        for p in [(0,0),(1,0),(2,0)]: icon[p] = B
        for yy in range(1, 9): icon[(1, yy)] = T
        for p in [(2,1),(3,1),(4,1),(2,2),(3,2),(4,2)]: icon[p] = T
    else:
        continue
    for (xx, yy), want in icon.items():
        if x0 + xx >= left:
            check(x0 + xx, y0 + yy, want, 'icon %d' % i)
finish(errors[:5])
)",
                        png, rows);
}

}  // namespace
