/*
 * Turns presses and slides into note requests in the shared key state and repaints when the set of
 * sounding keys changes. A point is first resolved to a key, then noteOnKey or noteOffKey is
 * written for the note player, whose progress shows in pressedMask. heldKey ties press, slide and
 * release together, with -1 for no held key. Drawing keeps a copy of what it showed, and the tick
 * compares against that copy.
 */
#include "QLLib/views/QLKeyboardView.h"

#include "QLLib/foundation/QLConvert.h"
#include "QLLib/foundation/QLMessageBox.h"
#include "QLLib/views/QLKeyboardShared.h"

// The scaled x picks the octave first, then the keys of that octave are tested in pixels. With
// four octaves in a view 336 wide at left 0, x = 100 gives white key 8, so octave 1 starting at 84
// for 12-pixel keys; 16 pixels in is D, and with lowest 36 the key is 12 + 2 + 36 = 50.
int QLKeyboardLayout::keyAt(const CRect& view, int octaves, float lowest, const CPoint& where) const
{
    static const int blackSemitones[5] = {1, 3, 6, 8, 10};
    static const int whiteSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
    const int64_t width = (int64_t)view.right - view.left;
    if (width <= 0 || octaves <= 0)
        return -1;
    // Select mode accepts presses without a white-key picture, so a key width is needed even then.
    const int64_t w = whiteBitmapCF ? whiteBitmapCF->getWidth() : 12;
    const int i = qlTruncInt((float)((int64_t)where.x - view.left) / (float)width * (float)(7 * (int64_t)octaves));
    const int o = i / 7;
    const int64_t x0 = view.left + 7 * (int64_t)o * w;
    int semitone = -1;
    for (int k = 0; k < 5 && semitone < 0; ++k) {
        const CRect& r = blackKeyRects[k];
        if (where.x >= x0 + r.left && where.x <= x0 + r.right && where.y >= (int64_t)view.top + r.top &&
            where.y <= (int64_t)view.top + r.bottom)
            semitone = blackSemitones[k];
    }
    for (int m = 0; m < 7 && semitone < 0; ++m)
        if (where.x >= x0 + m * w && where.x <= x0 + (m + 1) * w && where.y >= view.top && where.y <= view.bottom)
            semitone = whiteSemitones[m];
    if (semitone < 0)
        return -1;
    const int64_t key = 12 * (int64_t)o + semitone + qlTruncInt(lowest);
    return key >= 0 && key < 128 ? (int)key : -1;
}

int QLKeyboardLayout::velocity(const CRect& view, const CPoint& where)
{
    const int64_t height = (int64_t)view.bottom - view.top;
    if (height <= 0)
        return 27;
    // A click 30 pixels down a 120-pixel view gives 0.25 * 100 + 27 = 52.
    const int v = qlTruncInt((float)((int64_t)where.y - view.top) / (float)height * 100.0f + 27.0f);
    return v <= 26 ? 27 : (v > 127 ? 127 : v);
}

bool keyboardOctaveStep(CControl* button, float* lowest, int octaves)
{
    const long tag = button->getTag();
    if (tag == QLKeyboardView::kOctaveUpTag) {
        // The end of the range after the step must stay below 128: with four octaves 60 moves to
        // 72 (60 + 48 + 12 = 120), but 72 stays (132). A button value of 0 moves nothing, yet the
        // tag still counts as handled.
        if (lowest && button->getValue() != 0.0f && *lowest + 12.0f * (float)octaves + 12.0f < 128.0f)
            *lowest += 12.0f;
        return true;
    }
    if (tag == QLKeyboardView::kOctaveDownTag) {
        if (lowest && *lowest - 12.0f > 0.0f && button->getValue() != 0.0f)
            *lowest -= 12.0f;
        return true;
    }
    return false;
}

QLKeyboardView::QLKeyboardView(CRect rect, CControlListener* listener, int tag, QLFrame* frame)
    : QLControl(rect, listener, tag, frame, nullptr)
{
    controlType = kTypeKeyboard;
}

QLKeyboardView::~QLKeyboardView() = default;

