/*
 * Builds a list of entries from the preset storage for the current mode, lays them out column by
 * column, and turns a click into a new result list. setupTagMap() takes a snapshot, so it has to
 * run again after the mode or the database changes. draw() and entryAt() both place entries by
 * layout(), which keeps clicks on the labels shown. A tag click flips a flag in the storage, while
 * an author or folder click sets value and selectedName. applyFilter() and setResult(nullptr) hand
 * over to each other by mode, and their opposite mode tests keep them from calling each other
 * endlessly.
 */
#include "QLLib/browser/QLSmartListView.h"

#include <algorithm>
#include <map>

#include "QLLib/browser/QLBrowserShared.h"
#include "QLLib/browser/QLPresetBrowserView.h"
#include "QLLib/browser/QLPresetResultList.h"
#include "QLLib/gui/QLFrame.h"
#include "QLLib/gui/QLImage.h"
#include "QLLib/gui/QLPictureFont.h"
#include "QLLib/presets/QLPresetStorage.h"

using qlbrowser::kRowHeight;

void raiseCount(std::vector<QLTagInfo>& list, std::string& t1, std::string& t2, std::string& t3, std::string& t4)
{
    // One combined test per entry makes a preset count once for a tag, even if two of its four tag
    // fields hold the same name.
    for (QLTagInfo& e : list) {
        if (e.name == t1 || e.name == t2 || e.name == t3 || e.name == t4)
            ++e.count;
    }
}

// Compares character codes, so capitals sort before small letters: "Zap" comes before "bass".
bool MyTagDataSortalpha(const QLTagInfo& a, const QLTagInfo& b) { return a.name < b.name; }

QLSmartListView::QLSmartListView(CRect size, CControlListener* listener, int tag, QLFrame* frame,
                                 QLPresetStorage* storage, QLPresetBrowserView* browserView)
    : QLControl(size, listener, tag, frame, nullptr), storage(storage), browserView(browserView)
{
    // mode is still 0 here, so a new view starts with the tags.
    setupTagMap();
}

QLSmartListView::~QLSmartListView() = default;

QLSmartListView::Layout QLSmartListView::layout() const
{
    Layout l;
    int h = size.bottom - size.top;
    // At least one row, because the row count is a divisor below and in entryAt() and draw().
    l.rowsPerColumn = h >= kRowHeight ? h / kRowHeight : 1;
    // The added 1 makes room for a partly filled column and keeps the width division away from
    // zero. With 7 rows, 20 entries give 2 + 1 = 3 columns; 14 entries also give 3, the last one
    // empty.
    l.columns = static_cast<int>(entries.size() / static_cast<size_t>(l.rowsPerColumn)) + 1;
    l.columnWidth = (size.right - size.left) / l.columns;
    return l;
}

int QLSmartListView::entryAt(const CPoint& where) const
{
    Layout l = layout();
    for (size_t k = 0; k < entries.size(); ++k) {
        int64_t x = size.left + int64_t(k / static_cast<size_t>(l.rowsPerColumn)) * l.columnWidth;
        int64_t y = size.top + int64_t(k % static_cast<size_t>(l.rowsPerColumn)) * kRowHeight;
        // Both edges are inclusive, so neighbours share a border, and the lowest index wins: a
        // point exactly 14 pixels below the top of the first column belongs to entry 0, not entry
        // 1. With 7 rows, entry 9 sits in column 1, row 2.
        if (x <= where.x && where.x <= x + l.columnWidth && y <= where.y && where.y <= y + kRowHeight)
            return static_cast<int>(k);
    }
    return -1;
}

