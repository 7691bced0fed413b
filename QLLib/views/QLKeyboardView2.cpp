#include "QLLib/views/QLKeyboardView2.h"

#include "QLLib/foundation/QLConvert.h"
#include "QLLib/foundation/QLMessageBox.h"
#include "QLLib/views/QLKeyboardDraw.h"

namespace {

bool inside(const CRect& r, const CPoint& p)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

}  // namespace

QLKeyboardView2::QLKeyboardView2(CRect rect, CControlListener* listener, int tag, QLFrame* frame)
    : QLControl(rect, listener, tag, frame, nullptr)
{
    controlType = kTypeKeyboard;
}

QLKeyboardView2::~QLKeyboardView2() = default;

int QLKeyboardView2::mouseToKey(CPoint& where) const
{
    return keyAt(size, octaves, lowestNote ? *lowestNote : 0.0f, where);
}

void QLKeyboardView2::draw(CDrawContext* context)
{
    if (!isVisible() || !whiteBitmapCF || !blackBitmap || !keyState || frozen)
        return;
    lastLowestNote = lowestNote ? *lowestNote : 0.0f;
    lastSelectedNote = selectedNote ? *selectedNote : 0.0f;
    const int selected = qlTruncInt(lastSelectedNote);
    const QLKeyState& state = *keyState;
    drawKeys(context, size, octaves, qlTruncInt(lastLowestNote),
             [&state, selected](int n, bool, int) { return state.mark(n) + (n == selected ? 1 : 0); });
}

void QLKeyboardView2::update(CDrawContext* context)
{
    if (frozen)
        return;
    const float selected = selectedNote ? *selectedNote : 0.0f;
    if (isDirty() || selected != lastSelectedNote) {
        if (context) {
            setDirty(false);
            draw(context);
        } else {
            setDirty(true);
        }
    } else if (lowestNote && *lowestNote != lastLowestNote) {
        setDirty(true);
    }
}

CMouseEventResult QLKeyboardView2::onMouseDown(CPoint& where, const long& buttons)
{
    if (!inside(size, where) || !isVisible())
        return kMouseEventNotHandled;
    if (!whiteBitmapCF && !selectMode)
        return kMouseEventNotHandled;
    const int key = mouseToKey(where);
    if (key == -1)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    const int v = velocity(size, where);
    if (buttons & kLButton) {
        if (selectMode) {
            heldKey = key;
            setValue((float)key);
            if (listener)
                listener->valueChanged(this);
        } else if (keyState) {
            if (keyState->sounds(key)) {
                keyState->noteOffVelocity = v;
                keyState->noteOffKey = key;
            } else if (heldKey == -1) {
                keyState->noteOnVelocity = v;
                keyState->noteOnKey = key;
                heldKey = key;
            }
        }
        if (keyListener)
            keyListener->keyPressed(key, v, 0);
    } else if ((buttons & kRButton) && keyState && latchEnabled) {
        if (key == latchedKey) {
            keyState->noteOffVelocity = v;
            keyState->noteOffKey = key;
            latchedKey = -1;
        } else {
            if (latchedKey != -1) {
                keyState->noteOffVelocity = v;
                keyState->noteOffKey = latchedKey;
                latchedKey = -1;
            }
            keyState->noteOnVelocity = v;
            keyState->noteOnKey = key;
            latchedKey = key;
        }
        if (keyListener)
            keyListener->keyPressed(key, v, 1);
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLKeyboardView2::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!inside(size, where))
        return kMouseEventHandled;
    const int k = mouseToKey(where);
    if (!(buttons & kLButton) || k == -1 || k == heldKey)
        return kMouseEventHandled;
    if (selectMode) {
        setValue((float)k);
        if (listener)
            listener->valueChanged(this);
        heldKey = k;
    } else if (keyState) {
        if (!keyState->sounds(heldKey)) {
            keyState->noteOnKey = k;
            heldKey = k;
        } else if (keyState->noteOffKey == -1) {
            keyState->noteOffKey = heldKey;
            keyState->noteOnKey = k;
            heldKey = k;
        }
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLKeyboardView2::onMouseUp(CPoint&, const long&)
{
    if (heldKey != -1) {
        if (selectMode) {
            setValue(-1.0f);
            if (listener)
                listener->valueChanged(this);
        } else if (keyState) {
            int pending = heldKey;
            // A note-on the player has not taken yet is withdrawn; one it took is ended.
            if (!keyState->noteOnKey.compare_exchange_strong(pending, -1))
                keyState->noteOffKey = heldKey;
        }
    }
    heldKey = -1;
    setDirty(true);
    return kMouseEventHandled;
}

void QLKeyboardView2::valueChanged(CControl* control)
{
    if (!control)
        return;
    if (control == this && listener)
        listener->valueChanged(this);
    if (!keyboardOctaveStep(control, lowestNote, octaves))
        QLMSGBOX("unknown value in QLKeyboardView2::valueChanged : val:");
    setDirty(true);
}
