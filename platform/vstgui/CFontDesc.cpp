/*
 * Holds the kit's named fonts as static objects and points the public pointers at them. The
 * pointers are set before dynamic initialisation, so another file's static constructor may meet a
 * font whose own constructor has not run yet.
 */
#include "platform/vstgui/CFontDesc.h"

namespace {
CFontDesc gSystemFont("Arial", 12, 0);
CFontDesc gNormalFontVeryBig("Arial", 18, 0);
CFontDesc gNormalFontBig("Arial", 14, 0);
CFontDesc gNormalFont("Arial", 12, 0);
CFontDesc gNormalFontSmall("Arial", 11, 0);
CFontDesc gNormalFontSmaller("Arial", 10, 0);
CFontDesc gNormalFontVerySmall("Arial", 9, 0);
CFontDesc gSymbolFont("Symbol", 12, 0);
}  // namespace

CFontRef kSystemFont = &gSystemFont;
CFontRef kNormalFontVeryBig = &gNormalFontVeryBig;
CFontRef kNormalFontBig = &gNormalFontBig;
CFontRef kNormalFont = &gNormalFont;
CFontRef kNormalFontSmall = &gNormalFontSmall;
CFontRef kNormalFontSmaller = &gNormalFontSmaller;
CFontRef kNormalFontVerySmall = &gNormalFontVerySmall;
CFontRef kSymbolFont = &gSymbolFont;
