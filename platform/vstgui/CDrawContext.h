#pragma once
// Drawing contexts of the GUI kit, drawn in software.
//
// A context draws into 32-bit pixel words (alpha in bits 24-31, then red, green, blue),
// rows of getSurfaceWidth() words, top row first. Every primitive is clipped to the clip
// rectangle and to the surface: nothing is written outside the memory, whatever the
// coordinates.
//
// - Rectangles cover columns left .. right - 1 and rows top .. bottom - 1; their outline
//   is the border pixels inside the rectangle, getLineWidth() pixels thick.
// - Lines step one pixel per column (or per row when mostly vertical), the row found by
//   repeated addition of the slope to the start + 0.5; the end point is not drawn.
// - Ellipses and polygons fill the pixels whose centres lie inside (polygons: even-odd).
// - Fills, outlines, lines and text use a colour's red, green and blue and write opaque
//   pixels; the colour's alpha is ignored. Only bitmaps blend.
// - Text is drawn through FreeType with DejaVu Sans (bold: DejaVu Sans Bold), centred
//   vertically in its rectangle and clipped to it.
//
// COffscreenContext owns its memory; copyFrom copies its words straight (alpha
// included) into another context.
#include <cstdint>
#include <string>
#include <vector>
#include "platform/vstgui/CBaseObject.h"
#include "platform/vstgui/CColor.h"
#include "platform/vstgui/CFontDesc.h"
#include "platform/vstgui/CRect.h"

class CFrame;

enum CDrawStyle {
    kDrawStroked = 0,
    kDrawFilled,
    kDrawFilledAndStroked,
};

enum CHoriTxtAlign {
    kLeftText = 0,
    kCenterText,
    kRightText,
};

enum CLineStyle {
    kLineSolid = 0,
    kLineOnOffDash,
};

enum CDrawMode {
    kCopyMode = 0,
    kOrMode,
    kXorMode,
    kAntialias,
};

class CDrawContext : public CBaseObject {
public:
    // Draws into memory owned by the caller: width x height words, rows of width words.
    CDrawContext(CFrame* frame, uint32_t* pixels, CCoord width, CCoord height);
    ~CDrawContext() override;

    CFrame* getFrame() const { return frame_; }

    // Pen and lines.
    void moveTo(const CPoint& point) { pen_ = point; }
    void lineTo(const CPoint& point);
    void getLoc(CPoint& where) const { where = pen_; }
    void drawLine(const CPoint& from, const CPoint& to);
    void polyLine(const CPoint* points, long count);

    // Shapes.
    void drawRect(const CRect& rect, const CDrawStyle style = kDrawStroked);
    void fillRect(const CRect& rect) { drawRect(rect, kDrawFilled); }
    void drawEllipse(const CRect& rect, const CDrawStyle style = kDrawStroked);
    void fillEllipse(const CRect& rect) { drawEllipse(rect, kDrawFilled); }
    void drawPolygon(const CPoint* points, long count, const CDrawStyle style = kDrawStroked);
    void drawPoint(const CPoint& point, CColor color);
    CColor getPoint(const CPoint& point) const;

    // State.
    void setLineStyle(CLineStyle style) { lineStyle_ = style; }
    CLineStyle getLineStyle() const { return lineStyle_; }
    void setLineWidth(CCoord width) { lineWidth_ = width < 1 ? 1 : width; }
    CCoord getLineWidth() const { return lineWidth_; }
    void setDrawMode(CDrawMode mode) { drawMode_ = mode; }
    CDrawMode getDrawMode() const { return drawMode_; }
    void setClipRect(const CRect& clip);
    CRect& getClipRect(CRect& clip) const
    {
        clip = clip_;
        return clip;
    }
    void resetClipRect();

    void setFillColor(const CColor color) { fillColor_ = color; }
    CColor getFillColor() const { return fillColor_; }
    void setFrameColor(const CColor color) { frameColor_ = color; }
    CColor getFrameColor() const { return frameColor_; }
    void setFontColor(const CColor color) { fontColor_ = color; }
    CColor getFontColor() const { return fontColor_; }

