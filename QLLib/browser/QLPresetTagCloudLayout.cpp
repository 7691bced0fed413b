// The tag cloud's two layouts: lines around the middle tag with the push towards the
// free margins, and the rectangular spiral. Integer arithmetic throughout.
#include <algorithm>

#include "QLLib/browser/QLPresetTagCloud.h"
#include "QLLib/gui/QLPictureFont.h"

// Strictly greater, as std::sort requires: with >= two equal counts would each come before the
// other. Entries with equal counts end up in no fixed order.
bool MyDataSortPredicate(const QLPresetTagCloud::QLTagInfoToDraw& a, const QLPresetTagCloud::QLTagInfoToDraw& b)
{
    return a.count > b.count;
}

// Reads the names through spThis because a plain comparison function carries no cloud of its own.
// Entries with an index out of range go behind the valid ones and count as equal among themselves.
bool MyDataSortalpha(const QLPresetTagCloud::QLTagInfoToDraw& a, const QLPresetTagCloud::QLTagInfoToDraw& b)
{
    if (!spThis)
        return false;
    const std::vector<QLTagInfo>& infos = spThis->tagInfos;
    if (a.tagIndex >= infos.size() || b.tagIndex >= infos.size())
        return a.tagIndex < infos.size() && b.tagIndex >= infos.size();
    return infos[a.tagIndex].name < infos[b.tagIndex].name;
}

namespace {

// One line of tags; the table is in the order of filling. In a control 400 wide and 300 high at
// 0,0, the first entry gives a line from 94 to 122 with 270 pixels for names.
struct LinePlan {
    int sizeClass;
    int budgetMargin;  // W - budget
    int top;           // relative to the vertical middle
    int height;
};

// Steps 2, 3 and 5 to 15 of the list layout (step 4's line is the third).
constexpr LinePlan kLines[] = {
    {3, 130, -56, 28}, {3, 130, 28, 28}, {2, 130, -90, 20}, {2, 130, 70, 20}, {1, 80, -70, 20},
    {1, 80, 56, 20},   {0, 80, -28, 20}, {0, 80, 16, 20},   {0, 80, -102, 20}, {0, 80, 90, 20},
    {0, 80, -114, 20}, {0, 80, 102, 20}, {0, 80, -126, 20}, {0, 80, 114, 20},
};

}  // namespace

// A missing font or entry measures 0. The cap keeps a huge unsigned width from turning negative as
// an int and leaves room for later additions.
int QLPresetTagCloud::nameWidth(unsigned tagIndex, QLPictureFont* font)
{
    if (!font || tagIndex >= tagInfos.size())
        return 0;
    uint32_t w = font->getStringWidth(tagInfos[tagIndex].name.c_str());
    return w > 0x3FFFFFFFu ? 0x3FFFFFFF : static_cast<int>(w);
}

// Has to run after the count sort: the partition is stable, so both groups keep their falling
// counts.
void QLPresetTagCloud::selectedFirst()
{
    std::stable_partition(tagsToDraw.begin(), tagsToDraw.end(),
                          [this](const QLTagInfoToDraw& r) { return tagSelected(r.tagIndex); });
}

// Takes entries in order from next until one does not fit, leaves next on it and returns the
// unused pixels for centring. A name must be narrower than what is left: with 270 pixels and
// widths of 100, 90 and 80, the third would leave 0, so two are taken and 80 is returned. Smaller
// names behind the one that does not fit are not tried.
int QLPresetTagCloud::collectTags(std::vector<QLTagInfoToDraw>& line, size_t& next, size_t end, int budget,
                                  QLPictureFont* font)
{
    line.clear();
    if (next == end || !font)
        return budget;
    while (next != end) {
        const QLTagInfoToDraw& r = tagsToDraw[next];
        int w = nameWidth(r.tagIndex, font);
        if (budget - w <= 0)
            return budget;
        budget -= w;
        if (r.tagIndex < tagInfos.size())
            tagInfos[r.tagIndex].rect.right = w;  // the width, until the line is placed
        line.push_back(r);
        ++next;
    }
    return budget;
}

