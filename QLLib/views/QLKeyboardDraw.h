/*
 * Paints a keyboard in two passes, the white keys from left to right and then the black keys over
 * them. Positions come from the layout's pictures and rectangles, while the film-strip frame of
 * each note comes from the caller's frameOf. The strips follow the order C to B, so lowest has to
 * be a C for pictures and notes to agree.
 */
#pragma once
// The drawing of the keyboards' keys, shared by QLKeyboardView and QLKeyboardView2.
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
        // E to F and B to C are one semitone, the other white neighbours two: from 60 the notes
        // run 60, 62, 64, 65, 67, 69, 71, 72.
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
