// The tag cloud: names and counts from the tag records, the AND filter and its
// occurrence counts, entries whose record has gone, the list layout's lines and the
// push to the margins, drawing with the glide and the hover pulse from an injected
// clock, clicks and double clicks, the spiral's size-class bands and a lap that places
// nothing, and the layout pointer that never outlives its cloud.
#include "QLLib/browser/QLPresetTagCloud.h"

#include "QLLib/browser/QLPresetBrowserView.h"
#include "QLLib/browser/QLPresetResultList.h"
#include "tests/QLLib/browser/BrowserTestKit.h"

namespace {

using namespace browsertest;

int fixedMillis = 0;
int testClock() { return fixedMillis; }

class TagCloudTest : public BrowserFixture {
protected:
    void TearDown() override
    {
        delete cloud;
        delete list;
        delete view;
        QLPresetTagCloud::millisecondClock = saved;
        BrowserFixture::TearDown();
    }
    // A cloud at rect over the storage, with a browser view that holds only a result list.
    void host(QLPresetStorage* s, CRect rect = CRect(20, 40, 420, 340))
    {
        view = new QLPresetBrowserView(CRect(0, 0, 560, 560), &listener, 50, frame, s, false);
        list = new QLPresetResultList(CRect(0, 0, 100, 140), &listener, 1, frame, s, view);
        view->resultList = list;
        cloud = new QLPresetTagCloud(rect, &listener, 14, frame, s, view);
        cloud->initalSetup();
        cloud->applyFilter();
    }
    void fonts(int w4, int w3, int w2, int w1, int w0)
    {
        const int w[5] = {w0, w1, w2, w3, w4};
        for (int i = 0; i < 5; ++i) {
            owned[i] = fixedFont(w[i]);
            cloud->cloudFonts[i] = owned[i].get();
        }
    }
    int entryOf(const std::string& name) const
    {
        for (size_t i = 0; i < cloud->tagInfos.size(); ++i)
            if (cloud->tagInfos[i].name == name)
                return static_cast<int>(i);
        ADD_FAILURE() << "no entry " << name;
        return 0;
    }
    const CRect& rectOf(const std::string& name) const { return cloud->tagInfos[size_t(entryOf(name))].rect; }

    QLPresetBrowserView* view = nullptr;
    QLPresetResultList* list = nullptr;
    QLPresetTagCloud* cloud = nullptr;
    std::unique_ptr<QLPictureFont> owned[5];
    int (*saved)() = QLPresetTagCloud::millisecondClock;
};

TEST_F(TagCloudTest, NamesAreShortenedOrCountedFromTheRecords)
{
    auto s = memoryStorage({{{"ABCDEFGHIJKLMNOP", "TWELVECHARSX", "THIRTEENCHARS", "X"}},
                            {{"X", "", "AB", "AB"}},
                            {{"X", "", "AB", "AB"}}});
    host(s.get());
    std::vector<std::pair<std::string, int>> got;
    for (const QLTagInfo& e : cloud->tagInfos)
        got.push_back({e.name, e.count});
    EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{
                       {"ABCDEFGHIJK.", 1}, {"TWELVECHARSX", 1}, {"THIRTEENCHA.", 1}, {"3", 3}, {"2", 2}, {"AB", 2}}));
}

TEST_F(TagCloudTest, SelectedTagsFilterAsAndAndCountOccurrences)
{
    loadLibrary();
    host(storage.get());
    for (unsigned i = 0; i < storage->tagCount; ++i)
        storage->tags[i].extra = storage->tags[i].text == "BASS" || storage->tags[i].text == "DARK";
    cloud->applyFilter();
    std::vector<unsigned> expected =
        presetsWhere([](const PresetSpec& p) { return hasTag(p, "BASS") && hasTag(p, "DARK"); });
    std::vector<unsigned> got = storage->sortedByName;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(cloud->selectedTagCount, 2);
    ASSERT_EQ(cloud->tagsToDraw.size(), cloud->tagInfos.size());
    for (size_t k = 0; k < cloud->tagInfos.size(); ++k) {
        int count = 0;  // every tag field counts on its own
        for (unsigned p : expected)
            for (const std::string& t : specOf(p).tags)
                count += t == storage->tags[k].text;
        EXPECT_EQ(cloud->tagsToDraw[k].count, count) << storage->tags[k].text;
        EXPECT_EQ(cloud->tagInfos[k].active, count > 0 ? 1 : 0);
    }
    // Tags that share no preset give an empty result; a selected tag without presets leaves.
    for (unsigned i = 0; i < storage->tagCount; ++i)
        storage->tags[i].extra = storage->tags[i].text == "WOBBLE" || storage->tags[i].text == "PAD";
    cloud->applyFilter();
    EXPECT_TRUE(storage->sortedByName.empty());
    storage->tags[0].presets.clear();
    for (unsigned i = 0; i < storage->tagCount; ++i)
        storage->tags[i].extra = i == 0;
    cloud->applyFilter();
    EXPECT_EQ(storage->tags[0].extra, 0);
    EXPECT_EQ(storage->sortedByName.size(), size_t(storage->descriptionCount));
}

