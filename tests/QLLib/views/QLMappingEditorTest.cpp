// The mapping editor: its 127-step scale and layout, selecting and dragging zones through
// the frame, double clicks, file drags side by side and as layers (saved with the
// instrument and loaded back), path-list drops, ranges kept within 0..127, and its picture.
#include "QLLib/gui/QLScrollbar.h"
#include "QLLib/sampler/QLRompler.h"
#include "QLLib/sampler/QLSampleZone.h"
#include "QLLib/views/QLMappingEditor.h"
#include "platform/vstgui/CDragContainer.h"
#include "tests/QLLib/views/ViewTestSupport.h"

namespace {

class Mapping : public viewtest::ViewFixture {
protected:
    QLMappingEditor* make(CRect r, bool noBars)
    {
        auto* m = add(new QLMappingEditor(r, &listener, 11, frame, noBars));
        m->zones = &instrument.zones;
        return m;
    }
    QLSampleZone* zone(int lo, int hi, int root, int vlo, int vhi)
    {
        auto* z = new QLSampleZone(lo, hi, root);
        z->lowVelocity = vlo;
        z->highVelocity = vhi;
        instrument.zones.push_back(z);
        return z;
    }
    QLRompler instrument;
};

void expectZone(const QLSampleZone& z, int lo, int hi, int root, int vlo, int vhi)
{
    EXPECT_EQ(std::vector<int>({z.lowKey, z.highKey, z.rootKey, z.lowVelocity, z.highVelocity}),
              std::vector<int>({lo, hi, root, vlo, vhi}));
}

TEST_F(Mapping, ScaleAndLayout)
{
    auto* m = make(CRect(0, 0, 600, 400), false);
    EXPECT_TRUE(m->graphRect == CRect(0, 0, 586, 388));
    EXPECT_TRUE(m->scrollBarX->getViewSize() == CRect(0, 388, 600, 400));
    EXPECT_TRUE(m->scrollBarY->getViewSize() == CRect(586, 0, 600, 400));
    EXPECT_TRUE(m->scrollCorner->getViewSize() == CRect(586, 388, 600, 400));
    auto* small = make(CRect(0, 0, 114, 112), false);
    EXPECT_EQ(small->keytopix(64), 50);
    EXPECT_EQ(small->keytopix(127), 100);
    EXPECT_EQ(small->velotopix(127), 0);
    auto* wide = make(CRect(10, 0, 518, 127), true);
    EXPECT_TRUE(wide->graphRect == CRect(10, 0, 518, 127));
    EXPECT_EQ(wide->pixtokey(13), 0);
    EXPECT_EQ(wide->pixtokey(14), 1);
    EXPECT_EQ(wide->pixtokey(518), 127);
    EXPECT_EQ(wide->keytopix(1), 14);
    EXPECT_EQ(wide->pixtoVelo(0), 127);
    EXPECT_EQ(wide->pixtoVelo(127), 0);
    auto* flat = make(CRect(0, 200, 0, 200), true);  // no width, no height
    EXPECT_EQ(flat->pixtokey(0), 0);
    EXPECT_EQ(flat->pixtoVelo(200), 0);
}

TEST_F(Mapping, SelectAndDrag)
{
    auto* m = make(CRect(0, 0, 508, 127), true);  // 4 pixels a key, 1 a velocity
    QLSampleZone* a = zone(60, 64, 62, 20, 100);
    QLSampleZone* b = zone(62, 70, 66, 0, 50);
    zone(130, 131, 130, 0, 127);  // never selected
    EXPECT_EQ(down(m->keytopix(60), 27), kMouseEventHandled);  // the zone's top-left border pixel
    EXPECT_EQ(m->selectedZone, a);
    up(0, 0);
    listener.clear();
    down(250, 100);  // a and b overlap there: b wins, both are reported
    EXPECT_EQ(m->selectedZone, b);
    EXPECT_EQ(listener.count(), 2u);
    up(0, 0);
    listener.clear();
    down(10, 10);  // empty grid: the selection goes, the listener hears once
    EXPECT_EQ(m->selectedZone, nullptr);
    EXPECT_EQ(listener.count(), 1u);
    down(10, 10);
    EXPECT_EQ(listener.count(), 1u);

    down(m->keytopix(60) + 2, 40);  // grabbed 2 pixels right of the left edge, 14 below the top
    move(m->keytopix(48) + 2, m->velotopix(110) + 14);
    up(0, 0);
    expectZone(*a, 48, 52, 50, 30, 110);
    EXPECT_EQ(listener.values.back(), 1.0f);
    // Dragged past the grid's edges, the zone stays on the 128 keys and velocities.
    down(m->keytopix(48) + 2, m->velotopix(111) + 1);
    move(-400, -400);
    EXPECT_EQ(a->lowKey, 0);
    EXPECT_EQ(a->highKey, 4);
    EXPECT_EQ(a->highVelocity, 127);
    move(2000, 2000);
    up(0, 0);
    EXPECT_EQ(a->lowKey, 123);
    EXPECT_EQ(a->highKey, 127);
    EXPECT_EQ(a->lowVelocity, 0);
    EXPECT_EQ(a->highVelocity, 80);

    // A selected zone that the instrument dropped is no longer edited.
    instrument.zones.erase(instrument.zones.begin());
    QLSampleZone* gone = a;
    m->selectedZone = gone;
    CPoint p(300, 60);
    m->onMouseMoved(p, kLButton);
    EXPECT_EQ(m->selectedZone, nullptr);
    delete gone;
    m->draw(screen());

    EXPECT_EQ(down(m->keytopix(60) + 1, 60, kLButton | kDoubleClick), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    QLSampleZone* made = instrument.zones.back();
    EXPECT_EQ(made->lowKey, 60);
    EXPECT_EQ(made->rootKey, 60);
    EXPECT_EQ(made->highVelocity, 127);
    down(600, 60, kLButton | kDoubleClick);  // outside the view: not handled
    EXPECT_EQ(instrument.zones.back(), made);
}

// With scroll bars, each bar takes the presses on its own strip: a zone on the grid is
// dragged through the frame as without them, and a press on either bar or on the corner
// reaches that control alone.
TEST_F(Mapping, ScrollBarsTakeOnlyTheirOwnStrips)
{
    auto* m = make(CRect(0, 0, 600, 400), false);
    // The bars' strips run under the corner; the corner takes the presses there.
    EXPECT_TRUE(m->scrollBarX->getMouseableArea() == CRect(0, 388, 586, 400));
    EXPECT_TRUE(m->scrollBarY->getMouseableArea() == CRect(586, 0, 600, 388));
    EXPECT_TRUE(m->scrollCorner->getMouseableArea() == CRect(586, 388, 600, 400));
    QLSampleZone* a = zone(60, 64, 62, 20, 100);
    const int grabX = 3, grabY = 5;  // inside the zone, from its top-left corner
    ASSERT_EQ(down(m->keytopix(60) + grabX, m->velotopix(101) + grabY), kMouseEventHandled);
    EXPECT_EQ(m->selectedZone, a);
    // The left edge onto key 48 (one pixel into its column on the 586-pixel grid), the top onto 110.
    move(m->keytopix(48) + 1 + grabX, m->velotopix(111) + grabY);
    up(0, 0);
    expectZone(*a, 48, 52, 50, 30, 110);

    auto anchors = [m] {
        return std::vector<int>{m->scrollBarX->anchorX, m->scrollBarX->anchorY, m->scrollBarY->anchorX,
                                m->scrollBarY->anchorY, m->scrollCorner->anchorX, m->scrollCorner->anchorY};
    };
    const CPoint presses[3] = {CPoint(300, 394), CPoint(592, 200), CPoint(594, 396)};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        std::vector<int> want = anchors();
        want[size_t(2 * i)] = presses[i].x;
        want[size_t(2 * i + 1)] = presses[i].y;
        EXPECT_EQ(down(presses[i].x, presses[i].y), kMouseEventHandled);
        up(presses[i].x, presses[i].y);
        EXPECT_EQ(anchors(), want);
        EXPECT_EQ(a->lowKey, 48);
    }
}

TEST_F(Mapping, FileDropsSavedWithTheInstrument)
{
    auto* m = make(CRect(0, 0, 508, 127), true);
    std::vector<std::string> files;
    for (const char* name : {"kick", "snare", "hat"}) {
        files.push_back(dir.file(std::string(name) + ".wav"));
        viewtest::writeWav(files.back(), {0, 1000, -1000, 500, 0, -20});
    }
    m->stackDrops = false;
    CDragContainer drag(files);
    m->onDragMove(&drag, CPoint(m->keytopix(36) + 1, 0));  // the top edge: 25 keys a file
    m->onDragEnter(&drag, CPoint(m->keytopix(36) + 1, 0));
    EXPECT_TRUE(m->dropActive);
    EXPECT_EQ(m->dropNames, (std::vector<std::string>{"kick", "snare", "hat"}));
    m->draw(screen());
    EXPECT_TRUE(m->onDrop(&drag, CPoint(0, 0)));
    ASSERT_EQ(instrument.zones.size(), 3u);
    const int lows[3] = {36, 61, 86};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(instrument.zones[i]->lowKey, lows[i]);
        EXPECT_EQ(instrument.zones[i]->highKey, lows[i] + 24);
        EXPECT_EQ(instrument.zones[i]->rootKey, lows[i]);
        EXPECT_EQ(instrument.zones[i]->sample.frames, 6);
    }
    EXPECT_EQ(m->selectedZone, instrument.zones[0]);
    EXPECT_FALSE(m->dropActive);

