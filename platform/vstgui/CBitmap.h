#pragma once
// Bitmaps of the GUI kit: pictures loaded by name from a settable resource folder (PNG
// through libpng, BMP through our own reader) or made empty at a given size.
//
// Pixels are words as in CDrawContext (alpha, red, green, blue, not premultiplied). A
// missing or unreadable file gives a 0 x 0 bitmap; a bitmap made by size starts fully
// transparent; images without alpha are opaque.
//
// Blits clip their source to the bitmap and their destination to the context's clip and
// surface, so film-strip offsets past the end, inverted or empty rectangles draw nothing
// outside. With pixel alpha p and colour channels s (source), d (destination):
//   draw            blends with a = p
//   drawTransparent as draw, skipping pixels whose red, green and blue equal the
//                   transparent colour when one is set (none by default)
//   drawAlphaBlend  blends with a = (p * alpha + 127) / 255
// and the result channel is (s * a + d * (255 - a) + 127) / 255.
#include <cstdint>
#include <string>
#include <vector>
#include "platform/vstgui/CBaseObject.h"
#include "platform/vstgui/CColor.h"
#include "platform/vstgui/CRect.h"

class CDrawContext;
class CFrame;

// Names a picture: a file name in the resource folder, or a number (file "bmpNNNNN.png").
class CResourceDescription {
public:
    CResourceDescription(int id);
    CResourceDescription(const char* name);
    CResourceDescription(const std::string& name);
    const std::string& fileName() const { return name_; }
    int getId() const { return id_; }

private:
    int id_ = 0;
    std::string name_;
};

class CBitmap : public CBaseObject {
public:
    // Loads the named picture from the resource folder.
    CBitmap(const CResourceDescription& description);
    // The same for a picture whose size is known: one larger than maxWidth x maxHeight, or a
    // name that is no regular file, is refused and the bitmap stays empty; *why then says
    // why (empty for a missing file). The resource folder comes from outside the bundle here.
    CBitmap(const CResourceDescription& description, CCoord maxWidth, CCoord maxHeight, std::string* why);
    // An empty, fully transparent picture of the given size.
    CBitmap(CFrame& frame, CCoord width, CCoord height);
    CBitmap();
    ~CBitmap() override;

    virtual void draw(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint(0, 0));
    virtual void drawTransparent(CDrawContext* context, const CRect& rect,
                                 const CPoint& offset = CPoint(0, 0));
    virtual void drawAlphaBlend(CDrawContext* context, const CRect& rect,
                                const CPoint& offset = CPoint(0, 0), unsigned char alpha = 128);

    CCoord getWidth() const { return width_; }
    CCoord getHeight() const { return height_; }
    bool isLoaded() const { return width_ > 0 && height_ > 0; }

    void setTransparentColor(const CColor color);
    CColor getTransparentColor() const { return transparentColor_; }
    bool hasTransparentColor() const { return hasTransparentColor_; }
    void setNoAlpha(bool state) { noAlpha_ = state; }
    bool getNoAlpha() const { return noAlpha_; }

    // Writes the picture into destination as premultiplied 8-bit RGBA words, red in the
    // most significant byte and alpha in the least, rows of getWidth() words; 1, or 0 (and
    // nothing written) when there is no picture.
    long CopyRawData(void* destination) const;

    // The picture's pixel words, rows of getWidth() words (null for an empty bitmap).
    uint32_t* getPixels() { return pixels_.empty() ? nullptr : pixels_.data(); }
    const uint32_t* getPixels() const { return pixels_.empty() ? nullptr : pixels_.data(); }
    // Replaces the picture (tests and generated pictures).
    void setPixels(const std::vector<uint32_t>& pixels, CCoord width, CCoord height);
    const std::string& getFileName() const { return fileName_; }

    // Folder in which pictures are looked up by name (default "resources" below the
    // source folder named by VYR2_SOURCE_DIR, else the working folder's "resources").
    static void setResourceFolder(const std::string& folder);
    static std::string getResourceFolder();

private:
    void blit(CDrawContext* context, const CRect& rect, const CPoint& offset, int mode, unsigned alpha);

    std::vector<uint32_t> pixels_;
    CCoord width_ = 0;
    CCoord height_ = 0;
    CColor transparentColor_ = kTransparentCColor;
    bool hasTransparentColor_ = false;
    bool noAlpha_ = false;
    std::string fileName_;
};
