// The option menu's drawing: the closed control and the open list, which is
// cached in an off-screen picture so that hovering redraws only one row.
#include <string>

#include "QLLib/gui/QLControlHelpers.h"
#include "QLLib/gui/QLOptionMenu.h"
#include "QLLib/gui/QLPictureFont.h"
#include "QLLib/gui/QLScrollbar.h"

namespace {

const CColor kListBlue = MakeCColor(0, 0, 255, 255);

// Index 3 with "Lead" gives "3 Lead".
std::string numbered(int index, const std::string& text)
{
    return std::to_string(index) + " " + text;
}

}  // namespace

// Counts whole rows: a list 100 high with margins of 2 and 2 and a pitch of 18 holds 96 / 18 = 5.
// A negative rowSpacing can bring the pitch to zero or below, hence the test before the division.
int QLOptionMenu::rowsThatFit() const
{
    int pitch = rowPitch();
    if (pitch <= 0)
        return 0;
    return (listRect.getHeight() - topMargin - bottomMargin) / pitch;
}

// scrollPosition is a fraction of the rows that do not fit: with 40 entries, 10 of them fitting,
// 0.5 starts the list at entry 15. A hidden bar means the list starts at 0.
int QLOptionMenu::firstVisibleEntry() const
{
    if (!scrollBar->isVisible())
        return 0;
    int f = qlPixels((float)(nbEntries - rowsThatFit()) * scrollPosition);
    return f < 0 ? 0 : f;
}

// Gives the part of listRect that rows may use. For a list from 0 to 200 with a visible bar whose
// rectangle is 11 wide, the right edge is 200 - 1 - 11 = 188. The right-hand background piece, if
// there is one, takes the place of that 1 pixel, and striped lists use their own margin and leave
// the bar out.
CRect QLOptionMenu::rowsArea() const
{
    CRect r;
    r.left = listRect.left + (hoverListBitmap ? 0 : leftMargin);
    r.top = listRect.top + topMargin;
    if (style & kStyleStriped) {
        r.right = listRect.right - rightMargin + 2;
    } else {
        r.right = listRect.right - 1;
        if (listBackground.enabled && listBackground.right)
            r.right = listRect.right - (int)listBackground.right->getWidth();
        if (scrollBar->isVisible())
            r.right -= scrollBarRect.getWidth();
    }
    r.bottom = listRect.bottom - bottomMargin;
    return r;
}

// The picture font needs no context to measure; without that font, a null context gives width 0.
int QLOptionMenu::textWidth(CDrawContext* context, const char* text) const
{
    if (pictureFont)
        return (int)pictureFont->getStringWidth(text);
    return context ? (int)context->getStringWidth(text) : 0;
}

void QLOptionMenu::drawClosedArrow(CDrawContext* context)
{
    if (!closedArrowBitmap)
        return;
    int w = (int)closedArrowBitmap->getWidth();
    CRect r = (style & kStyleArrowLeft) ? CRect(size.left, size.top, size.left + w, size.bottom)
                                        : CRect(size.right - w, size.top, size.right, size.bottom);
    if (!isOpen) {
        closedArrowBitmap->draw(context, r, CPoint(0, 0));
        return;
    }
    // The open arrow is stacked below the closed one, one control height down. The clip confines
    // drawing to the arrow's own rectangle and is put back so that later drawing on this context
    // is not cut off.
    CRect oldClip;
    context->getClipRect(oldClip);
    context->setClipRect(r);
    closedArrowBitmap->draw(context, r, CPoint(0, r.getHeight()));
    context->setClipRect(oldClip);
}