int QLKeyboardView::mouseToKey(CPoint& where) const
{
    return keyAt(size, octaves, lowestNote ? *lowestNote : 0.0f, where);
}

void QLKeyboardView::draw(CDrawContext* context)
{
    if (!isVisible() || !whiteBitmapCF || !blackBitmap || !keyState || frozen)
        return;
    // The mask is copied before painting, so a key that changes during the drawing differs from
    // the copy and makes the next update repaint.
    for (int i = 0; i < 4; ++i)
        lastMask[i] = keyState->pressedMask[i].load();
    lastLowestNote = lowestNote ? *lowestNote : 0.0f;
    const QLKeyState& state = *keyState;
    const bool join = joinPressed;
    drawKeys(context, size, octaves, qlTruncInt(lastLowestNote), [&state, join](int n, bool white, int previousWhite) {
        if (!state.sounds(n))
            return state.mark(n);
        // Frames count from the key's mark: silent +0, sounding +1, and +2 for a white key whose
        // left white neighbour sounds too.
        if (white && join && state.sounds(previousWhite))
            return state.mark(n) + 2;
        return state.mark(n) + 1;
    });
}

void QLKeyboardView::update(CDrawContext* context)
{
    if (frozen)
        return;
    bool due = isDirty();
    if (keyState)
        for (int i = 0; i < 4; ++i)
            due = due || keyState->pressedMask[i].load() != lastMask[i];
    keyboardTick(*this, context, due);
}

CMouseEventResult QLKeyboardView::onMouseDown(CPoint& where, const long& buttons)
{
    int key = -1, v = 0;
    // kMouseEventNotImplemented is zero in VSTGUI, so the test lets just that result through to
    // the press itself.
    if (const CMouseEventResult early = keyboardPressStart(*this, where, key, v))
        return early;
    if (buttons & kLButton) {
        keyboardLeftPress(*this, key, v);
    } else if ((buttons & kRButton) && keyState) {
        // The right button toggles a key without setting heldKey, so releasing it does not end the
        // note. The velocity is stored before the key, because the key is what makes the request
        // visible to the player.
        if (keyState->sounds(key)) {
            keyState->noteOffVelocity = v;
            keyState->noteOffKey = key;
        } else {
            keyState->noteOnVelocity = v;
            keyState->noteOnKey = key;
        }
        if (keyListener)
            keyListener->keyPressed(key, v, 1);
    }
    mouseIsDown = true;
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLKeyboardView::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!mouseIsDown || !keyboardInside(size, where))
        return kMouseEventHandled;
    const int k = mouseToKey(where);
    if (!(buttons & kLButton) || k == -1 || k == heldKey)
        return kMouseEventHandled;
    if (selectMode) {
        keyboardReport(*this, (float)k);
        // heldKey moves on only with a new note-on. Sliding from a sounding 60 to 62 first posts
        // note-off 60; a later move, once 60 is silent and both requests are taken, posts note-on
        // 62.
        heldKey = k;
    } else if (keyState && keyState->noteOffKey == -1 && keyState->noteOnKey == -1) {
        // A slide from a sounding key waits for the note player to take its note-off.
        if (keyState->sounds(heldKey)) {
            keyState->noteOffKey = heldKey;
        } else {
            keyState->noteOnKey = k;
            heldKey = k;
        }
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLKeyboardView::onMouseUp(CPoint&, const long&)
{
    mouseIsDown = false;
    if (heldKey != -1) {
        if (selectMode) {
            keyboardReport(*this, -1.0f);
        } else if (keyState) {
            // A failed exchange overwrites pending with the field's current value, hence the copy:
            // heldKey is still needed for the note-off.
            int pending = heldKey;
            keyState->noteOnKey.compare_exchange_strong(pending, -1);
            keyState->noteOffKey = heldKey;
        }
    }
    heldKey = -1;
    setDirty(true);
    return kMouseEventHandled;
}

void QLKeyboardView::valueChanged(CControl* control)
{
    if (!control)
        return;
    if (control == this && listener)
        listener->valueChanged(this);
    if (!keyboardOctaveStep(control, lowestNote, octaves))
        QLMSGBOX("unknown value in QLKeyboardView::valueChanged : val:");
    setDirty(true);
}