TEST_F(TagCloudTest, EntriesWhoseRecordHasGoneCountAsTagsWithoutPresets)
{
    loadLibrary();
    host(storage.get());
    const unsigned all = storage->tagCount;
    storage->tagCount = 3;  // the database shrank without a new set-up
    cloud->applyFilter();
    for (unsigned k = 3; k < all; ++k)
        EXPECT_EQ(cloud->tagInfos[k].active, 0) << k;
    for (const auto& r : cloud->tagsToDraw)
        EXPECT_LT(r.tagIndex, 3u);
    storage->tagCount = all;
}

// The line plan: the middle tag, a class-3 line that stops at a name exactly as wide as
// the budget left, the next class-3 line, and the two entries beside the middle tag.
// (A three-entry line of 40, 50 and 30 pixels in 400 starts at L + 140.)
TEST_F(TagCloudTest, ListLayoutPlacesTheLinesOfThePlan)
{
    std::vector<MemoryPreset> presets;
    const std::pair<std::string, int> tags[] = {{"MMMM", 10}, {"AAAA", 9}, {"BBBBB", 8}, {"CCC", 7},
                                                {"DDD", 6},   {"FF", 5},   {"GG", 4}};
    for (auto t : tags)
        for (int i = 0; i < t.second; ++i)
            presets.push_back({{t.first, t.first, t.first, t.first}});
    auto s = memoryStorage(presets);
    host(s.get(), CRect(20, 40, 420, 340));  // W 400, middle (220, 190)
    fonts(10, 10, 10, 10, 10);
    owned[3]->widths['D' - 32] = 85;  // 255 wide: the pair of two-letter tags no longer fits
    cloud->setupListView();
    EXPECT_EQ(rectOf("MMMM"), CRect(200, 174, 240, 206));
    EXPECT_EQ(rectOf("AAAA"), CRect(160, 134, 200, 162));  // 270 - 120 left: starts at L + 140
    EXPECT_EQ(rectOf("BBBBB"), CRect(200, 134, 250, 162));
    EXPECT_EQ(rectOf("CCC"), CRect(250, 134, 280, 162));
    EXPECT_EQ(rectOf("DDD"), CRect(92, 218, 347, 246));
    EXPECT_EQ(rectOf("FF"), CRect(180, 180, 200, 200));
    EXPECT_EQ(rectOf("GG"), CRect(240, 180, 260, 200));
    const int fontIndexes[] = {4, 3, 3, 3, 3, 2, 2};
    for (size_t i = 0; i < cloud->tagsToDraw.size(); ++i)
        EXPECT_EQ(cloud->tagsToDraw[i].fontIndex, fontIndexes[i]) << i;
    // Without its fonts the cloud is not measured: the places stay.
    cloud->cloudFonts[2] = nullptr;
    cloud->tagInfos[0].rect = CRect(1, 2, 3, 4);
    cloud->setupListView();
    EXPECT_EQ(cloud->tagInfos[0].rect, CRect(1, 2, 3, 4));
}

// A name exactly as wide as a line's budget does not fit it (the budget must stay above
// 0): it waits for the two single entries beside the middle tag.
TEST_F(TagCloudTest, ANameAsWideAsTheBudgetWaitsForTheNextStep)
{
    auto s = memoryStorage({{{"MM", "MM", "MM", "MM"}}, {{"MM", "MM", "MM", "MM"}}, {{"AA", "AA", "AA", "AA"}}});
    host(s.get(), CRect(20, 40, 420, 340));  // class-3 lines: budget 400 - 130 = 270
    fonts(10, 10, 10, 10, 10);
    owned[3]->widths['A' - 32] = 135;         // "AA" is 270 wide in class 3
    cloud->setupListView();
    EXPECT_EQ(rectOf("MM"), CRect(210, 174, 230, 206));
    EXPECT_EQ(rectOf("AA"), CRect(190, 180, 210, 200));  // left of the middle tag, class 2
    EXPECT_EQ(cloud->tagsToDraw[1].fontIndex, 2);
}

