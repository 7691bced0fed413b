// The data-matrix view's cell mapping and edit modes, and the list-line view with its row
// menu: painting, clearing, stepping, vertical drags, choosing from the grid, drawing.
#include "QLLib/models/QLDataMatrixPolyFloat.h"
#include "QLLib/models/QLListLine.h"
#include "QLLib/views/QLDataMatrixView.h"
#include "QLLib/views/QLListLineView.h"
#include "QLLib/views/QLListLineViewMenu.h"
#include "tests/QLLib/models/ModelTestSupport.h"
#include "tests/QLLib/views/ViewTestSupport.h"

namespace {

using controltest::frameWord;

// Each test builds its view with make over the fixture's matrix. Mouse edits reach the cells
// through that view, while setRow and row go straight to the matrix to prepare cells and to read
// what an edit left.
class MatrixView : public viewtest::ViewFixture {
protected:
    QLDataMatrixView* make(int x, int y, int w, int h)
    {
        auto* v = add(new QLDataMatrixView(CRect(x, y, x + w, y + h), &listener, 3, frame, false));
        v->init(&matrix, strip);
        return v;
    }
    // The length follows matrix.dimX, so comparing with a full expected row also fails if the
    // width of the matrix changes.
    std::vector<int> row(unsigned y)
    {
        std::vector<int> r;
        for (unsigned x = 0; x < matrix.dimX; ++x)
            r.push_back(matrix.getValueAnimationState(x, y));
        return r;
    }
    // Writes only as many cells as values holds, starting at column 0; cells further right keep
    // their state. The caller must not pass more than dimX values.
    void setRow(unsigned y, const std::vector<int>& values)
    {
        for (unsigned x = 0; x < values.size(); ++x)
            matrix.setValue(x, y, values[x]);
    }
    void TearDown() override
    {
        strip->forget();
        ViewFixture::TearDown();
    }
    modeltest::TimeBase time;
    QLDataMatrixPolyFloat matrix{&time.system, true, 8, 4, 1, 8, 0.0f};
    // The 20 x 15 frames equal one cell of a 160 x 60 view over 8 x 4 cells, so a drawn frame
    // fills its cell exactly.
    CBitmap* strip = controltest::indexedStrip(20, 15, 8);
};

TEST_F(MatrixView, CellsFromPixels)
{
    auto* v = make(10, 10, 165, 60);
    // In whole pixels a column is 165 / 8 = 20 wide, and 164 / 20 gives 8, one past the end. The
    // expected 7 requires the index to be held to the last column.
    EXPECT_EQ(v->pixToX(10 + 164), 7u);
    EXPECT_EQ(v->pixToX(10 + 39), 1u);
    EXPECT_EQ(v->pixToY(10 + 59), 3u);
    EXPECT_EQ(v->pixToX(5), 7u);  // left of the view: the last column
    QLDataMatrixPolyFloat wide(&time.system, true, 16, 1, 1, 4, 0.0f);
    QLDataMatrixView w(CRect(0, 0, 100, 10), nullptr, 1, frame, false);
    w.init(&wide, nullptr);
    // The same limit with a larger remainder: 100 / 16 is 6 and 99 / 6 is 16, yet the last of 16
    // columns is 15.
    EXPECT_EQ(w.pixToX(99), 15u);
}

TEST_F(MatrixView, EditModesThroughTheFrame)
{
    make(0, 0, 160, 60);  // cells 20 x 15
    setRow(0, {1, 2, 3, 4, 0, 0, 0, 0});
    // In this mode a drag swaps the held cell with the one it enters. Visiting columns 1, 2 and 3
    // in turn carries the 1 along: 2 1 3 4, then 2 3 1 4, then 2 3 4 1.
    matrix.editMode = 1;
    down(5, 5);
    for (int x : {25, 45, 65})
        move(x, 5);
    up(65, 5);
    EXPECT_EQ(row(0), (std::vector<int>{2, 3, 4, 1, 0, 0, 0, 0}));
    // Three swaps in one drag, yet the listener hears of a single change.
    EXPECT_EQ(listener.count(), 1u);
    setRow(0, {1, 2, 3, 4, 0, 0, 0, 0});
    // Jumping straight from column 0 to 3 makes one swap of the two ends; the columns between them
    // are not visited and keep 2 and 3.
    down(5, 5);
    move(65, 5);
    up(65, 5);
    EXPECT_EQ(row(0), (std::vector<int>{4, 2, 3, 1, 0, 0, 0, 0}));

    // Here a press steps the cell: left up, right down. With shift the whole row steps, so the
    // expected rows below build on one another and the order of the presses matters.
    matrix.editMode = 2;
    setRow(1, {0, 0, 0, 0, 0, 0, 0, 0});
    down(25, 20);
    up(25, 20);
    EXPECT_EQ(row(1)[1], 1);
    down(25, 20, kRButton);
    up(25, 20, kRButton);
    EXPECT_EQ(row(1)[1], 0);
    down(25, 20, kLButton | kShift);
    up(25, 20);
    EXPECT_EQ(row(1), std::vector<int>(8, 1));
    // The double-click flag narrows the shifted press to the cell under it: only column 1 goes
    // from 1 to 2.
    down(25, 20, kLButton | kShift | kDoubleClick);
    up(25, 20);
    EXPECT_EQ(row(1), (std::vector<int>{1, 2, 1, 1, 1, 1, 1, 1}));
    // A shifted right press raises the row by one as well, and it is the one press here that
    // reports itself as not handled.
    EXPECT_EQ(down(25, 20, kRButton | kShift), kMouseEventNotHandled);
    EXPECT_EQ(row(1), (std::vector<int>{2, 3, 2, 2, 2, 2, 2, 2}));

    matrix.editMode = 0;  // paint the state under the press, past the left edge into the last column
    setRow(2, {5, 0, 0, 0, 0, 0, 0, 0});
    down(5, 35);
    move(30, 35);
    move(-10, 35);
    up(-10, 35);
    EXPECT_EQ(row(2), (std::vector<int>{5, 5, 0, 0, 0, 0, 0, 5}));
    // Row 3 was not edited before, so this single wheel event takes its first cell from 0 to 2.
    EXPECT_TRUE(wheel(5, 50, 1.0f));
    EXPECT_EQ(matrix.getValueAnimationState(0, 3), 2);
    // Built as 1 x 1 on purpose: the 8 columns checked below can only come from the stored chunk.
    QLDataMatrixPolyFloat stored(&time.system, true, 1, 1, 1, 8, 0.0f);
    viewtest::chunkRoundTrip(matrix, stored);
    EXPECT_EQ(stored.dimX, 8u);
    EXPECT_EQ(stored.getValueAnimationState(7, 2), 5);
    EXPECT_EQ(stored.getValueAnimationState(1, 1), 3);
}

TEST_F(MatrixView, CellsWithoutSizeTakeNoInput)
{
    auto* v = make(0, 0, 5, 60);  // narrower than its eight columns
    EXPECT_EQ(down(2, 5), kMouseEventNotHandled);
    // The wheel event counts as taken although no cell changes, unlike the press above.
    EXPECT_TRUE(wheel(2, 5, 1.0f));
    EXPECT_EQ(row(0), std::vector<int>(8, 0));
    // A matrix with no columns or rows must not lead to a division by zero in the mapping or in
    // drawing; column 0 is the answer for every such point tried here.
    QLDataMatrixPolyFloat none(&time.system, true, 0, 0, 1, 4, 0.0f);
    v->init(&none, strip);
    EXPECT_EQ(down(2, 5), kMouseEventNotHandled);
    EXPECT_EQ(v->pixToX(3), 0u);
    v->draw(screen());
}

TEST_F(MatrixView, CellsShowTheirStateFrames)
{
    clearScreen();
    auto* v = make(0, 0, 160, 60);
    setRow(0, {0, 1, 2, 3, 4, 5, 6, 7});
    setRow(3, {7, 0, 0, 0, 0, 0, 0, 2});
    v->draw(screen());
    // zeroIsEmpty: state 0 draws nothing, state k frame k - 1.
    EXPECT_EQ(pixel(5, 5), 0xFF000000u);
    for (int x = 1; x < 8; ++x)
        EXPECT_EQ(pixel(20 * x + 10, 7), frameWord(x - 1)) << x;
    // Row 3 starts at y 45. Its first cell holds 7 and so shows frame 6; the next check reads the
    // bottom pixel line of the last cell, which holds 2.
    EXPECT_EQ(pixel(5, 50), frameWord(6));
    EXPECT_EQ(pixel(150, 59), frameWord(1));
    EXPECT_EQ(pixel(25, 50), 0xFF000000u);
}

// ---------------------------------------------------------------------------- list line

class ListView : public viewtest::ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        line.init(4, 1);
        line.entryCount = 8.0f;
        view = add(new QLListLineView(CRect(0, 100, 100, 130), &listener, 4, frame));
        view->listLine = &line;
        view->stepBitmap = steps;
        QLListLineViewMenu* m = view->rowMenu;
        m->owner = view;
        m->listLine = &line;
        // Two rows of four cover the 8 entries. The grid ends at 5 + 4 * 20 = 85 across and 5 + 2
        // * 12 = 29 down, inside the 90 x 30 picture.
        m->columns = 4;
        m->rows = 2;
        m->gridLeft = m->gridTop = 5;
        m->cellWidth = 20;
        m->cellHeight = 12;
        m->menuBitmap = menuPicture;
    }
    void TearDown() override
    {
        // The view and its menu were handed these bitmaps by plain assignment, so the fixture
        // keeps its references until the base teardown has run.
        ViewFixture::TearDown();
        steps->forget();
        menuPicture->forget();
    }
    std::vector<float> values() const { return std::vector<float>(line.layers[0], line.layers[0] + 4); }
    void set(const std::vector<float>& v) { std::copy(v.begin(), v.end(), line.layers[0]); }

    modeltest::TimeBase time;
    QLListLine line{time.system, true};
    CBitmap* steps = controltest::indexedStrip(25, 30, 8);
    CBitmap* menuPicture = controltest::solidBitmap(90, 30, 0xFF102030u);
    QLListLineView* view = nullptr;
};