// Works outwards from the middle: the first entry in the centre, then lines above and below by the
// table, with two single tags beside the centre after the second line. What finds no line is
// parked as an empty rectangle in the centre.
void QLPresetTagCloud::setupListView()
{
    spThis = this;
    std::sort(tagsToDraw.begin(), tagsToDraw.end(), MyDataSortPredicate);
    if (tagsToDraw.empty())
        return;
    // Without its five size-class fonts the cloud cannot be measured: it keeps its places.
    for (QLPictureFont* f : cloudFonts)
        if (!f)
            return;
    if (selectedTagCount != 0)
        selectedFirst();
    // Must come before any placing, since collectTags already overwrites rect.right with a width.
    for (QLTagInfoToDraw& r : tagsToDraw)
        if (r.tagIndex < tagInfos.size())
            tagInfos[r.tagIndex].previousRect = tagInfos[r.tagIndex].rect;

    const CCoord L = size.left, T = size.top, W = size.right - size.left, H = size.bottom - size.top;
    const CCoord cx = L + W / 2, cy = T + H / 2;
    const CRect parked(cx, cy, cx, cy);
    auto info = [this](const QLTagInfoToDraw& r) -> QLTagInfo* {
        return r.tagIndex < tagInfos.size() ? &tagInfos[r.tagIndex] : nullptr;
    };
    auto place = [&](QLTagInfoToDraw& r, const CRect& rect, int sizeClass) {
        if (QLTagInfo* e = info(r))
            e->rect = rect;
        r.fontIndex = sizeClass;
    };

    const size_t end = tagsToDraw.size();
    size_t next = 0;
    // The middle tag.
    QLPictureFont* topFont = selectedFontTop ? selectedFontTop : cloudFonts[4];
    int w = nameWidth(tagsToDraw[0].tagIndex, topFont);
    CRect middle(L + W / 2 - w / 2, cy - 16, 0, cy + 16);
    middle.right = middle.left + w;
    place(tagsToDraw[0], middle, 4);
    next = 1;

    std::vector<QLTagInfoToDraw> line;
    for (size_t step = 0; step < sizeof(kLines) / sizeof(kLines[0]) && next != end; ++step) {
        const LinePlan& plan = kLines[step];
        if (step == 2) {
            // The two single entries beside the middle tag.
            for (int side = 0; side < 2 && next != end; ++side) {
                int sw = nameWidth(tagsToDraw[next].tagIndex, cloudFonts[2]);
                CRect r = side == 0 ? CRect(middle.left - sw, cy - 10, middle.left, cy + 10)
                                    : CRect(middle.right, cy - 10, middle.right + sw, cy + 10);
                place(tagsToDraw[next], r, 2);
                ++next;
            }
            if (next == end)
                break;
        }
        QLPictureFont* font = cloudFonts[plan.sizeClass];
        if (plan.sizeClass == 3 && tagSelected(tagsToDraw[next].tagIndex))
            font = selectedFont ? selectedFont : cloudFonts[3];
        const int budget = W - plan.budgetMargin;
        const size_t lineStart = next;
        int left = collectTags(line, next, end, budget, font);
        // Half of the unused width goes to the left. With a width of 400, a margin of 130 and 80
        // pixels left over, the line starts at 105; its 190 pixels of names end at 295, again 105
        // from the edge.
        CCoord x = L + (plan.budgetMargin + left) / 2;
        CCoord lineTop = cy + plan.top;
        for (size_t i = lineStart; i < next; ++i) {
            QLTagInfo* e = info(tagsToDraw[i]);
            // Read before place, which overwrites the width stored by collectTags.
            CCoord width = e ? e->rect.right : 0;
            place(tagsToDraw[i], CRect(x, lineTop, x + width, lineTop + plan.height), plan.sizeClass);
            x += width;
        }
    }
    for (size_t i = next; i < end; ++i) {
        if (QLTagInfo* e = info(tagsToDraw[i]))
            e->rect = e->previousRect = parked;
        tagsToDraw[i].fontIndex = 0;
    }
    for (QLTagInfoToDraw& r : tagsToDraw) {
        QLTagInfo* e = info(r);
        if (!e)
            continue;
        // The old rectangle is grown to at least the new size, so the glide does not squeeze a tag
        // below its final size. One that was parked starts from the centre at full size.
        if (e->previousRect.height() < e->rect.height())
            e->previousRect.bottom = e->previousRect.top + e->rect.height();
        if (e->previousRect.width() < e->rect.width())
            e->previousRect.right = e->previousRect.left + e->rect.width();
        if (e->active == 0)
            e->rect = parked;
    }
}