// While a selection is active the selected tags go first whatever their counts: the
// selected tag takes the middle although another occurs more often among the result.
TEST_F(TagCloudTest, SelectedTagsTakeTheMiddle)
{
    auto s = memoryStorage({{{"AA", "BB", "BB", "BB"}}, {{"AA", "XX", "YY", "ZZ"}}});
    host(s.get());
    fonts(10, 10, 10, 10, 10);
    const unsigned aa = unsigned(entryOf("AA"));
    s->tags[cloud->tagInfos[aa].index].extra = 1;
    cloud->applyFilter();
    cloud->setupListView();
    ASSERT_EQ(cloud->tagsToDraw.size(), cloud->tagInfos.size());
    EXPECT_EQ(cloud->tagsToDraw[0].tagIndex, aa);
    EXPECT_EQ(cloud->tagsToDraw[0].fontIndex, 4);
    EXPECT_EQ(cloud->tagsToDraw[1].tagIndex, unsigned(entryOf("BB")));  // 3 against AA's 2
}

TEST_F(TagCloudTest, ExpansionPushesTowardsTheFreeMargin)
{
    auto s = memoryStorage({{{"E1", "E2", "XX", "XX"}}});
    host(s.get(), CRect(20, 40, 420, 340));  // cx 220, cy 190
    ASSERT_EQ(cloud->tagsToDraw.size(), 3u);
    const CCoord cx = 220, cy = 190;
    cloud->tagInfos[size_t(entryOf("E1"))].rect = CRect(cx - 100, cy, cx - 90, cy + 10);
    cloud->tagInfos[size_t(entryOf("E2"))].rect = CRect(cx - 20, cy, cx - 10, cy + 10);
    cloud->tagInfos[size_t(entryOf("XX"))].rect = CRect(cx, 43, 417, 337);  // no room up, right or down
    cloud->tryToExpand();
    EXPECT_EQ(rectOf("E1").left, cx - 188);
    EXPECT_EQ(rectOf("E2").left, cx - 28);
    EXPECT_EQ(rectOf("XX"), CRect(cx, 43, 417, 337));
}

TEST_F(TagCloudTest, DrawsTheGlideAndThePulseOfTheClock)
{
    auto s = memoryStorage({{{"AB", "AB", "AB", "AB"}}});
    host(s.get(), CRect(10, 10, 550, 550));
    auto sheet = guitest::makeBitmap(12, 95 * 10, [](int, int) { return 0xFFFF8000u; });
    auto f = fixedFont(10);
    f->bitmap = sheet;
    for (auto& font : cloud->cloudFonts)
        font = f.get();
    QLTagInfo& e = cloud->tagInfos[0];
    e.previousRect = CRect(100, 50, 120, 60);
    e.rect = CRect(300, 50, 320, 60);
    cloud->tagsToDraw[0].fontIndex = 0;
    auto firstPainted = [this](int y) {
        for (int x = 0; x < 560; ++x)
            if (pixel(x, y) & 0x00FFFFFFu)
                return x;
        return -1;
    };
    cloud->clickCountdown = 10;
    clearScreen();
    cloud->draw(screen());
    EXPECT_EQ(firstPainted(55), 271);  // 300 + trunc(-200 x (10/19)^3)
    cloud->clickCountdown = 0;
    QLPresetTagCloud::millisecondClock = testClock;
    fixedMillis = 456;
    frame->setMouseLocation(CPoint(305, 55));
    cloud->update(nullptr);
    EXPECT_EQ(cloud->hoverTagIndex, 0);
    EXPECT_EQ(cloud->hoverFade, 4);
    clearScreen();
    cloud->draw(screen());
    const unsigned a = 255 - 40;
    EXPECT_EQ(pixel(305, 55), 0xFF000000u | ((0xFFu * a + 127) / 255) << 16 | ((0x80u * a + 127) / 255) << 8);
    frame->setMouseLocation(CPoint(5, 5));
    cloud->update(nullptr);
    EXPECT_EQ(cloud->hoverTagIndex, -1);
    // A missing font is never drawn with.
    for (auto& font : cloud->cloudFonts)
        font = nullptr;
    clearScreen();
    cloud->draw(screen());  // an unselected tag without its size-class font
    EXPECT_EQ(firstPainted(55), -1);
    s->tags[0].extra = 1;
    cloud->tagsToDraw[0].fontIndex = 4;
    clearScreen();
    cloud->draw(screen());
    EXPECT_EQ(firstPainted(55), -1);
    sheet->forget();
}