TEST_F(ListView, SteppingPaintingClearingAndSliding)
{
    set({7, 0, 5, 3});
    // Stepping wraps at both ends of the 8 entries: the left press takes step 0 from 7 to 0, the
    // right press takes step 1 from 0 to 7.
    down(10, 110, kLButton | kCommand);
    down(30, 110, kRButton | kCommand);
    EXPECT_EQ(values(), (std::vector<float>{0, 7, 5, 3}));
    EXPECT_TRUE(wheel(80, 110, 1.0f));
    EXPECT_TRUE(wheel(80, 110, -1.0f));
    const CPoint at(80, 110);
    EXPECT_TRUE(view->onWheel(at, 0.0f, 0));  // no distance counts as down
    EXPECT_EQ(values()[3], 2.0f);
    EXPECT_FALSE(wheel(80, 140, 1.0f));

    set({0, 0, 5, 0});
    // The value under the press, 5, is painted into each step the drag then reaches, here 0 and 1.
    down(60, 110, kLButton | kShift);  // 60 is step 2 (50 .. 75)
    move(10, 110, kLButton | kShift);
    move(30, 110, kLButton | kShift);
    up(30, 110, kLButton);
    EXPECT_EQ(values(), (std::vector<float>{5, 5, 5, 0}));
    // A right drag clears. The move jumps from step 1 to step 3, so step 2 gets no event and keeps
    // its 5.
    down(30, 110, kRButton);
    move(99, 110, kRButton);
    up(99, 110, kRButton);
    EXPECT_EQ(values(), (std::vector<float>{5, 0, 5, 0}));

    view->verticalDragEdit = 1;
    line.entryCount = 5.0f;
    set({0, 0, 0, 0});
    down(80, 120);
    // Set by hand after the press to lie just below a change of entry: one pixel up still gives 3,
    // the second gives 4.
    view->dragValue = 0.86f;
    move(80, 119);
    EXPECT_EQ(values()[3], 3.0f);
    move(80, 118);
    EXPECT_EQ(values()[3], 4.0f);
    move(80, 101);  // far above: the position stops at 0.99
    EXPECT_EQ(view->dragValue, 0.99f);
    // A press exactly on the line between steps 1 and 2 edits step 1.
    line.entryCount = 8.0f;
    set({0, 0, 0, 0});
    down(50, 110, kLButton | kCommand);
    EXPECT_EQ(values(), (std::vector<float>{0, 1, 0, 0}));
    QLListLine stored(time.system, true);
    viewtest::chunkRoundTrip(line, stored);
    // Must hold before the next line, which reads four floats from a line that was never given a
    // size by init.
    ASSERT_EQ(stored.steps, 4u);
    EXPECT_EQ(std::vector<float>(stored.layers[0], stored.layers[0] + 4), values());
}

