// The tag cloud on screen: drawing with the size-class fonts, the glide after a click,
// the hover pulse, clicks and double clicks.
#include "QLLib/browser/QLPresetTagCloud.h"
#include "QLLib/gui/QLFrame.h"
#include "QLLib/gui/QLPictureFont.h"
#include "QLLib/presets/QLPresetStorage.h"

// Returns a position in tagInfos, not a record index. It tests the final places, so during a glide
// a click lands where a tag will be. The rectangles include their edges; where two touch, the
// earlier entry wins.
int QLPresetTagCloud::hitTest(const CPoint& where) const
{
    for (size_t i = 0; i < tagInfos.size(); ++i)
        if (tagInfos[i].active && tagInfos[i].rect.pointInsideInclusive(where))
            return static_cast<int>(i);
    return -1;
}

void QLPresetTagCloud::draw(CDrawContext* context)
{
    if (!isVisible())
        return;
    context->setFontColor(kWhiteCColor);
    context->setFrameColor(kWhiteCColor);
    context->setFillColor(MakeCColor(200, 200, 200, 255));
    float f = 0.0f;
    if (clickCountdown > 0) {
        // The cube makes the glide start fast and settle slowly: a countdown of 19 gives 1 (the
        // old place), 10 gives about 0.15 and 0 the new place.
        float q = static_cast<float>(clickCountdown) / 19.0f;
        f = q * q * q;
    }
    for (const QLTagInfoToDraw& rec : tagsToDraw) {
        if (rec.tagIndex >= tagInfos.size())
            continue;
        const QLTagInfo& e = tagInfos[rec.tagIndex];
        if (!e.active)
            continue;
        CRect r = e.rect;
        int alpha = 255;
        if (clickCountdown > 0) {
            const CRect& p = e.previousRect;
            // Each difference is old minus new and is added to the new rectangle. With f at 1, an
            // old left of 40 and width of 60 and a new 100 to 150 give dx -60 and dw 10, so the
            // result runs from 40 to 100.
            CCoord dx = truncSat(static_cast<float>(int64_t(p.left) - r.left) * f);
            CCoord dy = truncSat(static_cast<float>(int64_t(p.top) - r.top) * f);
            CCoord dw = truncSat(static_cast<float>(int64_t(p.width()) - r.width()) * f);
            CCoord dh = truncSat(static_cast<float>(int64_t(p.height()) - r.height()) * f);
            r = CRect(clampCoord(int64_t(r.left) + dx), clampCoord(int64_t(r.top) + dy),
                      clampCoord(int64_t(r.right) + dx + dw), clampCoord(int64_t(r.bottom) + dy + dh));
        } else if (hoverTagIndex >= 0 && e.index == static_cast<unsigned>(hoverTagIndex)) {
            // The fade runs from 0 to 9, so the alpha stays between 255 and 165.
            alpha = 255 - 10 * hoverFade;
        }
        r.bound(size);
        // Parked tags have no area and drop out here.
        if (r.width() <= 0 || r.height() <= 0 || r.left <= 0 || r.top <= 0)
            continue;
        int fontIndex = rec.fontIndex >= 0 && rec.fontIndex <= 4 ? rec.fontIndex : 0;
        if (tagSelected(rec.tagIndex)) {
            const bool top = fontIndex == 4;
            QLPictureFont* font = top ? selectedFontTop : selectedFont;
            if (font)
                font->draw(context, r, e.name.c_str(), 0, false, true);
            CBitmap* const* caps = top ? selectedCapsTop : selectedCaps;
            const CCoord offset = top ? 0 : 1;
            CRect piece;
            if (caps[0]) {
                piece = CRect(r.left - caps[0]->getWidth(), r.top + offset, r.left,
                              r.top + offset + caps[0]->getHeight());
                piece.bound(size);
                caps[0]->draw(context, piece, CPoint(0, 0));
            } else {
                piece = CRect(r.left, r.top + offset, r.left, r.top + offset);
            }
            if (caps[1]) {
                CRect right = piece;
                right.moveTo(r.right, r.top + offset);
                right.bound(size);
                caps[1]->draw(context, right, CPoint(0, 0));
            }
        } else if (QLPictureFont* font = cloudFonts[fontIndex]) {
            if (alpha < 255)
                font->drawAlphaBlend(context, r, e.name.c_str(), static_cast<unsigned>(alpha), false, true);
            else
                font->draw(context, r, e.name.c_str(), 0, false, true);
        }
    }
}

// Each call takes one step off the glide, so it lasts 19 calls on a visible cloud. The hover is
// worked out afresh from the mouse position each time, which lets a tag that moves under a resting
// mouse pick it up.
void QLPresetTagCloud::update(CDrawContext* context)
{
    (void)context;
    if (!isVisible())
        return;
    if (clickCountdown > 0) {
        --clickCountdown;
        setDirty(true);
    }
    CPoint where(0, 0);
    if (frame)
        frame->getCurrentMouseLocation(where);
    hoverTagIndex = -1;
    int hit = size.pointInsideInclusive(where) ? hitTest(where) : -1;
    if (hit < 0) {
        updateInfo();
        return;
    }
    const QLTagInfo& e = tagInfos[static_cast<size_t>(hit)];
    if (static_cast<int>(e.index) != -1) {
        hoverTagIndex = static_cast<int>(e.index);
        setDirty(true);
    }
    int tenths = (millisecondClock() / 100) % 10;
    // A replaced clock may return a negative number; 0 keeps the alpha in draw from exceeding 255.
    if (tenths < 0)
        tenths = 0;
    if (tenths != hoverFade) {
        hoverFade = tenths;
        setDirty(true);
    }
}

CMouseEventResult QLPresetTagCloud::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible() || !size.pointInsideInclusive(where) || !getMouseEnabled())
        return kMouseEventNotHandled;
    // A double click lays the tags out anew but leaves selection and filter alone and starts no
    // glide.
    if (buttons & kDoubleClick) {
        viewMode = viewMode == 0 ? 1 : 0;
        setupListView();
        tryToExpand();
        setDirty(true);
        return kMouseEventHandled;
    }
    int hit = hitTest(where);
    if (hit < 0)
        return kMouseEventNotHandled;
    unsigned index = tagInfos[static_cast<size_t>(hit)].index;
    if (storage && index < storage->tagCount)
        storage->tags[index].extra = storage->tags[index].extra ? 0 : 1;
    // The order matters: the filter reads the flag just changed and fills the draw list, and the
    // layout saves the old places, which the glide needs, before it sets new ones.
    applyFilter();
    if (viewMode == 0 || viewMode == 1) {
        setupListView();
        tryToExpand();
    }
    setDirty(true);
    // Equals the divisor in draw, so that the glide begins at the old place; a larger value would
    // start it beyond.
    clickCountdown = 19;
    return kMouseEventHandled;
}

CMouseEventResult QLPresetTagCloud::onMouseMoved(CPoint& where, const long& buttons)
{
    (void)where;
    if (isVisible() && getMouseEnabled() && buttons != 0)
        return kMouseEventHandled;
    return kMouseEventNotHandled;
}
