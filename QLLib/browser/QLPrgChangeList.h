#pragma once
// QLPrgChangeList: the preset browser's list of the 128 MIDI program slots of the
// database's program list, one 14-pixel row per slot with its program number (1-based)
// and name. A preset dragged out of the result list and dropped on a slot is read from
// its file into the slot; a slot dragged within the list moves onto another; a click on
// a slot is reported. While something is dragged the list scrolls at its edges.
// UI thread only: a drop reads a file.
#include "QLLib/gui/QLControl.h"

class QLPresetBrowserView;
class QLPresetStorage;

class QLPrgChangeList : public QLControl {
public:
    static constexpr int kSlots = 128;

    QLPrgChangeList(CRect size, CControlListener* listener, int tag, QLFrame* frame, QLPresetStorage* storage,
                    QLPresetBrowserView* browserView);
    ~QLPrgChangeList() override;

    CMessageResult notify(CBaseObject* sender, CMessageId message) override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using QLControl::onWheel;
    int getVirtualHeight() override { return kSlots * 14; }
    void update(CDrawContext* context) override;
    virtual void doSetup() {}

    int relToAbs(float rel);
    float absToRel(int abs);

    QLPresetStorage* storage;
    QLPresetBrowserView* browserView;
    int draggedSlot = -1;
    int pressedSlot = -1;
    CPoint mouseDownPoint;
    CBitmap* stripeBitmap = nullptr;
    CBitmap* highlightLeft = nullptr;
    CBitmap* highlightMiddle = nullptr;
    CBitmap* highlightRight = nullptr;
    QLPictureFont* numberFont = nullptr;
    float scrollPosition = 0.0f;
    int selectedSlot = -1;
    int hoverSlot = -1;

private:
    int rows() const;
    // The slot whose row (hit-test rows, borders to the upper row) holds the point, or
    // -1; never a slot past the last.
    int slotAt(const CPoint& where);
    float positionFor(int first) const;
};
