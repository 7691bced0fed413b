#pragma once
// Base of every control and view of the library: a kit control with its own visibility
// flag and a layer bit, hover-info controls shown and hidden after delays counted in idle
// ticks, a place in the frame's chain of modal controls, colours, fonts, a name label
// drawn above it, a drop shadow and a per-tick update.
//
// Rectangles and mouse areas are in frame coordinates, also inside containers (which
// move their children themselves). Every operation runs on the editor's UI thread.
#include <climits>
#include <cstdint>
#include <vector>
#include "platform/vstgui/vstgui.h"

class QLFrame;
class QLPictureFont;

enum QLModalMode {
    kModalCloseOnClickOutside = 2,
    kModalCloseOnClickInside = 3,
    kModalCloseOnAnyClick = 4,
    kModalCloseOnMouseUp = 5,
    kModalNone = 6,
};

// Control type codes that containers and menus consult.
enum {
    kTypeControl = 0,
    kTypeDisplay = 1,
    kTypeKnob = 2,
    kTypeOptionMenu = 3,
    kTypeTextEdit = 5,
    kTypeButton = 7,
    kTypeImage = 8,
    kTypeKeyboard = 9,
    kTypeContainer = 10,
    kTypeMenuHelper = 11,
};

// Drawing flags.
enum {
    kDrawNoBackground = 1,
    kDrawFill = 2,
    kDrawBitmap = 4,
    kDrawShadow = 8,
};

class QLControl : public CControl {
public:
    QLControl(const CRect& rect, CControlListener* listener, int tag, QLFrame* frame,
              CBitmap* background);
    ~QLControl() override;

    // Kit operations.
    void draw(CDrawContext* context) override;
    bool isDirty() const override;
    void setVisible(bool flag) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    bool hitTest(const CPoint& where, const long buttons = -1) override;
    CView* newCopy() const override { return nullptr; }
    void setListener(CControlListener* l) override;
    using CView::looseFocus;

    // Library operations.
    virtual int dropRequest(void** items, int count, int kind, CPoint& where, bool test);
    virtual void doModal() {}
    virtual void showModal(QLModalMode mode, CPoint* where, int tag, CRect* rect);
    virtual void looseFocus(CDrawContext* context);
    virtual CRect getSizeDirect() const { return size; }
    virtual const char* getInfoText() { return "no info"; }
    virtual bool isViewContainer() const { return false; }
    virtual int getVirtualHeight() { return size.bottom - size.top; }
    virtual void update(CDrawContext* context);
    virtual void setViewSize(CRect rect);
    virtual void setViewAndMouseSize(CRect rect);
    virtual void addMenu(QLControl* menu) { (void)menu; }
    virtual void setAdditionalID(unsigned id) { (void)id; }
    virtual void setAdditionalIDOffset(unsigned offset) { (void)offset; }
    virtual int getAdditionalID() { return -1; }
    virtual int getAdditionalIDOffset() { return -1; }
    virtual void setMouseOverControl(QLControl* info);
    virtual void setMouseControl(QLControl* info);

    void setName(const char* text);
    void setRectDirty(CRect rect, bool);
    bool isVisible() const;
    void showInfo();
    void hideInfo();
    void updateInfo();
    void drawShadow(CDrawContext* context, CRect* rect);

    QLFrame* frame;
    CColor fillColor;
    CColor textColor;
    QLControl* previousModal = nullptr;
    QLPictureFont* pictureFont = nullptr;
    uint32_t* layerMask = nullptr;
    char* name = nullptr;
    CFontRef font;
    std::vector<QLControl*> mouseOverControls;
    std::vector<QLControl*> mouseControls;
    int32_t flags = kDrawNoBackground;
    int32_t layer = 0;
    int32_t controlType = kTypeControl;
    int32_t fontSize;
    int32_t hideCountdown = -1;
    int32_t showCountdown = -1;
    int32_t shadowAlpha = 128;
    int32_t shadowAlphaStep = -20;
    int32_t shadowSize = 5;
    bool visible = true;
    bool useAlpha = false;
    bool beginEndEdit = true;
    bool infoShown = false;

protected:
    void hoverTick(bool stepOnly);
};

// Truncation of a float toward zero that never overflows: NaN gives 0, values beyond the
// 32-bit range give its ends.
inline int32_t truncSat(float v)
{
    if (v != v)
        return 0;
    if (v >= 2147483648.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}
// A 64-bit coordinate limited to the 32-bit range.
inline int32_t clampCoord(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}

// Orders the edges: afterwards left <= right and top <= bottom.
void repairRect(CRect& rect);
// 0 below 0 or for NaN, 1 above 1, else the value.
float clip01(float value);
// No buttons are ever reported pressed.
long _getMouseButtons();
