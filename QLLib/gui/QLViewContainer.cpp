/*
 * Keeps a list of child controls with offsets from its own top left corner and passes drawing,
 * mouse, wheel, key and drag events on to them. List order serves both purposes: earlier children
 * are drawn first, so below later ones, but are also offered events first. Three borrowed pointers
 * remember the child holding the mouse, the one under the pointer and the drag target, and must be
 * cleared when that child goes. Dirty flags are gathered by invalid() into areas to repaint, which
 * drawRect() paints. showModal() puts the container on the frame and looseFocus() takes it off
 * again.
 */
#include "QLLib/gui/QLViewContainer.h"

#include <cstring>
#include "QLLib/gui/QLFrame.h"
#include "QLLib/gui/QLImage.h"

QLViewContainer::QLViewContainer(CRect rect, CControlListener* listener, int tag, QLFrame* frame)
    : QLControl(rect, listener, tag, frame, nullptr)
{
    controlType = kTypeContainer;
}

QLViewContainer::~QLViewContainer() { removeAll(); }

void QLViewContainer::placeChild(QLCtrlPos* pos, CCoord left, CCoord top)
{
    QLControl* c = pos->control;
    const CRect v = c->getViewSize();
    // Read before setViewSize(), because a control may reset its click area there, as QLTextEdit
    // does. Shifting the saved area keeps a click area that differs from the view rectangle.
    const CRect m = c->getMouseableArea();
    // The shift leads from the present place to the wanted one: with the container at 100, an
    // offset of 20 and the child now at 30, dx is 90.
    const CCoord dx = left + pos->x - v.left;
    const CCoord dy = top + pos->y - v.top;
    CRect moved = v;
    moved.offset(dx, dy);
    // Both image kinds keep a home rectangle of their own, which would otherwise stay at the old
    // place.
    if (c->controlType == kTypeImage) {
        if (QLImage* image = dynamic_cast<QLImage*>(c))
            image->homeRect = moved;
        else if (QLDragImage* drag = dynamic_cast<QLDragImage*>(c))
            drag->homeRect = moved;
    }
    c->setViewSize(moved);
    CRect area = m;
    area.offset(dx, dy);
    c->setMouseableArea(area);
}

void QLViewContainer::addControl(QLControl* control, int x, int y)
{
    if (!control)
        return;
    // An x of -10000 means the control stays where it is, with 0,0 stored as its offset; y is then
    // ignored.
    const bool keep = x == -10000;
    // The last field marks the child as owned, so removeAll() will delete it.
    QLCtrlPos* pos = new QLCtrlPos{control, keep ? 0 : x, keep ? 0 : y, true};
    children.push_back(pos);
    if (!keep)
        placeChild(pos, size.left, size.top);
    if (!control->isAttached())
        control->attached(this);
    control->setDirty(true);
}

void QLViewContainer::removeAll()
{
    // The list is emptied and the pointers cleared before anything is deleted, so a child's
    // destructor that calls back finds no half-deleted entries.
    std::vector<QLCtrlPos*> all;
    all.swap(children);
    mouseHolder = hoverChild = dragChild = nullptr;
    for (QLCtrlPos* pos : all) {
        // A child that is not owned loses only its position record.
        if (pos->owned)
            delete pos->control;
        delete pos;
    }
}

void QLViewContainer::removeControl(QLControl* control)
{
    for (auto it = children.begin(); it != children.end(); ++it)
        if ((*it)->control == control) {
            // Only the record is deleted; the control survives and is the caller's from here on.
            // The loop must end after erase(), which invalidates the iterator.
            delete *it;
            children.erase(it);
            // No pointer to a control that is no longer a child may stay behind.
            if (mouseHolder == control)
                mouseHolder = nullptr;
            if (hoverChild == control)
                hoverChild = nullptr;
            if (dragChild == control)
                dragChild = nullptr;
            return;
        }
}

QLControl* QLViewContainer::getControlByTag(int tag)
{
    QLCtrlPos* pos = getControlPosByTag(tag);
    return pos ? pos->control : nullptr;
}

QLCtrlPos* QLViewContainer::getControlPosByTag(int tag)
{
    // The first match wins when tags repeat, and nested containers are not searched.
    for (QLCtrlPos* pos : children)
        if (pos->control->getTag() == tag)
            return pos;
    return nullptr;
}

void QLViewContainer::setAllVisible(bool flag)
{
    for (QLCtrlPos* pos : children)
        pos->control->setVisible(flag);
}