// Chooses one look for the closed control, in this order: the current entry, the preset text, the
// bare arrow of the striped style, then the menu's name. The preset text is therefore reached with
// kStyleShowCurrent only while current is negative.
void QLOptionMenu::draw(CDrawContext* context)
{
    if (!isVisible())
        return;
    const int h = fontSize;
    context->setFont(font, h - fontSizeReduction, -1);
    context->setFillColor((style & kStyleHoverFill) ? hoverColor : listColor);
    context->setFontColor(hoverTextColor);
    CRect textRect = size;
    textRect.left += closedTextIndent;
    // Centring when the text fits wins over left alignment if both styles are set.
    unsigned align = (style & kStyleCentreWhenFits) ? 2 : (style & kStyleLeftText) ? 0 : 1;
    // Nonzero only when the arrow stands on the left, where text and pictures have to make room
    // for it.
    const int arrowShift = ((style & kStyleArrowLeft) && closedArrowBitmap) ? (int)closedArrowBitmap->getWidth() : 0;

    if ((style & kStyleShowCurrent) && current >= 0) {
        context->setFontColor(textColor);
        if (closedStripBitmap) {
            CRect r(textRect.left, textRect.top, textRect.left + (int)closedStripBitmap->getWidth(), textRect.bottom);
            // The strip holds one picture per value, stacked downwards: with a height of 20, value
            // 3 starts at y 60.
            closedStripBitmap->draw(context, r, CPoint(0, current * closedStripHeight));
        } else if (hoverListBitmap && getBackground()) {
            CBitmap* bg = getBackground();
            CRect r(textRect.left + arrowShift, textRect.top, textRect.left + arrowShift + (int)bg->getWidth(),
                    textRect.bottom);
            // Here the background serves as such a stack, with pictures fontSize high.
            bg->drawAlphaBlend(context, r, CPoint(0, current * h), (unsigned char)listAlpha);
        } else {
            // Entries holding sub-menus stand for their sub-menus' entries.
            const char* text = nullptr;
            // item is the flat index reached so far. For A, a sub-menu of 3 and B, current 2
            // passes A, finds 2 < 1 + 3 and takes entry 1 of the sub-menu, while current 4 is B.
            // If current is beyond the last item, text stays null and nothing is written.
            int item = 0;
            for (int i = 0; i < nbEntries && !text; ++i) {
                QLOptionMenu* sub = entries[i].subMenu;
                if (!sub) {
                    if (item == current)
                        text = entries[i].text.c_str();
                    ++item;
                } else {
                    int n = sub->nbEntries;
                    if (current < item + n)
                        text = sub->entryText(current - item);
                    item += n;
                }
            }
            if (text) {
                if (arrowShift && !isOpen && !(style & kStyleCodeOnly))
                    textRect.left += arrowShift;
                if (!closedPictureFont) {
                    context->setFontColor(hoverTextColor);
                    drawStringAligned(context, textRect, text, align);
                } else {
                    closedPictureFont->draw(context, textRect, text, align, true, true);
                }
            }
        }
    } else if ((style & kStylePreset) && externalText) {
        if (CBitmap* bg = getBackground())
            bg->draw(context, size, CPoint(0, 0));
        // Both edges move, so the text keeps its width; the current entry's text above moves its
        // left edge only.
        textRect.left += arrowShift;
        textRect.right += arrowShift;
        context->setFontColor(textColor);
        auto drawText = [&](const CRect& r, const char* text) {
            if (!text)
                return;
            if (closedPictureFont)
                closedPictureFont->draw(context, r, text, align, true, true);
            else
                drawStringAligned(context, r, text, align);
        };
        // The second text goes into the upper half and the main text below it: from 10 to 40, the
        // split is at 25. Both are read through pointers at each draw, so the owner can change the
        // strings without a call to the menu.
        if (externalSecondText && twoLineText) {
            int middle = (textRect.top + textRect.bottom) / 2;
            drawText(CRect(textRect.left, textRect.top, textRect.right, middle), *externalSecondText);
            drawText(CRect(textRect.left, middle, textRect.right, textRect.bottom), *externalText);
        } else {
            drawText(textRect, *externalText);
        }
    } else if (style & kStyleStriped) {
        // Returns at once, as the arrow would otherwise be drawn a second time at the end.
        drawClosedArrow(context);
        return;
    } else {
        if (style & kStyleCodeOnly)
            return;
        context->setFontColor(textColor);
        const char* text = menuName ? menuName : "MENU";
        if (closedPictureFont)
            closedPictureFont->draw(context, textRect, text, align, true, true);
        else
            drawStringAligned(context, textRect, text, align);
    }
    if (!(style & kStyleCodeOnly))
        drawClosedArrow(context);
}

