#include "platform/vstgui/CControl.h"

#include "platform/vstgui/CFrame.h"

CControl::CControl(const CRect& size, CControlListener* listener, long tag, CBitmap* background)
    : CView(size), listener(listener), tag(tag)
{
    if (background)
        setBackground(background);
    dirty = false;
}

CControl::~CControl() = default;

void CControl::beginEdit()
{
    if (listener)
        listener->controlBeginEdit(this);
    if (pParentFrame)
        pParentFrame->beginEdit(tag);
}

void CControl::endEdit()
{
    if (pParentFrame)
        pParentFrame->endEdit(tag);
    if (listener)
        listener->controlEndEdit(this);
}

void CControl::bounceValue()
{
    if (value > vmax)
        value = vmax;
    else if (value < vmin)
        value = vmin;
}

bool CControl::checkDefaultValue(long buttons)
{
    if ((buttons & kCommand) && !(buttons & (kShift | kAlt | kControl))) {
        beginEdit();
        value = defaultValue;
        if (listener)
            listener->valueChanged(this);
        endEdit();
        return true;
    }
    return false;
}

bool CControl::isDirty() const { return value != oldValue || dirty; }

void CControl::setDirty(const bool state)
{
    CView::setDirty(state);
    if (!state)
        oldValue = value;
}
