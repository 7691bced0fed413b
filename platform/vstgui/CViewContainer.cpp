/*
 * Manages a list of child views whose order decides both painting and input: drawing runs from
 * first to last, while presses, wheel moves and keys run from last to first until a view accepts.
 * Two pointers carry state between events: mouseDownView receives the moves and the release after
 * a handled press, and dragView follows the view under a drag. Both point into the list without a
 * reference of their own, so removal has to go through forgetView(). Dirty flags of the children
 * are gathered by isDirty() and turned into redraw requests by invalid().
 */
#include "platform/vstgui/CViewContainer.h"

#include <algorithm>
#include <cstring>
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CDrawContext.h"
#include "platform/vstgui/CFrame.h"

CViewContainer::CViewContainer(const CRect& size, CFrame* frame, CBitmap* background) : CView(size)
{
    pParentFrame = frame;
    if (background)
        setBackground(background);
}

CViewContainer::~CViewContainer() { removeAll(true); }

bool CViewContainer::addView(CView* view)
{
    // The attached flag keeps a view from being listed twice or in two containers. No reference is
    // added on success: the container takes over the caller's, and on false the caller still holds
    // it.
    if (!view || view->isAttached())
        return false;
    views.push_back(view);
    view->attached(this);
    view->setDirty(true);
    return true;
}

void CViewContainer::forgetView(CView* view)
{
    if (mouseDownView == view)
        mouseDownView = nullptr;
    if (dragView == view)
        dragView = nullptr;
}

bool CViewContainer::removeView(CView* view, const bool withForget)
{
    auto it = std::find(views.begin(), views.end(), view);
    if (it == views.end())
        return false;
    views.erase(it);
    // The pointers are dropped before removed() and forget() run, since forget() may destroy the
    // view.
    forgetView(view);
    view->removed(this);
    if (withForget)
        view->forget();
    return true;
}

bool CViewContainer::removeAll(const bool withForget)
{
    // Each round takes the view off the list before calling it and then tests the list afresh, so
    // no iterator is held across removed() or forget().
    while (!views.empty()) {
        CView* view = views.front();
        views.erase(views.begin());
        forgetView(view);
        view->removed(this);
        if (withForget)
            view->forget();
    }
    return true;
}

bool CViewContainer::isChild(CView* view) const
{
    return std::find(views.begin(), views.end(), view) != views.end();
}

CView* CViewContainer::getView(long index) const
{
    return index >= 0 && index < getNbViews() ? views[static_cast<size_t>(index)] : nullptr;
}

CView* CViewContainer::getViewAt(const CPoint& where, bool deep) const
{
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        CView* v = *it;
        if (!v->getMouseableArea().pointInside(where))
            continue;
        // A nested container with no view of its own at the point is itself the answer, so a deep
        // search returns null only when no direct child matches.
        if (deep) {
            if (auto* c = dynamic_cast<CViewContainer*>(v))
                if (CView* inner = c->getViewAt(where, true))
                    return inner;
        }
        return v;
    }
    return nullptr;
}

void CViewContainer::drawBackgroundRect(CDrawContext* context, const CRect& rect)
{
    if (pBackground) {
        CRect r = rect;
        r.bound(size);
        // The offset picks the part of the bitmap that belongs under the rectangle: with the
        // container at (100, 50) and r starting at (130, 60), drawing starts at (30, 10) in the
        // bitmap.
        pBackground->draw(context, r, CPoint(r.left - size.left, r.top - size.top));
    } else if (!transparencyEnabled) {
        context->setFillColor(backgroundColor);
        context->drawRect(rect, kDrawFilled);
    }
}

// The qualified call skips a drawRect() override in a derived class, so such an override may call
// draw() without endless recursion.
void CViewContainer::draw(CDrawContext* context) { CViewContainer::drawRect(context, size); }

void CViewContainer::drawRect(CDrawContext* context, const CRect& updateRect)
{
    CRect oldClip;
    context->getClipRect(oldClip);
    CRect clip = updateRect;
    // Narrowing the caller's clip, not replacing it, keeps a nested container from painting
    // outside its parent's update area; the old clip is put back at the end.
    clip.bound(oldClip);
    context->setClipRect(clip);
    CRect area = updateRect;
    area.bound(size);
    drawBackgroundRect(context, area);
    for (size_t i = 0; i < views.size(); ++i) {
        CView* v = views[i];
        if (v->checkUpdate(updateRect))
            v->drawRect(context, updateRect);
    }
    context->setClipRect(oldClip);
    setDirty(false);
}

void CViewContainer::invalid()
{
    // The qualified call reads just the container's own flag; the virtual isDirty() would also be
    // true for a dirty child and so redraw the whole area for one view.
    if (CView::isDirty()) {
        CView::invalid();
        return;
    }
    for (size_t i = 0; i < views.size(); ++i)
        if (views[i]->isDirty())
            views[i]->invalid();
}

