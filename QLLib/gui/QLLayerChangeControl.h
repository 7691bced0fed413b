#pragma once
// An invisible hover zone that switches layers: entering it writes one stored bit
// pattern into a range of the shared 128-bit layer mask, leaving it writes a second
// pattern into the same range. The mask is the control's own layer mask, shared by
// the controls of an editor. UI thread only; patterns and mask are not owned.
#include "QLLib/gui/QLControl.h"

class QLLayerChangeControl : public QLControl {
public:
    QLLayerChangeControl(CRect size, CControlListener* listener, int tag, QLFrame* frame);

    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;

    // Two consecutive masks of four words: written on enter, written on exit.
    const uint32_t* layerPatterns = nullptr;
    uint32_t firstLayer = 0;
    uint32_t lastLayer = 0;
    int32_t layerChangeEnabled = 0;

private:
    void apply(const uint32_t* pattern, long buttons);
};
