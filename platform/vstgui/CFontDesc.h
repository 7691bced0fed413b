#pragma once
// A font description: family name, size and style bits, and the kit's named fonts.
//
// Text is drawn with DejaVu Sans; a bold style or a family name containing "Bold"
// selects DejaVu Sans Bold.
#include <string>
#include "platform/vstgui/CBaseObject.h"

enum CTxtFace {
    kNormalFace = 0,
    kBoldFace = 1 << 1,
    kItalicFace = 1 << 2,
    kUnderlineFace = 1 << 3,
};

class CFontDesc : public CBaseObject {
public:
    CFontDesc(const char* name = nullptr, double size = 0.0, int style = 0)
        : name_(name ? name : ""), size_(size), style_(style)
    {
    }
    const char* getName() const { return name_.c_str(); }
    double getSize() const { return size_; }
    int getStyle() const { return style_; }
    void setName(const char* name) { name_ = name ? name : ""; }
    void setSize(double size) { size_ = size; }
    void setStyle(int style) { style_ = style; }

private:
    std::string name_;
    double size_;
    int style_;
};

typedef CFontDesc* CFontRef;

// The kit's fonts (family "Arial"; sizes 18, 14, 12, 11, 10, 9; the system font 12).
extern CFontRef kSystemFont;
extern CFontRef kNormalFontVeryBig;
extern CFontRef kNormalFontBig;
extern CFontRef kNormalFont;
extern CFontRef kNormalFontSmall;
extern CFontRef kNormalFontSmaller;
extern CFontRef kNormalFontVerySmall;
extern CFontRef kSymbolFont;