// Paints from back to front: background, rows, scroll bar, frame and shadow. The rows come from
// the cached picture unless hoverListBitmap is set, in which case they are drawn afresh each time.
void QLOptionMenu::drawOpen(CDrawContext* context)
{
    if (!isOpen)
        return;
    const QLResizableBackground& bg = listBackground;
    // These six pieces are needed for the assembled background. Otherwise the bitmap is used if it
    // covers the whole list, and a plain fill if it does not.
    bool pieces = bg.topLeft && bg.topRight && bg.bottomLeft && bg.bottomRight && bg.top && bg.bottom;
    CBitmap* background = getBackground();
    if (pieces) {
        listBackground.draw(listRect, context);
    } else if (background && (int)background->getWidth() >= listRect.getWidth() &&
               (int)background->getHeight() >= listRect.getHeight()) {
        background->drawAlphaBlend(context, listRect, CPoint(0, 0), (unsigned char)listAlpha);
    } else {
        context->setFillColor(listColor);
        context->drawRect(listRect, kDrawFilled);
    }
    const int pitch = rowPitch();
    context->setFillColor(hoverColor);
    context->setFontColor(textColor);
    context->setFont(font, pitch - fontSizeReduction, -1);
    CRect rows = rowsArea();
    CRect firstRow(rows.left, rows.top, rows.right, rows.top + pitch);

    if (hoverListBitmap) {
        drawList(context, firstRow, hoverIndex, false);
    } else {
        // The picture is laid over the background just painted, so its empty parts take the colour
        // that belongs behind the rows.
        CColor clear = (pieces && bg.enabled) ? bg.centerColor : listColor;
        int w = listRect.getWidth();
        int h = listRect.getHeight();
        // A changed list size is noticed only while listDirty is set, so whoever resizes the list
        // must set it as well.
        bool rebuild = !listOffscreen ||
                       (listDirty && ((int)listOffscreen->getWidth() != w || (int)listOffscreen->getHeight() != h));
        if (rebuild) {
            if (listOffscreen)
                listOffscreen->forget();
            listOffscreen = new COffscreenContext(getFrame(), w, h, clear);
        } else if (listDirty) {
            // A picture of the right size is reused; the fill wipes the old rows, which the new
            // text would otherwise be drawn over.
            listOffscreen->setFillColor(clear);
            listOffscreen->drawRect(CRect(0, 0, w, h), kDrawFilled);
        }
        if (rebuild || listDirty) {
            listOffscreen->setFillColor(hoverColor);
            listOffscreen->setFontColor(textColor);
            // The picture has its own origin, so the rows start at (0, 0), and hover row -1 keeps
            // the highlight out of the cache.
            drawList(listOffscreen, CRect(0, 0, rows.getWidth(), pitch), -1, false);
        }
        listOffscreen->copyFrom(context, CRect(rows.left, rows.top, rows.right, listRect.bottom - bottomMargin),
                                CPoint(0, 0));
        context->setFillColor(hoverColor);
        // Adds the highlighted row on top of the copy, leaving the cached picture as it is when
        // the mouse moves on.
        drawList(context, firstRow, hoverIndex, true);
        // From here on the cache is taken as current: a change to the entries, colours or scroll
        // position shows up only after listDirty is set again.
        listDirty = 0;
    }
    if (scrollBar->isVisible())
        scrollBar->draw(context);
    if (drawListFrame) {
        context->setFrameColor(frameColor);
        context->drawRect(listRect, kDrawStroked);
    }
    // With a sub-menu open, this list leaves its shadow out.
    if (!openSubMenu && (flags & kDrawShadow))
        drawShadow(context, &listRect);
}

