// The glide table view (values, glide flags painted and toggled in its strip, its picture)
// and the flexible table view sampling its source once per column.
#include "QLLib/models/QLGlideTable.h"
#include "QLLib/views/QLGlideTableView.h"
#include "QLLib/views/QLTableFlexView.h"
#include "tests/QLLib/models/ModelTestSupport.h"
#include "tests/QLLib/views/ViewTestSupport.h"

namespace {

// Drives a glide table view and a flexible table view through mouse events, draws and updates,
// then checks the table's data, return codes and screen pixels. The glide tests share one table,
// which make() sizes before a view is pointed at it, so presses on the view show up directly in
// the table's values and flags. The view spans y 100 to 160: values take the upper 40 pixels and
// glide flags the strip below. The last test uses only the base fixture's frame and screen, with a
// source that records each position it is asked for.
class GlideView : public viewtest::ViewFixture {
protected:
    QLGlideTableView* make(int width, unsigned steps)
    {
        table.init(steps, 2);
        auto* v = add(new QLGlideTableView(CRect(0, 100, width, 160), &listener, 8, frame));
        v->table = &table;
        v->markerBitmap = marker;
        v->graphHeight = 40;
        return v;
    }
    void TearDown() override
    {
        // The view holds the marker as a plain pointer, so the fixture's reference is given up
        // only after the base teardown.
        ViewFixture::TearDown();
        marker->forget();
    }
    std::vector<int> glides() const { return std::vector<int>(table.glides[0], table.glides[0] + table.columns); }
    // Must stay above the table, which is constructed with a pointer into it; members are
    // initialised in declaration order.
    modeltest::TimeBase time;
    QLGlideTable table{&time.system, true};
    CBitmap* marker = controltest::solidBitmap(25, 20, 0xFFC08040u);
};

TEST_F(GlideView, ColumnsAndRows)
{
    auto* v = make(103, 4);
    // Columns are 25 pixels wide and include their right edge, the lower column winning: 25 is
    // still column 0, 26 is column 1, and 101 lies past column 3.
    const struct {
        int x, column;
    } cases[] = {{25, 0}, {26, 1}, {100, 3}, {101, -1}};
    for (const auto& c : cases) {
        const int before = table.glides[0][c.column < 0 ? 0 : c.column];
        down(c.x, 150);
        up(c.x, 150);
        if (c.column >= 0) {
            EXPECT_NE(table.glides[0][c.column], before) << c.x;
        }
    }
    // Also covers the press at 101, which the loop leaves unchecked: had it hit column 3, that
    // flag would be back at 0.
    EXPECT_EQ(glides(), (std::vector<int>{1, 1, 0, 1}));
    EXPECT_EQ(v->pixToX(100), 3u);
    // Unlike a press, the conversion clamps to the last column, and pixToY likewise stops at 1.0
    // below the graph.
    EXPECT_EQ(v->pixToX(103), 3u);
    EXPECT_EQ(v->pixToY(100), 0.0f);
    EXPECT_EQ(v->pixToY(140), 1.0f);
    EXPECT_EQ(v->pixToY(150), 1.0f);
    EXPECT_EQ(v->yToPix(0.5f), 120);
    EXPECT_EQ(v->xToPix(2), 50u);
}

TEST_F(GlideView, PaintingAndClearingFlags)
{
    make(200, 8);  // 25 pixels a column
    down(60, 150);  // column 2 toggles on
    // 160 / 25 gives column 6, and the columns skipped since column 2 are filled in too.
    move(160, 150);
    EXPECT_EQ(glides(), (std::vector<int>{0, 0, 1, 1, 1, 1, 1, 0}));
    move(110, 150);
    up(110, 150);  // painted: the release toggles nothing
    EXPECT_EQ(glides(), (std::vector<int>{0, 0, 1, 1, 1, 1, 1, 0}));
    down(60, 150, kRButton);
    move(160, 150, kRButton);  // only the reported columns are cleared
    up(160, 150);
    EXPECT_EQ(glides(), (std::vector<int>{0, 0, 0, 1, 1, 1, 0, 0}));
    // A flag that is neither 0 nor 1 becomes 1 when toggled, not 0.
    table.glides[0][4] = 2;
    down(110, 150);
    up(110, 150);
    EXPECT_EQ(table.glides[0][4], 1);

    down(10, 100);  // the value area: the top row is 1.0
    EXPECT_EQ(table.values[0][0], 1.0f);
    move(10, 120);
    EXPECT_EQ(table.values[0][0], 0.5f);
    move(10, 155);  // into the strip during a value drag: 0.0
    up(10, 155);  // and the release in the strip toggles the step's flag
    EXPECT_EQ(table.values[0][0], 0.0f);
    EXPECT_EQ(table.glides[0][0], 1);
    // With shift, a click in the value area changes the flag of column 1 (35 / 25).
    down(35, 120, kLButton | kShift);
    up(35, 120, kShift);
    EXPECT_EQ(table.glides[0][1], 1);
    QLGlideTable stored(&time.system, true);
    EXPECT_EQ(viewtest::chunkRoundTrip(table, stored), 1);
    EXPECT_EQ(std::vector<int>(stored.glides[0], stored.glides[0] + 8), glides());
    EXPECT_EQ(stored.values[0][1], 0.5f);
}

TEST_F(GlideView, ContextMenuAndDegenerateTables)
{
    auto* v = make(200, 8);
    QLControl menu(CRect(), nullptr, 1, frame, nullptr);
    v->addMenu(&menu);
    EXPECT_EQ(down(60, 150, kRButton | kShift), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(frame->modalControl, &menu);
    menu.looseFocus(nullptr);
    table.editRow = 5;  // no such row: nothing to edit or draw
    EXPECT_EQ(down(60, 150), kMouseEventHandled);
    v->draw(screen());
    // With a valid row this would be column 2 (60 / 25).
    EXPECT_EQ(v->pixToX(60), 0u);
    table.editRow = 0;
    // At zero height the offset over the height would be 0 / 0 here, yet the result must be 0.0.
    v->graphHeight = 0;
    EXPECT_EQ(v->pixToY(100), 0.0f);
    v->markerBitmap = nullptr;
    EXPECT_EQ(down(60, 150), kMouseEventNotHandled);
}

TEST_F(GlideView, PictureShowsLinesAndMarkers)
{
    clearScreen();
    auto* v = make(100, 4);
    const float values[4] = {1.0f, 0.5f, 0.25f, 0.75f};
    for (int i = 0; i < 4; ++i) {
        table.values[0][i] = values[i];
        // Steps 1 and 3 glide, so steps 0 and 2 are drawn flat and have no marker in the strip.
        table.glides[0][i] = i % 2;
    }
    v->draw(screen());
    // Rows top + trunc((1 - v) * 40): 100, 120, 130, 110.
    for (int x = 1; x < 24; ++x) {
        EXPECT_EQ(pixel(x, 100), 0xFFFFFFFFu) << x;
        EXPECT_EQ(pixel(50 + x, 130), 0xFFFFFFFFu) << x;
        EXPECT_EQ(pixel(50 + x, 133), 0xFF000000u) << x;
    }
    EXPECT_EQ(pixel(25, 120), 0xFFFFFFFFu);  // step 1 glides from its row ...
    EXPECT_EQ(pixel(49, 130), 0xFFFFFFFFu);  // ... down to step 2's
    for (int x : {26, 48, 76, 98})
        EXPECT_EQ(pixel(x, 150), 0xFFC08040u) << x;
    for (int x : {10, 60})
        EXPECT_EQ(pixel(x, 150), 0xFF000000u) << x;
}

// ------------------------------------------------------------------------ flexible table

struct Ramp : QLTableFlexSource {
    int32_t getCount() override { return count; }
    float getValueAt(float position) override
    {
        positions.push_back(position);
        // Maps positions 0 to count - 1 onto 0 to 1, so 2.0 of five values gives 0.5; a single
        // value would divide by zero.
        return count > 1 ? position / (float)(count - 1) : 0.5f;
    }
    int32_t count = 5;
    std::vector<float> positions;
};

TEST_F(GlideView, FlexViewSamplesItsSource)
{
    Ramp ramp;
    auto* v = add(new QLTableFlexView(CRect(0, 0, 8, 20), nullptr, 1, frame));
    v->source = &ramp;
    v->draw(screen());
    v->update(nullptr);
    // Positions advance by (count - 1) / width, here 4 / 8 = 0.5, so the last column stops at 3.5,
    // short of 4. Draw and update together leave just one sample per column.
    EXPECT_EQ(ramp.positions, (std::vector<float>{0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f}));
    EXPECT_TRUE(v->isDirty());
    ramp.count = 1;
    ramp.positions.clear();
    v->update(nullptr);
    EXPECT_EQ(ramp.positions, std::vector<float>(8, 0.0f));
    ramp.count = 0;  // no values: nothing is sampled
    ramp.positions.clear();
    v->update(nullptr);
    EXPECT_TRUE(ramp.positions.empty());
    v->setVisible(false);
    // Cleared after hiding, so that only the update of the hidden view could set it again.
    v->setDirty(false);
    ramp.count = 5;
    v->update(nullptr);
    EXPECT_FALSE(v->isDirty());
    CRect none(0, 0, 0, 20);
    v->setVisible(true);
    v->setViewSize(none);
    v->update(nullptr);
    // The list has not been cleared since the count was 0, so this covers both the hidden update
    // and the one at zero width.
    EXPECT_TRUE(ramp.positions.empty());
    CPoint p(0, 0);
    EXPECT_EQ(v->onMouseDown(p, kLButton), kMouseEventNotHandled);
    EXPECT_EQ(v->onMouseMoved(p, kLButton), kMouseEventNotHandled);
    EXPECT_EQ(v->onMouseUp(p, kLButton), kMouseEventNotHandled);
}

}  // namespace
