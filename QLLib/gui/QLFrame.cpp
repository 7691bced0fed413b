/*
 * Routes a window's input, ticks and drawing between its child controls and one modal control.
 * While a modal control is set, mouse and wheel events go straight to it instead of through the
 * kit's view search. That control need not be a direct child, so ticking and drawing treat a
 * detached one separately: it is updated after the kit's idle work and painted over the rest.
 */
#include "QLLib/gui/QLFrame.h"

#include "QLLib/gui/QLEditorBase.h"

QLFrame::QLFrame(const CRect& rect, void* systemWindow, QLEditorBase* editor)
    : CFrame(rect, systemWindow, editor), plugin(editor ? editor->plugin : nullptr), qlEditor(editor)
{
    useOffscreen(false);
}

// The loop is bounded, so a control that stays modal after losing focus cannot hang the
// destructor.
QLFrame::~QLFrame()
{
    // Each call makes the previously remembered modal control current.
    for (int i = 0; i < 8 && modalControl; ++i)
        modalControl->looseFocus(static_cast<CDrawContext*>(nullptr));
    modalControl = nullptr;
}

QLSystemInfo* QLFrame::getSystemInfo() { return qlEditor ? qlEditor->getSystemInfo() : nullptr; }

CMouseEventResult QLFrame::onMouseDown(CPoint& where, const long& buttons)
{
    if (qlEditor)
        qlEditor->preMouseDown();
    // The modal control also gets clicks outside its own area, which it needs in order to close on
    // them.
    if (modalControl)
        return modalControl->onMouseDown(where, buttons);
    return CFrame::onMouseDown(where, buttons);
}

CMouseEventResult QLFrame::onMouseMoved(CPoint& where, const long& buttons)
{
    if (qlEditor)
        qlEditor->preMouseMove();
    if (modalControl)
        return modalControl->onMouseMoved(where, buttons);
    return CFrame::onMouseMoved(where, buttons);
}

CMouseEventResult QLFrame::onMouseUp(CPoint& where, const long& buttons)
{
    if (modalControl)
        return modalControl->onMouseUp(where, buttons);
    return CFrame::onMouseUp(where, buttons);
}

bool QLFrame::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    if (modalControl)
        return modalControl->onWheel(where, distance, buttons);
    return CFrame::onWheel(where, distance, buttons);
}

bool QLFrame::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                      const long& buttons)
{
    if (modalControl)
        return modalControl->onWheel(where, axis, distance, buttons);
    return CFrame::onWheel(where, axis, distance, buttons);
}

void QLFrame::looseFocus()
{
    if (modalControl)
        modalControl->looseFocus(static_cast<CDrawContext*>(nullptr));
    else
        CFrame::looseFocus();
}

// Searches from the last added view, the topmost, down to the first. The point is made relative to
// the frame, the deep flag is ignored, and a container is returned itself rather than its child.
CView* QLFrame::getViewAt(const CPoint& where, bool) const
{
    if (!getFrame())
        return nullptr;
    const CPoint p(where.x - size.left, where.y - size.top);
    for (size_t i = views.size(); i-- > 0;) {
        QLControl* c = dynamic_cast<QLControl*>(views[i]);
        if (c && c->getMouseableArea().pointInsideInclusive(p) && c->isVisible() && c->getMouseEnabled())
            return c;
    }
    return nullptr;
}

void QLFrame::idle()
{
    if (refreshAll) {
        invalid();
        refreshAll = false;
    }
    if (refreshModalOnly && modalControl) {
        // A detached modal control is left to the end of this method, so it is not updated twice
        // in a tick.
        if (modalControl->isAttached())
            modalControl->update(nullptr);
    } else {
        // An update may add or remove views (a pop-up closing): walk a copy, skip the gone.
        std::vector<CView*> current(views);
        // isChild must come before the cast: it only compares pointers, while the cast would read
        // a view that an earlier update may have deleted.
        for (CView* v : current)
            if (isChild(v))
                if (QLControl* c = dynamic_cast<QLControl*>(v))
                    c->update(nullptr);
    }
    CFrame::idle();
    if (modalControl && !modalControl->isAttached())
        modalControl->update(nullptr);
}

// A modal control inside a container also counts as detached, because its parent is not this
// frame.
QLControl* QLFrame::detachedModal() const
{
    if (!modalControl)
        return nullptr;
    if (modalControl->isAttached() && modalControl->getParentView() == this)
        return nullptr;
    return modalControl;
}

void QLFrame::draw(CDrawContext* context)
{
    QLControl* m = detachedModal();
    if (!m) {
        CFrame::draw(context);
        return;
    }
    // Drawn last, on top of everything, and not twice.
    m->setVisible(false);
    CFrame::draw(context);
    // Must be restored before drawing, because controls draw nothing while invisible.
    m->setVisible(true);
    m->draw(context);
}

void QLFrame::drawRect(CDrawContext* context, const CRect& rect)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    QLControl* m = detachedModal();
    // Where the modal control is not touched, the kit's partial redraw suffices and no visibility
    // has to be toggled.
    if (!m || !m->getSizeDirect().rectOverlap(rect)) {
        CFrame::drawRect(context, rect);
        return;
    }
    m->setVisible(false);
    CFrame::drawRect(context, rect);
    m->setVisible(true);
    m->drawRect(context, rect);
}