// Spreads the placed tags towards the edges in four passes. Thresholds run from the centre to the
// edge, and a tag moves k pixels for each one it lies beyond at that moment, so outer tags move
// further than inner ones. It starts from the present places and so belongs after setupListView;
// repeated alone, it could push the tags out again.
void QLPresetTagCloud::tryToExpand()
{
    const CCoord L = size.left, T = size.top, R = size.right, B = size.bottom;
    const CCoord cx = L + (R - L) / 2, cy = T + (B - T) / 2;
    CRect box(cx, cy, cx, cy);
    std::vector<QLTagInfo*> moving;
    for (const QLTagInfoToDraw& r : tagsToDraw) {
        if (r.tagIndex >= tagInfos.size() || !tagInfos[r.tagIndex].active)
            continue;
        box.unite(tagInfos[r.tagIndex].rect);
        moving.push_back(&tagInfos[r.tagIndex]);
    }
    // Halves the gap to 10..20 pixels, doubling the step; the threshold spacing is D / gap.
    auto steps = [](CCoord gap, CCoord reach, CCoord& k, CCoord& s) {
        // A gap of up to 5 is left alone and one of 6 to 20 gives a step of 1. A gap of 100 is
        // halved to 12 with k at 8; with a reach of 200 the spacing is 16. A tag whose left is 100
        // from the edge then ends at 12, one at 150 ends at 110.
        if (gap <= 5)
            return false;
        k = 1;
        while (gap > 20) {
            gap /= 2;
            k *= 2;
        }
        s = reach / gap;
        return s > 0;
    };
    CCoord k, s;
    if (steps(box.left - L, cx - L, k, s))
        for (CCoord t = cx - s; t > L; t -= s)
            for (QLTagInfo* e : moving)
                if (e->rect.left < t && e->rect.left - k > L)
                    e->rect.offset(-k, 0);
    if (steps(box.top - T, cy - T, k, s))
        for (CCoord t = cy - s; t > T; t -= s)
            for (QLTagInfo* e : moving)
                if (e->rect.top < t)
                    e->rect.offset(0, -k);
    if (steps(R - box.right, R - cx, k, s))
        for (CCoord t = cx + s; t < R; t += s)
            for (QLTagInfo* e : moving)
                if (e->rect.right > t && e->rect.right + k < R)
                    e->rect.offset(k, 0);
    if (steps(B - box.bottom, B - cy, k, s))
        for (CCoord t = cy + s; t < B; t += s)
            for (QLTagInfo* e : moving)
                if (e->rect.bottom > t)
                    e->rect.offset(0, k);
}

void QLPresetTagCloud::updateCloud()
{
    if (viewMode == 0 || viewMode == 1) {
        setupListView();
        tryToExpand();
    }
}

void QLPresetTagCloud::setCloudPicFont(QLPictureFont* f0, QLPictureFont* f1, QLPictureFont* f2, QLPictureFont* f3,
                                       QLPictureFont* f4)
{
    cloudFonts[0] = f0;
    cloudFonts[1] = f1;
    cloudFonts[2] = f2;
    cloudFonts[3] = f3;
    cloudFonts[4] = f4;
    // Widths depend on the fonts, so the tags are laid out again at once.
    updateCloud();
}