// A selected tag carries its end pieces beside it: flush with its top in the top size
// class, one pixel lower in the others.
TEST_F(TagCloudTest, SelectedTagsCarryTheirEndPieces)
{
    auto s = memoryStorage({{{"AB", "AB", "AB", "AB"}}});
    host(s.get(), CRect(10, 10, 550, 550));
    auto f = fixedFont(10);  // no bitmap: only the pieces show
    cloud->selectedFont = f.get();
    cloud->selectedFontTop = f.get();
    const uint32_t cap = 0x3060C0u, capTop = 0xC06030u;
    CBitmap* pieces[] = {controltest::solidBitmap(3, 5, 0xFF000000u | cap),
                         controltest::solidBitmap(3, 5, 0xFF000000u | cap),
                         controltest::solidBitmap(3, 5, 0xFF000000u | capTop),
                         controltest::solidBitmap(3, 5, 0xFF000000u | capTop)};
    cloud->selectedCaps[0] = pieces[0];
    cloud->selectedCaps[1] = pieces[1];
    cloud->selectedCapsTop[0] = pieces[2];
    cloud->selectedCapsTop[1] = pieces[3];
    s->tags[0].extra = 1;
    cloud->tagInfos[0].rect = CRect(300, 50, 320, 60);
    for (int fontIndex : {0, 4}) {
        SCOPED_TRACE(fontIndex);
        cloud->tagsToDraw[0].fontIndex = fontIndex;
        clearScreen();
        cloud->draw(screen());
        const uint32_t c = fontIndex == 4 ? capTop : cap;
        const int top = fontIndex == 4 ? 50 : 51;
        auto at = [this](int x, int y) { return pixel(x, y) & 0xFFFFFFu; };
        EXPECT_EQ(at(297, top), c);  // left piece: 3 wide, ending at the tag's left edge
        EXPECT_EQ(at(297, top + 4), c);
        EXPECT_EQ(at(296, top), 0u);
        EXPECT_EQ(at(297, top - 1), 0u);
        EXPECT_EQ(at(297, top + 5), 0u);
        EXPECT_EQ(at(320, top), c);  // right piece: from the tag's right edge on
        EXPECT_EQ(at(322, top + 4), c);
        EXPECT_EQ(at(323, top), 0u);
    }
    for (CBitmap* b : pieces)
        b->forget();
    cloud->selectedCaps[0] = cloud->selectedCaps[1] = cloud->selectedCapsTop[0] = cloud->selectedCapsTop[1] = nullptr;
}

TEST_F(TagCloudTest, ClicksToggleAndDoubleClicksSwitchTheMode)
{
    loadLibrary();
    host(storage.get(), CRect(10, 10, 550, 550));
    fonts(10, 8, 8, 6, 6);
    add(cloud);
    cloud->remember();  // the frame releases it, the fixture deletes it
    cloud->setupListView();
    cloud->tryToExpand();
    const int bass = entryOf("BASS");
    CRect r = cloud->tagInfos[size_t(bass)].rect;
    EXPECT_EQ(down(r.left + 1, r.top + 1), kMouseEventHandled);
    EXPECT_EQ(storage->tags[cloud->tagInfos[size_t(bass)].index].extra, 1);
    EXPECT_EQ(cloud->clickCountdown, 19);
    EXPECT_EQ(storage->sortedByName.size(), 3u);
    ticks(2);
    EXPECT_EQ(cloud->clickCountdown, 17);
    r = cloud->tagInfos[size_t(bass)].rect;
    down(r.left + 1, r.top + 1);
    EXPECT_EQ(storage->tags[cloud->tagInfos[size_t(bass)].index].extra, 0);
    EXPECT_EQ(down(12, 12), kMouseEventNotHandled);  // empty space
    cloud->viewMode = 5;
    EXPECT_EQ(down(12, 12, kLButton | kDoubleClick), kMouseEventHandled);
    EXPECT_EQ(cloud->viewMode, 0);
    down(12, 12, kLButton | kDoubleClick);
    EXPECT_EQ(cloud->viewMode, 1);
    CPoint p(20, 20);
    EXPECT_EQ(cloud->onMouseMoved(p, kLButton), kMouseEventHandled);
    EXPECT_EQ(cloud->onMouseMoved(p, 0), kMouseEventNotHandled);
    EXPECT_EQ(cloud->onMouseUp(p, 0), kMouseEventHandled);
    frame->removeView(cloud, true);
}

