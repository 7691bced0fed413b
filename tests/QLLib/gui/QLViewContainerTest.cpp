// The library's container: placing and moving children, routing, closing rules, partial
// invalidation, hover from ticks, drags, and a modal pop-up inside the frame.
#include "QLLib/gui/QLImage.h"
#include "QLLib/gui/QLViewContainer.h"
#include "tests/QLLib/gui/GuiFixture.h"

using guitest::GuiFixture;
using guitest::Probe;

namespace {

// Logs one letter per drag call, so a single string comparison checks both which calls arrived and
// their order.
struct DragProbe : Probe {
    using Probe::Probe;
    void onDragEnter(CDragContainer*, const CPoint&) override { log += "E"; }
    void onDragLeave(CDragContainer*, const CPoint&) override { log += "L"; }
    void onDragMove(CDragContainer*, const CPoint&) override { log += "M"; }
    bool onDrop(CDragContainer*, const CPoint&) override
    {
        log += "D";
        // Accepting the drop lets the test see that the container returns the child's answer.
        return true;
    }
    std::string log;
};

}  // namespace

TEST_F(GuiFixture, ContainerPlacesAndMovesItsChildren)
{
    QLViewContainer box(CRect(100, 100, 300, 200), nullptr, 9, frame);
    EXPECT_EQ(box.controlType, kTypeContainer);
    EXPECT_TRUE(box.isTypeOf("QLVC"));
    EXPECT_FALSE(box.isTypeOf("CView"));
    EXPECT_EQ(box.getAdditionalID(), -1);
    Probe* a = new Probe(CRect(0, 0, 20, 10), frame, 1);
    // The mouse area is 5 pixels wider than the view on each side, so the checks can tell whether
    // the two rectangles move together or apart.
    a->setMouseableArea(CRect(-5, -5, 25, 15));
    Probe* kept = new Probe(CRect(400, 400, 410, 410), frame, 2);
    QLImage* image = new QLImage(CRect(0, 0, 8, 8), nullptr, 3, frame, nullptr, nullptr);
    box.addControl(a, 10, 20);
    // An x of -10000 means no placement: the child keeps the rectangle it was built with, although
    // it becomes a child like the others.
    box.addControl(kept, -10000, 0);
    box.addControl(image, 50, 5);
    // The offset 10, 20 is added to the container's corner 100, 100, and the size of 20 by 10
    // stays.
    EXPECT_EQ(a->getViewSize(), CRect(110, 120, 130, 130));
    EXPECT_EQ(a->getMouseableArea(), CRect(105, 115, 135, 135));
    EXPECT_EQ(kept->getViewSize(), CRect(400, 400, 410, 410));
    // An image has to carry its homeRect along as well, here and when the container moves.
    EXPECT_EQ(image->homeRect, CRect(150, 105, 158, 113));
    EXPECT_EQ(a->getParentView(), &box);

    box.setViewSize(CRect(100, 100, 320, 220));  // a pure resize: the children stay
    EXPECT_EQ(a->getViewSize(), CRect(110, 120, 130, 130));
    // The children follow the shift of the top left corner, so a and its mouse area both move by
    // 10.
    box.setViewSize(CRect(110, 100, 310, 200));  // moved 10 to the right
    EXPECT_EQ(a->getViewSize(), CRect(120, 120, 140, 130));
    EXPECT_EQ(a->getMouseableArea(), CRect(115, 115, 145, 135));
    // The unplaced child has no offset of its own, so the first move of the container puts it at
    // the new corner 110, 100.
    EXPECT_EQ(kept->getViewSize(), CRect(110, 100, 120, 110));  // jumps to the corner
    EXPECT_EQ(image->homeRect, CRect(160, 105, 168, 113));

    CPoint where(200, 150);
    box.setControlPositionAbsolut(where, 1);
    EXPECT_EQ(a->getViewSize(), CRect(200, 150, 220, 160));
    EXPECT_EQ(a->getMouseableArea(), CRect(115, 115, 145, 135));  // the mouse area stays
    // The absolute position is turned back into an offset from the container: 200 - 110 = 90.
    // Later moves of the container can then keep the child in place relative to it.
    EXPECT_EQ(box.getControlPosByTag(1)->x, 90);
    box.setNewRelativePosition(CPoint(150, 160), 1);
    // This call does renew the mouse area, which takes the view's 20 by 10 size and gives up the
    // wider margin set at the start.
    EXPECT_EQ(a->getMouseableArea(), CRect(150, 160, 170, 170));

    QLViewContainer* inner = new QLViewContainer(CRect(0, 0, 10, 10), nullptr, 4, frame);
    inner->addControl(new Probe(CRect(0, 0, 1, 1), frame, 77), 0, 0);
    box.addControl(inner, 0, 0);
    EXPECT_EQ(box.getControlByTag(77), nullptr);  // only direct children
    EXPECT_EQ(box.getControlByTag(4), inner);
    box.setAllVisible(false);
    EXPECT_FALSE(a->visible);
}

