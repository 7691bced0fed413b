#pragma once
// The library's button. Its mode decides what a click does: momentary contact,
// stepping through states, setting itself on, toggling, acting on release or
// opening a menu. The value is the state number. It draws one frame of a vertical
// film strip (the background bitmap, frames as tall as the button) chosen from the
// state, the pressed and the hover state, or a plain box; then a label and a text
// per state. It can follow an external float or a condition, and lights up while
// an option menu that has it as extra callback is open. UI thread only.
#include <string>
#include <vector>

#include "QLLib/gui/QLCondition.h"
#include "QLLib/gui/QLOptionMenu.h"

class QLButton : public QLControl, public QLOptionMenuExtraCallBack {
public:
    enum {
        kModeMomentary = 0,
        kModeStep = 1,
        kModeOn = 2,
        kModeOn2 = 3,
        kModeMomentaryClean = 4,
        kModeMomentaryAlways = 5,
        kModeToggle = 6,
        kModeStepOnRelease = 7,
        kModeMenu = 8,
    };

    struct StateText {
        std::string text;
        CColor colour;
    };

    QLButton(CRect size, CControlListener* listener, int tag, QLFrame* frame, char* text, bool on, int mode);
    // Deletes the condition it holds.
    ~QLButton() override;

    void onMenuOpen(QLOptionMenu* menu) override;
    void onMenuClose(QLOptionMenu* menu) override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;
    void setViewSize(CRect rect) override;
    void addMenu(QLControl* m) override { menu = m; }

    void setButtonText(const char* text);
    void setstrconvert(void (*convert)(float, char*)) { strConvert = convert; }
    // The strip frame drawn for the current state (before any clipping to the strip).
    int frameIndex() const;

    void (*strConvert)(float, char*) = nullptr;
    QLCondition* condition = nullptr;
    QLControl* menu = nullptr;
    int32_t textAlign = kLeftText;
    CFontRef stateFont;
    int32_t stateTextOffsetX = 0;
    int32_t stateTextOffsetY = 0;
    int32_t stateFontSize = 12;
    int32_t stateTextAlign = kLeftText;
    std::vector<StateText> stateTexts;
    char* label = nullptr;
    const char* altLabel = nullptr;
    float* valueSource = nullptr;
    int32_t frameLayout = 0;
    int32_t mode;
    int32_t numStates = 2;
    int32_t mouseMarginX = 0;
    int32_t mouseMarginY = 0;
    int32_t pressed = 0;
    int32_t hovered = 0;
    int32_t activeWhenHidden = 0;
    int32_t noDraw = 0;
    int32_t menuAtClick = 1;

private:
    void drawText(CDrawContext* context, const char* text);
};