TEST_F(ListView, RowMenuChoosesAnEntry)
{
    set({0, 0, 0, 0});
    EXPECT_EQ(down(90, 110), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    ASSERT_EQ(view->menuOpen, 1);
    EXPECT_EQ(frame->modalControl, view->rowMenu);
    const CRect& placed = view->rowMenu->getViewSize();
    EXPECT_EQ(placed.left, 10);  // pushed left so that its 90 pixels end at the area's edge
    EXPECT_EQ(placed.top, 110);
    up(500, 500);  // released outside: stays open
    EXPECT_EQ(view->menuOpen, 1);
    // Entry 6 spans x 45..65, y 17..29 relative to the menu; x 65 is shared with entry 7.
    down(10 + 65, 110 + 20);
    // The shared edge goes to the later entry, whereas a press on the edge between two steps of
    // the view goes to the earlier step.
    EXPECT_EQ(values()[3], 7.0f);
    EXPECT_EQ(view->menuOpen, 0);
    EXPECT_EQ(frame->modalControl, nullptr);
    EXPECT_FALSE(frame->isChild(view->rowMenu));
    ticks();
    EXPECT_EQ(view->frameRefreshPending, 0);
    // A press outside an open menu only closes it.
    down(10, 110);
    down(400, 400);
    EXPECT_EQ(view->menuOpen, 0);
    EXPECT_EQ(values()[0], 0.0f);
    // With 0 meaning empty, the menu stores the entry's index plus one, so entry 0 becomes 1.
    view->zeroIsEmpty = 1;
    down(10, 110);
    down(10 + 6, 110 + 6);  // entry 0
    EXPECT_EQ(values()[0], 1.0f);
    CRect r;
    view->rowMenu->columns = 8;
    view->rowMenu->gridLeft = view->rowMenu->gridTop = 0;
    view->rowMenu->cellWidth = view->rowMenu->cellHeight = 10;
    // With 8 columns, entry 9 falls in column 1 of row 1, which gives the square from 10 to 20
    // both ways.
    EXPECT_EQ(view->rowMenu->getRect(r, 9), 1u);
    EXPECT_TRUE(r.left == 10 && r.top == 10 && r.right == 20 && r.bottom == 20);
    // No columns means no place for an entry: the result is 0 instead of a division by zero.
    view->rowMenu->columns = 0;
    EXPECT_EQ(view->rowMenu->getRect(r, 9), 0u);
}

TEST_F(ListView, DeletingTheViewClosesItsOpenMenu)
{
    down(10, 110);
    ASSERT_EQ(frame->modalControl, view->rowMenu);
    frame->removeView(view, true);
    EXPECT_EQ(frame->modalControl, nullptr);
    // The ticks and the press have no expectations of their own; they would reach the deleted view
    // or menu if the frame still held on to either.
    ticks();
    down(10, 110);
}

TEST_F(ListView, StepsShowTheirEntries)
{
    clearScreen();
    view->zeroIsEmpty = 1;
    set({0, 1, 3, 8});
    view->draw(screen());
    EXPECT_EQ(pixel(10, 115), 0xFF000000u);
    EXPECT_EQ(pixel(30, 101), frameWord(0));
    EXPECT_EQ(pixel(60, 129), frameWord(2));
    // The highest value, 8, equals entryCount and shows the last frame, 7, because values count
    // from 1 here.
    EXPECT_EQ(pixel(80, 115), frameWord(7));
    CBitmap* current = controltest::indexedStrip(25, 30, 16);
    view->currentStepBitmap = current;
    line.currentStep = 2;
    view->draw(screen());
    EXPECT_EQ(pixel(60, 115), frameWord(2));
    // Without a picture there is no menu to open, so a plain press is turned down.
    view->rowMenu->menuBitmap = nullptr;
    EXPECT_EQ(down(10, 110), kMouseEventNotHandled);
    current->forget();
}

}  // namespace