    m->stackDrops = true;
    m->onDragEnter(&drag, CPoint(m->keytopix(36) + 1, 60));
    m->onDrop(&drag, CPoint(0, 0));
    ASSERT_EQ(instrument.zones.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        const QLSampleZone* z = instrument.zones[3 + i];
        EXPECT_EQ(z->lowKey, 36);
        EXPECT_EQ(z->highKey, 36);
        EXPECT_EQ(z->lowVelocity, i + 1);
        EXPECT_EQ(z->highVelocity, i + 2);
    }
    // Spread near the top keys stays on the keyboard.
    m->stackDrops = false;
    m->onDragMove(&drag, CPoint(m->keytopix(120) + 1, 0));
    m->onDragEnter(&drag, CPoint(m->keytopix(120) + 1, 0));
    m->onDrop(&drag, CPoint(0, 0));
    for (size_t i = 6; i < instrument.zones.size(); ++i)
        EXPECT_LE(instrument.zones[i]->highKey, 127);

    const std::string rom = dir.file("drums.qlr");
    instrument.saveQLRom(rom.c_str());
    QLRompler back;
    back.loadQLRom(rom.c_str());
    ASSERT_EQ(back.zones.size(), instrument.zones.size());
    EXPECT_EQ(back.zones[1]->lowKey, 61);
    EXPECT_EQ(back.zones[4]->lowVelocity, 2);
    EXPECT_EQ(back.zones[1]->sample.frames, 6);
}