// A selected middle tag with its end pieces and a class-3 line above it, drawn with
// fonts whose glyphs are solid blocks.
TEST_F(TagCloudTest, PictureOfTheCloudMatchesTheGeometry)
{
    requirePython();
    auto s = memoryStorage({{{"MMMM", "AAAA", "BBB", "MMMM"}}, {{"MMMM", "AAAA", "MMMM", "MMMM"}}});
    host(s.get(), CRect(40, 60, 440, 360));
    auto solidFont = [](int w, int h, uint32_t word, CBitmap*& sheet) {
        auto f = fixedFont(w, h);
        sheet = guitest::makeBitmap(12, 95 * h, [word](int, int) { return word; });
        f->bitmap = sheet;
        return f;
    };
    CBitmap *topSheet, *lineSheet;
    auto top = solidFont(10, 12, 0xFFFF0000u, topSheet);
    auto line = solidFont(8, 10, 0xFF00FF00u, lineSheet);
    fonts(10, 8, 8, 8, 8);
    cloud->cloudFonts[3] = line.get();
    cloud->selectedFontTop = top.get();
    cloud->selectedCapsTop[0] = controltest::solidBitmap(3, 12, 0xFF0000FFu);
    cloud->selectedCapsTop[1] = controltest::solidBitmap(3, 12, 0xFFFFFF00u);
    for (unsigned i = 0; i < s->tagCount; ++i)
        s->tags[i].extra = s->tags[i].text == "MMMM";
    cloud->applyFilter();
    cloud->setupListView();
    clearScreen();
    cloud->draw(screen());
    const std::string png = tmp->file("cloud.png");
    ASSERT_TRUE(frame->writePNG(png));
    EXPECT_PYTHON_CHECK(R"(
img = load(sys.argv[1])
exp = np.zeros_like(img)
L, T, W, H = 40, 60, 400, 300
cx, cy = L + W // 2, T + H // 2
w = 4 * 10                                  # the middle tag in its top font
ml, mt = L + W // 2 - w // 2, cy - 16
exp[mt:mt + 12, ml:ml + w] = (255, 0, 0)
exp[mt:mt + 12, ml - 3:ml] = (0, 0, 255)      # end pieces flush with its top
exp[mt:mt + 12, ml + w:ml + w + 3] = (255, 255, 0)
widths = [4 * 8, 3 * 8]                     # AAAA and BBB in the class-3 font
u = (W - 130) - sum(widths)
x, lt = L + (130 + u) // 2, cy - 56
for wd in widths:
    exp[lt:lt + 10, x:x + wd] = (0, 255, 0)
    x += wd
same(img, exp)
)",
                        png);
    for (CBitmap* b : {topSheet, lineSheet, cloud->selectedCapsTop[0], cloud->selectedCapsTop[1]})
        b->forget();
}

