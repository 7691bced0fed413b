// The option menu's construction, entry list and value rules.
#include "QLLib/gui/QLOptionMenu.h"

#include <cstring>

#include "QLLib/gui/QLControlHelpers.h"
#include "QLLib/gui/QLScrollbar.h"

// The scroll bar and the helper take this menu as their listener, so both are made here and live
// until the destructor.
QLOptionMenu::QLOptionMenu(CRect size, CControlListener* listener, int tag, QLFrame* frame, const char* name,
                           int style)
    : QLControl(size, listener, tag, frame, nullptr), style(style)
{
    controlType = kTypeOptionMenu;
    listColor = MakeCColor(245, 127, 55, 0);
    hoverColor = kWhiteCColor;
    hoverTextColor = kBlackCColor;
    frameColor = kBlackCColor;
    scrollBarColor = kWhiteCColor;
    scrollBarBackColor = kBlackCColor;
    if (name) {
        size_t n = std::strlen(name);
        menuName = new char[n + 2];
        std::memcpy(menuName, name, n + 1);
    }
    // The bar keeps clear of the control's edges: for a size of (0, 0, 100, 200) it gets (87, 19,
    // 98, 182), which is 11 pixels wide.
    CRect barRect(size.right - 13, size.top + 19, size.right - 2, size.bottom - 18);
    scrollBar = new QLScrollbarY(barRect, this, 0, frame, scrollRange, scrollPosition);
    scrollBar->setVisible(false);
    // folderPath exists only with kStyleFolder and is null otherwise; the empty string marks that
    // no folder is set yet.
    if (style & kStyleFolder) {
        folderPath = new char[kFolderPathSize];
        folderPath[0] = 0;
    }
    menuHelper = new QLMenuHelper(CRect(0, 0, 0, 0), this, -1, frame, this);
    textColor = kWhiteCColor;
}

// The order matters: the list is closed while its entries and helper still exist, and only then
// are the sub-menus deleted and the helper released.
QLOptionMenu::~QLOptionMenu()
{
    if (isOpen)
        close(nullptr);
    removeAllEntry();
    // An open list leaves its helper with the frame, which then releases it.
    if (!menuHelper->isAttached())
        menuHelper->forget();
    delete[] menuName;
    delete[] folderPath;
    scrollBar->forget();
    if (listOffscreen)
        listOffscreen->forget();
}

// Bitmaps and fonts are handed over as pointers, so both menus share them afterwards. Style,
// entries and the hover and current list bitmaps stay as they are in the target.
void QLOptionMenu::copyGuiSetinngs(QLOptionMenu* target)
{
    target->listBackground = listBackground;
    target->closedPictureFont = closedPictureFont;
    target->hoverPictureFont = hoverPictureFont;
    target->disabledPictureFont = disabledPictureFont;
    target->listColor = listColor;
    target->hoverColor = hoverColor;
    target->hoverTextColor = hoverTextColor;
    target->frameColor = frameColor;
    target->scrollBarColor = scrollBarColor;
    target->scrollBarBackColor = scrollBarBackColor;
    target->subMenuArrowBitmap = subMenuArrowBitmap;
    target->topMargin = topMargin;
    target->bottomMargin = bottomMargin;
    target->leftMargin = leftMargin;
    target->rightMargin = rightMargin;
    target->rowSpacing = rowSpacing;
    target->drawListFrame = drawListFrame;
    target->textColor = textColor;
    target->pictureFont = pictureFont;
    target->font = font;
    target->fontSize = fontSize;
}

// Every allocated record moves into the new array: pointers travel, texts are copied.
int QLOptionMenu::doAllocate(int n)
{
    // n is the growth, not the new total: capacity 32 with n = 32 gives 64. The added records
    // start with null pointers, which removeAllEntry() relies on when it deletes over the whole
    // capacity.
    QLOptionMenuEntryInfo* grown = new QLOptionMenuEntryInfo[capacity + n];
    for (int i = 0; i < capacity; ++i)
        grown[i] = entries[i];
    delete[] entries;
    entries = grown;
    capacity += n;
    return 1;
}

