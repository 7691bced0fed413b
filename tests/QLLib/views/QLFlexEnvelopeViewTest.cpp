// The envelope editor: layout from the envelope's flags, the pixel mappings, mouse
// editing through the frame, the child reports and the ".qle" files, hostile files.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "QLLib/foundation/QLLIB.h"
#include "QLLib/gui/QLDisplay.h"
#include "QLLib/gui/QLOptionMenu.h"
#include "QLLib/views/QLFlexEnvelope.h"
#include "QLLib/views/QLFlexEnvelopeView.h"
#include "tests/QLLib/models/ModelTestSupport.h"
#include "tests/QLLib/views/ViewTestSupport.h"

namespace {

// Drives the envelope editor as a user would and checks what happens to the envelope, the
// listener, the message boxes, the files and the pixels. Each test gets a fresh 400 by 200 view on
// the frame and attaches the envelope with the flags it needs, since these decide which parts of
// the editor exist. Mouse events then go through the frame, while menus and displays report
// straight to the view. Pixel numbers in the tests follow from the layout, zoom and scroll in
// force at that moment.
class EnvelopeView : public viewtest::ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        CRect r(0, 0, 400, 200);
        view = add(new QLFlexEnvelopeView(r, &listener, 77, frame, false));
    }
    // The flags are set first because the view lays itself out from them when it receives the
    // envelope. Calling this again in the same test lays the view out anew.
    void attach(int flags)
    {
        env.flags = flags;
        view->setEnvelope(&env);
    }
    // Stands in for a user's choice: the control gets its new value, then the view is told as if
    // the control had reported it. No popup or mouse event is involved.
    void menu(QLControl* control, float value)
    {
        control->setValue(value);
        view->valueChanged(control);
    }
    // Depends on the current layout, zoom and scroll, so it is meaningful only after attaching an
    // envelope.
    int x(int pos) { return view->pos2pix(pos); }

    modeltest::TimeBase time;
    QLFlexEnvelope env{time.system};
    QLFlexEnvelopeView* view = nullptr;
};

