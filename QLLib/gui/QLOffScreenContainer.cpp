/*
 * Draws a group of child controls through one picture, and a plain box whose children are painted
 * directly. addControls() paints each child into the picture as it arrives, the first draw()
 * paints them all once more, and after that draw() copies the picture, as drawRect() does from the
 * start. The container shifts a click to its own coordinates and offers it to the children in list
 * order, while the dialog hit-tests its children with the point unchanged.
 */
#include "QLLib/gui/QLOffScreenContainer.h"

#include "QLLib/gui/QLFrame.h"

QLOffScreenContainer::QLOffScreenContainer(CRect rect, CControlListener* listener, int tag, QLFrame* frame)
    : QLControl(rect, listener, tag, frame, nullptr),
      offscreen(new COffscreenContext(frame, rect.width(), rect.height(), kBlackCColor))
{
}

QLOffScreenContainer::~QLOffScreenContainer()
{
    // The container owns what addControls() took in. A pointer leaves the vector before its
    // control is deleted, so the vector holds no dangling one meanwhile.
    while (!controls.empty()) {
        QLControl* c = controls.front();
        controls.erase(controls.begin());
        delete c;
    }
    delete offscreen;
}

void QLOffScreenContainer::addControls(QLControl* control)
{
    if (!control)
        return;
    controls.push_back(control);
    control->draw(offscreen);
}

void QLOffScreenContainer::draw(CDrawContext* context)
{
    if (!drawn) {
        drawn = true;
        for (QLControl* c : controls)
            c->draw(offscreen);
    }
    offscreen->copyFrom(context, size, CPoint(0, 0));
}

void QLOffScreenContainer::drawRect(CDrawContext* context, const CRect&)
{
    offscreen->copyFrom(context, size, CPoint(0, 0));
}

// The caller's point itself is changed: with size.left 100, a click at x 120 reaches the children
// as 20.
CMouseEventResult QLOffScreenContainer::onMouseDown(CPoint& where, const long& buttons)
{
    // The children's rectangles are local to the container.
    where.x = clampCoord(int64_t(where.x) - size.left);
    where.y = clampCoord(int64_t(where.y) - size.top);
    // No hit test is made here. A child passes the click on by answering
    // kMouseEventNotImplemented.
    for (QLControl* c : controls) {
        CMouseEventResult r = c->onMouseDown(where, buttons);
        if (r != kMouseEventNotImplemented)
            return r;
    }
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void QLOffScreenContainer::update(CDrawContext* context)
{
    for (QLControl* c : controls)
        c->update(context);
    updateInfo();
}

// A new rectangle is ignored, so the copy's target and the mouse shift stay as they were.
void QLOffScreenContainer::setViewSize(CRect) {}

// ---------------------------------------------------------------------------------------

QLDialog::QLDialog(CRect& rect, CControlListener* listener, int tag, QLFrame* frame)
    : QLControl(rect, listener, tag, frame, nullptr)
{
}

QLDialog::~QLDialog() = default;

void QLDialog::draw(CDrawContext* context)
{
    context->setFillColor(kGreenCColor);
    context->setFrameColor(kRedCColor);
    context->drawRect(size, kDrawFilled);
    context->drawRect(size, kDrawStroked);
    for (int32_t i = 0; controls && i < controlCount; ++i)
        if (controls[i])
            controls[i]->draw(context);
}

CMouseEventResult QLDialog::onMouseDown(CPoint& where, const long& buttons)
{
    // Where rectangles overlap, the control with the lower index gets the click.
    for (int32_t i = 0; controls && i < controlCount; ++i)
        if (controls[i] && controls[i]->hitTest(where, 0))
            return controls[i]->onMouseDown(where, buttons);
    return kMouseEventNotHandled;
}

void QLDialog::update(CDrawContext* context)
{
    // A dirty box is redrawn with its children, so their own update() is left out for that tick.
    if (isDirty()) {
        if (context) {
            draw(context);
            setDirty(false);
        } else {
            // The frame's ticks bring no context: the frame redraws the dialog instead.
            invalid();
        }
        return;
    }
    for (int32_t i = 0; controls && i < controlCount; ++i)
        if (controls[i])
            controls[i]->update(context);
}