TEST_F(Mapping, PathListAndTextDrags)
{
    auto* m = make(CRect(0, 0, 508, 127), true);
    m->fileKeySpan = 2;
    m->fileRootOffset = 1;
    std::string missing = dir.file("none.wav");
    void* items[2] = {&missing[0], &missing[0]};
    CPoint at(m->keytopix(40) + 1, 10);
    std::vector<QLSampleZone*> created;
    EXPECT_EQ(m->onDrop(items, 2, 0, at, &created), 1);
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0]->lowKey, 40);
    EXPECT_EQ(created[0]->highKey, 42);
    EXPECT_EQ(created[0]->rootKey, 41);
    EXPECT_EQ(created[1]->lowKey, 43);
    EXPECT_EQ(created[1]->rootKey, 44);
    EXPECT_EQ(created[1]->sample.left, nullptr);  // a file that does not load still makes a zone
    CDragContainer text;
    text.addItem("words", CDragContainer::kText);
    m->onDragEnter(&text, CPoint(m->keytopix(50) + 1, 10));
    EXPECT_FALSE(m->dropActive);
    EXPECT_EQ(m->dropKey, 50);
    m->onDragEnter(nullptr, CPoint(0, 0));
    QLControl stray(CRect(), nullptr, 7, frame, nullptr);
    m->valueChanged(&stray);
    EXPECT_EQ(messages(), std::vector<std::string>{"unknown value in patternvaluechanged : val:"});
}

// The key strip and zones from the editor's geometry: 4 pixels a key on a 508-pixel grid.
constexpr const char* kMappingCheck = R"(
img = load(sys.argv[1])
L, T, R, B = 0, 0, 508, 127
def kx(k): return L + int(np.float32(k) / np.float32(127) * np.float32(R - L))
def vy(v): return B - int(np.float32(v) / np.float32(127) * np.float32(B - T))
errors = []
for k in range(0, 127):
    m = k % 12
    c = (100, 100, 100) if m in (1, 3, 6, 8, 10) else ((220, 220, 220) if m == 0 else (150, 150, 150))
    if k in range(10, 13) or k in range(40, 45): continue
    x = kx(k) + 2
    if tuple(img[B - 5, x]) != c: errors.append(('key', k, img[B - 5, x]))
# zone 10..12 without a sample: solid red inside; current zone 40..44 white with a yellow root 42
for (x, y, c) in [(kx(11) + 1, vy(60), (255, 0, 0)), (kx(41), vy(36), (255, 255, 255)),
                  (kx(42) + 1, vy(36), (255, 255, 0))]:
    if tuple(img[y, x]) != c: errors.append(('zone', x, y, img[y, x], c))
finish(errors)
)";

TEST_F(Mapping, Picture)
{
    clearScreen();
    auto* m = make(CRect(0, 0, 508, 127), true);
    zone(10, 12, 11, 0, 100);
    QLSampleZone* current = zone(40, 44, 42, 0, 60);
    m->selectedZone = current;
    m->draw(screen());
    const std::string png = dir.file("map.png");
    ASSERT_TRUE(frame->writePNG(png));
    EXPECT_PYTHON_CHECK(kMappingCheck, png);
}

}  // namespace