    // Font: size 0 takes the font's own size, style -1 the font's own style. A null font
    // keeps the current one.
    void setFont(const CFontRef font, const long& size = 0, const long& style = -1);
    CFontRef getFont() const { return font_; }
    long getFontSize() const { return fontSize_; }
    long getFontStyle() const { return fontStyle_; }

    CCoord getStringWidth(const char* text);
    void drawString(const char* text, const CRect& rect, const short opaque = false,
                    const CHoriTxtAlign hAlign = kCenterText);

    // Pixel memory.
    uint32_t* getPixels() const { return pixels_; }
    CCoord getSurfaceWidth() const { return width_; }
    CCoord getSurfaceHeight() const { return height_; }
    // Writes the surface to a PNG file (red, green and blue: what a screen shows).
    bool writePNG(const std::string& path) const;

    // Blends one bitmap pixel (a pixel word) with weight a (0..255) into (x, y), clipped:
    // channel = (s * a + d * (255 - a) + 127) / 255. The destination's alpha is blended the
    // same way with a source alpha of 255.
    void blendPixel(CCoord x, CCoord y, uint32_t word, unsigned a);
    // Current clip limited to the surface.
    CRect effectiveClip() const;

    // Texts drawn by drawString, recorded while a recorder is installed (tests).
    struct DrawnText {
        std::string text;
        CRect rect;
        CHoriTxtAlign align = kCenterText;
        CColor color;
        std::string fontName;
        long fontSize = 0;
        long fontStyle = 0;
        bool opaque = false;
    };
    static void setTextRecorder(std::vector<DrawnText>* recorder);

protected:
    void setSurface(uint32_t* pixels, CCoord width, CCoord height);

private:
    void plot(CCoord x, CCoord y, uint32_t word);
    void plotPen(CCoord x, CCoord y, uint32_t word);
    void fillSpan(CCoord y, CCoord x0, CCoord x1, uint32_t word);  // x0 .. x1 - 1

    CFrame* frame_;
    uint32_t* pixels_;
    CCoord width_;
    CCoord height_;
    CRect clip_;
    CPoint pen_;
    CColor fillColor_ = kWhiteCColor;
    CColor frameColor_ = kBlackCColor;
    CColor fontColor_ = kBlackCColor;
    CLineStyle lineStyle_ = kLineSolid;
    CCoord lineWidth_ = 1;
    CDrawMode drawMode_ = kCopyMode;
    CFontRef font_;
    long fontSize_ = 12;
    long fontStyle_ = 0;
};

class COffscreenContext : public CDrawContext {
public:
    // A picture of width x height pixels filled with the background colour (its alpha
    // included). A size that cannot be allocated leaves no memory (getPixels() null).
    COffscreenContext(CFrame* frame, long width, long height,
                      const CColor backgroundColor = kBlackCColor);
    ~COffscreenContext() override;

    CCoord getWidth() const { return getSurfaceWidth(); }
    CCoord getHeight() const { return getSurfaceHeight(); }

    // Copies the picture from srcOffset on into destRect of the destination, word for word,
    // clipped to the picture, the destination's clip and its surface.
    void copyFrom(CDrawContext* destination, CRect destRect, CPoint srcOffset = CPoint(0, 0));

private:
    uint32_t* memory_ = nullptr;
};

// Where a copy of a picture of srcWidth x srcHeight pixels, read from srcOffset on, lands
// in dest limited to clip: columns l .. r - 1 and rows t .. b - 1, destination (x, y)
// taking source (x + dx, y + dy). 64-bit: offsets and rectangles may lie anywhere.
struct CBlitArea {
    int64_t l, t, r, b, dx, dy;
    bool empty() const { return l >= r || t >= b; }
};
CBlitArea clipBlit(const CRect& dest, const CRect& clip, const CPoint& srcOffset, int64_t srcWidth,
                   int64_t srcHeight);

// Pixel word of a colour (alpha, red, green, blue) and back.
inline uint32_t CColorToWord(const CColor& c)
{
    return (uint32_t(c.alpha) << 24) | (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) |
           uint32_t(c.blue);
}
inline CColor WordToCColor(uint32_t w)
{
    return MakeCColor(uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w), uint8_t(w >> 24));
}