void QLViewContainer::setAllDirty(bool flag)
{
    for (QLCtrlPos* pos : children)
        pos->control->setDirty(flag);
}

void QLViewContainer::setControlPositionAbsolut(CPoint& where, int tag)
{
    QLCtrlPos* pos = getControlPosByTag(tag);
    if (!pos)
        return;
    CRect r = pos->control->getViewSize();
    r.moveTo(where.x, where.y);
    pos->control->setViewSize(r);
    // The point is absolute, so the offset is derived from it: 80 in a container at 50 is stored
    // as 30. Without this the next move of the container would undo the placement.
    pos->x = where.x - size.left;
    pos->y = where.y - size.top;
}

void QLViewContainer::setNewRelativePosition(CPoint where, int tag)
{
    QLCtrlPos* pos = getControlPosByTag(tag);
    if (!pos)
        return;
    CRect r = pos->control->getViewSize();
    r.moveTo(where.x, where.y);
    // Takes an absolute point like setControlPositionAbsolut(), but sets the click area to the new
    // rectangle too.
    pos->control->setViewAndMouseSize(r);
    pos->x = where.x - size.left;
    pos->y = where.y - size.top;
}

QLControl* QLViewContainer::targetAt(const CPoint& where)
{
    // Where visible children overlap, the one added first is returned.
    for (QLCtrlPos* pos : children)
        if (pos->control->isVisible() && pos->control->hitTest(where, -1))
            return pos->control;
    return nullptr;
}

QLControl* QLViewContainer::getViewAt(const CPoint& where) { return targetAt(where); }

QLControl* QLViewContainer::getCurrentView()
{
    CPoint where;
    if (!frame || !frame->getCurrentMouseLocation(where))
        return nullptr;
    return getViewAt(where);
}

void QLViewContainer::setVisible(bool flag)
{
    // The children keep their own visibility flags.
    visible = flag;
    setDirty(true);
}

bool QLViewContainer::isDirty() const
{
    // CView::isDirty() gives the container's own flag alone; the loop adds the children, going
    // down through nested containers.
    if (CView::isDirty())
        return true;
    for (QLCtrlPos* pos : children)
        if (pos->control->isDirty())
            return true;
    return false;
}

void QLViewContainer::invalid()
{
    if (!isVisible())
        return;
    // The whole area gets repainted, which covers the children, so their flags can be cleared
    // without separate requests.
    if (CView::isDirty()) {
        invalidRect(size);
        for (QLCtrlPos* pos : children)
            pos->control->setDirty(false);
        setDirty(false);
        return;
    }
    bool any = false;
    CRect area;
    for (QLCtrlPos* pos : children) {
        QLControl* c = pos->control;
        if (!c->isDirty() || !c->isVisible())
            continue;
        // A nested container requests its own areas and clears its own flags.
        if (c->isViewContainer()) {
            c->invalid();
            continue;
        }
        // The areas are merged into one: 0,0,10,10 and 40,0,50,10 become 0,0,50,10. Hidden
        // children are skipped and stay dirty.
        if (any)
            area.unite(c->getViewSize());
        else
            area = c->getViewSize();
        any = true;
        c->setDirty(false);
    }
    if (any)
        invalidRect(area);
}

void QLViewContainer::draw(CDrawContext* context)
{
    if (!isVisible())
        return;
    // kDrawNoBackground switches off bitmap, fill and shadow alike. The bitmap goes before the
    // fill, which also steps in when kDrawBitmap is set without a bitmap.
    if (!(flags & kDrawNoBackground)) {
        if ((flags & kDrawBitmap) && pBackground)
            pBackground->draw(context, size, CPoint(0, 0));
        else if (flags & kDrawFill) {
            context->setFillColor(fillColor);
            context->drawRect(size, kDrawFilled);
        }
        if (flags & kDrawShadow) {
            CRect own = size;
            drawShadow(context, &own);
        }
    }
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->control->draw(context);
    setDirty(false);
}

