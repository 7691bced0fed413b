#pragma once
// Two small controls and the free helpers beside them: an off-screen container that draws
// a fixed set of controls once into a picture and afterwards only copies it (its children
// keep rectangles local to it), and a plain dialog box (green, framed in red) that passes
// clicks and ticks to an array of child controls.
#include <vector>
#include "QLLib/gui/QLControl.h"

class QLOffScreenContainer : public QLControl {
public:
    QLOffScreenContainer(CRect rect, CControlListener* listener, int tag, QLFrame* frame);
    ~QLOffScreenContainer() override;

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;
    void setViewSize(CRect rect) override;
    virtual void addControls(QLControl* control);

    std::vector<QLControl*> controls;
    COffscreenContext* offscreen;
    bool drawn = false;
};

class QLDialog : public QLControl, public CControlListener {
public:
    QLDialog(CRect& rect, CControlListener* listener, int tag, QLFrame* frame);
    ~QLDialog() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    void doModal() override {}
    void update(CDrawContext* context) override;
    void valueChanged(CControl* control) override { (void)control; }

    int32_t controlCount = 0;
    QLControl** controls = nullptr;
};
