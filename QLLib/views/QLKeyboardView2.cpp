/*
 * Handles a keyboard whose lit key is the external selected note, not the sounding keys. Mouse
 * input becomes note requests in the shared key state: the left button works through heldKey,
 * which release clears, and the right button through latchedKey, which outlives the release.
 * Drawing records the selected and lowest notes it showed, and the tick repaints when either one
 * moves.
 */
#include "QLLib/views/QLKeyboardView2.h"

#include "QLLib/foundation/QLConvert.h"
#include "QLLib/foundation/QLMessageBox.h"
#include "QLLib/views/QLKeyboardShared.h"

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
    // Only the selected key gets the extra frame, and the neighbour argument is ignored, so joined
    // keys have no picture of their own here.
    drawKeys(context, size, octaves, qlTruncInt(lastLowestNote),
             [&state, selected](int n, bool, int) { return state.mark(n) + (n == selected ? 1 : 0); });
}

void QLKeyboardView2::update(CDrawContext* context)
{
    if (frozen)
        return;
    // The fallback for a missing selectedNote must match the one in draw, or each tick would see a
    // change and repaint.
    const float selected = selectedNote ? *selectedNote : 0.0f;
    keyboardTick(*this, context, isDirty() || selected != lastSelectedNote);
}

CMouseEventResult QLKeyboardView2::onMouseDown(CPoint& where, const long& buttons)
{
    int key = -1, v = 0;
    if (const CMouseEventResult early = keyboardPressStart(*this, where, key, v))
        return early;
    if (buttons & kLButton) {
        keyboardLeftPress(*this, key, v);
    } else if ((buttons & kRButton) && keyState && latchEnabled) {
        // With 60 latched, a right press on 64 posts note-off 60 and note-on 64 and latches 64; a
        // second press on 64 ends it and leaves nothing latched.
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
    if (!keyboardInside(size, where))
        return kMouseEventHandled;
    const int k = mouseToKey(where);
    if (!(buttons & kLButton) || k == -1 || k == heldKey)
        return kMouseEventHandled;
    if (selectMode) {
        keyboardReport(*this, (float)k);
        heldKey = k;
    } else if (keyState) {
        // While the held key is silent, the new note-on replaces one still pending, so a quick
        // slide may sound just its last key. From a sounding key both requests go out together,
        // but only if the note-off slot is free; otherwise heldKey stays and the next move tries
        // again.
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
            // In select mode -1 tells the listener that no key is held any more.
            keyboardReport(*this, -1.0f);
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
