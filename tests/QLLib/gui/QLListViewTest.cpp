// The list view: first rows by wheel, drag and selection, clicks, paging with its
// scroll bar, the scroll bar's visibility and the entry drawer's states.
#include "QLLib/gui/QLListView.h"
#include "QLLib/gui/QLScrollbar.h"
#include "tests/QLLib/gui/ControlTestKit.h"

namespace {

using controltest::Fixture;

// Lists are filled through the detail view's public entries, which makes the helper responsible
// for telling the list about the change.
class ListView : public Fixture {
protected:
    QLListView* list(int height, int entries, bool noScrollBar = false)
    {
        auto* l = add(new QLListView(CRect(100, 100, 220, 100 + height), &listener, 2, frame, noScrollBar));
        l->detail->setEntryHeight(14);
        for (int i = 0; i < entries; ++i)
            l->detail->entries.push_back("entry " + std::to_string(i));
        // Adding to the vector directly notifies nobody, so the scroll bar and the width left for
        // the rows are brought up to date here.
        l->checkScrollbarVisibility();
        return l;
    }
};

// Twenty rows of 14 make 280 pixels. A height of 98 holds exactly seven, so the last first row is
// 13. At 100 the wheel and the drag stop at 12, in line with (280 - 100) / 14 = 12.86 truncated,
// while scrolling to the selection still reaches 13.
TEST_F(ListView, FirstRowLimits)
{
    const struct {
        int height;
        int wheelAndDrag;
        int selected;
    } cases[] = {{98, 13, 13}, {100, 12, 13}};
    for (const auto& c : cases) {
        QLListView* l = list(c.height, 20);
        QLListViewDetail* d = l->detail;
        ASSERT_EQ(d->visibleRows, 7);
        ASSERT_TRUE(l->scrollBar->isVisible());
        EXPECT_TRUE(d->onWheel(CPoint(110, 110), -100.0f, 0));
        EXPECT_EQ(d->firstVisible(), c.wheelAndDrag) << c.height;
        EXPECT_TRUE(d->onWheel(CPoint(110, 110), 2.0f, 0));
        EXPECT_EQ(d->firstVisible(), c.wheelAndDrag - 2);
        EXPECT_TRUE(d->onWheel(CPoint(110, 110), 1.0f, kControl));  // twenty rows at a time
        EXPECT_EQ(d->firstVisible(), 0);
        // Dragging the rows up by 20 rows.
        down(110, 100 + 14 * 5 + 2);
        // The mouse moves one row height at a time from row 5 to row -15, 20 rows in all, and the
        // drag keeps working after it has left the view.
        for (int y = 5; y >= -15; --y)
            move(110, 100 + 14 * y + 2);
        up(110, 100 - 14 * 15 + 2);
        EXPECT_EQ(d->firstVisible(), c.wheelAndDrag) << c.height;
        l->selected = 19;
        // Starting from the top puts row 19 out of sight, so the call below has something to
        // scroll.
        d->scrollPosition = 0.0f;
        l->moveScrollToSelected();
        EXPECT_EQ(d->scrollPosition, 1.0f);
        EXPECT_EQ(d->firstVisible(), c.selected);
        l->selected = 15;
        l->moveScrollToSelected();  // visible already: nothing changes
        EXPECT_EQ(d->scrollPosition, 1.0f);
        // The next pass puts its list at the same place; hiding this one keeps it from taking the
        // mouse events.
        l->setVisible(false);
    }
}

// A click counts when press and release fall on one row with no drag to another row in between,
// even if the mouse comes back. The report names the list itself as the control, not the detail
// view that received the mouse.
TEST_F(ListView, ClicksPickOnlyPressAndReleaseOnOneRow)
{
    QLListView* l = list(98, 20);
    // Row 3 covers 142 to 155, so 147 is well inside it, and adding 14 lands at the same height in
    // row 4.
    const int row3 = 100 + 14 * 3 + 5;
    down(110, row3);
    up(110, row3);
    EXPECT_EQ(l->selected, 3);
    ASSERT_EQ(listener.count(), 1u);
    EXPECT_EQ(listener.controls[0], l);
    listener.clear();
    down(110, row3);
    up(110, row3 + 14);  // released on another row
    EXPECT_EQ(listener.count(), 0u);
    down(110, row3);
    move(110, row3 + 14);
    move(110, row3);
    up(110, row3);  // dragged in between
    EXPECT_EQ(listener.count(), 0u);

    QLListView* few = list(98, 3);
    // Both lists are created at the same place, so this one is moved aside to receive its own
    // clicks.
    few->setViewAndMouseSize(CRect(300, 100, 420, 198));
    EXPECT_FALSE(few->scrollBar->isVisible());
    down(310, 100 + 14 * 5 + 5);
    up(310, 100 + 14 * 5 + 5);
    EXPECT_EQ(few->selected, 5);  // the owner checks the index against its entries
}

TEST_F(ListView, ScrollBarPagesAndHides)
{
    QLListView* l = list(98, 20);
    QLScrollbarX* bar = l->scrollBar;
    const int t = bar->getScrollBarHeight();
    EXPECT_EQ(t, 34);  // trunc(98 * 98 / 280)
    listener.clear();
    // The bar takes the right 20 pixels of the list, and the thumb covers the first 34 of its 98
    // pixels. The press at 190 is below the thumb and moves the position by one thumb length, 34 /
    // 98.
    EXPECT_EQ(down(210, 190), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_FLOAT_EQ(l->detail->scrollPosition, (float)t / 98.0f);
    EXPECT_EQ(listener.count(), 0u);  // the bar's report only redraws the list
    EXPECT_EQ(l->redraw, 1);

    // Seven rows fill 7 * 14 = 98 pixels exactly and need no bar, so the position returns to 0 and
    // the rows get the full width of 120. An eighth row makes 112, and the bar takes its 20 pixels
    // back.
    l->detail->entries.resize(7);
    l->checkScrollbarVisibility();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(l->detail->scrollPosition, 0.0f);
    EXPECT_EQ(l->detail->getViewSize().getWidth(), 120);
    l->detail->entries.resize(8);
    l->checkScrollbarVisibility();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(l->detail->getViewSize().getWidth(), 100);

    QLListView* plain = list(98, 20, true);
    EXPECT_EQ(plain->scrollBar, nullptr);
    // A list built without a bar keeps a null pointer for good, so these calls have to get by
    // without one.
    plain->setupScrollBar(10, nullptr, nullptr, nullptr);
    plain->moveScrollToSelected();
    plain->draw(screen());
}

struct DrawnRow {
    std::string text;
    int index;
    int state;
    CRect rect;
};

// The row's text is copied into a string, so the record does not depend on how long the drawer's
// pointer stays valid.
int recordRow(CDrawContext*, CRect& row, const char* text, int index, QLState state, void* data)
{
    static_cast<std::vector<DrawnRow>*>(data)->push_back({text, index, (int)state, row});
    return 0;
}

TEST_F(ListView, EntryDrawerStates)
{
    QLListView* l = list(98, 3);
    std::vector<DrawnRow> rows;
    l->detail->entryDraw = recordRow;
    l->detail->entryDrawData = &rows;
    // With fixed rows the drawer is called for all 98 / 14 = 7 visible places, and the four
    // without an entry get the text "empty" and the empty state.
    l->detail->listFlags |= QLListViewDetail::kFlagFixedRows;
    l->draw(screen());
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0].state, kQLStateFirst);
    EXPECT_EQ(rows[2].text, "entry 2");
    for (int i = 3; i < 7; ++i) {
        EXPECT_EQ(rows[i].text, "empty");
        EXPECT_TRUE(rows[i].state & kQLStateEmpty);
    }
    EXPECT_TRUE(rows[6].state & kQLStateLast);
    // Row 1 starts at 14, not at 114, because the rows are drawn into a picture of their own that
    // is then copied to the list's place.
    EXPECT_EQ(rows[1].rect, CRect(0, 14, 120, 28));  // drawn at the picture's origin
    rows.clear();
    l->draw(screen());  // nothing changed: the picture is copied, no row is drawn
    EXPECT_TRUE(rows.empty());
}

}  // namespace
