// The option menu: its entry list and value rules, opening, choosing and closing
// with injected mouse events, sub-menus and hover opening by ticks, the wheel, the
// step buttons, and pictures of the closed control and the open list.
#include <cmath>
#include <cstring>
#include <limits>

#include "QLLib/gui/QLOptionMenu.h"
#include "QLLib/gui/QLPictureFont.h"
#include "QLLib/gui/QLScrollbar.h"
#include "platform/macos/CFUserNotification.h"
#include "tests/QLLib/gui/ControlTestKit.h"

namespace {

using controltest::Fixture;

class OptionMenu : public Fixture {
protected:
    // The default rectangle holds the point (20, 15) that the tests press, and 5 is the tag a
    // context menu later reports.
    QLOptionMenu* menu(int style = 2, CRect r = CRect(10, 10, 110, 30), const char* name = nullptr)
    {
        auto* m = add(new QLOptionMenu(r, &listener, 5, frame, name, style));
        m->fontSize = 16;
        return m;
    }
    static void fill(QLOptionMenu* m, std::initializer_list<const char*> texts)
    {
        for (const char* t : texts)
            m->addEntry(t);
    }
    // A sub-menu that reports to its parent, as folder scans build them.
    QLOptionMenu* subMenu(QLOptionMenu* parent, std::initializer_list<const char*> texts)
    {
        // The sub-menu is not added to the frame here. It must be handed to addEntry, after which
        // the parent's entry owns it and deletes it on removal. Style 1 draws nothing while
        // closed.
        auto* s = new QLOptionMenu(parent->getViewSize(), parent->asListener(), parent->getTag(), frame, nullptr, 1);
        s->fontSize = 16;
        fill(s, texts);
        return s;
    }
    // The top of row k of an open list without scrolling.
    static int rowY(QLOptionMenu* m, int k) { return m->listRect.top + m->topMargin + k * m->fontSize + 3; }
};

TEST_F(OptionMenu, EntryLimitAndCurrentFollowsInsertionAndRemoval)
{
    QLOptionMenu* m = menu();
    char text[64];
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(m->addEntry(std::to_string(i).c_str()), 1);
    EXPECT_EQ(m->addEntry("refused"), 0);
    EXPECT_EQ(m->getNbEntries(), 1024);
    EXPECT_EQ(m->addEntry(subMenu(m, {"s"}), "sub"), 1);  // sub-menu entries have no limit
    EXPECT_EQ(m->getNbEntries(), 1025);

    m->removeAllEntry();
    // An empty list has no current entry: the index is -1, and getCurrent returns -1 but still
    // writes "Empty" into the buffer.
    EXPECT_EQ(m->current, -1);
    EXPECT_EQ(m->getCurrent(text, true), -1);
    EXPECT_STREQ(text, "Empty");
    // The third argument false asks for no change of the current entry, yet the first entry of an
    // empty list becomes current.
    m->addEntry("A", -1, false);
    EXPECT_EQ(m->current, 0);

    m->removeAllEntry();
    fill(m, {"P", "Q", "R"});
    m->current = 1;
    // Inserting at 1 gives P, N, Q, R. The current index moves from 1 to 2 so that it still means
    // Q, and removing P then brings it back to 1.
    m->addEntry("N", 1, false);
    EXPECT_EQ(m->current, 2);
    EXPECT_STREQ(m->entryText(m->current), "Q");
    m->removeEntry(0);
    EXPECT_EQ(m->current, 1);
    m->current = 0;
    m->removeEntry(0);  // the current entry 0 goes: none is current
    EXPECT_EQ(m->current, -1);
}

TEST_F(OptionMenu, SeparatorsCountForIndexesNotValues)
{
    QLOptionMenu* m = menu();
    // Texts starting with "-" are separators. Values count past them, so X, Y, Z have values 0, 1,
    // 2 but indexes 0, 2, 4. The bool argument picks the way of counting: true for indexes, false
    // for values.
    fill(m, {"X", "-", "Y", "-Title", "Z"});
    char text[64];
    EXPECT_EQ(m->setCurrent(1, false), 1);
    EXPECT_EQ(m->current, 2);
    EXPECT_EQ(m->getCurrent(text, false), 1);
    EXPECT_STREQ(text, "Y");
    EXPECT_EQ(m->setCurrent(2, false), 1);
    EXPECT_EQ(m->current, 4);
    EXPECT_EQ(m->setCurrent(1, true), 0);  // "-" itself is refused
    EXPECT_EQ(m->setCurrent(3, true), 1);  // "-T..." is accepted by index
    EXPECT_EQ(m->setCurrent(9, true), 0);
    EXPECT_EQ(m->setCurrent(4, false), 1);  // fewer values than asked: the last index
    EXPECT_EQ(m->current, 4);
}

TEST_F(OptionMenu, SetValueTruncatesWithoutRangeCheck)
{
    QLOptionMenu* m = menu();
    fill(m, {"a", "b", "c"});
    // The cases share one menu and their order matters: -1.5 ends at 1, the index set by the case
    // before it. Fractions are cut toward zero, NaN gives 0, and 3e9 is held at the largest int
    // instead of overflowing.
    const struct {
        float value;
        int current;
    } cases[] = {{2.9f, 2}, {-0.5f, 0}, {7.0f, 7}, {1.0f, 1}, {-1.5f, 1},
                 {std::numeric_limits<float>::quiet_NaN(), 0}, {3e9f, std::numeric_limits<int>::max()}};
    for (const auto& c : cases) {
        m->setValue(c.value);
        EXPECT_EQ(m->current, c.current) << c.value;
    }
    m->setValue(7.0f);
    m->draw(screen());  // a value past the entries shows no text and nothing fails
}

TEST_F(OptionMenu, SubMenusUserDataAndGrowth)
{
    QLOptionMenu* m = menu();
    QLOptionMenu* first = subMenu(m, {"1", "2", "3", "4"});
    QLOptionMenu* third = subMenu(m, {"x"});
    m->addEntry(first, "first");
    m->addEntry("plain");
    m->addEntry(third, "third");
    EXPECT_EQ(m->getSubMenu(0), nullptr);
    EXPECT_EQ(m->getSubMenu(2), third);
    // Absolute indexes number the choices flatly: a sub-menu counts as many as it has entries, a
    // plain entry counts one. Before "third" come 4 + 1 = 5.
    EXPECT_EQ(m->getAbsoluteIndex(third), 5);
    EXPECT_EQ(m->getAbsoluteIndex(first), 0);
    EXPECT_TRUE(m->hasSubmenu());

    auto* data = new QLOptionMenuUserEntryLong(77);
    char text[] = "appended";
    EXPECT_EQ(m->addUserEntryData(text, -1, data), 1);  // lands in its own, appended entry
    EXPECT_EQ(m->getUserEntry(3), data);
    EXPECT_EQ(m->getUserData(3), 77);
    // Inserting at 1 pushes the later entries down, so the appended entry with its user data moves
    // from 3 to 4, where it is looked up below.
    EXPECT_EQ(m->addEntryData("tagged", 1, 9), 1);
    EXPECT_EQ(m->getUserData(1), 9);
    EXPECT_EQ(m->getUserData(99), 0);

    // Growing past 32 records moves the pointers along.
    for (int i = 0; i < 70; ++i)
        m->addEntry("more");
    // There are now 5 + 70 = 75 entries. Two blocks of 32 hold 64, so a third is needed, which
    // makes 96.
    EXPECT_GE(m->capacity, 96);
    EXPECT_EQ(m->entries[0].subMenu, first);
    EXPECT_EQ(m->getUserEntry(4), data);
    EXPECT_EQ(m->getIndex("tagged"), 1);
    EXPECT_EQ(m->searchEntry(nullptr), -1);
    EXPECT_EQ(m->removeEntry(0), 1);  // deletes the sub-menu with its entry
    // Left in front of "third" are the two plain entries "tagged" and "plain", hence 2. The
    // pointer first is dangling from here on and must not be used.
    EXPECT_EQ(m->getAbsoluteIndex(third), 2);
}

TEST_F(OptionMenu, PressOpensReleaseChoosesNothingSecondPressChooses)
{
    QLOptionMenu* m = menu();
    fill(m, {"A", "B", "C"});
    EXPECT_EQ(down(20, 15), kMouseEventHandled);
    ASSERT_TRUE(m->isOpen);
    // While the list is open, the helper and not the menu itself is the frame's modal control, and
    // closing must set it back to null.
    EXPECT_EQ(frame->modalControl, m->menuHelper);
    EXPECT_EQ(m->listRect.left, 10);
    EXPECT_EQ(m->listRect.top, 10);
    // Margins of 2 above and below plus three rows of 16 make 52.
    EXPECT_EQ(m->listRect.getHeight(), 2 + 2 + 3 * 16);
    // The list opened right on top of the control, so the release belongs to the press that opened
    // it. If it chose a row, a simple click would open the menu and choose at once.
    up(20, rowY(m, 2));
    EXPECT_EQ(listener.count(), 0u);
    EXPECT_TRUE(m->isOpen);
    down(20, rowY(m, 1));
    EXPECT_FALSE(m->isOpen);
    EXPECT_EQ(frame->modalControl, nullptr);
    ASSERT_EQ(listener.count(), 1u);
    EXPECT_EQ(listener.values[0], 1.0f);
    EXPECT_EQ(m->current, 1);
    EXPECT_TRUE(frame->refreshAll);
}

TEST_F(OptionMenu, ListClearOfTheControlChoosesOnRelease)
{
    QLOptionMenu* m = menu();
    fill(m, {"A", "B", "C"});
    // The control is 20 high, so an offset of 40 puts the list below it. The release can then no
    // longer be part of a plain click on the control, and press, drag and release choose in one
    // movement.
    m->listOffsetY = 40;
    down(20, 15);
    ASSERT_TRUE(m->isOpen);
    EXPECT_EQ(m->listOverlapsControl, 0);
    move(20, rowY(m, 2));
    up(20, rowY(m, 2));
    ASSERT_EQ(listener.count(), 1u);
    EXPECT_EQ(listener.values[0], 2.0f);
    EXPECT_FALSE(m->isOpen);
}

TEST_F(OptionMenu, ReleaseOutsideTheListSteps)
{
    QLOptionMenu* m = menu();
    fill(m, {"A", "B", "C"});
    // With this flag a release outside the list steps forward instead of choosing. From value 2,
    // the last of three, it wraps to 0, and the list stays open.
    m->stepOnRelease = 1;
    m->setValue(2.0f);
    m->listOffsetY = 40;
    down(20, 15);
    ASSERT_TRUE(m->isOpen);
    EXPECT_EQ(up(300, 300), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(m->getValue(), 0.0f);
    EXPECT_EQ(listener.count(), 1u);
    EXPECT_TRUE(m->isOpen);
    m->stepOnRelease = 0;
    // The opposite flag steps back, from 0 round to 2.
    m->stepBackOnRelease = 1;
    CPoint outside(300, 300);
    m->onMouseUp(outside, 0);
    EXPECT_EQ(m->getValue(), 2.0f);
    // Neither release closed the list, so the test closes it by taking the focus away.
    m->looseFocus(nullptr);
}

TEST_F(OptionMenu, PlacementScrollingAndShowModal)
{
    // This control stands so far right that a list starting at its left edge would run past the
    // frame.
    QLOptionMenu* m = menu(2, CRect(500, 10, 550, 30));
    fill(m, {"A", "B"});
    m->showModal(kModalCloseOnClickOutside, nullptr, 42, nullptr);
    EXPECT_EQ(m->getAdditionalID(), 42);
    EXPECT_EQ(m->listRect.right, 556);  // shifted left to end 4 pixels inside the frame
    m->looseFocus(nullptr);
    EXPECT_FALSE(m->isOpen);

    // Twenty rows of 30 need 600 pixels, more than the frame's 560, so the list takes the full
    // height and shows a scroll bar.
    QLOptionMenu* tall = menu(2, CRect(10, 100, 110, 120));
    tall->fontSize = 30;
    for (int i = 0; i < 20; ++i)
        tall->addEntry("row");
    CPoint at(10, 100);
    tall->open(nullptr, at, nullptr);
    EXPECT_EQ(tall->listRect.top, 0);
    EXPECT_EQ(tall->listRect.bottom, 560);
    EXPECT_EQ(tall->listRect.getWidth(), tall->listWidth + 11);
    EXPECT_TRUE(tall->scrollBar->isVisible());
    EXPECT_EQ(tall->scrollPosition, 0.0f);
    tall->close(nullptr);

    // The wheel over an open list of 20 rows with 10 fitting.
    tall->scrollListHeight = 304;
    tall->open(nullptr, at, nullptr);
    tall->scrollPosition = 0.5f;
    EXPECT_TRUE(wheel(20, 100, 1.0f));
    // One wheel unit moves 0.4 of a row: (5 - 0.4) / 10 = 0.46. The large negative distance then
    // goes the other way and is held at 1.
    EXPECT_EQ(tall->scrollPosition, (0.5f * 10.0f - 0.4f) / 10.0f);
    EXPECT_TRUE(wheel(20, 100, -100.0f));
    EXPECT_EQ(tall->scrollPosition, 1.0f);
    EXPECT_FALSE(wheel(400, 400, 1.0f));  // outside the list
}

TEST_F(OptionMenu, ContextMenuOnRightClickOpensAtTheClick)
{
    QLOptionMenu* m = menu();
    fill(m, {"A"});
    QLOptionMenu* context = menu(1, CRect(0, 0, 60, 20));
    fill(context, {"Copy", "Paste"});
    context->setVisible(false);  // context menus wait hidden until they are shown
    m->addMenu(context);
    EXPECT_EQ(down(30, 20, kRButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_FALSE(m->isOpen);
    ASSERT_TRUE(context->isOpen);
    // The list starts one pixel right of and below the click at (30, 20).
    EXPECT_EQ(context->listRect.left, 31);
    EXPECT_EQ(context->listRect.top, 21);
    // The additional ID is the tag of the menu that was right-clicked, which tells the context
    // menu's listener where it was opened.
    EXPECT_EQ(context->getAdditionalID(), 5);
    down(35, rowY(context, 1));
    EXPECT_FALSE(context->isOpen);
    EXPECT_EQ(context->current, 1);

    // Closed (by a choice, a press outside, the frame losing the focus), the context
    // menu is hidden again: a click where it was opened reaches the menu below it.
    for (int way = 0; way < 3; ++way) {
        // Round 0 checks the state left by the choice above; rounds 1 and 2 open the menu again
        // and close it by a press outside and by the frame's loss of focus.
        if (way > 0) {
            down(30, 20, kRButton);
            ASSERT_TRUE(context->isOpen);
            EXPECT_TRUE(context->isVisible());
            if (way == 1)
                down(400, 400);
            else
                frame->looseFocus();
        }
        EXPECT_FALSE(context->isOpen) << way;
        EXPECT_FALSE(context->isVisible()) << way;
        EXPECT_EQ(frame->modalControl, nullptr) << way;
        // This point lies where the context menu's list was and also inside the control below. If
        // the context menu had stayed visible, it would take the press.
        down(35, 25);
        EXPECT_TRUE(m->isOpen) << way;
        EXPECT_FALSE(context->isOpen) << way;
        // The next round starts with a right click on the closed menu, so the list opened here has
        // to go.
        m->close(nullptr);
    }
}

TEST_F(OptionMenu, ClosedWheelWrapsToTheFirstChoice)
{
    // Wrapping forward lands on the first entry behind the leading ones: 0 for the plain style, 2
    // with the bits 0x80 and 0x800. A distance of 0 counts as a step back, so 2 becomes 1.
    const struct {
        int style;
        int from;
        float distance;
        float to;
    } cases[] = {{2, 4, 1.0f, 0.0f}, {2, 0, -1.0f, 4.0f}, {2 | 0x80 | 0x800, 4, 1.0f, 2.0f}, {2, 2, 0.0f, 1.0f}};
    for (const auto& c : cases) {
        QLOptionMenu* m = menu(c.style);
        fill(m, {"a", "b", "c", "d", "e"});
        m->setValue((float)c.from);
        listener.clear();
        // The menus of the loop lie on the same rectangle in the frame, so the wheel event goes
        // straight to the one under test.
        EXPECT_TRUE(m->onWheel(CPoint(20, 15), c.distance, 0));
        EXPECT_EQ(m->getValue(), c.to) << c.style << " " << c.from;
        EXPECT_EQ(listener.count(), 1u);
    }
    QLOptionMenu* preset = menu(0x40);
    fill(preset, {"a"});
    EXPECT_FALSE(preset->onWheel(CPoint(20, 15), 1.0f, 0));
}

TEST_F(OptionMenu, StepButtonsReportOnRelease)
{
    QLOptionMenu* m = menu(2 | 0x80);
    fill(m, {"Save Preset", "a", "b"});
    // The tag of this stand-alone control tells the menu what to do: 10051 steps forward, 10052
    // steps back. Its value is 1 while pressed and 0 on release.
    QLControl step(CRect(0, 0, 10, 10), nullptr, 10051, frame, nullptr);
    CControlListener* l = m->asListener();
    m->setValue(2.0f);
    step.setValue(1.0f);
    l->valueChanged(&step);  // pressed: nothing
    EXPECT_EQ(listener.count(), 0u);
    step.setValue(0.0f);
    l->valueChanged(&step);
    EXPECT_EQ(m->getValue(), 1.0f);  // wraps to A = 1
    step.setTag(10052);
    l->valueChanged(&step);
    // Stepping back does reach the leading entry 0, and goes from there to the last entry; the
    // forward step above skipped it.
    EXPECT_EQ(m->getValue(), 0.0f);
    l->valueChanged(&step);
    EXPECT_EQ(m->getValue(), 2.0f);
    // The outside index is cut to 1, and the step makes it 2. Without reading it first, the step
    // from 2 would have wrapped to 1.
    float external = 1.7f;
    m->externalIndex = &external;
    step.setTag(10051);
    l->valueChanged(&step);  // takes the outside index first, then steps
    EXPECT_EQ(m->getValue(), 2.0f);
    step.setTag(10053);
    l->valueChanged(&step);
    // For this button the value is the tag itself, so the listener can recognise it; 10054 reports
    // the same way on release.
    EXPECT_EQ(m->getValue(), 10053.0f);
    step.setTag(10054);
    step.setValue(1.0f);
    listener.clear();
    l->valueChanged(&step);  // pressed: picks a random preset, tells nothing
    EXPECT_EQ(listener.count(), 0u);
    step.setValue(0.0f);
    l->valueChanged(&step);
    EXPECT_EQ(listener.values.back(), 10054.0f);
    // The flag must be down again after telling the listener, because ticks do not take over the
    // outside index while it is set.
    EXPECT_EQ(m->notifying, 0);

    // The box record and the print switch are global. Clearing the record first makes the count
    // below cover this one call, and the switch is turned back on at the end.
    macos::clearShownBoxes();
    macos::setPrintNotices(false);
    step.setTag(7);
    l->valueChanged(&step);
    auto boxes = macos::shownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message, "unknown value in QLOptionMenu::valueChanged : val:");
    macos::setPrintNotices(true);
}

TEST_F(OptionMenu, TicksTrackRowsAndOpenSubMenus)
{
    QLOptionMenu* m = menu(2 | 0x80000);
    QLOptionMenu* s1 = subMenu(m, {"s1a", "s1b", "s1c"});
    QLOptionMenu* s2 = subMenu(m, {"s2a", "s2b"});
    m->addEntry("P");
    m->addEntry(s1, "one");
    m->addEntry(s2, "two");
    m->addEntry(subMenu(m, {}), "empty");
    m->listOffsetY = 40;
    down(20, 15);
    // This release is over the control and not over the list, so it leaves the list open.
    up(20, 15);
    ASSERT_TRUE(m->isOpen);
    // The third argument 0 means no button is held: hovering alone, followed by a tick, opens the
    // sub-menu.
    move(20, rowY(m, 1), 0);
    ticks();
    EXPECT_EQ(m->hoverIndex, 1);
    ASSERT_EQ(m->openSubMenu, s1);
    EXPECT_TRUE(s1->isOpen);
    EXPECT_EQ(s1->rootMenu, m);
    EXPECT_EQ(s1->listRect.left, m->listRect.right + 2);
    move(20, rowY(m, 2), 0);
    ticks();
    // One sub-menu is open at a time, so opening the second closes the first.
    EXPECT_EQ(m->openSubMenu, s2);
    EXPECT_FALSE(s1->isOpen);
    move(20, rowY(m, 3), 0);  // an empty sub-menu closes the open one and opens nothing
    ticks();
    EXPECT_EQ(m->openSubMenu, nullptr);
    EXPECT_FALSE(s2->isOpen);
    move(20, rowY(m, 2), 0);
    ticks();
    ASSERT_EQ(m->openSubMenu, s2);
    // A choice deep in the chain closes it from the top and numbers flatly: 1 + (1 + 3).
    down(s2->listRect.left + 5, rowY(s2, 1));
    EXPECT_FALSE(m->isOpen);
    EXPECT_FALSE(s2->isOpen);
    EXPECT_EQ(frame->modalControl, nullptr);
    ASSERT_FALSE(listener.values.empty());
    EXPECT_EQ(listener.values.back(), 5.0f);
}

TEST_F(OptionMenu, PressOutsideASubMenuClosesTheChain)
{
    QLOptionMenu* m = menu();
    QLOptionMenu* s = subMenu(m, {"x", "y"});
    m->addEntry(s, "sub");
    m->listOffsetY = 40;
    down(20, 15);
    move(20, rowY(m, 0), 0);
    ticks();
    ASSERT_TRUE(s->isOpen);
    // The press is outside both lists. Closing just the sub-menu would leave the parent open and
    // the frame modal.
    down(500, 500);
    EXPECT_FALSE(s->isOpen);
    EXPECT_FALSE(m->isOpen);
    EXPECT_EQ(frame->modalControl, nullptr);
}

TEST_F(OptionMenu, HoverInfoCountsTwicePerTickAndExternalIndexFollows)
{
    QLOptionMenu* m = menu();
    fill(m, {"a", "b", "c", "d"});
    auto* info = add(new QLControl(CRect(200, 200, 210, 210), nullptr, 0, frame, nullptr));
    auto* plain = add(new QLControl(CRect(300, 300, 310, 310), nullptr, 0, frame, nullptr));
    auto* plainInfo = add(new QLControl(CRect(320, 300, 330, 310), nullptr, 0, frame, nullptr));
    m->setMouseOverControl(info);
    plain->setMouseOverControl(plainInfo);
    frame->clearMouseLocation();
    CPoint p;
    m->onMouseEntered(p, 0);
    plain->onMouseEntered(p, 0);
    // After two ticks the option menu has counted 4 and the plain control 2; the third tick brings
    // the plain control to 3, and its info appears.
    ticks(2);
    EXPECT_TRUE(m->infoShown);
    EXPECT_FALSE(plain->infoShown);
    ticks();
    EXPECT_TRUE(plain->infoShown);

    float external = 3.7f;
    m->externalIndex = &external;
    // While the listener is being told, the outside index is ignored, so the current entry stays
    // 0. Once the flag is down, the next tick takes over 3.7 cut to 3.
    m->notifying = 1;
    ticks();
    EXPECT_EQ(m->current, 0);
    m->notifying = 0;
    ticks();
    EXPECT_EQ(m->current, 3);
    EXPECT_EQ(m->getValue(), 3.0f);
}

TEST_F(OptionMenu, HoverOpeningWaitsForAnotherModalControl)
{
    QLOptionMenu* hover = menu(2 | 0x400);
    fill(hover, {"a"});
    QLOptionMenu* other = menu(2, CRect(300, 300, 400, 320));
    fill(other, {"b"});
    // The second menu holds the frame's modal place, so hovering over the first must not open a
    // list that would take it over.
    other->showModal(kModalCloseOnClickOutside, nullptr, 0, nullptr);
    frame->setMouseLocation(CPoint(20, 15));
    ticks();
    EXPECT_FALSE(hover->isOpen);
    // The countdown stands at 0 again instead of being used up, so a single tick after the other
    // menu closes is enough to open this one.
    EXPECT_EQ(hover->hoverOpenCountdown, 0);  // re-armed
    other->looseFocus(nullptr);
    ticks();
    EXPECT_TRUE(hover->isOpen);
}

TEST_F(OptionMenu, ClosedMenuTexts)
{
    std::vector<CDrawContext::DrawnText> drawn;
    // The recorder keeps a pointer to this local vector, so it has to be reset before the vector
    // goes out of scope.
    CDrawContext::setTextRecorder(&drawn);
    menu(0)->draw(screen());
    menu(0, CRect(10, 40, 110, 60), "Name")->draw(screen());
    menu(1)->draw(screen());  // code-only: nothing at all
    // Style 2 shows the text of the current entry, where style 0 shows a fixed name or "MENU".
    QLOptionMenu* shows = menu(2);
    fill(shows, {"First", "Second"});
    shows->setValue(1.0f);
    shows->draw(screen());
    CDrawContext::setTextRecorder(nullptr);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].text, "MENU");
    EXPECT_EQ(drawn[1].text, "Name");
    EXPECT_EQ(drawn[2].text, "Second");
}

// A picture font whose glyph g is a solid block of colour (g, 100, 200), 3 x 8 pixels.
QLPictureFont* blockFont()
{
    auto* font = new QLPictureFont();
    font->height = 8;
    // The 95 glyphs stand for the printable characters from code 32 on, stacked in one column of
    // 24 pixels each. 'a' is glyph 65 and starts at pixel 65 * 24 = 1560. Its red value is 65 too,
    // so a picture shows which letter was drawn.
    std::vector<uint32_t> pixels(3 * 8 * 95);
    for (int g = 0; g < 95; ++g)
        for (int i = 0; i < 24; ++i)
            pixels[(size_t)g * 24 + i] = 0xFF000000u | (uint32_t)g << 16 | 100u << 8 | 200u;
    font->bitmap = new CBitmap();
    font->bitmap->setPixels(pixels, 3, 8 * 95);
    std::fill(font->widths, font->widths + 95, 3);
    font->spacing = 1;
    // The caller owns the font and its bitmap and has to delete both, the bitmap first.
    return font;
}

TEST_F(OptionMenu, PicturesOfTheClosedControlAndTheOpenList)
{
    testsupport::TempDir tmp;
    QLPictureFont* font = blockFont();
    QLOptionMenu* m = menu(2, CRect(40, 40, 140, 60));
    // One font serves the closed control, the list and the hovered row, so the script can use a
    // single glyph routine and the rows differ in background alone.
    m->closedPictureFont = font;
    m->pictureFont = font;
    m->hoverPictureFont = font;
    m->listColor = MakeCColor(10, 20, 30);
    m->hoverColor = MakeCColor(250, 240, 230);
    fill(m, {"ab", "cde", "f"});
    m->setValue(1.0f);
    m->listOffsetY = 60;
    clearScreen();
    m->draw(screen());
    CPoint at(40, 40);
    m->open(nullptr, at, nullptr);
    // The point lies 5 pixels inside row 2. The direct update call stands in for a tick and sets
    // the hovered row before the list is drawn.
    frame->setMouseLocation(CPoint(50, m->listRect.top + 2 + 2 * 16 + 5));
    m->update(nullptr);
    ASSERT_EQ(m->hoverIndex, 2);
    m->menuHelper->draw(screen());
    std::string png = tmp.file("menu.png");
    ASSERT_TRUE(frame->writePNG(png));
    const CRect& l = m->listRect;
    // Each letter takes 1 pixel of spacing and 3 of glyph, so "cde" is 12 wide and starts at 40 +
    // 44 = 84, with its first pixels at 85; vertically it starts at 40 + 6 = 46. The hover bar
    // begins one pixel right of the row's text origin and ends one short of the list's right edge.
    EXPECT_PYTHON_CHECK(R"(
img = load(sys.argv[1])
L, T, R, B = map(int, sys.argv[2:6])
exp = np.zeros_like(img)
def glyphs(text, x, y):
    for ch in text:
        x += 1                                    # letter spacing stands before each glyph
        exp[y:y + 8, x:x + 3] = (ord(ch) - 32, 100, 200)
        x += 3
# closed control: the current entry centred in 40..140, centred vertically in 40..60
w = 3 * 4
glyphs('cde', 40 + (100 - w) // 2, 40 + (20 - 8) // 2)
# open list: background, then rows of pitch 16 from T + 2, left at L + 5
exp[T:B, L:R] = (10, 20, 30)
right = R - 1
for k, text in enumerate(['ab', 'cde', 'f']):
    top = T + 2 + 16 * k
    if k == 2:
        exp[top:top + 16, L + 5 + 1:right] = (250, 240, 230)
    glyphs(text, L + 5, top + (16 - 8) // 2)
same(img, exp)
)",
                        png, std::to_string(l.left), std::to_string(l.top), std::to_string(l.right),
                        std::to_string(l.bottom));
    // The menu keeps plain pointers to the font, so the list is closed before the font goes, and
    // the menu must not be drawn afterwards.
    m->close(nullptr);
    delete font->bitmap;
    delete font;
}

}  // namespace