bool sameRect(const CRect& a, const CRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Being a macro, it reports a failure at the line of the test that used it and prints the
// rectangle's expression.
#define EXPECT_RECT(r, l, t, ri, b) EXPECT_TRUE(sameRect(r, CRect(l, t, ri, b))) << #r

TEST_F(EnvelopeView, LayoutFollowsTheEnvelopeFlags)
{
    EXPECT_RECT(view->graphRect, 0, 0, 400, 200);  // no envelope yet
    EXPECT_TRUE(view->zoomBarRect.isEmpty());
    attach(0x1C4);
    // A margin of 4 surrounds everything; the side column takes 4 to 55 and a gap of 5 follows.
    // The column's five boxes are 38 high each, the whole part of 192 / 5.
    EXPECT_RECT(view->graphRect, 60, 4, 396, 196);
    EXPECT_RECT(view->syncMenu->getViewSize(), 4, 4, 55, 42);
    EXPECT_RECT(view->editMenu->getViewSize(), 4, 42, 55, 80);
    EXPECT_RECT(view->syncBoxRect, 4, 80, 55, 118);
    EXPECT_RECT(view->slideFixBoxRect, 4, 118, 55, 156);
    EXPECT_RECT(view->markerBoxRect, 4, 156, 55, 194);
    EXPECT_FALSE(view->positionDisplay->visible);
    EXPECT_EQ(view->syncMenu->getValue(), 2.0f);
    // The two lowest flag bits add the display strip and the zoom bar. Each is 15 high with a gap
    // of 5, so the graph shrinks to 24..176, and the three displays share the 336 pixels at 112
    // each.
    attach(0x1C7);
    EXPECT_RECT(view->displayStripRect, 60, 4, 396, 19);
    EXPECT_RECT(view->positionDisplay->getViewSize(), 60, 4, 172, 19);
    EXPECT_RECT(view->valueDisplay->getViewSize(), 172, 4, 284, 19);
    EXPECT_RECT(view->slopeDisplay->getViewSize(), 284, 4, 396, 19);
    EXPECT_RECT(view->zoomBarRect, 60, 181, 396, 196);
    EXPECT_RECT(view->graphRect, 60, 24, 396, 176);
    // Without bit 0x100 the side column goes: the graph starts at the margin and the menu gets an
    // empty rectangle.
    attach(0x0C4);
    EXPECT_EQ(view->graphRect.left, 4);
    EXPECT_TRUE(view->editMenu->getViewSize().isEmpty());
}

TEST_F(EnvelopeView, PixelMappings)
{
    attach(0x1C4);
    // Half of the 20000 positions are shown at the starting zoom, so the 336 pixels of the graph
    // span 10000, about 29.76 positions each.
    EXPECT_EQ(view->fullLength(), 20000);
    EXPECT_EQ(view->pix2pos(60), 0);
    // Left of the graph the answer is -1, not the -29 that the scale would give.
    EXPECT_EQ(view->pix2pos(59), -1);
    EXPECT_EQ(view->pix2pos(396), 10000);
    EXPECT_EQ(view->pos2pix(5000), 60 + (int)(5000.0f / (10000.0f / 336.0f)));
    // Full scroll starts the view at the full length minus the shown length: 20000 - 10000.
    view->scroll = 1.0f;
    EXPECT_EQ(view->pix2pos(60), 10000);
    // The graph runs from row 4 to row 196. Rows outside it are held to 1 and 0, and row 100 gives
    // 96 / 192 = 0.5.
    EXPECT_EQ(view->pix2val(3), 1.0f);
    EXPECT_EQ(view->pix2val(4), 1.0f);
    EXPECT_EQ(view->pix2val(197), 0.0f);
    EXPECT_EQ(view->pix2val(100), 0.5f);
    float beat = 100.0f;
    env.beatLength = &beat;
    // With a beat length the full length is 128 beats instead of the fixed 20000.
    EXPECT_EQ(view->fullLength(), 12800);
}

TEST_F(EnvelopeView, DegenerateGraphStaysFinite)
{
    view->setViewSize(CRect(0, 0, 64, 8));  // no graph width beside the column, no height
    attach(0x1C4);
    EXPECT_EQ(view->graphRect.right - view->graphRect.left, 0);
    // With no width there is no scale to divide by, so the mappings fall back to the left edge,
    // position 0 and value 0.
    EXPECT_EQ(view->pos2pix(3000), view->graphRect.left);
    EXPECT_EQ(view->pix2pos(view->graphRect.left + 5), 0);
    EXPECT_EQ(view->pix2val(view->graphRect.top), 0.0f);
    // Drawing and dragging have no expected values here; they only have to finish with a graph of
    // zero size.
    view->draw(screen());
    down(10, 3);
    move(20, 1);
    up(20, 1);
}

TEST_F(EnvelopeView, PointDragInsertRemoveThroughTheFrame)
{
    attach(0x1C4);
    // Checked first because the presses below use plain pixel numbers: 800 / 29.76 = 26.9, cut to
    // 26, plus the left edge 60.
    ASSERT_EQ(x(800), 86);
    // The point's value is 1 but the press is at the height of 0.5. The column alone picks the
    // point, and its value jumps to the mouse at once, before any move.
    EXPECT_EQ(down(86, 100), kMouseEventHandled);
    EXPECT_EQ(view->selectedIndex, 1);
    EXPECT_EQ(env.points[1].value, 0.5f);
    // Column 100 is 40 pixels into the graph: 40 x 29.76 = 1190.5, cut to 1190. Row 80 is 116
    // pixels above the bottom.
    move(100, 80);
    up(100, 80);
    EXPECT_EQ(env.points[1].position, 1190);
    EXPECT_EQ(env.points[1].value, 116.0f / 192.0f);
    // The press, the move and the release together make one report.
    ASSERT_EQ(listener.count(), 1u);
    EXPECT_EQ(listener.tags[0], 77);
    EXPECT_FALSE(view->pointDrag);

    // A right press on empty graph inserts: 80 pixels into the graph is position 2380, between
    // 1600 and 3000, hence index 3. The answer says no move or release will follow, so none is
    // sent.
    EXPECT_EQ(down(140, 150, kRButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    ASSERT_EQ(env.numPoints, 5);
    EXPECT_EQ(env.points[3].position, 2380);
    EXPECT_EQ(env.points[3].value, 46.0f / 192.0f);
    EXPECT_EQ(view->selectedIndex, 3);
    // The same press now lands on the new point and removes it, and the selection falls back to
    // point 0.
    down(140, 150, kRButton);
    EXPECT_EQ(env.numPoints, 4);
    EXPECT_EQ(view->selectedIndex, 0);
    // Beyond the last point nothing is inserted and nothing is selected.
    down(300, 150, kRButton);
    EXPECT_EQ(env.numPoints, 4);
    EXPECT_EQ(view->selectedIndex, -1);
    // A double click on empty graph inserts too, unless the envelope forbids it.
    env.flags |= kFlexNoDoubleClick;
    down(140, 150, kLButton | kDoubleClick);
    EXPECT_EQ(env.numPoints, 4);
    // A double click that may not insert is an ordinary press, so it needs its release.
    up(140, 150);
    env.flags &= ~kFlexNoDoubleClick;
    down(140, 150, kLButton | kDoubleClick);
    EXPECT_EQ(env.numPoints, 5);
    // The two reports come from the release that ended the point drag and from the release after
    // the refused double click.
    EXPECT_EQ(listener.count(), 2u);  // presses answered 3 get no release report
}

TEST_F(EnvelopeView, SlopeAndZoomDrags)
{
    attach(0x1C5);
    // The falling last segment: its handle at position 2300.
    const float before = env.getSlopeRelativ(3);
    // 2300 is the midpoint of 1600 and 3000, where the segment's slope handle sits.
    ASSERT_EQ(down(x(2300), 150), kMouseEventHandled);
    EXPECT_TRUE(view->slopeDrag);
    // 40 pixels down change the relative slope by 0.05, or 800 pixels for the whole range.
    move(x(2300), 190);
    up(x(2300), 190);
    EXPECT_NEAR(env.getSlopeRelativ(3), before - 0.05f, 1e-5f);

    // Row 190 lies in the zoom bar's strip, 181 to 196.
    ASSERT_EQ(down(200, 190), kMouseEventHandled);
    EXPECT_TRUE(view->zoomDrag);
    // 500 pixels make a zoom change of 1, so 100 pixels down take 0.5 to 0.7. Another 200 would
    // give 1.1 and stop at the cap of 0.98.
    move(200, 290);
    EXPECT_NEAR(view->zoom, 0.7f, 1e-6f);
    move(200, 490);
    EXPECT_EQ(view->zoom, 0.98f);
    // Each move counts from the previous mouse position and the capped zoom. Going back 100 pixels
    // gives 0.98 - 0.2 = 0.78; counting from the press would give 0.9.
    move(200, 390);
    EXPECT_NEAR(view->zoom, 0.78f, 1e-6f);
    // Only the column changes, so the zoom stays and the scroll is held at 1.
    move(900, 390);
    EXPECT_EQ(view->scroll, 1.0f);
    up(900, 390);
    // A double click fits the envelope into the graph: 3000 of 20000 positions is 0.15, shown from
    // the start.
    EXPECT_EQ(down(200, 190, kLButton | kDoubleClick), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_NEAR(view->zoom, 0.15f, 1e-6f);
    EXPECT_EQ(view->scroll, 0.0f);
    // An envelope as long as the whole range is capped like the drag.
    env.points[3].position = 40000;
    down(200, 190, kLButton | kDoubleClick);
    EXPECT_EQ(view->zoom, 0.98f);
}

TEST_F(EnvelopeView, OptionBoxes)
{
    attach(0x1C4);
    // Column 30 is inside the side column, and the rows 100, 130 and 170 used here fall in the
    // snap, slide and marker boxes, 80..118, 118..156 and 156..194.
    down(30, 100);
    up(30, 100);
    EXPECT_TRUE(env.flags & kFlexSnap);
    down(30, 130);
    up(30, 130);
    EXPECT_TRUE(env.flags & kFlexSlideFix);
    // Successive clicks go from release alone to neither to both. Turning sustain off sets both
    // markers to -1; turning it on again puts them on points 1 and 2.
    const int modes[3][3] = {{kFlexRelease, -1, -1}, {0, -1, -1}, {kFlexSustain | kFlexRelease, 1, 2}};
    for (const auto& m : modes) {
        down(30, 170);
        up(30, 170);
        EXPECT_EQ(env.flags & (kFlexSustain | kFlexRelease), m[0]);
        EXPECT_EQ(env.sustainStart, m[1]);
        EXPECT_EQ(env.sustainEnd, m[2]);
    }
}

TEST_F(EnvelopeView, ChildReports)
{
    attach(0x1C7);
    menu(view->syncMenu, 3.0f);  // "1\8"
    EXPECT_EQ(env.speed, 0.125f);
    // Changing the speed from 1 to 0.125 rescales the points with it: 3000 x 0.125 = 375.
    EXPECT_EQ(env.points[3].position, 375);
    EXPECT_EQ(env.points[0].position, 0);
    view->selectedIndex = 3;
    // The last point's value stays pinned at 0 through the display as well.
    menu(view->valueDisplay, 0.7f);
    EXPECT_EQ(env.points[3].value, 0.0f);
    view->selectedIndex = 2;
    // The display holds the relative slope; 0.75 maps to a stored slope of 4.
    menu(view->slopeDisplay, 0.75f);
    EXPECT_EQ(env.points[2].slope, 4.0f);
    // Without a selected point the displays change nothing.
    view->selectedIndex = -1;
    menu(view->valueDisplay, 0.3f);
    menu(view->slopeDisplay, 0.1f);
    EXPECT_EQ(env.points[2].slope, 4.0f);
    EXPECT_EQ(env.points[0].value, 0.0f);
    menu(view->editMenu, 3.0f);  // mirror
    EXPECT_EQ(env.points[0].value, 1.0f);
    menu(view->editMenu, 4.0f);  // reverse: points 1 .. n-2
    // After the mirror the inner values are 0 and 0.2; reversing swaps those two and leaves the
    // ends.
    EXPECT_EQ(env.points[1].value, 1.0f - 0.8f);
    EXPECT_EQ(env.points[2].value, 0.0f);
    menu(view->editMenu, -3.0f);
    // This control is none of the view's own children, so its report ends in the message checked
    // below. The value -3 in the edit menu, which matches no entry, shows no message.
    QLDisplay stray(CRect(), nullptr, 9, frame);
    view->valueChanged(&stray);
    EXPECT_EQ(messages(), (std::vector<std::string>{"unknown value in QLFlexEnvelopeView : val:"}));
    // Nine reports for nine calls of valueChanged: the listener also hears of those that changed
    // nothing.
    EXPECT_EQ(listener.count(), 9u);
}

TEST_F(EnvelopeView, SaveAndLoadEnvelopeFiles)
{
    attach(0x1C4);
    float beat = 96.0f;
    env.beatLength = &beat;
    env.insertpoint(2000, 0.3f);
    const std::string path = dir.file("env.qle");
    // Queues the path that the next file dialog returns, so the answer has to be pushed before the
    // menu opens it.
    CNewFileSelector::pushAnswer(path);
    menu(view->editMenu, 1.0f);
    const std::vector<uint32_t> words = readWords(path);
    // A file is 11 header words and 3 words a point: 11 + 3 x 5 = 26. The first word repeats that
    // total, and the point count is word 10.
    ASSERT_EQ(words.size(), 26u);
    EXPECT_EQ(words[0], 26u);
    EXPECT_EQ(words[1], (uint32_t)QLLIB::getPresetVersion());
    EXPECT_EQ(words[2], 0u);
    EXPECT_EQ(words[3], 0u);
    EXPECT_EQ(words[4], 0x018E48D9u);
    EXPECT_EQ(words[5], 0x1C4u);
    EXPECT_EQ(words[6], bits(96.0f));
    EXPECT_EQ(words[10], 5u);

    modeltest::TimeBase other;
    QLFlexEnvelope loaded(other.system);
    view->setEnvelope(&loaded);
    CNewFileSelector::pushAnswer(path);
    listener.clear();
    menu(view->editMenu, 0.0f);
    EXPECT_EQ(listener.count(), 1u);
    ASSERT_EQ(loaded.numPoints, 5);
    EXPECT_EQ(loaded.points[3].position, 2000);
    EXPECT_EQ(loaded.points[3].value, 0.3f);
    // The file carries a beat length of 96, but loading leaves the envelope's beat pointer as it
    // was, here null.
    EXPECT_EQ(loaded.beatLength, nullptr);

    // The magic of a chunk file with a description is read the same way.
    std::vector<uint32_t> described = words;
    described[4] = 0x018E48DAu;
    // One point fewer means 11 + 3 x 4 = 23 words, so the count, the file's length and its first
    // word change together.
    described[10] = 4u;
    described.resize(23);
    described[0] = 23u;
    writeWords(path, described);
    CNewFileSelector::pushAnswer(path);
    menu(view->editMenu, 0.0f);
    EXPECT_EQ(loaded.numPoints, 4);

    // Cancelled dialogs change nothing and tell nobody.
    listener.clear();
    // No answer is queued for these two dialogs, which counts as a cancel.
    menu(view->editMenu, 0.0f);
    menu(view->editMenu, 1.0f);
    CNewFileSelector::pushAnswer("EMPTY");
    menu(view->editMenu, 0.0f);
    EXPECT_EQ(listener.count(), 0u);
    EXPECT_TRUE(messages().empty());
}

TEST_F(EnvelopeView, HostileEnvelopeFilesAreRefused)
{
    attach(0x1C4);
    const std::string path = dir.file("bad.qle");
    // A valid file of 11 header words and four points, so each case below differs from it only by
    // its own damage.
    std::vector<uint32_t> good = {23, 4, 0, 0, 0x018E48D9u, 0x1C4, 0, bits(1.0f), 1, 2, 4};
    for (int j = 0; j < 4; ++j) {
        good.push_back(bits(0.25f * j));
        good.push_back(bits(2.0f));
        good.push_back((uint32_t)(j * 500));
    }
    const struct {
        const char* name;
        int countWord;  // -1: keep
        uint32_t magic;
        // The file is first cut to keepWords whole words, then dropBytes bytes are taken off the
        // end, so a case can end inside a word.
        size_t keepWords, dropBytes;
    } cases[] = {
        {"wrong magic", -1, 0x12345678u, 23, 0}, {"count 0", 0, 0x018E48D9u, 23, 0},
        {"count 65", 65, 0x018E48D9u, 23, 0},    {"huge count", 0x7fffffff, 0x018E48D9u, 23, 0},
        {"negative count", -5, 0x018E48D9u, 23, 0}, {"record cut short", -1, 0x018E48D9u, 22, 0},
        {"last word torn", -1, 0x018E48D9u, 23, 2}, {"header only", -1, 0x018E48D9u, 4, 0},
        {"three bytes", -1, 0x018E48D9u, 1, 1},
    };
    const std::string refusal = "\t This is no valid " + std::string(QLLIB::getApplicationName()) + " format!";
    for (const auto& c : cases) {
        std::vector<uint32_t> words = good;
        words[4] = c.magic;
        if (c.countWord != -1)
            words[10] = (uint32_t)c.countWord;
        words.resize(c.keepWords);
        writeWords(path, words, c.dropBytes);
        // Boxes and reports are cleared for each case, so the counts below belong to that case
        // alone.
        macos::clearShownBoxes();
        listener.clear();
        CNewFileSelector::pushAnswer(path);
        menu(view->editMenu, 0.0f);
        EXPECT_EQ(messages(), std::vector<std::string>{refusal}) << c.name;
        EXPECT_EQ(env.numPoints, 4) << c.name;
        // The file would place its last point at 1500, so 3000 shows that nothing of it was taken
        // over. The listener is still told once.
        EXPECT_EQ(env.points[3].position, 3000) << c.name;
        EXPECT_EQ(listener.count(), 1u) << c.name;
    }
    // An empty file loads nothing and shows nothing.
    testsupport::writeFile(path, std::vector<unsigned char>{});
    macos::clearShownBoxes();
    CNewFileSelector::pushAnswer(path);
    menu(view->editMenu, 0.0f);
    EXPECT_TRUE(messages().empty());
    // A file that cannot be written.
    CNewFileSelector::pushAnswer(dir.file("missing/folder/env.qle"));
    menu(view->editMenu, 1.0f);
    EXPECT_EQ(messages(), std::vector<std::string>{"saving failed"});
}

// Markers are loaded as stored, also at the ends of their range; inserting a point moves
// every marker at or after it up by one, except one already at the largest index, which
// has no index above it. The first file is the fuzz corpus's input that once made the
// insert overflow.
TEST_F(EnvelopeView, MarkersAtTheEndsOfTheirRangeSurviveAnInsert)
{
    // Without the variable the path is relative to the working directory, which then has to be the
    // top of the source tree.
    const char* source = std::getenv("VYR2_SOURCE_DIR");
    const std::string found = std::string(source ? source : ".") + "/fuzz/corpus/envelopefile/crash-envelopefile-sustain-intmax";
    QLFlexEnvelope fuzzed(time.system);
    float beat = 120.0f;
    fuzzed.beatLength = &beat;
    ASSERT_EQ(QLFlexEnvelopeView::readEnvelopeFile(fuzzed, found), QLFlexEnvelopeView::kFileLoaded) << found;
    EXPECT_EQ(fuzzed.sustainStart, INT32_MAX);
    EXPECT_EQ(fuzzed.sustainEnd, 0);
    const int points = fuzzed.numPoints;
    fuzzed.insertpoint(fuzzed.getSize() / 2, 0.5f);
    // Asserted because the marker check below would prove nothing if the insert had been refused.
    ASSERT_EQ(fuzzed.numPoints, points + 1);
    // Adding one to INT32_MAX is undefined in C++, so the marker has to stay where it is.
    EXPECT_EQ(fuzzed.sustainStart, INT32_MAX);

    const std::string path = dir.file("markers.qle");
    // The insert lands at index 2. Markers 2 and INT32_MAX - 1 go up by one, the latter reaching
    // the largest index, while 1 and INT32_MIN lie below the insertion and stay.
    const struct Case {
        int32_t start, end, startAfter, endAfter;
    } cases[] = {
        {INT32_MAX, 2, INT32_MAX, 3},
        {1, INT32_MAX, 1, INT32_MAX},
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
        {INT32_MAX - 1, INT32_MIN, INT32_MAX, INT32_MIN},
    };
    for (const Case& c : cases) {
        QLFlexEnvelope saved(time.system);
        saved.sustainStart = c.start;
        saved.sustainEnd = c.end;
        ASSERT_EQ(QLFlexEnvelopeView::writeEnvelopeFile(saved, path), 1);
        QLFlexEnvelope loaded(time.system);
        ASSERT_EQ(QLFlexEnvelopeView::readEnvelopeFile(loaded, path), QLFlexEnvelopeView::kFileLoaded);
        EXPECT_EQ(loaded.sustainStart, c.start);
        EXPECT_EQ(loaded.sustainEnd, c.end);
        loaded.insertpoint(1200, 0.3f);
        ASSERT_EQ(loaded.numPoints, 5);
        EXPECT_EQ(loaded.points[2].position, 1200);
        EXPECT_EQ(loaded.points[2].value, 0.3f);
        EXPECT_EQ(loaded.sustainStart, c.startAfter) << c.start;
        EXPECT_EQ(loaded.sustainEnd, c.endAfter) << c.end;
    }
}

}  // namespace

namespace {

// The default envelope drawn as bars, its curve computed by numpy from the envelope's
// own formula and the graph's numbers (L 60, R 396, B 196, 10000 positions shown).
constexpr const char* kEnvelopeCheck = R"(
img = load(sys.argv[1])
pos = np.array([0, 800, 1600, 3000]); val = np.float32([0.0, 1.0, 0.8, 0.0]); slope = np.float32([0, 1000, 0.9, 10.2])
def value(x):
    k = np.searchsorted(pos, x, side='right')
    if k >= 4: return np.float32(0)
    p, q, s = val[k-1], val[k], slope[k]
    u = np.float32(x - pos[k-1]) / np.float32(pos[k] - pos[k-1])
    d = np.float32(abs(p - q))
    if p < q: A = q - d * s / (s - np.float32(1)); B = d / (s - np.float32(1))
    else: A = q + d * s / (s - np.float32(1)); B = -d / (s - np.float32(1))
    return np.float32(float(A) + float(B) * float(s) ** float(u))
def ycol(x):
    p = int(np.float32(x - 60) / np.float32(336) * np.float32(10000))
    return int(np.float32(196) - value(p) * np.float32(192))
errors = []
curve, back, marker = (40, 40, 40), (140, 140, 140), (40, 140, 140)
avoid = [60, 73, 86, 100, 113, 137, 160]
for x in range(62, 395):
    if min(abs(x - a) for a in avoid) <= 5: continue
    ys = [ycol(x - 1), ycol(x), ycol(x + 1)]
    for y in range(max(ys) + 1, 196):
        if tuple(img[y, x]) != curve: errors.append(('bar', x, y, img[y, x])); break
    top = min(ys) - 2
    if top > 4 and tuple(img[top, x]) != back: errors.append(('above', x, top, img[top, x]))
for (x, y) in [(109, 38), (116, 38), (109, 45), (116, 45), (82, 0), (89, 7)]:
    if tuple(img[y, x]) != marker: errors.append(('marker', x, y, img[y, x]))
for (x, y, c) in [(86, 4, curve), (59, 3, curve), (60, 4, curve), (395, 195, curve), (396, 196, curve),
                  (57, 100, back), (6, 82, back), (30, 158, curve), (401, 100, (0, 0, 0)), (399, 100, back)]:
    if tuple(img[y, x]) != c: errors.append(('pixel', x, y, img[y, x], c))
finish(errors)
)";

// The script recomputes the curve on its own and compares colours. It skips columns within 5
// pixels of the points and slope handles, at 60, 86, 113, 160 and 73, 100, 137, and allows for the
// neighbouring columns' heights, so rounding at an edge does not fail the test.
TEST_F(EnvelopeView, DrawnCurveMatchesTheEnvelopeFormula)
{
    clearScreen();
    view->setViewSize(CRect(0, 0, 400, 200));
    attach(0x1C4 | kFlexBars);
    view->draw(screen());
    const std::string png = dir.file("envelope.png");
    ASSERT_TRUE(frame->writePNG(png));
    EXPECT_PYTHON_CHECK(kEnvelopeCheck, png);
}

}  // namespace

namespace {

// The curve is sampled at column x at trunc(scroll x (F - V) + (V / W) x (x - L)), the
// span per pixel formed first. Over 300 pixels some columns land one position unit away
// from where the mouse mapping puts them; a step of the curve placed between the two
// positions shows which one the column drew.
TEST_F(EnvelopeView, CurveColumnsSampleAtTheSpanPerPixel)
{
    // Without a side column, 308 less a margin of 4 on each side leaves 300 pixels. 10000 / 300
    // has no exact float value, which makes the order of the operations visible.
    view->setViewSize(CRect(0, 0, 308, 200));
    attach(kFlexBars);
    const int L = view->graphRect.left, W = view->graphRect.getWidth();
    ASSERT_EQ(W, 300);
    const float V = 10000.0f;  // no beat length: 20000 in all, half of it shown
    int column = -1, drawn = 0, mouse = 0;
    // Looks for a column where the two orders differ. At 30 pixels the exact position is 1000, but
    // the span per pixel rounds to about 33.333332, and 30 times that is cut to 999.
    for (int i = 10; i < 100 && column < 0; ++i) {
        drawn = (int)(V / (float)W * (float)i);
        mouse = view->pix2pos(L + i);
        if (drawn != mouse)
            column = i;
    }
    ASSERT_GE(column, 0);
    const int low = std::min(drawn, mouse), high = std::max(drawn, mouse);
    env.numPoints = 4;
    // Without markers, no marker line can cover the pixels compared below.
    env.sustainStart = env.sustainEnd = -1;
    // The curve is 0 up to low and jumps to 1 at high, so the tested column is filled only if it
    // samples high.
    const struct {
        int position;
        float value;
    } points[4] = {{0, 0.0f}, {low, 0.0f}, {high, 1.0f}, {9000, 0.0f}};
    for (int i = 0; i < 4; ++i) {
        env.points[i].position = points[i].position;
        env.points[i].value = points[i].value;
        env.points[i].slope = 0.6f;
    }
    // The points were written directly, past the editing methods, so the values derived from them
    // have to be worked out again before drawing.
    env.calcinc();
    clearScreen();
    view->draw(screen());
    // A quarter of the 192 rows below the top is the height of value 0.75: well under the curve
    // just after the step and well above it just before.
    const int y = view->graphRect.top + 48;
    // Reference colours come from columns clearly on either side of the step, so no colour is
    // fixed in the test.
    const uint32_t filled = pixel(L + column + 1, y), empty = pixel(L + column - 2, y);
    ASSERT_NE(filled, empty);
    EXPECT_EQ(pixel(L + column, y), drawn == high ? filled : empty) << "column " << column;
}

TEST_F(EnvelopeView, GridLinesNeedAWholeStep)
{
    attach(0x1C4);  // side column, sustain, grid
    float beat = 100.0f;  // grid step 400 of 12800; 6400 shown over 336 pixels
    env.beatLength = &beat;
    clearScreen();
    view->draw(screen());
    // One pixel spans 6400 / 336 = 19.05 positions, so the first grid line after the start is 21
    // pixels in, at column 81.
    const int x = 60 + (int)(400.0f / (6400.0f / 336.0f));
    EXPECT_EQ(pixel(x, 100), 0xFF282828u);
    EXPECT_EQ(pixel(x - 2, 100), 0x8C8C8C8Cu);  // the picture's background keeps its alpha
    beat = 0.1f;  // a step below one position unit: no grid, and the drawing ends
    clearScreen();
    view->draw(screen());
    const int y = 100;
    // A column counts as a grid line only when it is dark at rows 100, 70 and 10 together, so the
    // curve crossing one of these rows is not mistaken for one.
    for (int column = 61; column < 390; ++column)
        if (pixel(column, y) == 0xFF282828u && pixel(column, y - 30) == 0xFF282828u && pixel(column, 10) == 0xFF282828u)
            ADD_FAILURE() << "a grid line at " << column;
}

}  // namespace
