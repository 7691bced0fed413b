/*
 * Shows the browser's current result as scrolling rows of name, author and rating, and handles its
 * sorting, selection and dragging. The rows are storage->sortedByName, a list of indexes into
 * storage->descriptions, so sorting moves indexes and never the descriptions. setResult replaces
 * that list and sortList orders it by the browser view's sort key. The selection is a row number
 * in storage, so both look up the selected preset again after rows have moved. Drawing and mouse
 * handling share scrollPosition, which relToAbs turns into the first visible row.
 */
#include "QLLib/browser/QLPresetResultList.h"

#include <algorithm>
#include <cstring>

#include "QLLib/browser/QLBrowserShared.h"
#include "QLLib/browser/QLPresetBrowserView.h"
#include "QLLib/browser/QLPrgChangeList.h"
#include "QLLib/gui/QLImage.h"
#include "QLLib/gui/QLPictureFont.h"
#include "QLLib/presets/QLPresetStorage.h"

using qlbrowser::kRowHeight;

// The sort predicates are plain functions without an object, so they reach the descriptions
// through this pointer. setResult and sortList set it before sorting, which lets several lists
// with different storages take turns.
QLPresetStorage* g_presetStorage = nullptr;

namespace {

char toupperstr[512];
char toupperstr2[512];

// Gives null for a missing storage or an index past the descriptions, so callers can test one
// pointer instead of two conditions.
const QLPresetDescription* describe(QLPresetStorage* s, unsigned i)
{
    return s && i < s->descriptionCount ? &s->descriptions[i] : nullptr;
}

// Orders by key(a) < key(b); indexes without a description go last, so the order
// stays a strict weak one whatever the result holds.
template <class Less>
bool ordered(QLPresetStorage* s, unsigned a, unsigned b, Less less)
{
    const QLPresetDescription* da = describe(s, a);
    const QLPresetDescription* db = describe(s, b);
    // With three descriptions, index 1 goes before 7, 7 does not go before 1, and 7 and 9 count as
    // equal. This does not depend on less, so such indexes stay last in the descending orders too.
    if (!da || !db)
        return da && !db;
    return less(*da, *db);
}

bool nameLess(const QLPresetDescription& a, const QLPresetDescription& b) { return a.name < b.name; }
bool nameMore(const QLPresetDescription& a, const QLPresetDescription& b) { return a.name > b.name; }
bool authorLess(const QLPresetDescription& a, const QLPresetDescription& b) { return a.author < b.author; }
bool authorMore(const QLPresetDescription& a, const QLPresetDescription& b) { return a.author > b.author; }
bool ratingLess(const QLPresetDescription& a, const QLPresetDescription& b)
{
    // The unsigned comparison puts a negative rating above the nonnegative ones, so it sorts as
    // the highest.
    return static_cast<unsigned>(a.rating) < static_cast<unsigned>(b.rating);
}
bool ratingMore(const QLPresetDescription& a, const QLPresetDescription& b)
{
    return static_cast<unsigned>(a.rating) > static_cast<unsigned>(b.rating);
}

void foldCase(const std::string& src, char* dst)
{
    // Stops at 511 characters to leave room for the closing zero in the 512 byte buffers. Only a
    // to z are changed; other bytes are copied as they are.
    size_t n = std::min<size_t>(src.size(), 511);
    for (size_t i = 0; i < n; ++i) {
        char c = src[i];
        dst[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
    }
    dst[n] = 0;
}

}  // namespace

bool sortAlphaUp(unsigned a, unsigned b) { return ordered(g_presetStorage, a, b, nameLess); }
bool sortAlphaDown(unsigned a, unsigned b) { return ordered(g_presetStorage, a, b, nameMore); }
bool sortAuthorUp(unsigned a, unsigned b) { return ordered(g_presetStorage, a, b, authorLess); }
bool sortAuthorDown(unsigned a, unsigned b) { return ordered(g_presetStorage, a, b, authorMore); }
bool sortRatingUp(unsigned a, unsigned b) { return ordered(g_presetStorage, a, b, ratingLess); }
bool sortRatingDown(unsigned a, unsigned b) { return ordered(g_presetStorage, a, b, ratingMore); }
// Reads g__storage and not the g_presetStorage that this list sets, so a caller has to see to that
// pointer itself.
bool sortAlphaUp_(unsigned a, unsigned b) { return ordered(g__storage, a, b, nameLess); }

bool alphasortupper(std::string& a, std::string& b)
{
    // Texts longer than the buffers are compared over their first 511 bytes and then
    // by their lengths.
    foldCase(a, toupperstr);
    foldCase(b, toupperstr2);
    return std::strcmp(toupperstr, toupperstr2) != 0 || (a.size() != b.size());
}

// Walks both lists once, always advancing the one with the smaller index, so both must be
// ascending or matches are lost. From 1, 3, 5 and 3, 4, 5 it appends 3 and 5. The output is not
// cleared first.
void resultInBoth(std::vector<unsigned int>& a, std::vector<unsigned int>& b, std::vector<unsigned int>& out)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] < b[j]) {
            ++i;
        } else if (a[i] > b[j]) {
            ++j;
        } else {
            out.push_back(a[i]);
            ++i;
            ++j;
        }
    }
}