void QLViewContainer::drawRect(CDrawContext* context, const CRect& update)
{
    if (!checkUpdate(update) || !isVisible())
        return;
    // A full draw is done when the update covers the container or its own flag is set; otherwise
    // only the overlapping part is painted.
    if ((update.left <= size.left && update.top <= size.top && size.right <= update.right &&
         size.bottom <= update.bottom) ||
        CView::isDirty()) {
        draw(context);
        CView::setDirty(false);
        return;
    }
    CRect r = update;
    r.bound(size);
    if (!(flags & kDrawNoBackground)) {
        // The bitmap offset keeps the pattern in place: for a container at 100 and a part starting
        // at 130, copying starts 30 pixels into the bitmap.
        if ((flags & kDrawBitmap) && pBackground)
            pBackground->draw(context, r, CPoint(r.left - size.left, r.top - size.top));
        else if (flags & kDrawFill) {
            context->setFillColor(fillColor);
            context->drawRect(r, kDrawFilled);
        }
    }
    for (size_t i = 0; i < children.size(); ++i) {
        QLControl* c = children[i]->control;
        // A dirty child is asked to draw even when it lies outside the update area.
        if (c->checkUpdate(update) || c->isDirty())
            c->drawRect(context, update);
    }
}

CMouseEventResult QLViewContainer::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible())
        return kMouseEventNotHandled;
    // The index is checked against size() each round, so a handler that adds or removes children
    // leaves no invalid iterator behind.
    for (size_t i = 0; i < children.size(); ++i) {
        QLControl* c = children[i]->control;
        CMouseEventResult r = c->onMouseDown(where, buttons);
        // Such a child wants no further events, so it does not become the holder.
        if (r == kMouseDownEventHandledButDontNeedMovedOrUpEvents)
            return r;
        if (r == kMouseEventHandled) {
            mouseHolder = c;
            break;
        }
    }
    // Also true when an earlier press is still held and no child took this one.
    if (mouseHolder)
        return kMouseEventHandled;
    const bool inside = size.pointInsideInclusive(where);
    // A click no child wanted may close a modal container, depending on which side of its edge it
    // falls; points on the edge count as inside.
    if ((inside && (modalMode == kModalCloseOnClickInside || modalMode == kModalCloseOnAnyClick)) ||
        (!inside && (modalMode == kModalCloseOnClickOutside || modalMode == kModalCloseOnAnyClick))) {
        looseFocus();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    return kMouseEventNotHandled;
}

CMouseEventResult QLViewContainer::onMouseUp(CPoint& where, const long& buttons)
{
    // The release goes to the child that took the press, wherever the pointer is now. This comes
    // before the closing below, because looseFocus() clears mouseHolder.
    CMouseEventResult r = mouseHolder ? mouseHolder->onMouseUp(where, buttons) : kMouseEventHandled;
    if (modalMode == kModalCloseOnMouseUp)
        looseFocus();
    mouseHolder = nullptr;
    return r;
}

CMouseEventResult QLViewContainer::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!isVisible())
        return kMouseEventNotHandled;
    // Without a holder the caller is told that no more moves are needed.
    if (!mouseHolder)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    return mouseHolder->onMouseMoved(where, buttons);
}

CMouseEventResult QLViewContainer::onMouseEntered(CPoint& where, const long&)
{
    return isVisible() && size.pointInsideInclusive(where) ? kMouseEventHandled : kMouseEventNotHandled;
}

CMouseEventResult QLViewContainer::onMouseExited(CPoint&, const long&)
{
    return isVisible() ? kMouseEventHandled : kMouseEventNotHandled;
}

bool QLViewContainer::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    if (!isVisible())
        return false;
    for (size_t i = 0; i < children.size(); ++i) {
        QLControl* c = children[i]->control;
        // A child under the pointer that declines the wheel does not stop the search.
        if (c->getViewSize().pointInsideInclusive(where) && c->onWheel(where, distance, buttons))
            return true;
    }
    return false;
}

long QLViewContainer::onKeyDown(VstKeyCode& keyCode)
{
    for (size_t i = 0; i < children.size(); ++i) {
        long r = children[i]->control->onKeyDown(keyCode);
        // A result of -1 means the key was not used; any other ends the search.
        if (r != -1)
            return r;
    }
    return -1;
}

long QLViewContainer::onKeyUp(VstKeyCode& keyCode)
{
    for (size_t i = 0; i < children.size(); ++i) {
        long r = children[i]->control->onKeyUp(keyCode);
        if (r != -1)
            return r;
    }
    return -1;
}

void QLViewContainer::onDragEnter(CDragContainer* drag, const CPoint& where)
{
    QLControl* target = targetAt(where);
    // The old target is told to leave before the new one is entered, so two children are not
    // active at once.
    if (dragChild && dragChild != target)
        dragChild->onDragLeave(drag, where);
    dragChild = target;
    if (target)
        target->onDragEnter(drag, where);
}

