/*
 * Collects invalid rectangles into one area, redraws that area into the screen picture on idle(),
 * and routes mouse and key events to views. The inject calls enter through the same virtual
 * handlers, so overrides in subclasses apply to them too. Focus and hover are plain pointers
 * shared by the handlers, and forgetView keeps them from outliving their views.
 */
#include "platform/vstgui/CFrame.h"

#include <atomic>
#include "platform/vstgui/AEffGUIEditor.h"

namespace {
std::atomic<CFrame::MouseLocationHook> gMouseLocationHook{nullptr};
}

CFrame::CFrame(const CRect& size, void* systemWindow, VSTGUIEditorInterface* editor)
    : CViewContainer(size, nullptr), editor(editor), systemWindow(systemWindow)
{
    pParentFrame = this;
    bIsAttached = true;
    // Negative sizes become 0 before the picture is created.
    screen = new COffscreenContext(this, size.width() > 0 ? size.width() : 0,
                                   size.height() > 0 ? size.height() : 0, kBlackCColor);
    invalidArea = CRect(0, 0, size.width(), size.height());
}

CFrame::~CFrame()
{
    // Runs here because CFrame's overrides, such as forgetView, are no longer reached once the
    // base destructor runs.
    removeAll(true);
    delete screen;
}

void CFrame::invalidRect(const CRect& rect)
{
    CRect r = rect;
    r.bound(size);
    if (r.isEmpty())
        return;
    // An empty area is replaced, not united, so its 0, 0 corner cannot stretch the result.
    // Otherwise one bounding box grows: (10, 10, 20, 20) and (50, 50, 60, 60) give (10, 10, 60,
    // 60).
    if (invalidArea.isEmpty())
        invalidArea = r;
    else
        invalidArea.unite(r);
}

void CFrame::invalid() { invalidRect(size); }

void CFrame::idle()
{
    if (CView::isDirty()) {
        invalidRect(size);
        CView::setDirty(false);
    }
    // A view's invalid() may add or remove views: walk a copy.
    std::vector<CView*> current(views);
    // isChild comes first, since an earlier invalid() may have removed the view and left a stale
    // pointer in the copy.
    for (CView* v : current)
        if (isChild(v) && v->isDirty())
            v->invalid();
    if (invalidArea.isEmpty())
        return;
    CRect area = invalidArea;
    // Cleared before drawing, so that whatever views invalidate while being drawn is kept for the
    // next idle().
    invalidArea = CRect();
    screen->resetClipRect();
    screen->setClipRect(area);
    drawRect(screen, area);
    screen->resetClipRect();
}

void CFrame::forgetView(CView* view)
{
    CViewContainer::forgetView(view);
    if (focusView == view)
        focusView = nullptr;
    if (mouseOverView == view)
        mouseOverView = nullptr;
}

// Stores the new view before making any call, so a nested call compares against the current state.
void CFrame::checkMouseViews(CPoint& where, const long& buttons)
{
    CView* over = getViewAt(where, false);
    if (over == mouseOverView)
        return;
    CView* old = mouseOverView;
    mouseOverView = over;
    if (old)
        old->onMouseExited(where, buttons);
    // The exit handler may have removed the new view or moved the hover on; the second test then
    // skips the enter call.
    if (over && mouseOverView == over)
        over->onMouseEntered(where, buttons);
}

CMouseEventResult CFrame::onMouseDown(CPoint& where, const long& buttons)
{
    mouseDownView = nullptr;
    return CViewContainer::onMouseDown(where, buttons);
}

CMouseEventResult CFrame::onMouseUp(CPoint& where, const long& buttons)
{
    CMouseEventResult r = CViewContainer::onMouseUp(where, buttons);
    // Hover is not tracked during a press, so it is brought up to date after the release.
    checkMouseViews(where, buttons);
    return r;
}

CMouseEventResult CFrame::onMouseMoved(CPoint& where, const long& buttons)
{
    if (mouseDownView)
        return CViewContainer::onMouseMoved(where, buttons);
    checkMouseViews(where, buttons);
    return kMouseEventNotHandled;
}

long CFrame::onKeyDown(VstKeyCode& keyCode)
{
    // -1 means the key was not handled; any other answer from the focus view ends the search.
    long r = -1;
    if (focusView)
        r = focusView->onKeyDown(keyCode);
    if (r == -1)
        r = CViewContainer::onKeyDown(keyCode);
    return r;
}

long CFrame::onKeyUp(VstKeyCode& keyCode)
{
    long r = -1;
    if (focusView)
        r = focusView->onKeyUp(keyCode);
    if (r == -1)
        r = CViewContainer::onKeyUp(keyCode);
    return r;
}

void CFrame::setFocusView(CView* view)
{
    if (view == focusView)
        return;
    CView* old = focusView;
    // Switched before looseFocus(), so the old view already sees its successor, or null when focus
    // is cleared.
    focusView = view;
    if (old)
        old->looseFocus();
}

bool CFrame::getCurrentMouseLocation(CPoint& where) const
{
    if (!hasMouseLocation)
        return false;
    where = mouseLocation;
    // Loaded once, so the pointer tested is the one called even if it is replaced meanwhile. The
    // hook edits the caller's copy; the stored location stays raw.
    if (MouseLocationHook hook = gMouseLocationHook.load())
        hook(*this, where);
    return true;
}

void CFrame::setMouseLocation(const CPoint& where)
{
    mouseLocation = where;
    hasMouseLocation = true;
}

void CFrame::setMouseLocationHook(MouseLocationHook hook) { gMouseLocationHook.store(hook); }

void CFrame::beginEdit(long index)
{
    if (editor)
        editor->beginEdit(index);
}

void CFrame::endEdit(long index)
{
    if (editor)
        editor->endEdit(index);
}

CMouseEventResult CFrame::injectMouseDown(CPoint where, long buttons)
{
    setMouseLocation(where);
    return onMouseDown(where, buttons);
}

CMouseEventResult CFrame::injectMouseMoved(CPoint where, long buttons)
{
    setMouseLocation(where);
    return onMouseMoved(where, buttons);
}

CMouseEventResult CFrame::injectMouseUp(CPoint where, long buttons)
{
    setMouseLocation(where);
    return onMouseUp(where, buttons);
}

bool CFrame::injectWheel(CPoint where, float distance, long buttons, CMouseWheelAxis axis)
{
    setMouseLocation(where);
    // Vertical movement uses the overload without an axis.
    if (axis == kMouseWheelAxisY)
        return onWheel(where, distance, buttons);
    return onWheel(where, axis, distance, buttons);
}

long CFrame::injectKeyDown(VstInt32 character, unsigned char virtualKey, unsigned char modifiers)
{
    VstKeyCode key;
    key.character = character;
    key.virt = virtualKey;
    key.modifier = modifiers;
    return onKeyDown(key);
}

long CFrame::injectKeyUp(VstInt32 character, unsigned char virtualKey, unsigned char modifiers)
{
    VstKeyCode key;
    key.character = character;
    key.virt = virtualKey;
    key.modifier = modifiers;
    return onKeyUp(key);
}

bool CFrame::injectDrop(CDragContainer* drag, CPoint where)
{
    setMouseLocation(where);
    // A view gets enter and move before the drop, but only the drop's answer is returned.
    onDragEnter(drag, where);
    onDragMove(drag, where);
    return onDrop(drag, where);
}
