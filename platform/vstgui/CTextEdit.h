#pragma once
// The kit's single-line text editor, headless.
//
// A click inside it or takeFocus() starts editing with its text and makes it the
// frame's focus view (also when it is embedded in another control); while editing, keys
// type characters, Backspace removes the last one, Return commits (the text takes the
// typed characters and the listener is told), Escape cancels; looseFocus() commits.
// Texts hold at most 255 characters.
#include <string>
#include "platform/vstgui/CControl.h"
#include "platform/vstgui/CDrawContext.h"

class CTextEdit : public CControl {
public:
    CTextEdit(const CRect& size, CControlListener* listener, long tag, const char* text = nullptr,
              CBitmap* background = nullptr, const long style = 0);
    ~CTextEdit() override;

    virtual void setText(const char* text);
    virtual void getText(char* text) const;  // at most 256 bytes with the terminator
    const char* getText() const { return text.c_str(); }
    // While editing: the characters typed so far.
    const char* getEditText() const { return editText.c_str(); }
    bool isEditing() const { return editing; }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    long onKeyDown(VstKeyCode& keyCode) override;
    void takeFocus() override;
    void looseFocus() override;

    void setFont(CFontRef f) { font = f; }
    CFontRef getFont() const { return font; }
    void setFontColor(CColor c) { fontColor = c; }
    CColor getFontColor() const { return fontColor; }
    void setBackColor(CColor c) { backColor = c; }
    CColor getBackColor() const { return backColor; }
    void setFrameColor(CColor c) { frameColor = c; }
    CColor getFrameColor() const { return frameColor; }
    void setHoriAlign(CHoriTxtAlign a) { horiAlign = a; }
    void setStyle(long s) { style = s; }
    long getStyle() const { return style; }

    static constexpr size_t kMaxLength = 255;
    // Style bits: no frame, no background drawn.
    enum { kNoFrame = 1 << 3, kNoDrawStyle = 1 << 5 };

protected:
    void endEditing(bool commit);

    std::string text;
    std::string editText;
    bool editing = false;
    CFontRef font;
    CColor fontColor = kWhiteCColor;
    CColor backColor = kBlackCColor;
    CColor frameColor = kBlackCColor;
    CHoriTxtAlign horiAlign = kCenterText;
    long style;
};