// Inserts at index, or appends when index is negative, equal to nbEntries or beyond it. Returns 0
// once kMaxEntries is reached, and a null text becomes an empty one.
int QLOptionMenu::addEntry(const char* text, int index, bool heading)
{
    if (nbEntries >= kMaxEntries)
        return 0;
    if (nbEntries >= capacity)
        doAllocate(32);
    int pos = nbEntries;
    if (index >= 0 && index != nbEntries) {
        if (index < nbEntries) {
            // Runs from the end downwards so that no record is overwritten before it has been
            // moved.
            for (int i = nbEntries; i > index; --i)
                entries[i] = entries[i - 1];
            pos = index;
        }
        // Keeps the same entry selected: with current 2, an insertion at 1 makes it 3.
        if (index <= current)
            ++current;
    }
    // After a shift this slot still holds the pointers of the entry that moved up. They are
    // cleared without a delete, because the moved record now owns those objects.
    QLOptionMenuEntryInfo& e = entries[pos];
    e.subMenu = nullptr;
    e.userEntry = nullptr;
    e.text = text ? text : "";
    e.checked = 0;
    e.enabled = 1;
    e.heading = heading ? 1 : 0;
    ++nbEntries;
    // Turns the -1 left by an emptied list into 0, so the first entry added becomes current.
    if (current < 0 || current >= nbEntries)
        current = 0;
    return 1;
}

// This form can only append. The menu takes over subMenu on success; when 0 is returned, it stays
// with the caller.
int QLOptionMenu::addEntry(QLOptionMenu* subMenu, const char* text)
{
    if (!subMenu || !text)
        return 0;
    if (nbEntries >= capacity)
        doAllocate(32);
    QLOptionMenuEntryInfo& e = entries[nbEntries];
    e.subMenu = subMenu;
    e.userEntry = nullptr;
    e.text = text;
    e.checked = 0;
    e.enabled = 1;
    e.heading = 0;
    ++nbEntries;
    return 1;
}

// pos is worked out before addEntry() raises nbEntries: with 5 entries and index -1 it is 5, the
// slot about to be filled. If adding fails, userEntry is not stored and remains the caller's.
int QLOptionMenu::addUserEntryData(char* text, int index, QLOptionMenuUserEntry* userEntry)
{
    // The position the new entry takes: appended for a negative or too large index.
    int pos = (index < 0 || index > nbEntries) ? nbEntries : index;
    if (!addEntry(text, index, false))
        return 0;
    entries[pos].userEntry = userEntry;
    return 1;
}

int QLOptionMenu::addEntryData(const char* text, int index, int data)
{
    if (!addEntry(text, index, false))
        return 0;
    int i = getIndex(text);
    if (i >= 0) {
        delete entries[i].userEntry;
        entries[i].userEntry = new QLOptionMenuUserEntryLong(data);
    }
    return 1;
}

int QLOptionMenu::removeEntry(int index)
{
    if (index < 0 || index >= nbEntries)
        return 0;
    delete entries[index].subMenu;
    delete entries[index].userEntry;
    for (int i = index; i < nbEntries - 1; ++i)
        entries[i] = entries[i + 1];
    // The last slot still has copies of the pointers that moved down. Left in place, they would be
    // deleted a second time by removeAllEntry().
    entries[nbEntries - 1].subMenu = nullptr;
    entries[nbEntries - 1].userEntry = nullptr;
    --nbEntries;
    // Removing entry 1 with current 3 gives 2, still the same entry. Removing the current entry
    // selects the one before it, or none (-1) if it was entry 0.
    if (index <= current)
        --current;
    if (nbEntries == 0)
        current = -1;
    return 1;
}

// An open sub-menu is closed first because the loop below deletes it. The array itself goes too,
// which getCurrent() recognises by the null pointer.
int QLOptionMenu::removeAllEntry()
{
    if (openSubMenu)
        closeSubMenu(nullptr);
    nbEntries = 0;
    current = -1;
    for (int i = 0; i < capacity; ++i) {
        delete entries[i].subMenu;
        delete entries[i].userEntry;
    }
    delete[] entries;
    entries = nullptr;
    capacity = 0;
    return 1;
}

