// The zone view: key slots, creating, moving, resizing (with and without pushing),
// removing zones and the context menu through the frame, single-zone mode, dropped zone
// types, commands, the per-tick redraw, and the bars and cells it draws.
#include "QLLib/models/QLZone.h"
#include "QLLib/models/QLZoneHandler.h"
#include "QLLib/views/QLZoneView.h"
#include "tests/QLLib/models/ModelTestSupport.h"
#include "tests/QLLib/views/ViewTestSupport.h"

namespace {

class ZoneView : public viewtest::ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        view = add(new QLZoneView(CRect(0, 100, 480, 140), &listener, 9, frame, &zones));
    }
    QLZone* zone(int lo, int hi)
    {
        QLZone* z = zones.createZone(0);
        z->setHiLoKey(lo, hi);
        EXPECT_TRUE(zones.addZone(z));
        return z;
    }
    std::vector<std::pair<int, int>> ranges()
    {
        std::vector<std::pair<int, int>> r;
        for (QLZone* z : zones.zones)
            if (!z->removed)
                r.push_back({z->lo, z->hi});
        return r;
    }
    int x(int key) { return 10 * key + 5; }  // 48 slots of 10 pixels

    modeltest::TimeBase time;
    QLZoneHandler zones{&time.system, 0, true};
    QLZoneView* view = nullptr;
};

using Ranges = std::vector<std::pair<int, int>>;

TEST_F(ZoneView, CreateAndResize)
{
    EXPECT_EQ(down(10, 120), kMouseEventHandled);  // x 10 is shared by slots 0 and 1: slot 0
    EXPECT_EQ(ranges(), (Ranges{{0, 0}}));
    EXPECT_FALSE(view->dragLowEdge);
    move(x(3), 120);
    up(x(3), 120);
    EXPECT_EQ(ranges(), (Ranges{{0, 3}}));
    EXPECT_EQ(listener.values, (std::vector<float>{1.0f, 0.0f}));

    zones.clearZones(false);
    QLZone* z = zone(10, 12);
    down(x(12), 120);  // the high key: resize the high edge
    for (int key : {11, 10, 9})
        move(x(key), 120);
    up(x(9), 120);
    EXPECT_EQ(z->lo, 9);
    EXPECT_EQ(z->hi, 10);
    float first = 36.7f;
    view->firstKeySource = &first;
    down(5, 120);
    up(5, 120);
    EXPECT_EQ(zones.keyToZone(36)->lo, 36);
}

TEST_F(ZoneView, MoveAndPush)
{
    QLZone* a = zone(10, 12);
    QLZone* b = zone(20, 24);
    down(x(11), 120);  // the middle key: a move
    EXPECT_TRUE(view->moveMode);
    move(x(16), 120);
    EXPECT_EQ(ranges(), (Ranges{{15, 17}, {20, 24}}));
    move(x(19), 120);  // onto b: refused
    EXPECT_EQ(a->lo, 15);
    move(x(5), 120);
    up(x(5), 120);
    EXPECT_EQ(a->lo, 4);
    view->keyLimit = 26;
    down(x(22), 120);
    move(x(23), 120);  // 21..25 ends below 26: allowed
    move(x(24), 120);  // 22..26: refused
    up(x(24), 120);
    EXPECT_EQ(b->lo, 21);

    zones.clearZones(false);
    a = zone(10, 12);
    b = zone(13, 15);
    down(x(12), 120);  // no push: b stops the edge
    move(x(14), 120);
    up(x(14), 120);
    EXPECT_EQ(ranges(), (Ranges{{10, 12}, {13, 15}}));
    down(x(12), 120, kLButton | kShift);
    move(x(14), 120, kLButton | kShift);
    EXPECT_EQ(ranges(), (Ranges{{10, 14}, {15, 15}}));
    move(x(15), 120, kLButton | kShift);  // b would lose its last key
    up(x(15), 120);
    EXPECT_EQ(ranges(), (Ranges{{10, 14}, {15, 15}}));
    QLZoneHandler stored(&time.system, 0, true);
    viewtest::chunkRoundTrip(zones, stored);
    ASSERT_EQ(stored.zones.size(), 2u);
    EXPECT_EQ(stored.zones[0]->hi, 14);
    EXPECT_EQ(stored.zones[1]->lo, 15);
}

