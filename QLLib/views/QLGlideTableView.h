#pragma once
// QLGlideTableView: the editor of a glide table. One column per step shows the step's
// value and its connection to the next; a step with its glide flag set slopes to the next
// value and shows a marker in a strip below the graph. Clicks and drags set values in the
// graph and toggle, paint or clear glide flags in the strip. UI thread; the table and the
// pictures are the owner's.
#include "QLLib/gui/QLControl.h"

class QLGlideTable;

class QLGlideTableView : public QLControl, public CControlListener {
public:
    QLGlideTableView(CRect size, CControlListener* listener, int tag, QLFrame* frame);
    ~QLGlideTableView() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;
    void addMenu(QLControl* m) override { menu = m; }
    void valueChanged(CControl* control) override;

    float pixToY(unsigned int y) const;
    int yToPix(float f) const;
    unsigned int xToPix(unsigned int k) const;
    unsigned int pixToX(unsigned int x) const;

    QLControl* menu = nullptr;
    QLGlideTable* table = nullptr;
    CBitmap* markerBitmap = nullptr;
    CBitmap* lineBitmap = nullptr;
    int32_t seenTableWord = 0;
    int32_t seenEditRow = 0;
    uint32_t graphHeight = 0;
    int32_t anchorColumn = 0;
    float paintFlag = 0.0f;
    int32_t painted = 0;
    int32_t mouseHeld = 0;
    int32_t toggledAtDown = 0;
    int32_t valueDrag = 0;

private:
    uint32_t steps() const;
    uint32_t columnWidth() const;
    int columnAt(int x) const;
    float mouseValue(int y) const;
    float* rowValues(uint32_t row) const;
    int* editGlides() const;
    void toggle(uint32_t k);
};