TEST_F(GuiFixture, ContainerRoutesPressesAndClosesByItsRule)
{
    QLViewContainer* box = new QLViewContainer(CRect(100, 100, 200, 200), nullptr, 9, frame);
    Probe* first = new Probe(CRect(0, 0, 50, 50), frame, 1, kRedCColor);
    Probe* second = new Probe(CRect(0, 0, 50, 50), frame, 2, kBlueCColor);  // same place, drawn on top
    box->addControl(first, 10, 10);
    box->addControl(second, 10, 10);
    CPoint in(120, 120), out(20, 20), empty(190, 190);
    // Children are asked in the order they were added, so the first gets the press although the
    // second is drawn over it.
    EXPECT_EQ(box->onMouseDown(in, kLButton), kMouseEventHandled);
    EXPECT_EQ(first->presses, 1);
    EXPECT_EQ(second->presses, 0);
    // The child that handled the press is remembered, and moves and the release go to it until the
    // release clears the pointer.
    EXPECT_EQ(box->mouseHolder, first);
    box->onMouseMoved(in, kLButton);
    box->onMouseUp(in, kLButton);
    EXPECT_EQ(first->moves, 1);
    EXPECT_EQ(first->releases, 1);
    EXPECT_EQ(box->mouseHolder, nullptr);

    // A refusal passes the press on to the next child. The second child's answer says it needs no
    // further events, so it must not become the holder.
    first->answer = kMouseEventNotHandled;
    second->answer = kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    EXPECT_EQ(box->onMouseDown(in, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(box->mouseHolder, nullptr);
    // With both children refusing, the closing rule alone decides the results in the table below.
    second->answer = kMouseEventNotHandled;

    // The point empty lies inside the box but beside the children, which cover 110 to 160; out
    // lies outside the box. A click that closes the pop-up is consumed, and one that does not is
    // reported as not handled.
    struct Case {
        QLModalMode mode;
        CPoint point;
        CMouseEventResult result;
        bool closed;
    } cases[] = {
        {kModalCloseOnClickOutside, out, kMouseDownEventHandledButDontNeedMovedOrUpEvents, true},
        {kModalCloseOnClickOutside, empty, kMouseEventNotHandled, false},
        {kModalCloseOnClickInside, empty, kMouseDownEventHandledButDontNeedMovedOrUpEvents, true},
        {kModalCloseOnClickInside, out, kMouseEventNotHandled, false},
        {kModalCloseOnAnyClick, out, kMouseDownEventHandledButDontNeedMovedOrUpEvents, true},
        {kModalCloseOnAnyClick, empty, kMouseDownEventHandledButDontNeedMovedOrUpEvents, true},
        {kModalNone, out, kMouseEventNotHandled, false},
    };
    for (const Case& c : cases) {
        box->showModal(c.mode, nullptr, 0, nullptr);
        EXPECT_EQ(frame->modalControl, box);
        CPoint p = c.point;
        // The click goes in through the frame, which must hand it to the modal box even when the
        // point is outside it.
        EXPECT_EQ(frame->injectMouseDown(p, kLButton), c.result) << c.mode;
        EXPECT_EQ(frame->modalControl == nullptr, c.closed) << c.mode;
        EXPECT_EQ(box->isAttached(), !c.closed) << c.mode;
        if (c.closed) {
            // The area the box covered has to be repainted, so closing asks the frame for a full
            // refresh.
            EXPECT_TRUE(frame->refreshAll);
        }
        // Cases that leave the box open need this, so that the next showModal() starts with no
        // modal control in the frame.
        box->looseFocus();
    }
    // In this mode the press must leave the box open and the release closes it.
    box->showModal(kModalCloseOnMouseUp, nullptr, 0, nullptr);
    frame->injectMouseDown(empty, kLButton);
    EXPECT_EQ(frame->modalControl, box);
    frame->injectMouseUp(empty, kLButton);
    EXPECT_EQ(frame->modalControl, nullptr);

    // The forced mode wins over the one passed to showModal().
    box->forcedModalMode = kModalCloseOnAnyClick;
    box->showModal(kModalCloseOnClickOutside, nullptr, 0, nullptr);
    EXPECT_EQ(box->modalMode, kModalCloseOnAnyClick);
    box->looseFocus();

    // Shown at a point it is pulled back inside the frame.
    CPoint at(500, 400);
    box->showModal(kModalNone, &at, 0, nullptr);
    // The box is 100 wide, so its left edge is pulled from 500 to 460 to end at 560, while y
    // already fits. The corrected point is written back to the caller's variable, and the children
    // move along: 460 + 10 = 470.
    EXPECT_EQ(at, CPoint(460, 400));
    EXPECT_EQ(box->getViewSize(), CRect(460, 400, 560, 500));
    EXPECT_EQ(first->getViewSize(), CRect(470, 410, 520, 460));
    box->looseFocus();
    delete box;
}

TEST_F(GuiFixture, ModalPopupTakesClicksMeantForAKnobBelowAndRedrawsToAFullPicture)
{
    Probe* knob = new Probe(CRect(10, 10, 60, 60), frame, 5);
    frame->addView(knob);
    QLViewContainer* popup = new QLViewContainer(CRect(200, 200, 300, 300), nullptr, 9, frame);
    popup->flags = kDrawFill | kDrawShadow;
    // The fill is painted solid although the last component is 0: 30, 60, 90 reads back as
    // 0x1e3c5a.
    popup->fillColor = MakeCColor(30, 60, 90, 0);
    Probe* item = new Probe(CRect(0, 0, 20, 20), frame, 6, kGreenCColor);
    popup->addControl(item, 5, 5);
    // Draws the frame once without the pop-up, so that what follows tests the partial repaint on
    // top of an existing picture.
    frame->idle();
    popup->showModal(kModalCloseOnClickOutside, nullptr, 0, nullptr);
    frame->idle();
    EXPECT_EQ(screen(250, 250), 0x1e3c5au);
    EXPECT_EQ(screen(210, 210), 0x00ff00u);
    // Compares the partly updated screen with a complete redraw; an area that was not invalidated
    // would show up as a difference.
    EXPECT_TRUE(screenEqualsFullRedraw());

    // A changed child invalidates only its own rectangle.
    item->setValue(0.9f);
    frame->idle();  // the frame's own dirty mark from showing is gone by now
    item->setValue(0.1f);
    popup->invalid();
    // The item sits 5 pixels inside the corner at 200, 200 and is 20 wide and high, so the area
    // ends at 225 and leaves out the rest of the pop-up.
    EXPECT_EQ(frame->getInvalidRect(), CRect(205, 205, 225, 225));
    frame->idle();

    // The press lands on the knob but only closes the pop-up. The second click further down, with
    // no modal control left, is the one that reaches the knob.
    EXPECT_EQ(frame->injectMouseDown(CPoint(20, 20), kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(knob->presses, 0);
    EXPECT_EQ(frame->modalControl, nullptr);
    frame->idle();
    EXPECT_EQ(screen(250, 250), 0u);
    EXPECT_TRUE(screenEqualsFullRedraw());
    frame->injectMouseDown(CPoint(20, 20), kLButton);
    EXPECT_EQ(knob->presses, 1);
    delete popup;
}

// A pop-up whose modality ends from outside (the frame losing the focus, one call per
// pop-up of the chain) closes: it leaves the frame, and a click reaches the control
// below it. A container inside it is no pop-up and stays as it is.
TEST_F(GuiFixture, PopupsClosedByTheFrameLeaveIt)
{
    // The knob has the same rectangle as the pop-up, so a pop-up still in the frame would catch
    // the last click and leave the knob at 0 presses.
    Probe* knob = new Probe(CRect(200, 200, 300, 300), frame, 5);
    frame->addView(knob);
    QLViewContainer* popup = new QLViewContainer(CRect(200, 200, 300, 300), nullptr, 9, frame);
    QLViewContainer* inner = new QLViewContainer(CRect(0, 0, 40, 40), nullptr, 10, frame);
    popup->addControl(inner, 10, 10);
    QLViewContainer* second = new QLViewContainer(CRect(400, 400, 450, 450), nullptr, 11, frame);
    popup->showModal(kModalCloseOnClickOutside, nullptr, 0, nullptr);
    // Showing a second pop-up stacks it on the first. The first looseFocus() closes the upper one
    // and makes the lower one modal again; the second call closes that too.
    second->showModal(kModalCloseOnClickOutside, nullptr, 0, nullptr);
    frame->looseFocus();
    EXPECT_FALSE(second->isAttached());
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(frame->modalControl, popup);
    EXPECT_TRUE(popup->isAttached());
    frame->looseFocus();
    EXPECT_EQ(frame->modalControl, nullptr);
    EXPECT_FALSE(popup->isAttached());
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(inner->isVisible());
    frame->idle();
    EXPECT_EQ(frame->injectMouseDown(CPoint(250, 250), kLButton), kMouseEventHandled);
    EXPECT_EQ(knob->presses, 1);
    // Both pop-ups have left the frame by now, so the test deletes them itself.
    delete second;
    delete popup;
}

TEST_F(GuiFixture, ContainerTicksHoverWheelKeysDragsAndForgetsRemovedChildren)
{
    QLViewContainer* box = new QLViewContainer(CRect(0, 0, 200, 100), nullptr, 9, frame);
    Probe* a = new Probe(CRect(0, 0, 50, 50), frame, 1);
    DragProbe* b = new DragProbe(CRect(0, 0, 50, 50), frame, 2);
    box->addControl(a, 0, 0);
    box->addControl(b, 100, 0);
    frame->addView(box);

    // Setting the location changes nothing yet: idle() finds the child under it, sends the enter
    // and exit calls and ticks the children.
    frame->setMouseLocation(CPoint(10, 10));
    frame->idle();
    EXPECT_EQ(box->hoverChild, a);
    EXPECT_EQ(a->entered, 1);
    EXPECT_EQ(a->ticks, 1);
    frame->setMouseLocation(CPoint(120, 10));
    frame->idle();
    EXPECT_EQ(a->exited, 1);
    EXPECT_EQ(box->hoverChild, b);
    // Without a mouse location no child can be under it, so the next tick must send the last
    // hovered child its exit.
    frame->clearMouseLocation();
    frame->idle();
    EXPECT_EQ(box->hoverChild, nullptr);
    EXPECT_EQ(b->exited, 1);

    CPoint at(120, 10);
    // The wheel goes to the child under the point, here the second one, at 100 to 150.
    EXPECT_TRUE(box->onWheel(at, 2.0f, 0));
    EXPECT_FLOAT_EQ(b->wheel, 2.0f);
    b->keyTaken = 'k';
    VstKeyCode key;
    key.character = 'k';
    // A key has no position, so the container offers it to its children: a passes, b takes it and
    // the answer is 1. When no child takes it the answer is -1.
    EXPECT_EQ(box->onKeyDown(key), 1);
    key.character = 'q';
    EXPECT_EQ(box->onKeyDown(key), -1);

    CDragContainer drag({"/tmp/a.wav"});
    box->onDragEnter(&drag, CPoint(120, 10));
    box->onDragMove(&drag, CPoint(121, 10));
    // Changing the child costs b a leave and no move, and coming back is an enter and no move.
    // With the drop, the whole trace is E, M, L, E, D.
    box->onDragMove(&drag, CPoint(10, 10));  // onto a: b is left
    box->onDragMove(&drag, CPoint(120, 10));
    EXPECT_TRUE(box->onDrop(&drag, CPoint(120, 10)));
    EXPECT_EQ(b->log, "EMLED");
    EXPECT_EQ(box->dragChild, nullptr);

    // A removed child leaves no pointer behind.
    CPoint press(10, 10);
    // The press, the tick and the drag make a the holder, the hovered child and the drag target at
    // once, so removing it has to clear three pointers.
    box->onMouseDown(press, kLButton);
    EXPECT_EQ(box->mouseHolder, a);
    frame->setMouseLocation(CPoint(10, 10));
    frame->idle();
    box->onDragEnter(&drag, CPoint(10, 10));
    box->removeControl(a);
    EXPECT_EQ(box->mouseHolder, nullptr);
    EXPECT_EQ(box->dragChild, nullptr);
    EXPECT_EQ(box->hoverChild, nullptr);
    // The release comes after the child is gone from the container and must not reach it.
    box->onMouseUp(press, kLButton);
    EXPECT_EQ(a->releases, 0);
    // The removed child belongs to the caller again; deleting it relies on the pointers having
    // been cleared above.
    delete a;

    // Hidden, the container neither draws, nor takes clicks, nor ticks its children.
    const int ticks = b->ticks;
    box->setVisible(false);
    box->invalidRect(box->getViewSize());  // whoever hides a control invalidates it
    frame->idle();
    EXPECT_EQ(b->ticks, ticks);
    CPoint hit(120, 10);
    EXPECT_EQ(box->onMouseDown(hit, kLButton), kMouseEventNotHandled);
    EXPECT_EQ(screen(120, 10), 0u);
}
