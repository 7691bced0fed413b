// The preset result list over a preset root read by the database: the three sorts in
// both directions against the files, the selection following its preset, the row and
// scroll mappings at their edges, the wheel, press, drag and release, the shown names,
// and a picture of its rows judged by PIL.
#include "QLLib/browser/QLPresetResultList.h"

#include "QLLib/browser/QLBrowserShared.h"
#include "QLLib/browser/QLPresetBrowserView.h"
#include "tests/QLLib/browser/BrowserTestKit.h"

namespace {

using namespace browsertest;

class ResultListTest : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        loadLibrary();
        view = new QLPresetBrowserView(CRect(0, 0, 560, 560), &listener, 50, frame, storage.get(), false);
        list = add(new QLPresetResultList(CRect(10, 20, 290, 160), &listener, 1, frame, storage.get(), view));
    }
    void TearDown() override
    {
        delete view;
        BrowserFixture::TearDown();
    }
    // A result of n entries without descriptions behind them (mapping tests only).
    void fakeResult(unsigned n)
    {
        storage->sortedByName.resize(n);
        for (unsigned i = 0; i < n; ++i)
            storage->sortedByName[i] = i;
    }
    QLPresetBrowserView* view = nullptr;
    QLPresetResultList* list = nullptr;
};

TEST_F(ResultListTest, SortsEachColumnBothWaysAsTheFilesSay)
{
    auto key = [this](int column, unsigned p) -> std::string {
        const PresetSpec& s = specOf(p);
        if (column == 0)
            return upper(s.file);
        if (column == 1)
            return upper(s.author);
        return std::to_string(s.rating);
    };
    for (int column = 0; column < 3; ++column) {
        for (int up = 0; up < 2; ++up) {
            SCOPED_TRACE("column " + std::to_string(column) + " up " + std::to_string(up));
            view->sortKey = column;
            list->sortUp = up;
            list->setResult(nullptr);
            std::vector<std::string> expected;
            for (const PresetSpec& s : library())
                expected.push_back(column == 0 ? upper(s.file)
                                               : column == 1 ? upper(s.author) : std::to_string(s.rating));
            std::sort(expected.begin(), expected.end());
            if (!up)
                std::reverse(expected.begin(), expected.end());
            std::vector<std::string> got;
            for (unsigned p : storage->sortedByName)
                got.push_back(key(column, p));
            EXPECT_EQ(got, expected);  // equal keys in any order
        }
    }
}

TEST_F(ResultListTest, SelectionFollowsItsPresetAndLeavesWithIt)
{
    list->setResult(nullptr);
    const unsigned warm = static_cast<unsigned>(described("Warm").index);
    auto at = std::find(storage->sortedByName.begin(), storage->sortedByName.end(), warm);
    storage->selectedPosition = static_cast<int>(at - storage->sortedByName.begin());
    view->sortKey = 2;
    list->sortList(false, true);
    ASSERT_GE(storage->selectedPosition, 0);
    EXPECT_EQ(storage->sortedByName[size_t(storage->selectedPosition)], warm);
    std::vector<unsigned> pads = presetsWhere([](const PresetSpec& s) { return s.folder == "Pads"; });
    list->setResult(&pads);
    EXPECT_EQ(storage->sortedByName[size_t(storage->selectedPosition)], warm);
    std::vector<unsigned> bass = presetsWhere([](const PresetSpec& s) { return s.folder == "Bass"; });
    list->setResult(&bass);
    EXPECT_EQ(storage->selectedPosition, -1);
    EXPECT_EQ(list->getSelectedPresetPosition(), -20000);
}