// Winds the tags around the middle one in laps of four sides: above, right, below, left. rl, rt,
// rr and rb bound the ring already laid; nl, nr and nb collect the growth for the next lap.
// Coordinates are relative to the control until place adds its corner.
void QLPresetTagCloud::setupTextSpiral()
{
    std::sort(tagsToDraw.begin(), tagsToDraw.end(), MyDataSortPredicate);
    if (tagsToDraw.empty())
        return;
    for (QLPictureFont* f : cloudFonts)
        if (!f)
            return;
    size_t n = tagsToDraw.size();
    if (selectedTagCount != 0) {
        selectedFirst();
        n = static_cast<size_t>(std::count_if(tagsToDraw.begin(), tagsToDraw.end(),
                                              [](const QLTagInfoToDraw& r) { return r.count > 0; }));
    }
    const bool many = n > 10;
    const CCoord L = size.left, T = size.top, W = size.right - size.left, H = size.bottom - size.top;
    const size_t end = tagsToDraw.size();
    size_t pos = 0;
    int sizeClass = 4;
    QLPictureFont* F = cloudFonts[4];
    CCoord fh = static_cast<CCoord>(F->height);
    int band = 0, remaining = 0;

    // Places the entry at pos; true when every entry is placed.
    auto place = [&](CCoord l, CCoord t, CCoord r, CCoord b, bool counted) {
        QLTagInfoToDraw& rec = tagsToDraw[pos];
        if (rec.tagIndex < tagInfos.size()) {
            QLTagInfo& e = tagInfos[rec.tagIndex];
            e.previousRect = e.rect;
            e.rect = CRect(l + L, t + T, r + L, b + T);
        }
        rec.fontIndex = sizeClass;
        // Once this returns true, tagsToDraw[pos] is out of range, so callers must return before
        // measuring the next width.
        if (++pos == end)
            return true;
        // The size class drops after each full band and stops at 0. With 40 entries and more than
        // 50 tags, band is 4, so classes 3, 2 and 1 get four tags each and the rest class 0. Below
        // five entries band is 0 and each counted tag drops a class.
        if (counted && --remaining <= 0 && sizeClass > 0) {
            --sizeClass;
            F = cloudFonts[sizeClass];
            fh = static_cast<CCoord>(F->height);
            remaining = band;
        }
        return false;
    };
    auto width = [&]() { return nameWidth(tagsToDraw[pos].tagIndex, F); };

    CCoord w = width();
    CCoord ml = W / 2 - (w + 5) / 2, mt = H / 2 - fh / 2;
    CRect middle(ml, mt, ml + w + 5, mt + fh);
    if (place(middle.left, middle.top, middle.right, middle.bottom, false))
        return;
    const int per = static_cast<int>(end / 5);
    if (tagInfos.size() > 50) {
        sizeClass = 3;
        F = cloudFonts[3];
        band = per / 2;
    } else {
        band = per;
    }
    remaining = band;
    fh = static_cast<CCoord>(F->height);

    CCoord rl = middle.left, rt = middle.top, rr = middle.right, rb = middle.bottom;
    CCoord nl = rl, nr = rr, nb = rb;
    while (pos < end) {
        const size_t before = pos;
        // Side 1: the row above the ring, left to right.
        w = width();
        CCoord x = rl + 8, xr = x + w + 5, y = rt - 18 - fh;
        const CCoord rowTop = y;
        bool fill = true;
        // No room for the first tag from the usual start: the row begins 16 pixels left of the
        // ring, and the ring's left side moves with it.
        if (xr > W) {
            x = rl - 16;
            xr = x + w + 5;
            rl = nl = x;
        } else if (rr <= x || xr >= W) {
            fill = false;
        }
        if (fill) {
            int k = 0;
            do {
                if (place(x, y, xr, y + fh, true))
                    return;
                nr = std::max(nr, xr);
                ++k;
                x = xr + 8;
                // Staggers the row: relative to the first tag, the next ones sit at -8, -1, -9 and
                // -2.
                y = (k % 2) ? y - 8 : y + 7;
                w = width();
                xr = x + w + 5;
                if (xr > nr && x < rr)
                    nr = xr;
            } while (x < rr && xr < W);
        }
        // Side 2: the column right of the ring, top to bottom.
        const CCoord xc = rr + 8;
        // w already belongs to the next tag to place, whether or not the row was filled.
        CCoord top = (y + fh) + 15, bottom = top + fh, right = xc + w + 5;
        nr = std::max(nr, right);
        while (rb > top && W > right) {
            if (place(xc, top, right, bottom, true))
                return;
            nb = std::max(nb, bottom);
            w = width();
            top = top + fh + 15;
            bottom = top + fh;
            right = xc + w + 4;
        }
        nb = std::max(nb, bottom);
        // Side 3: the row below the ring, right to left.
        CCoord cw = right - xc;
        right = rr;
        CCoord left = right - cw;
        top = rb + 15;
        bottom = top + fh;
        if (W < rr) {
            right = W - 8;
            left = right - cw;
        }
        for (int k = 0; rl < right && left > 0;) {
            if (place(left, top, right, bottom, true))
                return;
            nl = std::min(nl, left);
            ++k;
            w = width();
            right = left - 8;
            left = right - (w + 5);
            top = (k % 2) ? top - 8 : top + 8;
            bottom = top + fh;
            nb = std::max(nb, bottom);
        }
        // Side 4: the column left of the ring, bottom to top.
        cw = right - left;
        right = rl - 8;
        left = right - cw;
        top = rb - 15 - fh;
        bottom = rb - 15;
        // Narrows the vertical step by a pixel per lap; place restores the font's height at the
        // next change of class.
        if (many)
            --fh;
        for (int k = 0; rt < bottom && left > 0;) {
            if (place(left, top, right, bottom, true))
                return;
            nl = std::min(nl, left);
            ++k;
            w = width();
            top = top - 15 - fh;
            bottom = top + fh;
            // From the third tag on, each one sits a pixel further left: with the ring at 100, the
            // right edges run 92, 92, 91, 90.
            right = rl - 8 - (k < 2 ? 0 : k - 1);
            left = right - (w + 5);
        }
        const CCoord nt = std::min(rowTop, top);
        rl = nl;
        rt = nt;
        rr = nr;
        rb = nb;
        // A lap that places nothing would repeat for ever: the rest keep their places.
        if (pos == before)
            break;
    }
}
