// Smart lists in the browser view over the preset root: the tag, author and folder
// lists against the files, AND-filtering by tag clicks, author and folder choice and
// their undoing, the column layout and its hit boxes, and a view lower than one row.
#include "QLLib/browser/QLSmartListView.h"

#include <map>
#include <set>

#include "QLLib/browser/QLPresetBrowserView.h"
#include "QLLib/browser/QLPresetTagCloud.h"
#include "QLLib/gui/QLButton.h"
#include "tests/QLLib/browser/BrowserTestKit.h"

namespace {

using namespace browsertest;

class SmartListTest : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        loadLibrary();
        view = add(new QLPresetBrowserView(CRect(0, 0, 560, 560), &listener, 50, frame, storage.get(), true));
        smart = view->smartList;
        font = fixedFont(6);
        smart->pictureFont = font.get();
    }
    // The browser's mode button with the tag pressed.
    void mode(int tag)
    {
        QLButton button(CRect(0, 0, 10, 10), nullptr, tag, frame, nullptr, false, 0);
        view->valueChanged(&button);
    }
    // Clicks the smart list's entry k.
    void click(size_t k)
    {
        auto l = smart->layout();
        const CRect& r = smart->getViewSize();
        down(r.left + int(k / size_t(l.rowsPerColumn)) * l.columnWidth + 5, r.top + int(k % size_t(l.rowsPerColumn)) * 14 + 5);
    }
    size_t entry(const std::string& name)
    {
        for (size_t k = 0; k < smart->entries.size(); ++k)
            if (smart->entries[k].name == name)
                return k;
        ADD_FAILURE() << name;
        return 0;
    }
    std::vector<unsigned> result()
    {
        std::vector<unsigned> r = storage->sortedByName;
        std::sort(r.begin(), r.end());
        return r;
    }
    QLPresetBrowserView* view = nullptr;
    QLSmartListView* smart = nullptr;
    std::unique_ptr<QLPictureFont> font;
};