QLPresetResultList::QLPresetResultList(CRect size, CControlListener* listener, int tag, QLFrame* frame,
                                       QLPresetStorage* storage, QLPresetBrowserView* browserView)
    : QLControl(size, listener, tag, frame, nullptr), storage(storage), browserView(browserView)
{
}

QLPresetResultList::~QLPresetResultList() = default;

// Counts whole rows only, as the division drops a partly visible one. A view without height has no
// rows.
int QLPresetResultList::rows() const
{
    int h = size.bottom - size.top;
    return h > 0 ? h / kRowHeight : 0;
}

int QLPresetResultList::count() const { return storage ? static_cast<int>(storage->sortedByName.size()) : 0; }

// Multiplies in 64 bits and clamps afterwards, so a very long result cannot overflow the
// coordinate.
int QLPresetResultList::getVirtualHeight() { return clampCoord(int64_t(count()) * kRowHeight); }

int QLPresetResultList::relToAbs(float rel) { return qlbrowser::firstRow(rel, count(), rows()); }

// Divides by the number of rows that do not fit. With 100 presets and a height of 280, 20 rows fit
// and d is 80, so row 40 gives 0.5. When the whole list fits there is nothing to scroll and the
// result is 0.
float QLPresetResultList::absToRel(int abs)
{
    float d = static_cast<float>(count()) - static_cast<float>(size.bottom - size.top) / 14.0f;
    if (!(d > 0.0f))
        return 0.0f;
    return static_cast<float>(abs) / d;
}

// Returns the selected preset's index and not its row, because the row loses its meaning once the
// list is sorted or replaced. It reads storage without a check, so callers must have tested it.
int QLPresetResultList::rememberSelection() const
{
    int sel = storage->selectedPosition;
    if (sel >= 0 && sel < count())
        return static_cast<int>(storage->sortedByName[static_cast<size_t>(sel)]);
    return -1;
}

// A negative preset means nothing was remembered and leaves the selection as it is. Otherwise the
// selection moves to the preset's new row, or becomes -1 when the new result does not contain it.
void QLPresetResultList::restoreSelection(int preset)
{
    if (preset < 0)
        return;
    storage->selectedPosition = -1;
    auto& r = storage->sortedByName;
    auto it = std::find(r.begin(), r.end(), static_cast<unsigned>(preset));
    if (it != r.end())
        storage->selectedPosition = static_cast<int>(it - r.begin());
}

void QLPresetResultList::setResult(std::vector<unsigned int>* result)
{
    if (!storage)
        return;
    g_presetStorage = storage;
    // Has to be read before the rows are replaced, since the selected row would name a different
    // preset afterwards. For the same reason sortList is told below not to remember the selection
    // itself.
    int remembered = rememberSelection();
    if (result) {
        // The list is copied, so the caller's vector is not reordered by the sort. A null result
        // means the whole database, listed as 0 to descriptionCount - 1.
        storage->sortedByName = *result;
    } else {
        storage->sortedByName.clear();
        for (unsigned i = 0; i < storage->descriptionCount; ++i)
            storage->sortedByName.push_back(i);
    }
    scrollPosition = 0.0f;
    sortList(sortUp != 0, false);
    restoreSelection(remembered);
}