void QLSmartListView::setupTagMap()
{
    entries.clear();
    if (!storage)
        return;
    if (mode == 0) {
        for (unsigned i = 0; i < storage->tagCount; ++i) {
            QLTagInfo e;
            e.name = storage->tags[i].text;
            // Sorting separates an entry's place from its tag number, so the number is kept to
            // reach the tag's flag and preset list later.
            e.index = i;
            entries.push_back(e);
        }
        std::sort(entries.begin(), entries.end(), MyTagDataSortalpha);
    } else if (mode == 1) {
        for (unsigned i = 0; i < storage->authorCount; ++i) {
            QLTagInfo e;
            e.name = storage->authors[i].text;
            e.count = static_cast<int>(storage->authors[i].presets.size());
            e.index = i;
            entries.push_back(e);
        }
    } else if (mode == 2) {
        // The map merges presets of the same folder into one count and yields the folders already
        // sorted by name. No index is stored, since folders are matched by name.
        std::map<std::string, int> folders;
        for (unsigned i = 0; i < storage->descriptionCount; ++i)
            ++folders[storage->descriptions[i].folder];
        for (const auto& f : folders) {
            QLTagInfo e;
            e.name = f.first;
            e.count = f.second;
            entries.push_back(e);
        }
    }
}

void QLSmartListView::giveResult(std::vector<unsigned>* result)
{
    // The lists passed in are locals of applyFilter() and setResult(), so the pointer is good only
    // during this call.
    if (browserView && browserView->resultList)
        browserView->resultList->setResult(result);
}

void QLSmartListView::applyFilter()
{
    if (mode != 0) {
        setResult(nullptr);
        return;
    }
    if (!storage)
        return;
    std::vector<unsigned> result;
    const bool found = qlbrowser::tagFilter(*storage, result) > 0;
    // Counts start from zero, since raiseCount() only adds.
    for (QLTagInfo& e : entries)
        e.count = 0;
    if (found) {
        for (unsigned p : result) {
            if (p >= storage->descriptionCount)
                continue;
            QLPresetDescription& d = storage->descriptions[p];
            // Each count becomes the number of filtered presets that carry the tag. Two presets
            // tagged A, B and A, C give A 2, B 1, C 1 and every other tag 0.
            raiseCount(entries, d.tag1, d.tag2, d.tag3, d.tag4);
        }
        giveResult(&result);
    } else {
        // Without a filter result, each tag shows its full number of presets again.
        for (QLTagInfo& e : entries)
            e.count = e.index < storage->tagCount ? static_cast<int>(storage->tags[e.index].presets.size()) : 0;
        giveResult(nullptr);
    }
}

void QLSmartListView::setResult(std::vector<std::string>* list)
{
    if (!list && storage) {
        // A value of -1, set when a choice is clicked away, falls outside the range and means no
        // choice.
        const bool chosen = value >= 0.0f && value < static_cast<float>(entries.size());
        if (mode == 0) {
            applyFilter();
        } else if (mode == 1) {
            if (chosen) {
                for (unsigned i = 0; i < storage->authorCount; ++i) {
                    if (storage->authors[i].text == selectedName) {
                        // A copy is handed over, so changes made to it cannot reach the author's
                        // own list in the storage.
                        std::vector<unsigned> presets = storage->authors[i].presets;
                        giveResult(&presets);
                        break;
                    }
                }
            } else {
                giveResult(nullptr);
            }
        } else if (mode == 2) {
            std::vector<unsigned> presets;
            presets.reserve(150);
            for (unsigned i = 0; i < storage->descriptionCount; ++i) {
                // With no folder chosen every preset is listed, as an explicit list; author mode
                // passes null in that case.
                if (!chosen || storage->descriptions[i].folder == selectedName)
                    presets.push_back(i);
            }
            giveResult(&presets);
        }
    }
    setDirty(true);
    if (browserView && browserView->resultList)
        browserView->resultList->setDirty(true);
}

