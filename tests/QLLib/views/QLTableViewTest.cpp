// The step table editor: layout from the table's flags, the value cache, the pixel
// mappings, the glide graph, mouse and wheel editing through the frame (paint, line,
// offset, fine, toggle, loop strip), the try-lock, the child commands and the pictures.
#include <cmath>

#include "QLLib/models/QLTable.h"
#include "QLLib/views/QLTableView.h"
#include "tests/QLLib/models/ModelTestSupport.h"
#include "tests/QLLib/views/ViewTestSupport.h"

namespace {

class TableView : public viewtest::ViewFixture {
protected:
    QLTableView* make(CRect r, int flags, unsigned steps = 16)
    {
        table.setSize(steps, kQLTableReset);
        table.flags = flags;
        auto* v = add(new QLTableView(r, &listener, 6, frame, false));
        v->setTable(&table);
        return v;
    }
    std::vector<float> relative()
    {
        std::vector<float> r;
        for (unsigned i = 0; i < table.count; ++i)
            r.push_back(table.getValueRelative(i));
        return r;
    }
    modeltest::TimeBase time;
    QLTable table{time.system, 16};
};

TEST_F(TableView, LayoutAndValueCache)
{
    auto* v = make(CRect(0, 0, 160, 100), kTableRuler | kTableLoopStrip | kTableMouseEdit);
    EXPECT_TRUE(v->graphRect == CRect(0, 8, 160, 90));
    EXPECT_TRUE(v->loopRect == CRect(0, 90, 160, 100));
    EXPECT_TRUE(v->rulerRect == CRect(0, 0, 160, 8));
    EXPECT_TRUE(v->rulerButtonRect.isEmpty());
    v->showRulerButton = true;
    table.setting1 = 0;
    v->setTable(&table);
    EXPECT_TRUE(v->rulerButtonRect == CRect(162, 0, 172, 8));
    EXPECT_EQ(v->graphRect.bottom, 100);
    v->setTable(nullptr);
    EXPECT_TRUE(v->graphRect == CRect(0, 0, 160, 100));

    modeltest::TimeBase other;
    QLTable t8(other.system, 8), t32(other.system, 32);
    for (QLTable* t : {&table, &t8, &t32})
        t->flags = kTableWatchValues;
    v->setTable(&table);
    v->setTable(&t8);
    EXPECT_EQ(v->valueCacheCapacity, 16u);
    EXPECT_EQ(v->valueCacheSize, 8u);
    v->valueCacheData[3] = 0.75f;
    v->setTable(&t32);
    EXPECT_EQ(v->valueCacheCapacity, 32u);
    EXPECT_EQ(v->valueCacheData[3], 0.75f);
    EXPECT_EQ(v->valueCacheData[31], 0.0f);
}

// The tick lays the view out again each time the table's layout bit equals the view's mark
// (the mark then flips), so flag changes show once the owner flips that bit.
TEST_F(TableView, TickLaysOutWhenTheLayoutBitMeetsItsMark)
{
    auto* v = make(CRect(0, 0, 160, 100), kTableMouseEdit);  // mark false, bit clear: due
    table.flags = kTableMouseEdit | kTableRuler;
    v->update(nullptr);
    EXPECT_TRUE(v->graphRect == CRect(0, 8, 160, 100));
    EXPECT_TRUE(v->layoutMark);
    table.flags = kTableMouseEdit;  // the bit still differs from the mark: no layout
    v->update(nullptr);
    EXPECT_TRUE(v->graphRect == CRect(0, 8, 160, 100));
    table.flags = kTableMouseEdit | kTableLayoutBit;
    v->update(nullptr);
    EXPECT_TRUE(v->graphRect == CRect(0, 0, 160, 100));
    EXPECT_FALSE(v->layoutMark);
}

TEST_F(TableView, MappingsAndOptimalWidth)
{
    auto* v = make(CRect(0, 0, 256, 100), kTableMouseEdit);
    EXPECT_EQ(v->recttotablex(0), 0.0f);
    EXPECT_EQ(v->recttotablex(256), 16.0f);
    EXPECT_EQ(v->recttotablex(300), 15.0f);
    v->zoomX = 0.5f;
    v->scrollX = 1.0f;
    EXPECT_EQ(v->recttotablex(0), 8.0f);
    EXPECT_EQ(v->recttotablex(256), 16.0f);
    table.flags = kTableStepGrid;  // without interpolation zoom and scroll do not count
    EXPECT_EQ(v->recttotablex(128), 8.0f);
    EXPECT_EQ(v->recttotabley(0), 1.0f);
    EXPECT_EQ(v->recttotabley(101), 0.0f);
    v->zoomY = 1.0f;
    v->scrollY = 0.5f;
    EXPECT_NEAR(v->recttotabley(100), 2.5f / 6.0f, 1e-6f);
    EXPECT_NEAR(v->recttotabley(0), 3.5f / 6.0f, 1e-6f);
    v->setViewSize(CRect(0, 0, 200, 100));
    EXPECT_EQ(v->getOptimalWidth(), 191u);
    // No width, no height: the mappings stay finite.
    v->setViewSize(CRect(5, 5, 5, 5));
    EXPECT_EQ(v->recttotablex(5), 0.0f);
    EXPECT_EQ(v->recttotabley(5), 0.0f);
}

TEST_F(TableView, GlideGraphColumns)
{
    auto* v = make(CRect(0, 0, 165, 40), kTableMouseEdit | kTableRawGraph);
    for (unsigned i = 0; i < 16; ++i)
        table.setValueRelative(i, (float)(i % 2));
    float glide = 0.5f;
    v->glideSource = &glide;
    v->updateGraphBuffer();
    const float* c = v->graphBuffer.values;
    EXPECT_EQ(v->lastGlide, 0.5f);
    EXPECT_EQ(c[0], 0.0f);  // the first step climbs from 0
    EXPECT_EQ(c[10], 0.0f);
    EXPECT_NEAR(c[11], 0.2f, 1e-6f);
    EXPECT_NEAR(c[14], 0.8f, 1e-6f);
    EXPECT_EQ(c[15], 1.0f);
    EXPECT_EQ(c[19], 1.0f);
    EXPECT_EQ(c[20], 1.0f);
    EXPECT_EQ(c[164], 1.0f);  // the remainder repeats the last step
    glide = 0.0f;
    v->updateGraphBuffer();
    EXPECT_EQ(c[10], 1.0f);
    glide = 7.0f;  // far beyond 1: the ramp stays within its step
    v->updateGraphBuffer();
    EXPECT_EQ(c[20], 1.0f);
    EXPECT_NEAR(c[19], 0.9f, 1e-6f);
}

TEST_F(TableView, PaintLineOffsetAndFineDrags)
{
    make(CRect(0, 0, 160, 100), kTableMouseEdit);  // 10 pixels a step
    EXPECT_EQ(down(15, 0), kMouseEventHandled);  // top edge: 1.0
    move(55, 100);  // a fast stroke paints every step it crosses with the new height
    up(55, 100);
    EXPECT_EQ(relative(), (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    down(25, 100, kLButton | kCommand);  // line from step 2 at 0.0 ...
    move(65, 0, kLButton | kCommand);  // ... to step 6 at 1.0
    up(65, 0);
    std::vector<float> r = relative();
    EXPECT_EQ(std::vector<float>(r.begin() + 2, r.begin() + 7), (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1.0f}));

    for (unsigned i = 0; i < 16; ++i)
        table.setValueRelative(i, i < 8 ? 0.5f : 0.9f);
    float editing = 0.0f;
    auto* v = dynamic_cast<QLTableView*>(frame->getView(0));
    v->editingIndicator = &editing;
    down(15, 50, kLButton | kAlt);
    EXPECT_EQ(editing, 1.0f);
    move(15, -50, kLButton | kAlt);  // 100 pixels up: +0.2, clamped at 1
    EXPECT_NEAR(table.getValueRelative(0u), 0.7f, 1e-5f);
    EXPECT_EQ(table.getValueRelative(12u), 1.0f);
    move(15, 50, kLButton | kAlt);
    up(15, 50);
    EXPECT_NEAR(table.getValueRelative(0u), 0.5f, 1e-5f);
    EXPECT_NEAR(table.getValueRelative(12u), 0.9f, 1e-5f);
    EXPECT_EQ(editing, 0.0f);

    down(15, 50, kLButton | kShift);  // fine: 0.002 per pixel
    move(40, 40, kLButton | kShift);
    up(40, 40);
    EXPECT_NEAR(table.getValueRelative(1u), 0.52f, 1e-5f);
    modeltest::TimeBase other;
    QLTable stored(other.system, 4);
    viewtest::chunkRoundTrip(table, stored);
    EXPECT_EQ(stored.count, 16u);
    EXPECT_NEAR(stored.getValueRelative(1u), 0.52f, 1e-5f);
    EXPECT_NEAR(stored.getValueRelative(12u), 0.9f, 1e-5f);
}

TEST_F(TableView, ToggleMenuWheelAndBusyTable)
{
    auto* v = make(CRect(0, 0, 160, 100), kTableMouseEdit | kTableToggle);
    table.setValueRelative(3u, 0.3f);
    EXPECT_EQ(down(35, 50), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(down(45, 50), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(table.getValueRelative(3u), 0.0f);
    EXPECT_EQ(table.getValueRelative(4u), 1.0f);

    table.flags = kTableMouseEdit;
    QLControl menu(CRect(), nullptr, 1, frame, nullptr);
    v->addMenu(&menu);
    EXPECT_EQ(down(55, 50, kRButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(frame->modalControl, &menu);
    menu.looseFocus(nullptr);
    v->addMenu(nullptr);
    down(55, 50, kRButton);  // without a menu: an ordinary press
    up(55, 50);
    EXPECT_NEAR(table.getValueRelative(5u), 0.5f, 1e-6f);

    EXPECT_TRUE(wheel(55, 50, 1.0f));
    EXPECT_NEAR(table.getValueRelative(5u), 0.5175f, 1e-6f);
    EXPECT_TRUE(wheel(55, 50, 1.0f, kShift));
    EXPECT_NEAR(table.getValueRelative(5u), 0.521875f, 1e-6f);
    table.minimum = 0.0f;
    table.maximum = 7.0f;
    table.flags = kTableMouseEdit | kTableInteger;
    table.setValue(5, 7.0f);
    wheel(55, 50, 1.0f);
    EXPECT_EQ(table.getValue(5u), 7.0f);
    table.setValue(5, 3.0f);
    wheel(55, 50, -1.0f);
    EXPECT_EQ(table.getValue(5u), 2.0f);

    table.flags = kTableMouseEdit;
    down(5, 100);
    table.flags.fetch_or(kTableBusy);
    move(5, 0);  // dropped: the table is busy
    EXPECT_EQ(table.flags.load() & kTableReading, 0);
    table.flags.fetch_and(~kTableBusy);
    up(5, 0);
    EXPECT_EQ(table.getValueRelative(0u), 0.0f);
    v->setTable(nullptr);
    EXPECT_FALSE(wheel(55, 50, 1.0f));
}

TEST_F(TableView, LoopStripDrags)
{
    make(CRect(0, 0, 160, 110), kTableMouseEdit | kTableLoopStrip);
    table.loopStart = 4.0f;
    table.loopEnd = 12.0f;
    auto* v = dynamic_cast<QLTableView*>(frame->getView(0));
    const struct {
        int x;
        bool start, whole, end;
    } grabs[] = {{55, true, false, false}, {85, false, true, false}, {115, false, false, true},
                 {145, false, false, true}, {25, true, false, false}};
    for (const auto& g : grabs) {
        down(g.x, 105);
        EXPECT_EQ(v->dragLoopStart, g.start) << g.x;
        EXPECT_EQ(v->dragLoopWhole, g.whole) << g.x;
        EXPECT_EQ(v->dragLoopEnd, g.end) << g.x;
        up(g.x, 105, kLButton);
    }
    down(55, 105);  // the start onto the end: the end follows
    move(125, 105);
    up(125, 105);
    EXPECT_EQ(table.loopStart, 12.0f);
    EXPECT_EQ(table.loopEnd, 13.0f);
    table.loopStart = 12.0f;
    table.loopEnd = 16.0f;
    listener.clear();
    down(145, 105);  // the whole loop, grabbed at 14, one step right
    move(155, 105);
    up(155, 105);
    EXPECT_EQ(table.loopStart, 13.0f);
    EXPECT_EQ(table.loopEnd, 16.0f);
    EXPECT_EQ(listener.count(), 1u);
}

TEST_F(TableView, ChildCommands)
{
    auto* v = make(CRect(0, 0, 160, 100), kTableMouseEdit);
    modeltest::TimeBase other;
    QLTable source(other.system, 16);
    source.setValueRelative(2u, 0.75f);
    source.copy();
    QLControl button(CRect(), nullptr, QLTableView::kPasteTag, frame, nullptr);
    button.setValue(0.5f);
    v->valueChanged(&button);
    EXPECT_EQ(table.getValueRelative(2u), 0.0f);
    button.setValue(1.0f);
    v->valueChanged(&button);
    EXPECT_EQ(table.getValueRelative(2u), 0.75f);
    table.copy();  // the clipboard must not outlive `source`
    QLControl stray(CRect(), nullptr, 10061, frame, nullptr);
    v->valueChanged(&stray);
    EXPECT_EQ(messages(), std::vector<std::string>{"unknown value innQLTableView valuechanged : val:"});
}

// Bars and the loop strip from the view's geometry: 16 steps over 160 pixels (bar width 9,
// stride 10), bar heights trunc(109 * v), background from (left + 1, top + 1).
constexpr const char* kTableBarsCheck = R"(
img = load(sys.argv[1])
exp = np.zeros_like(img)
L, T, R, B = 10, 10, 170, 120
exp[T + 1:130, L + 1:R] = (140, 140, 140)
for i in range(16):
    v = np.float32(i) / np.float32(15)
    bh = int(np.float32(109) * v)
    if bh: exp[B - bh:B, L + 1 + 10 * i:L + 11 + 10 * i] = (40, 40, 40)
exp[120:130, L + int(np.float32(4) / 16 * 160):L + int(np.float32(160) * 12 / 16)] = (200, 0, 0)
same(img[0:140, 0:180], exp[0:140, 0:180])
)";

TEST_F(TableView, BarsAndLoopStripPicture)
{
    clearScreen();
    auto* v = make(CRect(10, 10, 170, 130), kTableLoopStrip);
    v->markColor = CColor{200, 0, 0, 255};
    for (unsigned i = 0; i < 16; ++i)
        table.setValueRelative(i, (float)i / 15.0f);
    table.loopStart = 4.0f;
    table.loopEnd = 12.0f;
    v->draw(screen());
    EXPECT_EQ(table.flags.load() & kTableReading, 0);
    const std::string png = dir.file("bars.png");
    ASSERT_TRUE(frame->writePNG(png));
    EXPECT_PYTHON_CHECK(kTableBarsCheck, png);
}

TEST_F(TableView, FilmStripAndRawGraph)
{
    clearScreen();
    auto* v = make(CRect(0, 0, 160, 30), 0);
    CBitmap* strip = controltest::indexedStrip(10, 30, 16);
    v->stepBitmap = strip;
    table.setValueRelative(0u, 0.5f);
    table.setValueRelative(1u, 1.0f);
    v->draw(screen());
    EXPECT_EQ(pixel(5, 15), controltest::frameWord(7));
    EXPECT_EQ(pixel(15, 15), controltest::frameWord(15));
    strip->forget();
    v->stepBitmap = nullptr;

    auto* g = make(CRect(0, 100, 160, 140), kTableRawGraph);
    g->setColors(CColor{255, 0, 0, 255}, CColor{0, 0, 255, 255}, CColor{0, 255, 0, 255});
    table.setValueRelative(0u, 1.0f);
    g->draw(screen());  // creates the pixel memory, renders and copies
    EXPECT_EQ(pixel(5, 138), 0xFF00FF00u);
    EXPECT_EQ(pixel(75, 110), 0xFF0000FFu);
    // Glide ramps of half a step between steps alternating 0 and 1.
    clearScreen();
    for (unsigned i = 0; i < 16; ++i)
        table.setValueRelative(i, (float)(i % 2));
    float glide = 0.5f;
    g->glideSource = &glide;
    ticks();
    g->draw(screen());
    const std::string png = dir.file("glide.png");
    ASSERT_TRUE(frame->writePNG(png));
    EXPECT_PYTHON_CHECK(viewtest::kColumnGraphCheck, png, "glide", "0", "100", "160", "40");
    table.flags.fetch_or(kTableBusy);
    clearScreen();
    g->setDirty(true);
    g->draw(screen());  // a busy table is not drawn and stays dirty
    EXPECT_EQ(pixel(5, 138), 0xFF000000u);
    EXPECT_TRUE(g->isDirty());
    table.flags.fetch_and(~kTableBusy);
}

}  // namespace