bool CViewContainer::isDirty() const
{
    if (CView::isDirty())
        return true;
    for (CView* v : views)
        if (v->isDirty())
            return true;
    return false;
}

CMouseEventResult CViewContainer::onMouseDown(CPoint& where, const long& buttons)
{
    // Topmost first; a view that declines lets the press fall through to the next one.
    for (size_t i = views.size(); i-- > 0;) {
        CView* v = views[i];
        if (!v->getMouseEnabled() || !v->hitTest(where, buttons))
            continue;
        CMouseEventResult r = v->onMouseDown(where, buttons);
        if (r == kMouseEventNotHandled || r == kMouseEventNotImplemented)
            continue;
        // Only kMouseEventHandled captures the mouse; a text edit's answer ends the press here.
        // The handler may have changed the list, so the view is captured only if it still stands
        // at its index.
        if (r == kMouseEventHandled && i < views.size() && views[i] == v)
            mouseDownView = v;
        return r;
    }
    return kMouseEventNotHandled;
}

CMouseEventResult CViewContainer::onMouseUp(CPoint& where, const long& buttons)
{
    if (!mouseDownView)
        return kMouseEventNotHandled;
    CView* v = mouseDownView;
    // Cleared before the call, so the capture is gone even if the handler removes the view, and a
    // capture begun by the handler is not wiped out.
    mouseDownView = nullptr;
    return v->onMouseUp(where, buttons);
}

CMouseEventResult CViewContainer::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!mouseDownView)
        return kMouseEventNotHandled;
    CView* v = mouseDownView;
    CMouseEventResult r = v->onMouseMoved(where, buttons);
    // The base class answers kMouseEventNotImplemented, so a view that ignores moves stays
    // captured and still gets its release. Other refusals end the capture, unless the handler has
    // already changed it.
    if (r != kMouseEventHandled && r != kMouseEventNotImplemented && mouseDownView == v)
        mouseDownView = nullptr;
    return r;
}

bool CViewContainer::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    // The base class forwards the other way, from four arguments to three, so this call needs the
    // override below; without it the two would call each other endlessly.
    return onWheel(where, kMouseWheelAxisY, distance, buttons);
}

bool CViewContainer::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                             const long& buttons)
{
    for (size_t i = views.size(); i-- > 0;) {
        CView* v = views[i];
        if (v->getMouseEnabled() && v->hitTest(where, buttons) &&
            v->onWheel(where, axis, distance, buttons))
            return true;
    }
    return false;
}

long CViewContainer::onKeyDown(VstKeyCode& keyCode)
{
    for (size_t i = views.size(); i-- > 0;) {
        long r = views[i]->onKeyDown(keyCode);
        // Any answer but -1 stops the search. A text edit that is not editing answers -1, so the
        // key moves on to the views below it.
        if (r != -1)
            return r;
    }
    return -1;
}

long CViewContainer::onKeyUp(VstKeyCode& keyCode)
{
    for (size_t i = views.size(); i-- > 0;) {
        long r = views[i]->onKeyUp(keyCode);
        if (r != -1)
            return r;
    }
    return -1;
}

bool CViewContainer::onDrop(CDragContainer* drag, const CPoint& where)
{
    CView* v = dragView;
    // The drag ends with the drop, so the pointer is cleared before the view's handler runs.
    dragView = nullptr;
    return v ? v->onDrop(drag, where) : false;
}

void CViewContainer::onDragEnter(CDragContainer* drag, const CPoint& where)
{
    dragView = getViewAt(where);
    if (dragView)
        dragView->onDragEnter(drag, where);
}

void CViewContainer::onDragLeave(CDragContainer* drag, const CPoint& where)
{
    if (dragView)
        dragView->onDragLeave(drag, where);
    dragView = nullptr;
}

void CViewContainer::onDragMove(CDragContainer* drag, const CPoint& where)
{
    CView* v = getViewAt(where);
    if (v == dragView) {
        if (v)
            v->onDragMove(drag, where);
        return;
    }
    // On a change of view the old one is told of the leave before the new one gets its enter; the
    // new view's first move comes with the next call.
    if (dragView)
        dragView->onDragLeave(drag, where);
    dragView = v;
    if (v)
        v->onDragEnter(drag, where);
}

void CViewContainer::looseFocus()
{
    // Iterates over a copy because losing focus can commit a text edit, whose listener may add or
    // remove views and so invalidate iterators into the list.
    for (CView* v : std::vector<CView*>(views))
        v->looseFocus();
}

bool CViewContainer::isTypeOf(const char* type) const
{
    return type && (std::strcmp(type, "CViewContainer") == 0 || CView::isTypeOf(type));
}
