#pragma once
// What QLKeyboardView and QLKeyboardView2 do alike: drawing the keys, the start of a
// press, a left press, a report in select mode and the per-tick redraw.
#include "QLLib/views/QLKeyboardView.h"

template <class FrameOf>
void QLKeyboardLayout::drawKeys(CDrawContext* context, const CRect& view, int octaves, int lowest,
                                FrameOf frameOf) const
{
    const CCoord w = whiteBitmapCF->getWidth();
    const CCoord h = view.bottom - view.top;
    static const int kind[7] = {0, 1, 2, 0, 1, 1, 2};  // C D E F G A B: CF, DGA, EB
    CBitmap* const strips[3] = {whiteBitmapCF, whiteBitmapDGA, whiteBitmapEB};
    int n = lowest;
    int previous = -1;
    for (int i = 0; i < 7 * octaves; ++i) {
        const int position = i % 7;
        CBitmap* bitmap = (i == 0 && firstKeyBitmap) ? firstKeyBitmap : strips[kind[position]];
        // Keys outside 0..127 have no note: they are not drawn.
        if (bitmap && n >= 0 && n < 128) {
            const CRect key(view.left + i * w, view.top, view.left + (i + 1) * w, view.bottom);
            bitmap->draw(context, key, CPoint(0, (CCoord)frameOf(n, true, previous) * h));
        }
        previous = n;
        n += (position == 2 || position == 6) ? 1 : 2;
    }
    static const int blackSemitones[5] = {1, 3, 6, 8, 10};
    const CCoord bh = blackKeyRects[0].bottom - blackKeyRects[0].top;
    for (int o = 0; o < octaves; ++o) {
        const CCoord ox = view.left + 7 * w * o;
        for (int k = 0; k < 5; ++k) {
            const int note = lowest + 12 * o + blackSemitones[k];
            if (note < 0 || note >= 128)
                continue;
            CRect r = blackKeyRects[k];
            r.offset(ox, view.top);
            blackBitmap->draw(context, r, CPoint(0, (CCoord)frameOf(note, false, -1) * bh));
        }
    }
}

inline bool keyboardInside(const CRect& r, const CPoint& p)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// The checks at the start of a press: kMouseEventNotImplemented to go on with key and velocity v, else the result.
template <class K>
CMouseEventResult keyboardPressStart(K& k, CPoint& where, int& key, int& v)
{
    const CRect& view = k.getViewSize();
    if (!keyboardInside(view, where) || !k.isVisible())
        return kMouseEventNotHandled;
    if (!k.whiteBitmapCF && !k.selectMode)
        return kMouseEventNotHandled;
    key = k.mouseToKey(where);
    if (key == -1)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    v = QLKeyboardLayout::velocity(view, where);
    return kMouseEventNotImplemented;
}

// Select mode: the key becomes the view's value and its listener hears it.
template <class K>
void keyboardReport(K& k, float value)
{
    k.setValue(value);
    if (CControlListener* l = k.getListener())
        l->valueChanged(&k);
}

// A left press: select, or a note-off for a sounding key and a note-on for a silent one
// while no key is held; then the key listener.
template <class K>
void keyboardLeftPress(K& k, int key, int v)
{
    if (k.selectMode) {
        k.heldKey = key;
        keyboardReport(k, (float)key);
    } else if (QLKeyState* s = k.keyState) {
        if (s->sounds(key)) {
            s->noteOffVelocity = v;
            s->noteOffKey = key;
        } else if (k.heldKey == -1) {
            s->noteOnVelocity = v;
            s->noteOnKey = key;
            k.heldKey = key;
        }
    }
    if (k.keyListener)
        k.keyListener->keyPressed(key, v, 0);
}

// The per-tick step once it is known whether a redraw is due.
template <class K>
void keyboardTick(K& k, CDrawContext* context, bool due)
{
    if (due) {
        if (context) {
            k.setDirty(false);
            k.draw(context);
        } else {
            k.setDirty(true);
        }
    } else if (k.lowestNote && *k.lowestNote != k.lastLowestNote) {
        k.setDirty(true);
    }
}