TEST_F(TagCloudTest, SpiralStepsDownInBands)
{
    std::vector<MemoryPreset> presets;
    for (int t = 0; t < 23; ++t)
        for (int i = 0; i <= 23 - t; ++i)  // counts 24 down to 1: a defined order
            presets.push_back({{"T" + std::to_string(100 + t), "UNTAGGED", "UNTAGGED", "UNTAGGED"}});
    auto s = memoryStorage(presets);
    host(s.get(), CRect(0, 0, 540, 540));
    fonts(12, 10, 8, 6, 5);
    cloud->tagsToDraw.erase(std::remove_if(cloud->tagsToDraw.begin(), cloud->tagsToDraw.end(),
                                           [&](const auto& r) { return cloud->tagInfos[r.tagIndex].name == "UNTAGGED"; }),
                            cloud->tagsToDraw.end());
    ASSERT_EQ(cloud->tagsToDraw.size(), 23u);
    cloud->setupTextSpiral();
    std::vector<int> classes;
    for (const auto& r : cloud->tagsToDraw)
        classes.push_back(r.fontIndex);
    std::vector<int> expected = {4, 4, 4, 4, 4, 3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(classes, expected);
    // The middle tag is centred on its font's glyph height.
    const CRect& middle = cloud->tagInfos[cloud->tagsToDraw[0].tagIndex].rect;
    EXPECT_EQ(middle, CRect(270 - 26, 270 - 5, 270 - 26 + 53, 270 + 5));  // 48 + 5 wide, 10 high
}

// Two laps of the spiral around a middle tag, worked out by hand: the row above the
// ring zigzags up by 8, the right column's tags after its first are a pixel narrower,
// the row below keeps the width of the tag the column left over, and each lap's ring
// encloses what the previous one placed.
TEST_F(TagCloudTest, SpiralWindsRowsAndColumnsAroundTheRing)
{
    std::vector<MemoryPreset> presets;
    for (int t = 0; t < 10; ++t)
        for (int i = 0; i < 10 - t; ++i)  // counts 10 down to 1: A0 first
            presets.push_back({{"A" + std::to_string(t), "A" + std::to_string(t), "A" + std::to_string(t),
                                "A" + std::to_string(t)}});
    auto s = memoryStorage(presets);
    host(s.get(), CRect(20, 40, 420, 340));  // W 400, H 300
    fonts(10, 10, 10, 10, 10);                // every name 20 wide, 10 high
    cloud->setupTextSpiral();
    const CRect relative[] = {
        {188, 145, 213, 155},                                           // the middle
        {196, 117, 221, 127}, {221, 134, 246, 144}, {189, 170, 213, 180},  // lap 1: above, right, below
        {196, 89, 221, 99},   {229, 81, 254, 91},                        // lap 2: above, 8 higher
        {254, 113, 279, 123}, {254, 138, 278, 148}, {254, 163, 278, 173},  // right: 25, then 24 wide
        {222, 187, 246, 197},                                           // below
    };
    for (int t = 0; t < 10; ++t) {
        SCOPED_TRACE(t);
        CRect want = relative[t];
        want.offset(20, 40);
        EXPECT_EQ(rectOf("A" + std::to_string(t)), want);
    }
}

TEST_F(TagCloudTest, SpiralLapThatPlacesNothingEndsTheLayout)
{
    std::vector<MemoryPreset> presets(3, MemoryPreset{{"MMMM", "MMMM", "MMMM", "MMMM"}});
    presets.push_back({{"NN", "NN", "NN", "NN"}});
    auto s = memoryStorage(presets);
    host(s.get(), CRect(0, 0, 10, 100));  // narrower than the middle tag
    fonts(10, 10, 10, 10, 10);
    owned[4]->widths['N' - 32] = 7;  // the row above ends exactly at the right edge
    cloud->tagInfos[size_t(entryOf("NN"))].rect = CRect(1, 2, 3, 4);
    cloud->setupTextSpiral();
    EXPECT_EQ(rectOf("NN"), CRect(1, 2, 3, 4));
}

TEST_F(TagCloudTest, NameOrderAndTheLayoutPointerEndWithTheCloud)
{
    auto s = memoryStorage({{{"Pads", "Pad", "Zap", "bass"}}, {{"Bass", "Bass", "Bass", "Bass"}}});
    host(s.get());
    fonts(5, 5, 5, 5, 5);
    cloud->setupListView();
    EXPECT_EQ(spThis, cloud);
    std::vector<QLPresetTagCloud::QLTagInfoToDraw> v = cloud->tagsToDraw;
    std::sort(v.begin(), v.end(), MyDataSortalpha);
    std::vector<std::string> names;
    for (const auto& r : v)
        names.push_back(cloud->tagInfos[r.tagIndex].name);
    EXPECT_EQ(names, (std::vector<std::string>{"Bass", "Pad", "Pads", "Zap", "bass"}));
    EXPECT_TRUE(MyDataSortPredicate({0, 12, 0}, {1, 3, 0}));
    EXPECT_FALSE(MyDataSortPredicate({0, -1, 0}, {1, 0, 0}));
    delete cloud;
    cloud = nullptr;
    EXPECT_EQ(spThis, nullptr);
    EXPECT_FALSE(MyDataSortalpha(v[0], v[1]));
}

}  // namespace