// A null text changes nothing but still returns 1 for a valid index.
int QLOptionMenu::setEntry(int index, char* text)
{
    if (index < 0 || index >= nbEntries)
        return 0;
    if (text)
        entries[index].text = text;
    return 1;
}

// The buffer must have room for the whole text and its terminator.
int QLOptionMenu::getEntry(int index, char* text)
{
    if (index < 0 || index >= nbEntries)
        return 0;
    if (text)
        std::strcpy(text, entries[index].text.c_str());
    return 1;
}

const char* QLOptionMenu::entryText(int index) const
{
    return index >= 0 && index < nbEntries ? entries[index].text.c_str() : nullptr;
}

int QLOptionMenu::getIndex(const char* text)
{
    if (!text)
        return -1;
    for (int i = 0; i < nbEntries; ++i) {
        if (entries[i].text == text)
            return i;
    }
    return -1;
}

// Unlike getIndex(), skips the fixed entries at the top, so a file that bears the same name as one
// of them is still found at its own place.
int QLOptionMenu::searchEntry(const char* text)
{
    int first = getFirstValidIndex();
    if (!text || nbEntries <= first)
        return -1;
    for (int i = first; i < nbEntries; ++i) {
        if (entries[i].text == text)
            return i;
    }
    return -1;
}

// Each of the four styles puts one fixed entry at the top: save, load and heading together give 3.
int QLOptionMenu::getFirstValidIndex() const
{
    return ((style & kStyleSavePreset) ? 1 : 0) + ((style & kStyleSelectFolder) ? 1 : 0) +
           ((style & kStyleLoadPreset) ? 1 : 0) + ((style & kStylePresetsHeading) ? 1 : 0);
}

int QLOptionMenu::actionEntries() const
{
    return ((style & kStyleSavePreset) ? 1 : 0) + ((style & kStyleLoadPreset) ? 1 : 0);
}

int QLOptionMenu::checkEntry(int index, bool on)
{
    if (index < 0 || index >= nbEntries)
        return 0;
    entries[index].checked = on ? 1 : 0;
    return 1;
}

int QLOptionMenu::enableEntry(int index, bool on)
{
    if (index < 0 || index >= nbEntries)
        return 0;
    entries[index].enabled = on ? 1 : 0;
    return 1;
}

int QLOptionMenu::isCheckEntry(int index)
{
    if (index < 0 || index >= nbEntries)
        return 0;
    return entries[index].checked;
}

// The index is tested before the ticks are cleared, so a bad one leaves them untouched.
int QLOptionMenu::checkEntryAlone(int index)
{
    if (index < 0 || index >= nbEntries)
        return 0;
    for (int i = 0; i < nbEntries; ++i)
        entries[i].checked = 0;
    entries[index].checked = 1;
    return 1;
}

// Entry 0 never answers with its sub-menu: callers count sub-menus from entry 1.
QLOptionMenu* QLOptionMenu::getSubMenu(int index)
{
    if (index <= 0 || index >= nbEntries)
        return nullptr;
    return entries[index].subMenu;
}

QLOptionMenuUserEntry* QLOptionMenu::getUserEntry(int index)
{
    if (index < 0 || index >= nbEntries)
        return nullptr;
    return entries[index].userEntry;
}

// Returns 0 for a bad index, a missing user object or one of another type, so a stored 0 cannot be
// told from no data.
int QLOptionMenu::getUserData(int index)
{
    if (index < 0 || index >= nbEntries)
        return 0;
    auto* data = dynamic_cast<QLOptionMenuUserEntryLong*>(entries[index].userEntry);
    return data ? data->value : 0;
}

bool QLOptionMenu::hasSubmenu() const
{
    for (int i = 0; i < nbEntries; ++i) {
        if (entries[i].subMenu)
            return true;
    }
    return false;
}