// An entry whose sub-menu is empty gets no marker.
void QLOptionMenu::drawSubMenuMarker(CDrawContext* context, const CRect& row, int index, bool hovered)
{
    QLOptionMenu* sub = entries[index].subMenu;
    if (!sub || sub->nbEntries < 1)
        return;
    const int h = fontSize;
    if (subMenuArrowBitmap) {
        // Leaves 13 pixels for a visible scroll bar.
        int right = row.right - (scrollBar->isVisible() ? 13 : 0);
        CRect r(right - (int)subMenuArrowBitmap->getWidth() - 1, row.top + 1, right, row.bottom);
        // The bitmap holds two states, the hovered one fontSize pixels further down.
        subMenuArrowBitmap->draw(context, r, CPoint(0, hovered ? h : 0));
    } else if (!pictureFont) {
        context->setFontColor(textColor);
        context->drawString(">", CRect(row.right - rightMargin - 18, row.top, row.right, row.bottom), false,
                            kLeftText);
    } else {
        // Without a hover font, the normal picture font serves for the hovered row too, and the
        // width is measured with the font that will draw it.
        QLPictureFont* f = (hovered && hoverPictureFont) ? hoverPictureFont : pictureFont;
        int w = (int)f->getStringWidth(">");
        if (!listBackground.enabled)
            w += rightMargin;
        f->draw(context, CRect(row.right - w, row.top, row.right, row.bottom), ">", 0, true, false);
    }
}

// Expects a valid index. drawList() does not pass headings as hovered, so the hovered branch does
// not need to deal with them.
void QLOptionMenu::drawRowText(CDrawContext* context, const CRect& row, int i, bool hovered)
{
    const QLOptionMenuEntryInfo& e = entries[i];
    std::string text = (style & kStyleNumbered) ? numbered(i, e.text) : e.text;
    if (hovered) {
        context->setFontColor(hoverTextColor);
        // Fills with whatever fill colour the context has: drawOpen() sets hoverColor, and
        // drawList() replaces it with kListBlue for striped lists.
        if (!(style & kStyleNoHoverFill))
            context->drawRect(CRect(row.left + 1, row.top, row.right, row.bottom), kDrawFilled);
        if (hoverPictureFont)
            hoverPictureFont->draw(context, row, text.c_str(), 0, true, true);
        else
            context->drawString(text.c_str(), row, false, kLeftText);
        context->setFontColor(textColor);
        return;
    }
    context->setFontColor(textColor);
    // Headings are centred and use the entry's own text, so they carry no number even in a
    // numbered menu.
    if (e.heading) {
        if (disabledPictureFont)
            disabledPictureFont->draw(context, row, e.text.c_str(), 1, false, false);
        else
            context->drawString(e.text.c_str(), row, false, kCenterText);
    } else if (style & kStyleNumbered) {
        // The disabled font marks disabled entries in numbered menus only; in the branches below,
        // they look like the others.
        QLPictureFont* f = (!e.enabled && disabledPictureFont) ? disabledPictureFont : pictureFont;
        if (f)
            f->draw(context, row, text.c_str(), 0, true, true);
        else
            context->drawString(text.c_str(), row, false, kLeftText);
    } else if (pictureFont) {
        // Only the first entry can be centred, and only if both the brackets and the save-preset
        // style are set.
        bool centre = i == 0 && (style & kStyleBrackets) && (style & kStyleSavePreset);
        pictureFont->draw(context, row, text.c_str(), centre ? 1 : 0, true, true);
    } else {
        context->drawString(text.c_str(), row, false, kLeftText);
    }
}

