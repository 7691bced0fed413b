#include "platform/vstgui/CBitmap.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include "platform/vstgui/CDrawContext.h"
#include "platform/vstgui/CImageFile.h"

namespace {

enum BlitMode { kPlain, kKeyed, kAlpha };

std::mutex gFolderMutex;
std::string gResourceFolder;
bool gFolderSet = false;

}  // namespace

CResourceDescription::CResourceDescription(int id) : id_(id)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "bmp%05d.png", id);
    name_ = buffer;
}

CResourceDescription::CResourceDescription(const char* name) : name_(name ? name : "") {}

CResourceDescription::CResourceDescription(const std::string& name) : name_(name) {}

CBitmap::CBitmap() = default;

CBitmap::CBitmap(const CResourceDescription& description)
    : CBitmap(description, kMaxImageSide, kMaxImageSide, nullptr)
{
}

CBitmap::CBitmap(const CResourceDescription& description, CCoord maxWidth, CCoord maxHeight, std::string* why)
    : fileName_(description.fileName())
{
    CImagePixels image;
    if (why)
        why->clear();
    if (!fileName_.empty() &&
        readImageFile(getResourceFolder() + "/" + fileName_, image, int32_t(maxWidth), int32_t(maxHeight), why)) {
        width_ = image.width;
        height_ = image.height;
        pixels_ = std::move(image.words);
    }
}

CBitmap::CBitmap(CFrame&, CCoord width, CCoord height)
{
    if (width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
        int64_t(width) * height <= kMaxImagePixels) {
        width_ = width;
        height_ = height;
        pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    }
}

CBitmap::~CBitmap() = default;

void CBitmap::setPixels(const std::vector<uint32_t>& pixels, CCoord width, CCoord height)
{
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        pixels_.clear();
        width_ = height_ = 0;
        return;
    }
    pixels_ = pixels;
    width_ = width;
    height_ = height;
}

void CBitmap::setTransparentColor(const CColor color)
{
    transparentColor_ = color;
    hasTransparentColor_ = true;
}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset)
{
    blit(context, rect, offset, kPlain, 255);
}

void CBitmap::drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset)
{
    blit(context, rect, offset, kKeyed, 255);
}

void CBitmap::drawAlphaBlend(CDrawContext* context, const CRect& rect, const CPoint& offset,
                             unsigned char alpha)
{
    blit(context, rect, offset, kAlpha, alpha);
}

void CBitmap::blit(CDrawContext* context, const CRect& rect, const CPoint& offset, int mode, unsigned alpha)
{
    if (!context || !context->getPixels() || pixels_.empty())
        return;
    const CBlitArea area = clipBlit(rect, context->effectiveClip(), offset, width_, height_);
    if (area.empty())
        return;
    const int64_t l = area.l, t = area.t, r = area.r, b = area.b, sx0 = area.dx, sy0 = area.dy;
    const uint32_t key = (uint32_t(transparentColor_.red) << 16) | (uint32_t(transparentColor_.green) << 8) |
                         transparentColor_.blue;
    for (int64_t y = t; y < b; ++y) {
        const uint32_t* row = pixels_.data() + static_cast<size_t>(y + sy0) * static_cast<size_t>(width_);
        for (int64_t x = l; x < r; ++x) {
            const uint32_t word = row[x + sx0];
            unsigned a = noAlpha_ ? 255u : (word >> 24);
            if (mode == kKeyed && hasTransparentColor_ && (word & 0x00ffffffu) == key)
                continue;
            if (mode == kAlpha)
                a = (a * alpha + 127) / 255;
            context->blendPixel(CCoord(x), CCoord(y), word, a);
        }
    }
}

long CBitmap::CopyRawData(void* destination) const
{
    if (!destination || pixels_.empty())
        return 0;
    uint32_t* out = static_cast<uint32_t*>(destination);
    for (size_t i = 0; i < pixels_.size(); ++i) {
        const uint32_t w = pixels_[i];
        const uint32_t a = noAlpha_ ? 255u : (w >> 24);
        const uint32_t r = (((w >> 16) & 0xff) * a + 127) / 255;
        const uint32_t g = (((w >> 8) & 0xff) * a + 127) / 255;
        const uint32_t bl = ((w & 0xff) * a + 127) / 255;
        out[i] = (r << 24) | (g << 16) | (bl << 8) | a;
    }
    return 1;
}

void CBitmap::setResourceFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(gFolderMutex);
    gResourceFolder = folder;
    gFolderSet = true;
}

std::string CBitmap::getResourceFolder()
{
    std::lock_guard<std::mutex> lock(gFolderMutex);
    if (gFolderSet)
        return gResourceFolder;
    const char* source = std::getenv("VYR2_SOURCE_DIR");
    return source && *source ? std::string(source) + "/resources" : std::string("resources");
}
