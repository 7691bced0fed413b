#pragma once
// QLKeyboardView2: the keyboard that lights one selected key (an external note number)
// instead of the sounding ones, slides from key to key in one step and, when enabled,
// latches one key at a time with the right button. GUI thread.
#include "QLLib/views/QLKeyboardView.h"

class QLKeyboardView2 : public QLControl, private CControlListener, public QLKeyboardLayout {
public:
    QLKeyboardView2(CRect rect, CControlListener* listener, int tag, QLFrame* frame);
    ~QLKeyboardView2() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;
    void valueChanged(CControl* control) override;
    int mouseToKey(CPoint& where) const;

    QLKeyState* keyState = nullptr;
    QLKeyboardListener* keyListener = nullptr;
    float* lowestNote = nullptr;
    float* selectedNote = nullptr;
    float lastSelectedNote = -1.0f;
    float lastLowestNote = -1.0f;
    int32_t octaves = 4;
    int32_t heldKey = -1;
    int32_t latchedKey = -1;
    bool selectMode = false;
    bool frozen = false;
    bool latchEnabled = false;
};