void QLPresetResultList::sortList(bool up, bool keepSelection)
{
    if (!storage)
        return;
    g_presetStorage = storage;
    int remembered = keepSelection ? rememberSelection() : -1;
    // Stays null for a sort key other than 0, 1 or 2, and the rows then keep their order.
    // std::sort is not stable, so presets with equal keys may change places between sorts.
    bool (*predicate)(unsigned, unsigned) = nullptr;
    switch (browserView ? browserView->sortKey : 0) {
    case 0:
        predicate = up ? sortAlphaUp : sortAlphaDown;
        break;
    case 1:
        predicate = up ? sortAuthorUp : sortAuthorDown;
        break;
    case 2:
        predicate = up ? sortRatingUp : sortRatingDown;
        break;
    default:
        break;
    }
    if (predicate)
        std::sort(storage->sortedByName.begin(), storage->sortedByName.end(), predicate);
    restoreSelection(remembered);
    scrollselectedToMiddle();
}

// Puts the selected row about 20 rows below the top; lists of up to 35 presets are left alone.
// With 100 presets, a height of 490 and row 50 selected, first is 30, d is 100 - 35 = 65 and the
// position about 0.46. For row 5, first is -15 and the clipping makes it 0.
void QLPresetResultList::scrollselectedToMiddle()
{
    int n = count();
    int sel = storage ? storage->selectedPosition : -1;
    if (n <= 35 || sel < 0)
        return;
    int first = sel < n ? sel - 20 : 0;
    float d = static_cast<float>(n) - static_cast<float>(size.bottom - size.top) / 14.0f;
    float pos = d > 0.0f ? static_cast<float>(first) / d : 0.0f;
    scrollPosition = clip01(pos);
    setDirty(true);
}

// Gives the selected row counted from the first visible one, which may be negative: row 28 with
// first row 30 gives -2. That is why no selection is reported as -20000 and not as -1.
int QLPresetResultList::getSelectedPresetPosition()
{
    int sel = storage ? storage->selectedPosition : -1;
    if (count() == 0 || sel < 0 || sel >= count())
        return -20000;
    return sel - relToAbs(scrollPosition);
}

// Adds the row hit inside the view to the first visible row. A result of 0 or more is a valid
// index into sortedByName and also implies a storage, since count() is 0 without one.
int QLPresetResultList::positionAt(const CPoint& where)
{
    int n = count();
    int64_t k = qlbrowser::hitRow(size, where, n);
    if (k < 0)
        return -1;
    int64_t p = int64_t(relToAbs(scrollPosition)) + k;
    return p < n ? static_cast<int>(p) : -1;
}

bool QLPresetResultList::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    (void)where;
    if (!isVisible())
        return false;
    float h14 = static_cast<float>(size.bottom - size.top) / 14.0f;
    // A list that is shorter than the view has nothing to scroll, so the wheel event is reported
    // as not handled.
    if (static_cast<float>(count()) < h14)
        return false;
    scrollPosition =
        qlbrowser::wheelPosition(relToAbs(scrollPosition), distance, buttons, static_cast<float>(count()) - h14);
    setDirty(true);
    return true;
}

CMouseEventResult QLPresetResultList::onMouseDown(CPoint& where, const long& buttons)
{
    (void)buttons;
    if (!isVisible() || !size.pointInsideInclusive(where) || !getMouseEnabled())
        return kMouseEventNotHandled;
    int p = positionAt(where);
    if (p < 0)
        return kMouseEventHandled;
    mouseDownPoint = where;
    // Only the preset is remembered here; the selection changes on release. onMouseUp compares
    // against this preset to tell a click from a press that ended on a different row.
    pressedPreset = static_cast<int>(storage->sortedByName[static_cast<size_t>(p)]);
    return kMouseEventHandled;
}

CMouseEventResult QLPresetResultList::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!isVisible() || !getMouseEnabled() || buttons == 0)
        return kMouseEventNotHandled;
    // The first move away from the press point starts the drag. If the press hit no row,
    // pressedPreset is normally -1 and no drag begins.
    if (where.x != mouseDownPoint.x || where.y != mouseDownPoint.y)
        draggedPreset = pressedPreset;
    return kMouseEventHandled;
}

