#pragma once
// The editor artwork's palette and measures, in one place: colours, line widths, text sizes
// and the geometry of the dials. Change the look here; Artwork.cpp only arranges it.
#include <cstdint>

namespace artwork {

struct Colour {
    double r, g, b, a;
};

constexpr Colour rgb(uint32_t hex, double alpha = 1.0)
{
    return {((hex >> 16) & 255) / 255.0, ((hex >> 8) & 255) / 255.0, (hex & 255) / 255.0, alpha};
}

namespace palette {
constexpr Colour kWindow = rgb(0x15181d);      // window background and outer margins
constexpr Colour kPanel = rgb(0x1f242b);       // panels: dials, pages, menus
constexpr Colour kPanelRaised = rgb(0x2a3039); // title bars, list rows, knob bodies' rims
constexpr Colour kEdge = rgb(0x3e4753);        // section lines and frames
constexpr Colour kText = rgb(0xdde3ea);        // labels and titles
constexpr Colour kTextDim = rgb(0xa8b2bd);     // secondary labels
constexpr Colour kTextOnLit = rgb(0x101217);   // text on a lit (accent) surface
constexpr Colour kAccent = rgb(0xffaa33);      // lit states, value arcs, curves
constexpr Colour kAccentSoft = rgb(0xffaa33, 0.22);
constexpr Colour kUnlit = rgb(0x3a414b);       // unlit states
constexpr Colour kTrack = rgb(0x3a424d);       // a dial's travel, unlit
constexpr Colour kKnob = rgb(0x2d343e);        // knob bodies
constexpr Colour kKnobRim = rgb(0x4a5563);
constexpr Colour kPointer = rgb(0xffffff);     // dial pointers (nothing else is pure white)
constexpr Colour kHandle = rgb(0xc3cbd4);      // fader handles
constexpr Colour kModulation = rgb(0x4da3ff);  // modulation amounts and indicators
constexpr Colour kMeter = rgb(0x5fd068);
constexpr Colour kMeterHot = rgb(0xff5a5a);
constexpr Colour kKeyWhite = rgb(0xffffff);    // the keyed-out colour of the "Main ICO" icons
// The six bitmap fonts.
constexpr Colour kFontBlue = rgb(0x4da3ff);
constexpr Colour kFontGreen = rgb(0x5fd068);
constexpr Colour kFontRed = rgb(0xff5a5a);
constexpr Colour kFontWhite = rgb(0xffffff);
}  // namespace palette

namespace measure {
constexpr const char* kFontFamily = "DejaVu Sans";
constexpr double kTitleSize = 13.0;     // section titles (pixels)
constexpr double kLabelSize = 10.0;     // control labels
constexpr double kSmallSize = 8.0;      // labels in narrow places
constexpr double kGlyphSize = 8.5;      // the bitmap fonts' glyphs
constexpr double kLineWidth = 1.0;      // frames and section lines
constexpr double kCurveWidth = 1.6;     // curves drawn in pictures
constexpr double kPointerWidth = 3.0;   // dial pointers
constexpr double kArcWidth = 4.0;       // value arcs of the large dials
constexpr double kCorner = 4.0;         // corner radius of panels and buttons
// A dial's travel: from 135 degrees (down left) clockwise through the top to 45 degrees
// (down right), 270 degrees in all.
constexpr double kDialStart = 135.0;
constexpr double kDialSweep = 270.0;
}  // namespace measure

}  // namespace artwork