TEST_F(ZoneView, RemoveMenuAndSingleZone)
{
    zone(4, 6);
    EXPECT_EQ(down(x(5), 120, kRButton), kMouseEventHandled);
    up(x(5), 120);
    EXPECT_TRUE(ranges().empty());
    QLControl menu(CRect(0, 0, 30, 20), nullptr, 1, frame, nullptr);
    view->contextMenu = &menu;
    zone(4, 6);
    EXPECT_EQ(down(x(5), 110, kRButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(frame->modalControl, &menu);
    EXPECT_TRUE(menu.getViewSize() == CRect(x(5), 110, x(5) + 30, 130));
    menu.looseFocus(nullptr);
    view->contextMenu = nullptr;

    zones.clearZones(false);
    view->multiZone = false;
    EXPECT_EQ(down(x(5), 120), kMouseEventHandled);  // an empty container: nothing to stretch
    up(x(5), 120);
    EXPECT_TRUE(ranges().empty());
    zone(10, 12);
    down(x(20), 120);
    up(x(20), 120);
    EXPECT_EQ(ranges(), (Ranges{{10, 20}}));
    view->setMouseableArea(CRect(-20, 100, 500, 140));
    down(-10, 120);
    up(-10, 120);
    EXPECT_EQ(ranges(), (Ranges{{0, 20}}));
}

TEST_F(ZoneView, DroppedZoneTypes)
{
    zone(30, 33);
    CPoint p(x(5), 140);  // the bottom edge: a one-key zone
    EXPECT_EQ(view->dropRequest(nullptr, 3, 1999, p, false), 0);
    EXPECT_EQ(view->dropRequest(nullptr, 3, QLZoneView::kDropKind, p, false), 1);
    EXPECT_EQ(view->dropLowKey, 5);
    EXPECT_EQ(view->dropHighKey, 5);
    p = CPoint(x(5), 100);  // the top edge: up to the key below the next zone
    view->dropRequest(nullptr, 3, QLZoneView::kDropKind, p, false);
    EXPECT_EQ(view->dropHighKey, 29);
    p = CPoint(x(40), 100);
    view->dropRequest(nullptr, 3, QLZoneView::kDropKind, p, false);
    EXPECT_EQ(view->dropHighKey, 127);
    p = CPoint(x(31), 120);  // inside a zone: accepted, no marker
    EXPECT_EQ(view->dropRequest(nullptr, 3, QLZoneView::kDropKind, p, true), 1);
    EXPECT_EQ(view->dropLowKey, -1);
    EXPECT_EQ(ranges(), (Ranges{{30, 33}}));
    p = CPoint(x(5), 130);
    view->dropRequest(nullptr, 3, QLZoneView::kDropKind, p, true);
    EXPECT_EQ(ranges(), (Ranges{{5, 8}, {30, 33}}));
    p = CPoint(x(5), 141);
    EXPECT_EQ(view->dropRequest(nullptr, 3, QLZoneView::kDropKind, p, false), 0);
    view->setViewSize(CRect(0, 100, 0, 100));  // no width, no height
    p = CPoint(0, 100);
    EXPECT_EQ(view->dropRequest(nullptr, 3, QLZoneView::kDropKind, p, false), 1);
    EXPECT_EQ(view->dropLowKey, 0);
}

TEST_F(ZoneView, CommandsAndTick)
{
    zone(1, 2);
    QLControl clear(CRect(), nullptr, QLZoneView::kClearTag, frame, nullptr);
    clear.setValue(0.0f);
    view->valueChanged(&clear);
    EXPECT_EQ(ranges().size(), 1u);
    clear.setValue(1.0f);
    view->valueChanged(&clear);
    EXPECT_TRUE(ranges().empty());
    view->setDirty(false);
    zones.redrawRequest = 1;
    ticks();
    EXPECT_EQ(zones.redrawRequest, 0);
}

// Zone bars from the view's own geometry: 48 keys over 480 pixels, the colour from green toward
// yellow by the middle key over the visible keys, outlines in red; away from the centred
// index text every bar row is its colour.
constexpr const char* kZoneBarsCheck = R"(
img = load(sys.argv[1])
errors = []
kw = np.float32(480) / np.float32(48)
for lo, hi in ((0, 0), (20, 28), (40, 46)):
    m = lo + (hi + 1 - lo) // 2
    t = np.float32(m) / np.float32(48)
    colour = (0 + int(np.float32(255) * t), 255, 0)
    left, right = int(np.float32(lo) * kw), int(np.float32(hi + 1) * kw)
    for y in (102, 137):
        for x in range(left + 1, right - 1):
            if tuple(img[y, x]) != colour: errors.append(('bar', lo, x, y, img[y, x], colour)); break
    for x in (left, right - 1):
        if tuple(img[120, x]) != (255, 0, 0): errors.append(('outline', lo, x, img[120, x]))
    if right < 480 and tuple(img[120, right + 1]) != (0, 0, 0): errors.append(('outside', right + 1))
finish(errors)
)";

TEST_F(ZoneView, BarsAndCells)
{
    clearScreen();
    zone(0, 0);
    zone(20, 28);
    zone(40, 46);
    view->draw(screen());
    const std::string png = dir.file("zones.png");
    ASSERT_TRUE(frame->writePNG(png));
    EXPECT_PYTHON_CHECK(kZoneBarsCheck, png);
    clearScreen();
    view->drawZoneOutlines = false;
    zones.clearZones(false);
    zone(0, 0);
    zone(20, 28);
    zone(40, 47);
    view->draw(screen());
    // Middle keys 0, 24 and 44 of 48: green, (127, 255, 0) and (233, 255, 0).
    const uint32_t colours[3] = {0xFF00FF00u, 0xFF7FFF00u, 0xFFE9FF00u};
    const int lefts[3] = {0, 200, 400}, rights[3] = {10, 290, 480};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pixel(lefts[i] + 1, 102), colours[i]) << i;
        EXPECT_EQ(pixel(rights[i] - 1, 137), colours[i]) << i;
        EXPECT_EQ(pixel(rights[i] + 1 < 480 ? rights[i] + 1 : 0, 102), i == 2 ? colours[0] : 0xFF000000u) << i;
    }
    clearScreen();
    CBitmap* strip = controltest::indexedStrip(10, 40, 8);
    view->zoneBitmap = strip;
    view->drawZoneOutlines = true;
    zones.clearZones(false);
    zone(2, 4);
    zone(46, 52);  // runs past the last visible key
    zone(7, 7);
    view->draw(screen());
    EXPECT_EQ(pixel(25, 120), controltest::frameWord(1));
    EXPECT_EQ(pixel(35, 120), controltest::frameWord(2));
    EXPECT_EQ(pixel(45, 120), controltest::frameWord(3));
    EXPECT_EQ(pixel(75, 120), controltest::frameWord(0));
    EXPECT_EQ(pixel(475, 120), controltest::frameWord(2));
    EXPECT_EQ(pixel(20, 100), 0xFFFF0000u);  // outline
    strip->forget();
}

}  // namespace
