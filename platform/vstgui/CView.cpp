/*
 * Gives views their default behaviour: input handlers decline, drawing paints the background
 * bitmap, and redraw requests travel to the frame. setDirty() just records that a redraw is due;
 * invalid() turns that into a rectangle passed to pParentFrame, and draw() clears the flag.
 * attached() takes the frame from the parent, and getEditor() is reached through it.
 */
#include "platform/vstgui/CView.h"

#include <cstring>
#include "platform/vstgui/AEffGUIEditor.h"
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CFrame.h"

CView::CView(const CRect& size) : size(size), mouseableArea(size) {}

CView::~CView()
{
    if (pBackground)
        pBackground->forget();
}

void CView::draw(CDrawContext* context)
{
    if (pBackground) {
        if (transparencyEnabled)
            pBackground->drawTransparent(context, size);
        else
            pBackground->draw(context, size);
    }
    setDirty(false);
}

void CView::drawRect(CDrawContext* context, const CRect&) { draw(context); }

CMouseEventResult CView::onMouseDown(CPoint&, const long&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseUp(CPoint&, const long&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseMoved(CPoint&, const long&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseEntered(CPoint&, const long&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseExited(CPoint&, const long&) { return kMouseEventNotImplemented; }

bool CView::onWheel(const CPoint&, const float&, const long&) { return false; }

bool CView::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                    const long& buttons)
{
    // The X axis is declined; other wheel moves go to the three-argument overload, so a view
    // overriding just that one still receives them.
    if (axis == kMouseWheelAxisX)
        return false;
    return onWheel(where, distance, buttons);
}

long CView::onKeyDown(VstKeyCode&) { return -1; }
long CView::onKeyUp(VstKeyCode&) { return -1; }
bool CView::onDrop(CDragContainer*, const CPoint&) { return false; }
void CView::onDragEnter(CDragContainer*, const CPoint&) {}
void CView::onDragLeave(CDragContainer*, const CPoint&) {}
void CView::onDragMove(CDragContainer*, const CPoint&) {}

bool CView::hitTest(const CPoint& where, const long) { return mouseableArea.pointInside(where); }

void CView::looseFocus() {}

void CView::takeFocus() {}

void CView::invalid()
{
    setDirty(false);
    invalidRect(size);
}

void CView::invalidRect(const CRect& rect)
{
    // Without a frame the request is dropped. The second test stops a frame that is its own
    // pParentFrame from calling itself without end.
    if (pParentFrame && pParentFrame != this)
        pParentFrame->invalidRect(rect);
}

void CView::setViewSize(const CRect& rect, bool invalid)
{
    // mouseableArea does not follow the new size; it has its own setter.
    size = rect;
    if (invalid)
        setDirty(true);
}

void CView::setBackground(CBitmap* background)
{
    // Taking the new reference first keeps the bitmap alive when the same one is set again and
    // this view holds its last reference.
    if (background)
        background->remember();
    if (pBackground)
        pBackground->forget();
    pBackground = background;
    setDirty(true);
}

bool CView::attached(CView* parent)
{
    pParentView = parent;
    if (parent && parent->getFrame())
        pParentFrame = parent->getFrame();
    bIsAttached = true;
    return true;
}

bool CView::removed(CView* parent)
{
    (void)parent;
    // The parent link and the attached flag are reset, but pParentFrame stays, so getFrame() still
    // answers with the old frame.
    pParentView = nullptr;
    bIsAttached = false;
    return true;
}

VSTGUIEditorInterface* CView::getEditor() const
{
    return pParentFrame ? pParentFrame->getEditor() : nullptr;
}

bool CView::isTypeOf(const char* type) const { return type && std::strcmp(type, "CView") == 0; }