// Counts entries with sub-menus opened out one level. For A, a sub-menu of 3 and B, end = 2 gives
// 1 + 3 = 4. With holder set, counting stops in front of it, here at 1; the null test keeps plain
// entries, whose subMenu is null, from ending the count.
int QLOptionMenu::itemsBefore(int end, QLOptionMenu* holder) const
{
    int count = 0;
    for (int i = 0; i < nbEntries && i < end; ++i) {
        if (holder && entries[i].subMenu == holder)
            break;
        count += entries[i].subMenu ? entries[i].subMenu->getNbEntries() : 1;
    }
    return count;
}

int QLOptionMenu::getAbsoluteIndex(QLOptionMenu* subMenu)
{
    return itemsBefore(nbEntries, subMenu);
}

// The index must be valid. A line is "-" alone or any text that begins with "-T".
bool QLOptionMenu::isSeparator(int index) const
{
    const std::string& t = entries[index].text;
    return t == "-" || t.compare(0, 2, "-T") == 0;
}

void QLOptionMenu::setValue(float value)
{
    QLControl::setValue(value);
    // A negative index leaves current alone. There is no upper check, so current can be nbEntries
    // or more; draw() also counts it through the sub-menus.
    int index = qlTruncInt(value);
    if (index >= 0) {
        current = index;
        setDirty(true);
    }
}

int QLOptionMenu::setCurrent(int n, bool byIndex)
{
    if (n < 0 || n >= nbEntries)
        return 0;
    if (byIndex) {
        if (entries[n].text == "-")
            return 0;
        current = n;
    } else {
        // Here n counts entries without separators: in A, "-", B, n = 1 selects index 2. If n
        // exceeds their number, the last entry is taken.
        int count = 0;
        int found = nbEntries - 1;
        for (int i = 0; i < nbEntries; ++i) {
            if (!isSeparator(i))
                ++count;
            if (count > n) {
                found = i;
                break;
            }
        }
        current = found;
    }
    setDirty(true);
    return 1;
}

int QLOptionMenu::getCurrent(char* text, bool byIndex)
{
    if (!entries) {
        if (text)
            std::strcpy(text, "Empty");
        current = -1;
        return -1;
    }
    if (current < 0)
        return -1;
    int result = current;
    // The reverse of setCurrent() without byIndex: in A, "-", B, current 2 gives 1.
    if (!byIndex) {
        result = 0;
        for (int i = 0; i < current && i < nbEntries; ++i) {
            if (!isSeparator(i))
                ++result;
        }
    }
    // When current lies past the list, the index is returned but the buffer stays unwritten.
    if (text && current < nbEntries)
        std::strcpy(text, entries[current].text.c_str());
    return result;
}

int QLOptionMenu::setCurrent(const char* text)
{
    if (nbEntries == 0 || !text)
        return 0;
    int i = getIndex(text);
    if (i < 0)
        return 0;
    current = i;
    return 1;
}

void QLOptionMenu::fillByVector(std::vector<std::string>& texts)
{
    removeAllEntry();
    for (size_t i = 0; i < texts.size(); ++i)
        addEntry(texts[i].c_str(), (int)i, false);
}

// Every output pointer may be null; fontName needs room for the font's name.
void QLOptionMenu::getFont(char* fontName, int* size, CColor* listColour, CColor* textColour)
{
    if (fontName)
        std::strcpy(fontName, font ? font->getName() : "ArialMT");
    if (size)
        *size = fontSize;
    if (listColour)
        *listColour = listColor;
    if (textColour)
        *textColour = textColor;
}

int QLOptionMenu::getVirtualHeight()
{
    return listRect.getHeight() - topMargin - bottomMargin;
}

// Rectangles that merely touch count as overlapping. The closed control alone is tested, since the
// open list belongs to the helper.
bool QLOptionMenu::checkUpdate(const CRect& update) const
{
    return update.left <= size.right && size.left <= update.right && update.top <= size.bottom &&
           size.top <= update.bottom;
}