void QLViewContainer::onDragMove(CDragContainer* drag, const CPoint& where)
{
    QLControl* target = targetAt(where);
    if (!dragChild) {
        dragChild = target;
        if (target)
            target->onDragEnter(drag, where);
    } else if (target == dragChild) {
        // When the target has changed, the new child gets an enter here, and its first move with
        // the next call.
        target->onDragMove(drag, where);
    } else {
        dragChild->onDragLeave(drag, where);
        dragChild = target;
        if (target)
            target->onDragEnter(drag, where);
    }
}

void QLViewContainer::onDragLeave(CDragContainer* drag, const CPoint& where)
{
    if (dragChild)
        dragChild->onDragLeave(drag, where);
    dragChild = nullptr;
}

bool QLViewContainer::onDrop(CDragContainer* drag, const CPoint& where)
{
    QLControl* c = dragChild;
    // The drop goes to the child last entered. The pointer is cleared first, so it cannot go stale
    // if the drop handler removes that child.
    dragChild = nullptr;
    return c ? c->onDrop(drag, where) : false;
}

void QLViewContainer::update(CDrawContext* context)
{
    if (!isVisible())
        return;
    hoverTick(true);
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->control->update(context);
    // While a child holds the mouse, hover does not change: dragging a knob across its neighbours
    // sends them no enter or exit.
    if (mouseHolder)
        return;
    CPoint location;
    QLControl* target = nullptr;
    if (frame && frame->getCurrentMouseLocation(location))
        target = targetAt(location);
    if (target == hoverChild)
        return;
    // Hover handlers receive the point 0,0 and no buttons, so they cannot rely on the position.
    CPoint zero(0, 0);
    const long none = 0;
    if (hoverChild)
        hoverChild->onMouseExited(zero, none);
    hoverChild = target;
    if (target)
        target->onMouseEntered(zero, none);
}

void QLViewContainer::showModal(QLModalMode mode, CPoint* where, int tag, CRect* rect)
{
    (void)tag;
    (void)rect;
    if (where && frame) {
        const CRect fr = frame->getViewSize();
        const uint32_t W = uint32_t(fr.width()), H = uint32_t(fr.height());
        const uint32_t w = uint32_t(size.width()), h = uint32_t(size.height());
        // Keeps the right edge on the frame: x 700 with width 200 in a frame of 800 becomes 600.
        // The caller's point is changed too.
        if (uint32_t(where->x) + w > W)
            where->x = CCoord(W - w);
        if (uint32_t(where->y) + h > H)
            where->y = CCoord(H - h);
        CRect moved = size;
        moved.moveTo(where->x, where->y);
        setViewSize(moved);
    }
    // A forced mode set on the container wins over the one asked for.
    modalMode = forcedModalMode != kModalNone ? forcedModalMode : mode;
    setVisible(true);
    if (frame)
        frame->addView(this);
    QLControl::showModal(mode, nullptr, 0, nullptr);
}

void QLViewContainer::looseFocus()
{
    // Children lose focus first, so a text field ends its edit while the container is still on the
    // frame. The casts choose the overload that takes a context.
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->control->looseFocus(static_cast<CDrawContext*>(nullptr));
    QLControl::looseFocus(static_cast<CDrawContext*>(nullptr));
    if (frame) {
        frame->refreshAll = true;
    }
    setVisible(false);
    if (frame)
        frame->removeView(this, false);
    // These are written after removeView(), so the container must outlive that call.
    dragChild = nullptr;
    mouseHolder = nullptr;
    hoverChild = nullptr;
}

void QLViewContainer::looseFocus(CDrawContext* context)
{
    // Only the frame's current modal control closes itself; others just give up focus. The other
    // overload calls QLControl's version by name, so the two do not call each other endlessly.
    if (frame && frame->modalControl == this)
        looseFocus();
    else
        QLControl::looseFocus(context);
}

bool QLViewContainer::isTypeOf(const char* type) const { return type && std::strcmp(type, "QLVC") == 0; }

void QLViewContainer::setViewSize(CRect rect)
{
    // The old corner is saved because CView::setViewSize() overwrites size. A mere resize leaves
    // the children alone; a move places them anew from their stored offsets.
    const CCoord oldLeft = size.left, oldTop = size.top;
    CView::setViewSize(rect, true);
    if (rect.left == oldLeft && rect.top == oldTop)
        return;
    for (QLCtrlPos* pos : children)
        placeChild(pos, size.left, size.top);
}