// rows is the rectangle of the first row, which is then moved down entry by entry. hoverRow is an
// index into entries, not a position on the screen, with -1 for none. With hoverOnly, the text and
// marker of the other rows are skipped, but the rectangle still advances past them.
void QLOptionMenu::drawList(CDrawContext* context, const CRect& rows, int hoverRow, bool hoverOnly)
{
    const int h = fontSize;
    const int pitch = rowPitch();
    const bool striped = (style & kStyleStriped) != 0;
    context->setFont(font, pitch - fontSizeReduction, -1);
    if (striped) {
        if (hoverPictureFont) {
            CRect title = rows;
            // The title stands 15 pixels above the first row.
            title.offset(0, -15);
            hoverPictureFont->draw(context, title, recentKey.c_str(), 0, false, false);
        }
        context->setFillColor(kListBlue);
    }
    CRect row = rows;
    for (int i = firstVisibleEntry(); i < nbEntries; ++i) {
        if (striped && rowStripeBitmap) {
            int sw = (int)rowStripeBitmap->getWidth();
            // Even entries get a stripe, tiled from 3 pixels left of the row and cut at its right
            // edge: for a row from 10 to 100 and a bitmap 40 wide, the tiles are 7-47, 47-87 and
            // 87-100. A width of 0 would never advance x, hence the test.
            if ((i & 1) == 0 && sw > 0) {
                for (int x = row.left - 3; x < row.right; x += sw) {
                    int right = x + sw < row.right ? x + sw : row.right;
                    rowStripeBitmap->draw(context, CRect(x, row.top, right, row.bottom), CPoint(0, 0));
                }
            }
            // These 2 pixels and the h - 2 at the end of the loop add up to fontSize, so striped
            // rows step by 18 for a font size of 18 and ignore rowSpacing.
            row.offset(0, 2);
        }
        if (hoverListBitmap) {
            // The current entry's band wins over the hover band. Without a fitting bitmap nothing
            // is drawn, yet the row still advances.
            CBitmap* band = (i == current && currentListBitmap) ? currentListBitmap
                            : (i == hoverIndex)                  ? hoverListBitmap
                                                                 : getBackground();
            if (band) {
                CRect r(row.left, row.top, row.left + (int)band->getWidth(), row.top + h);
                // The band is cut from a picture of the whole list, top margin included: with h 18
                // and topMargin 2, entry 3 starts at y 56.
                band->drawAlphaBlend(context, r, CPoint(0, i * h + topMargin), (unsigned char)listAlpha);
            }
            row.offset(0, h);
            continue;
        }
        // The custom drawer replaces text, highlight and marker. It is called for each row even
        // with hoverOnly, so it has to go by its hovered argument.
        if (entryDrawFunction) {
            entryDrawFunction(this, context, row, &entries[i], i == hoverIndex, i);
            row.offset(0, pitch);
            continue;
        }
        bool hovered = i == hoverRow && !entries[i].heading;
        if (hovered || !hoverOnly)
            drawRowText(context, row, i, hovered);
        if (!hoverOnly || i == hoverRow)
            drawSubMenuMarker(context, row, i, i == hoverRow);
        row.offset(0, (striped && rowStripeBitmap) ? h - 2 : pitch);
        if (row.bottom > listRect.bottom - bottomMargin)
            break;
    }
}

// r counts rows on the screen: with entry 5 at the top, r = 2 draws entry 7. Rows outside the list
// are ignored.
void QLOptionMenu::drawnormal(CDrawContext* context, int r)
{
    const int h = fontSize;
    int i = r + firstVisibleEntry();
    if (r < 0 || r >= nbEntries || i >= nbEntries)
        return;
    // The bottom is filled in afterwards from the top: for a list top of 100, topMargin 2 and h
    // 18, row 3 runs from 156 to 174.
    CRect row(listRect.left + leftMargin, listRect.top + topMargin + r * h,
              listRect.right - (scrollBar->isVisible() ? 11 : 0), 0);
    row.bottom = row.top + h;
    CBitmap* bg = getBackground();
    if (!bg) {
        context->setFillColor(listColor);
        context->drawRect(CRect(row.left, row.top - 1, row.right, row.bottom), kDrawFilled);
    } else {
        bg->drawAlphaBlend(context, row, CPoint(0, row.top), (unsigned char)listAlpha);
    }
    if (hoverListBitmap) {
        if (bg)
            bg->drawAlphaBlend(context, row, CPoint(0, r * h), (unsigned char)listAlpha);
        return;
    }
    context->setFontColor(textColor);
    const QLOptionMenuEntryInfo& e = entries[i];
    if (e.heading) {
        context->drawString(e.text.c_str(), row, false, kCenterText);
    } else if (e.subMenu) {
        // Keeps 18 pixels at the right free of text for the marker.
        CRect narrow = row;
        narrow.right -= 18;
        context->drawString(e.text.c_str(), narrow, false, kLeftText);
        if (subMenuArrowBitmap) {
            int w = (int)subMenuArrowBitmap->getWidth();
            subMenuArrowBitmap->draw(context, CRect(row.right - w, row.top + 1, row.right, row.bottom + 1),
                                     CPoint(0, 0));
        } else {
            context->drawString(">", CRect(row.right - 15, row.top, row.right, row.bottom), false, kLeftText);
        }
    } else {
        // Numbers are put in front of entries 0 to 127 only; later ones show their bare text.
        std::string text = ((style & kStyleNumbered) && i < 128) ? numbered(i, e.text) : e.text;
        context->drawString(text.c_str(), row, false, kLeftText);
    }
}