TEST_F(ResultListTest, RowMappingsStayInBoundsAndFinite)
{
    struct Case {
        unsigned count;
        int height;
        float rel;
        int first;
        int abs;
        float absRel;
    } cases[] = {
        {100, 140, 0.5f, 45, 45, 0.5f},  // 10 rows
        {5, 140, 1.0f, 0, 3, 0.0f},      // shorter than the view: first row on top, not -5
        {10, 140, 1.0f, 0, 2, 0.0f},     // exactly full: no division by zero
        {5, 10, 1.0f, 5, 1, 1.0f / (5.0f - 10.0f / 14.0f)},  // lower than one row
        {100, 147, 1.0f, 90, 90, 90.0f / 89.5f},
        {100, 140, -0.5f, 0, 45, 0.5f},  // a scroll bar written below 0: the first row on top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        list->setViewSize(CRect(10, 20, 290, 20 + c.height));
        fakeResult(c.count);
        EXPECT_EQ(list->relToAbs(c.rel), c.first);
        EXPECT_FLOAT_EQ(list->absToRel(c.abs), c.absRel);
    }
    // scrollselectedToMiddle: 100 presets in a 40-row view.
    list->setViewSize(CRect(10, 20, 290, 580));
    fakeResult(100);
    const std::pair<int, float> middles[] = {{50, 0.5f}, {5, 0.0f}, {150, 0.0f}};
    for (auto m : middles) {
        storage->selectedPosition = m.first;
        list->scrollPosition = 0.7f;
        list->scrollselectedToMiddle();
        EXPECT_FLOAT_EQ(list->scrollPosition, m.second);
    }
    fakeResult(35);  // 35 or fewer: the scroll position stays
    storage->selectedPosition = 30;
    list->scrollPosition = 0.7f;
    list->scrollselectedToMiddle();
    EXPECT_EQ(list->scrollPosition, 0.7f);
    fakeResult(36);  // more than 35 but fewer than the rows
    storage->selectedPosition = 30;
    list->scrollselectedToMiddle();
    EXPECT_EQ(list->scrollPosition, 0.0f);
}

TEST_F(ResultListTest, WheelMovesByRowsOrTwentyWithControl)
{
    list->setViewSize(CRect(10, 20, 290, 160));  // 10 rows
    fakeResult(100);
    list->scrollPosition = 0.5f;                  // first 45
    EXPECT_TRUE(wheel(50, 50, 1.0f, kControl));
    EXPECT_EQ(list->relToAbs(list->scrollPosition), 25);
    float before = list->scrollPosition;
    EXPECT_TRUE(wheel(50, 50, 0.5f));
    EXPECT_EQ(list->scrollPosition, before);
    EXPECT_TRUE(wheel(50, 50, -200.0f));
    EXPECT_EQ(list->scrollPosition, 1.0f);
    fakeResult(10);  // fills the view exactly
    list->scrollPosition = 0.0f;
    EXPECT_TRUE(wheel(50, 50, -1.0f));
    EXPECT_EQ(list->scrollPosition, 0.0f);
    fakeResult(5);
    EXPECT_FALSE(wheel(50, 50, -1.0f));
}

TEST_F(ResultListTest, PressAndReleaseOnOnePresetReportsIt)
{
    list->setResult(nullptr);
    down(50, 20 + 14 * 2 + 5);
    move(52, 20 + 14 * 2 + 6);
    up(52, 20 + 14 * 2 + 6);
    ASSERT_EQ(listener.count(), 1u);
    EXPECT_EQ(storage->selectedPosition, 2);
    EXPECT_EQ(list->getValue(), float(storage->sortedByName[2]));
    // A border belongs to the row above; a release on another row selects silently.
    down(50, 20 + 14 * 3);
    up(50, 20 + 14 * 5 + 1);
    EXPECT_EQ(listener.count(), 1u);
    EXPECT_EQ(storage->selectedPosition, 5);
    EXPECT_EQ(list->pressedPreset, -1);
    EXPECT_EQ(list->draggedPreset, -1);
}

// A press and a release exactly on the border between rows n - 1 and n hit row n - 1: they
// select it and report the click. The list's top edge is row 0's, and the border under the
// last preset still hits the last preset.
TEST_F(ResultListTest, PressAndReleaseOnARowBorderTakeTheUpperRow)
{
    list->setResult(nullptr);  // 8 presets in rows of 14 from y = 20
    for (int n : {0, 1, 4, 8}) {
        listener.clear();
        storage->selectedPosition = -1;
        down(50, 20 + 14 * n);
        up(50, 20 + 14 * n);
        EXPECT_EQ(storage->selectedPosition, n > 0 ? n - 1 : 0) << n;
        EXPECT_EQ(listener.count(), 1u) << n;
    }
}

TEST_F(ResultListTest, PartlyHiddenLastRowSelectsNothingPastTheResult)
{
    list->setResult(nullptr);                      // 8 presets
    list->setViewSize(CRect(10, 20, 290, 20 + 14 * 7 + 9));  // 7 whole rows and a part
    list->scrollPosition = 1.0f;                   // first 1: the partial row shows position 8
    storage->selectedPosition = 3;
    down(50, 20 + 14 * 7 + 5);
    up(50, 20 + 14 * 7 + 5);
    EXPECT_EQ(storage->selectedPosition, 3);
    EXPECT_EQ(listener.count(), 0u);
}