void QLSmartListView::draw(CDrawContext* context)
{
    if (!isVisible())
        return;
    const Layout l = layout();
    const CCoord left = size.left, top = size.top, right = size.right, bottom = size.bottom;
    for (int r = 0; r < l.rowsPerColumn; r += 2)
        qlbrowser::drawStripe(context, stripeBitmap, left + 3, right, top + r * kRowHeight,
                              top + r * kRowHeight + kRowHeight);
    // The height must be above 0, or the tiling loop below would never advance.
    if (separatorBitmap && separatorBitmap->getHeight() > 0) {
        const CCoord w = separatorBitmap->getWidth(), h = separatorBitmap->getHeight();
        for (int c = 1; c < l.columns; ++c) {
            CCoord x = left + c * l.columnWidth - 4;
            CCoord y = top;
            for (; y + h < bottom; y += h)
                separatorBitmap->draw(context, CRect(x, y, x + w, y + h), CPoint(0, 0));
            // The last tile is cut at the lower edge. In a view 100 high, 30-pixel tiles are drawn
            // whole at 0, 30 and 60, and this one fills 90 to 100.
            separatorBitmap->draw(context, CRect(x, y, x + w, bottom), CPoint(0, 0));
        }
    }
    if (!pictureFont) {
        context->setFont(kSystemFont, 12, -1);
        context->setFontColor(kWhiteCColor);
    }
    for (size_t k = 0; k < entries.size(); ++k) {
        const QLTagInfo& e = entries[k];
        CCoord x = clampCoord(left + int64_t(k / static_cast<size_t>(l.rowsPerColumn)) * l.columnWidth);
        CCoord y = clampCoord(top + int64_t(k % static_cast<size_t>(l.rowsPerColumn)) * kRowHeight);
        bool highlighted = value == static_cast<float>(k);
        // Several tags can be lit at once through their storage flags. In the other modes the name
        // also counts, so the choice stays lit if its position in the list changes.
        if (mode == 0)
            highlighted = highlighted || (storage && e.index < storage->tagCount && storage->tags[e.index].extra);
        else
            highlighted = highlighted || e.name == selectedName;
        if (highlighted && highlightLeft && highlightMiddle && highlightRight)
            drawLeftMiddleRight(context, highlightLeft, highlightMiddle, highlightRight,
                                CRect(x + 1, y, x + l.columnWidth + 1, y + kRowHeight));
        std::string label = e.name + "(" + std::to_string(e.count) + ")";
        CRect labelRect(x + 4, y + 2, x + l.columnWidth, y + 16);
        if (pictureFont) {
            if (e.count == 0)
                pictureFont->drawAlphaBlend(context, labelRect, label.c_str(), 125, false, false);
            else
                pictureFont->draw(context, labelRect, label.c_str(), 0, false, true);
        } else {
            context->drawString(label.c_str(), labelRect, false, kLeftText);
        }
    }
}

CMouseEventResult QLSmartListView::onMouseDown(CPoint& where, const long& buttons)
{
    (void)buttons;
    if (!isVisible() || entries.empty())
        return kMouseEventNotHandled;
    int k = entryAt(where);
    if (k < 0)
        return kMouseEventNotHandled;
    if (mode == 1 || mode == 2) {
        if (value == static_cast<float>(k)) {
            value = -1.0f;
            // The name must be replaced along with value, because draw() also highlights by name
            // and setResult() filters by it.
            selectedName = "NoThInG";
        } else {
            value = static_cast<float>(k);
            selectedName = entries[static_cast<size_t>(k)].name;
        }
        setResult(nullptr);
    } else {
        const QLTagInfo& e = entries[static_cast<size_t>(k)];
        // Selected tags combine as AND, so adding a tag with count 0 could only empty the result;
        // such a click leaves the flag alone.
        if (e.count != 0 && storage && e.index < storage->tagCount)
            storage->tags[e.index].extra = storage->tags[e.index].extra ? 0 : 1;
        applyFilter();
    }
    // The whole browser view is redrawn, since a click changes the result list as well as this
    // one.
    if (frame && browserView)
        frame->invalidRect(browserView->getViewSize());
    return kMouseEventHandled;
}

CMouseEventResult QLSmartListView::onMouseUp(CPoint&, const long&) { return kMouseEventNotHandled; }

CMouseEventResult QLSmartListView::onMouseMoved(CPoint&, const long&) { return kMouseEventNotHandled; }