// The highlighted counterpart of drawnormal(), with the same mapping from screen row to entry.
void QLOptionMenu::drawselect(CDrawContext* context, int r)
{
    const int h = fontSize;
    int i = r + firstVisibleEntry();
    if (r < 0 || r >= nbEntries || i >= nbEntries)
        return;
    // A heading cannot be chosen, so it keeps its normal look under the mouse.
    if (entries[i].heading) {
        drawnormal(context, r);
        return;
    }
    CRect row(listRect.left + leftMargin, listRect.top + topMargin + r * h,
              listRect.right - (scrollBar->isVisible() ? 11 : 0), 0);
    row.bottom = row.top + h;
    if (hoverListBitmap) {
        hoverListBitmap->drawAlphaBlend(context, row, CPoint(0, r * h), (unsigned char)listAlpha);
        return;
    }
    context->setFillColor(hoverColor);
    context->drawRect(row, kDrawFilled);
    context->setFontColor(hoverTextColor);
    const QLOptionMenuEntryInfo& e = entries[i];
    if (e.subMenu) {
        CRect narrow = row;
        narrow.right -= 18;
        context->drawString(e.text.c_str(), narrow, false, kLeftText);
        if (subMenuArrowBitmap) {
            int w = (int)subMenuArrowBitmap->getWidth();
            // The hovered arrow is taken from fontSize + 1 pixels down in the bitmap.
            subMenuArrowBitmap->draw(context, CRect(row.right - w, row.top + 1, row.right, row.bottom + 1),
                                     CPoint(0, h + 1));
        } else {
            context->drawString(">", CRect(row.right - 15, row.top, row.right, row.bottom), false, kLeftText);
        }
    } else {
        std::string text = ((style & kStyleNumbered) && i < 128) ? numbered(i, e.text) : e.text;
        context->drawString(text.c_str(), row, false, kLeftText);
    }
}

void picFontDraw(QLOptionMenu* menu, CDrawContext* context, const CRect& row, QLOptionMenuEntryInfo* entry,
                 bool hovered, int index)
{
    // Rows that are not hovered are left as they are, so whatever is already painted there stays
    // visible.
    if (!hovered || entry->heading || !menu->hoverPictureFont)
        return;
    context->setFontColor(menu->hoverTextColor);
    // Starts at the list's edge instead of the row's, so the highlight also covers the left
    // margin. The colour is the fill colour the caller left in the context.
    context->drawRect(CRect(menu->listRect.left + 1, row.top, row.right, row.bottom), kDrawFilled);
    std::string text =
        (menu->style & QLOptionMenu::kStyleNumbered) ? std::to_string(index) + " " + entry->text : entry->text;
    menu->hoverPictureFont->draw(context, row, text.c_str(), 0, true, false);
    // Puts the normal text colour back for whatever is drawn next.
    context->setFontColor(menu->textColor);
    if (entry->subMenu && entry->subMenu->getNbEntries() > 0) {
        if (menu->subMenuArrowBitmap) {
            int w = (int)menu->subMenuArrowBitmap->getWidth();
            menu->subMenuArrowBitmap->draw(context, CRect(row.right - w, row.top + 1, row.right, row.bottom + 1),
                                           CPoint(0, menu->fontSize));
        } else {
            int w = (int)menu->hoverPictureFont->getStringWidth(">");
            menu->hoverPictureFont->draw(context, CRect(row.right - w, row.top, row.right, row.bottom), ">", 0, true,
                                         false);
        }
    }
}