TEST(ResultListHelpers, ShownNamesAndListHelpers)
{
    const std::pair<const char*, const char*> names[] = {
        {"Bass/Deep.old", "Deep"}, {"Plain", "Plain"},  {".hidden", ".hidden"}, {"a\\b.c.d", "b"},
        {"dir/.a.b", ".a"},        {"ends/", ""},       {"", ""},
    };
    for (auto n : names)
        EXPECT_EQ(qlbrowser::shownName(n.first), n.second) << n.first;
    std::vector<unsigned> a{1, 3, 5, 7}, b{3, 4, 5}, out{9};
    resultInBoth(a, b, out);
    EXPECT_EQ(out, (std::vector<unsigned>{9, 3, 5}));
    std::string x = "abc", y = "ABC", z = "abd", longA(600, 'a'), longB(601, 'A');
    EXPECT_FALSE(alphasortupper(x, y));
    EXPECT_TRUE(alphasortupper(x, z));
    EXPECT_TRUE(alphasortupper(longA, longB));
}

// Stripes on even positions, the bar behind the selected row, the rating bands, and
// nothing below the last whole row; the picture font has no bitmap, so no text.
// A row's name (without folder and extension) starts 4 pixels in and 1 below the row's
// top, its author 124 pixels in.
TEST_F(ResultListTest, NamesAndAuthorsTakeTheirColumns)
{
    list->setResult(nullptr);
    storage->selectedPosition = -1;
    auto font = fixedFont(6);
    CBitmap* sheet = controltest::indexedStrip(6, 10, 95);
    font->bitmap = sheet;
    list->pictureFont = font.get();
    clearScreen();
    list->draw(screen());
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const QLPresetDescription& d = storage->descriptions[storage->sortedByName[size_t(k)]];
        const std::string name = qlbrowser::shownName(d.name);
        EXPECT_EQ(spelled(10 + 4, 20 + 14 * k + 1, name.size()), name);
        EXPECT_EQ(spelled(10 + 124, 20 + 14 * k + 1, d.author.size()), d.author);
    }
    list->pictureFont = nullptr;
    sheet->forget();
}

TEST_F(ResultListTest, PictureOfRowsMatchesTheGeometry)
{
    requirePython();
    list->setResult(nullptr);
    list->setViewSize(CRect(10, 20, 290, 20 + 14 * 5 + 6));  // 5 whole rows and a part
    auto font = fixedFont(6);
    list->pictureFont = font.get();
    list->stripeBitmap = controltest::solidBitmap(16, 14, 0xFF203040u);
    list->highlightLeft = controltest::solidBitmap(4, 14, 0xFF00C000u);
    list->highlightMiddle = controltest::solidBitmap(4, 14, 0xFF00C000u);
    list->highlightRight = controltest::solidBitmap(4, 14, 0xFF00C000u);
    list->ratingBitmap = controltest::indexedStrip(60, 14, 5);
    list->scrollPosition = 1.0f;  // 8 presets, 5 rows: first 3
    storage->selectedPosition = 4;
    clearScreen();
    list->draw(screen());
    std::string ratings;
    for (int p = 3; p < 8; ++p)
        ratings += std::to_string(storage->descriptions[storage->sortedByName[size_t(p)]].rating) + ",";
    const std::string png = tmp->file("result.png");
    ASSERT_TRUE(frame->writePNG(png));
    EXPECT_PYTHON_CHECK(R"(
img = load(sys.argv[1])
ratings = [int(r) for r in sys.argv[2].split(',') if r]
exp = np.zeros_like(img)
left, top, right, first, sel = 10, 20, 290, 3, 4
for k in range(5):
    p = first + k
    y0, y1 = top + 14 * k, top + 14 * k + 14
    if p % 2 == 0:
        exp[y0:y1, left + 3:right] = (0x20, 0x30, 0x40)
    if p == sel:
        exp[y0:y1, left:right] = (0, 0xC0, 0)
    exp[y0:y1, left + 198:left + 258] = (ratings[k], 0, 0x5A)
same(img, exp)
)",
                        png, ratings);
    for (CBitmap* b : {list->stripeBitmap, list->highlightLeft, list->highlightMiddle, list->highlightRight,
                       list->ratingBitmap})
        b->forget();
}

}  // namespace