CMouseEventResult QLPresetResultList::onMouseUp(CPoint& where, const long& buttons)
{
    (void)buttons;
    bool inside = size.pointInsideInclusive(where);
    // A drag released outside the list is offered to the program-change list. This must come
    // before draggedPreset is cleared at the end, so that the receiver can still see which preset
    // is being dropped.
    if (!inside && draggedPreset >= 0 && browserView) {
        if (browserView->prgChangeList)
            browserView->prgChangeList->notify(this, "drop");
        browserView->setDirty(true);
    }
    if (isVisible() && inside && getMouseEnabled()) {
        int p = positionAt(where);
        if (p >= 0) {
            // The row under the release becomes the selection, but the listener is told only when
            // it is the preset that was pressed. The value passed on is the preset's index, not
            // its row.
            storage->selectedPosition = p;
            unsigned preset = storage->sortedByName[static_cast<size_t>(p)];
            value = static_cast<float>(preset);
            if (static_cast<int>(preset) == pressedPreset && listener)
                listener->valueChanged(this);
        }
    }
    pressedPreset = -1;
    draggedPreset = -1;
    return kMouseEventHandled;
}

void QLPresetResultList::draw(CDrawContext* context)
{
    if (!isVisible() || !storage)
        return;
    if (!pictureFont) {
        context->setFont(kSystemFont, 12, -1);
        context->setFontColor(kWhiteCColor);
    }
    const int n = count();
    const int visibleRows = rows();
    const int first = relToAbs(scrollPosition);
    const CCoord left = size.left, right = size.right, top = size.top, bottom = size.bottom;

    for (int k = 0; k < visibleRows; ++k) {
        CCoord rowTop = top + kRowHeight * k;
        if (rowTop + kRowHeight > bottom)
            break;
        // The parity is taken from the row in the whole list, so stripes move with their rows
        // while scrolling. With first row 3, the second visible row is row 4 and gets the stripe.
        if ((int64_t(first) + k) % 2 == 0)
            qlbrowser::drawStripe(context, stripeBitmap, left + 3, right, rowTop, rowTop + kRowHeight);
    }
    for (int k = 0; k < visibleRows && first + k < n; ++k) {
        int p = first + k;
        CCoord rowTop = top + kRowHeight * k;
        CCoord rowBottom = rowTop + kRowHeight;
        if (rowBottom > bottom)
            break;
        unsigned preset = storage->sortedByName[static_cast<size_t>(p)];
        // An index without a description leaves its row blank, and the rows after it keep their
        // places.
        if (preset >= storage->descriptionCount)
            continue;
        const QLPresetDescription& d = storage->descriptions[preset];
        std::string name = qlbrowser::shownName(d.name);
        // Drawn before the texts so that they lie on top of it, and only when the three images are
        // present.
        if (p == storage->selectedPosition && highlightLeft && highlightMiddle && highlightRight)
            drawLeftMiddleRight(context, highlightLeft, highlightMiddle, highlightRight,
                                CRect(left, rowTop, right, rowBottom));
        CRect nameRect(left + 4, rowTop + 1, left + 124, rowBottom + 1);
        CRect authorRect(left + 124, rowTop + 1, left + 198, rowBottom + 1);
        if (pictureFont) {
            pictureFont->draw(context, nameRect, name.c_str(), 0, false, true);
            pictureFont->draw(context, authorRect, d.author.c_str(), 0, false, true);
        } else {
            context->drawString(name.c_str(), nameRect, false, kLeftText);
            context->drawString(d.author.c_str(), authorRect, false, kLeftText);
        }
        if (ratingBitmap) {
            // The rating picks a band of the bitmap, 14 high for each step: rating 3 starts at y
            // 42. The 64 bit product is clamped, so an extreme rating cannot overflow the
            // coordinate.
            CCoord band = clampCoord(int64_t(14) * static_cast<unsigned>(d.rating));
            ratingBitmap->draw(context, CRect(left + 198, rowTop, left + 258, rowBottom), CPoint(0, band));
        }
    }
}