TEST_F(SmartListTest, ListsTagsAuthorsAndFoldersOfTheFiles)
{
    std::map<std::string, int> tags, folders;
    std::vector<std::string> authors;
    std::map<std::string, int> authorCounts;
    for (const PresetSpec& p : library()) {
        for (const std::string& t : std::set<std::string>(std::begin(p.tags), std::end(p.tags)))
            ++tags[t];
        ++folders[p.folder];
        if (!authorCounts[upper(p.author)]++)
            authors.push_back(upper(p.author));
    }
    mode(17);
    std::vector<std::string> names;
    for (const QLTagInfo& e : smart->entries)
        names.push_back(e.name);
    std::vector<std::string> expectedTags;
    for (auto& t : tags)
        expectedTags.push_back(t.first);
    EXPECT_EQ(names, expectedTags);
    for (const QLTagInfo& e : smart->entries)
        EXPECT_EQ(e.count, tags[e.name]) << e.name;
    // Authors keep the order in which they first appear in the database.
    mode(18);
    std::vector<std::string> expectedAuthors;
    for (unsigned i = 0; i < storage->descriptionCount; ++i)
        if (std::find(expectedAuthors.begin(), expectedAuthors.end(), storage->descriptions[i].author) ==
            expectedAuthors.end())
            expectedAuthors.push_back(storage->descriptions[i].author);
    names.clear();
    for (const QLTagInfo& e : smart->entries) {
        names.push_back(e.name);
        EXPECT_EQ(e.count, authorCounts[e.name]) << e.name;
    }
    EXPECT_EQ(names, expectedAuthors);
    mode(19);
    names.clear();
    for (const QLTagInfo& e : smart->entries) {
        names.push_back(e.name);
        EXPECT_EQ(e.count, folders[e.name]);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Bass", "Leads", "Pads"}));
}

TEST_F(SmartListTest, TagClicksCombineAsAndAndCountWithinTheResult)
{
    mode(17);
    click(entry("DARK"));
    click(entry("PAD"));
    auto both = presetsWhere([](const PresetSpec& p) { return hasTag(p, "DARK") && hasTag(p, "PAD"); });
    EXPECT_EQ(result(), both);
    for (const QLTagInfo& e : smart->entries) {
        int n = 0;  // presets of the result carrying the tag, once each
        for (unsigned p : both)
            n += hasTag(specOf(p), e.name);
        EXPECT_EQ(e.count, n) << e.name;
    }
    const size_t lead = entry("LEAD");
    ASSERT_EQ(smart->entries[lead].count, 0);
    click(lead);  // would empty the result: not taken
    EXPECT_EQ(result(), both);
    click(entry("PAD"));
    EXPECT_EQ(result(), presetsWhere([](const PresetSpec& p) { return hasTag(p, "DARK"); }));
    // The reset clears every selection.
    mode(20);
    EXPECT_EQ(result().size(), size_t(storage->descriptionCount));
}

TEST_F(SmartListTest, AuthorAndFolderChoiceAndItsUndoing)
{
    smart->setValue(2.0f);
    mode(18);
    EXPECT_EQ(smart->getValue(), -1.0f);  // a switch starts with nothing chosen
    click(entry("ANNA"));
    EXPECT_EQ(result(), presetsWhere([](const PresetSpec& p) { return upper(p.author) == "ANNA"; }));
    click(entry("ANNA"));
    EXPECT_EQ(smart->getValue(), -1.0f);
    EXPECT_EQ(smart->selectedName, "NoThInG");
    EXPECT_EQ(result().size(), size_t(storage->descriptionCount));
    mode(19);
    click(entry("Pads"));
    EXPECT_EQ(result(), presetsWhere([](const PresetSpec& p) { return p.folder == "Pads"; }));
    mode(16);
    EXPECT_TRUE(view->tagCloud->isVisible());
    EXPECT_FALSE(smart->isVisible());
}

// With the cloud hidden a rebuild refreshes the smart list; with it shown, the cloud.
TEST_F(SmartListTest, RebuildRefreshesTheListShown)
{
    mode(18);
    storage->authors[0].text = "RENAMED";
    view->rebuild();
    EXPECT_EQ(smart->entries[0].name, "RENAMED");
    mode(16);
    storage->tags[0].text = "NEWTAG";
    view->rebuild();
    EXPECT_EQ(view->tagCloud->tagInfos[0].name, "NEWTAG");
    EXPECT_EQ(smart->entries[0].name, "RENAMED");  // the hidden list is left alone
}

TEST_F(SmartListTest, ColumnsAndTheirSharedEdges)
{
    mode(17);  // 8 tags
    smart->setViewSize(CRect(300, 200, 500, 228));  // two rows per column: 5 columns of 40
    auto l = smart->layout();
    EXPECT_EQ(l.rowsPerColumn, 2);
    EXPECT_EQ(l.columns, 5);
    EXPECT_EQ(l.columnWidth, 40);
    EXPECT_EQ(smart->entryAt(CPoint(300, 214)), 0);  // the line shared by two rows: the upper
    EXPECT_EQ(smart->entryAt(CPoint(340, 215)), 1);  // the edge shared by two columns: the left
    EXPECT_EQ(smart->entryAt(CPoint(341, 215)), 3);
    EXPECT_EQ(smart->entryAt(CPoint(470, 210)), -1);  // the spare column
    // Lower than one row: one row per column, nothing divides by zero.
    smart->setViewSize(CRect(300, 200, 500, 210));
    l = smart->layout();
    EXPECT_EQ(l.rowsPerColumn, 1);
    EXPECT_EQ(l.columns, 9);
    clearScreen();
    smart->draw(screen());
    EXPECT_EQ(smart->entryAt(CPoint(301, 205)), 0);
}

// A label reads "%s(%d)": the name and its count in brackets. Each glyph of the font's
// sheet carries its own index in its pixels, so the row spells out what was drawn.
TEST_F(SmartListTest, LabelsReadTheNameAndTheCountInBrackets)
{
    mode(18);  // authors: every count above 0
    smart->setViewSize(CRect(100, 100, 500, 100 + 14 * 20));  // one column, 400 wide
    ASSERT_FALSE(smart->entries.empty());
    ASSERT_EQ(smart->layout().columns, 1);
    CBitmap* sheet = controltest::indexedStrip(6, 10, 95);
    font->bitmap = sheet;
    clearScreen();
    smart->draw(screen());
    const QLTagInfo& e = smart->entries[0];
    const std::string want = e.name + "(" + std::to_string(e.count) + ")";
    // 4 pixels into the column, 2 below the row's top.
    EXPECT_EQ(spelled(104, 102, want.size()), want);
    // The bar of a highlighted entry runs from 1 pixel into its column to 1 pixel past it.
    const uint32_t bar = 0xFF00C000u;
    smart->highlightLeft = controltest::solidBitmap(4, 14, bar);
    smart->highlightMiddle = controltest::solidBitmap(4, 14, bar);
    smart->highlightRight = controltest::solidBitmap(4, 14, bar);
    smart->setValue(0.0f);
    clearScreen();
    smart->draw(screen());
    EXPECT_EQ(pixel(100, 100), 0xFF000000u);
    EXPECT_EQ(pixel(101, 100), bar);
    EXPECT_EQ(pixel(500, 113), bar);
    EXPECT_EQ(pixel(501, 113), 0xFF000000u);
    EXPECT_EQ(pixel(101, 114), 0xFF000000u);
    for (CBitmap** b : {&smart->highlightLeft, &smart->highlightMiddle, &smart->highlightRight}) {
        (*b)->forget();
        *b = nullptr;
    }
    font->bitmap = nullptr;
    sheet->forget();
}

}  // namespace
