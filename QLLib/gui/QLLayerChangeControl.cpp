/*
 * Copies a range of bits from a stored pattern into the layer mask when the pointer enters or
 * leaves with no button held, then marks the whole frame for redraw.
 */
#include "QLLib/gui/QLLayerChangeControl.h"

#include "QLLib/gui/QLFrame.h"

QLLayerChangeControl::QLLayerChangeControl(CRect size, CControlListener* listener, int tag, QLFrame* frame)
    : QLControl(size, listener, tag, frame, nullptr)
{
}

void QLLayerChangeControl::apply(const uint32_t* pattern, long buttons)
{
    if (!isVisible() || !layerChangeEnabled || buttons != 0 || !layerMask || !pattern)
        return;
    // Both ends are inclusive, and 127 keeps the index within four words. Layer 37 is bit 5 of
    // word 1.
    for (uint32_t i = firstLayer; i <= lastLayer && i <= 127; ++i) {
        const uint32_t bit = 1u << (i % 32);
        if (pattern[i / 32] & bit)
            layerMask[i / 32] |= bit;
        else
            layerMask[i / 32] &= ~bit;
    }
    frame->setDirty(true);
}

CMouseEventResult QLLayerChangeControl::onMouseEntered(CPoint& where, const long& buttons)
{
    (void)where;
    apply(layerPatterns, buttons);
    return kMouseEventHandled;
}

CMouseEventResult QLLayerChangeControl::onMouseExited(CPoint& where, const long& buttons)
{
    (void)where;
    // Null is passed on unshifted so that apply() can still detect it.
    apply(layerPatterns ? layerPatterns + 4 : nullptr, buttons);
    return kMouseEventHandled;
}
