/*
 * Keeps two lists, the folders below the stored preset root and the presets of one folder, in step
 * with the preset the plug-in object holds. Clicks arrive in valueChanged, which moves a
 * selection, rescans a folder or loads a file through the plug-in. On each drawing pass, update
 * compares the plug-in's bank, program and name with shownBank, shownProgram and the name display,
 * and moves the lists where they differ. Folder rows are numbered like the plug-in's banks, so a
 * bank index serves directly as a row. A folder must be selected before its presets are scanned,
 * because scanFolder compares the selected row with shownBank.
 */
#include "plugin/editor/QLVYR2Browser.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "QLLib/foundation/QLFileio.h"
#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/foundation/QLString.h"
#include "QLLib/gui/QLButton.h"
#include "QLLib/gui/QLDisplay.h"
#include "QLLib/gui/QLEditorBase.h"
#include "QLLib/gui/QLFrame.h"
#include "QLLib/gui/QLPictureFont.h"
#include "QLLib/gui/QLScrollbar.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace {

// The folder icon is drawn 14 pixels square, exactly one row high, so entryDrawFolder's icon size
// has to change together with this.
constexpr int kRowHeight = 14;
constexpr char kExtension[] = "vyr";
constexpr char kInitFolder[] = "Quarnelight A";
constexpr char kInitFile[] = "Init.vyr";

// The preset root; false when none is stored.
bool presetRoot(std::string& root)
{
    char text[512] = {};
    if (!getkeyvalue("presetpath0", text))
        return false;
    root = text;
    return true;
}

// An empty path stays empty instead of turning into "/", and a path that already ends in "/" is
// left alone, so roots stored with or without the slash give the same result.
void addSeparator(std::string& path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
}

// Gives callees that take a plain char pointer a buffer of their own to write to. For "ab" it
// holds a, b, 0, 0; if the first zero is overwritten with "/", the second still ends the string.
std::vector<char> writable(const std::string& text)
{
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back(0);
    copy.push_back(0);  // room for a separator a callee may append
    return copy;
}

// The list redraws its rows and the frame redraws the list.
void changed(QLListView* list)
{
    list->redraw = 1;
    list->setDirty(true);
}

// Only marks the row: it neither scans nor loads, and takes -1 for no selection. Callers do the
// scanning or loading in the order they need.
void select(QLListView* list, int index)
{
    list->selected = index;
    changed(list);
}

// Signed, because selected can be -1. Where a caller casts both sides to unsigned, -1 becomes the
// largest value and one comparison rejects it along with rows past the end.
int count(const QLListView* list) { return (int)list->detail->entries.size(); }

struct ButtonRow {
    int tag;
    int x, y;
    int bitmap;
    int marginX, marginY;
};
// Created and added in this order: random, init, save, previous, next.
const ButtonRow kButtons[] = {
    {QLVYR2Browser::kTagRandom, 89, 20, 1006, 0, 2},   {QLVYR2Browser::kTagInit, 123, 20, 1003, 0, 2},
    {QLVYR2Browser::kTagSave, 157, 20, 1007, 1, 2},    {QLVYR2Browser::kTagPrevious, 21, 20, 1005, 0, 3},
    {QLVYR2Browser::kTagNext, 55, 20, 1004, 2, 3},
};

}  // namespace

QLVYR2Browser::QLVYR2Browser(CRect rect, CControlListener* listener, int tag, QLFrame* frame)
    : QLViewContainer(rect, listener, tag, frame)
{
    // Null when there is no frame or its plug-in is of another type. The browser then still lists
    // folders and presets, and the methods that use the plug-in are guarded by a check for null.
    plugin = frame ? dynamic_cast<QLZarOvodiv*>(frame->plugin) : nullptr;
    QLEditorBase* editor = frame ? frame->getQLEditor() : nullptr;
    auto bitmap = [editor](int id) { return editor ? editor->getBmp(id) : nullptr; };

    folderList = new QLListView(CRect(0, 0, 149, 98), this, kTagFolderList, frame, false);
    addControl(folderList, 24, 45);
    presetList = new QLListView(CRect(0, 0, 150, 266), this, kTagPresetList, frame, false);
    addControl(presetList, 23, 153);
    for (QLListView* list : {folderList, presetList}) {
        list->setupScrollBar(10, bitmap(1020), bitmap(1019), bitmap(1016));
        list->trackBitmap = bitmap(list == folderList ? 1017 : 1015);
        list->trackOffset = 8;
    }

    // Entry 2 draws ordinary rows and entry 5 the selected one; the row drawers skip their text
    // when the font is null.
    QLPictureFont** fonts = editor ? editor->getQLPictureFontArray() : nullptr;
    pictureFont = fonts ? fonts[2] : nullptr;
    selectedEntryFont = fonts ? fonts[5] : nullptr;
    folderImage = bitmap(1009);

    folderList->detail->setEntryHeight(kRowHeight);
    folderList->detail->entryDraw = entryDrawFolder;
    presetList->detail->setEntryHeight(kRowHeight);
    presetList->detail->entryDraw = entryDrawPreset;
    for (QLListView* list : {folderList, presetList}) {
        // The list hands this pointer back as the drawers' user argument, which is how those free
        // functions reach the selection, the fonts and the folder image.
        list->detail->entryDrawData = this;
        list->flags |= kDrawBitmap;
        list->setBackground(bitmap(list == folderList ? 1012 : 1013));
    }

    // Held until the name has been read at the end of the constructor, so that bank, program and
    // name belong to the same preset.
    if (plugin)
        plugin->holdBanks();
    shownBank = plugin ? plugin->bankIndex : 0;
    shownProgram = plugin ? plugin->getProgram() : 0;

    // Folders come first: getFolderPath builds its path from the rows this call fills in.
    scanFolder(nullptr);
    select(folderList, shownBank);
    std::string path;
    if (getFolderPath(path, folderList->selected)) {
        scanFolder(path.c_str());
    } else {
        // The current bank has no folder row, or no root is stored. Fall back to the first folder;
        // if there is none either, the preset list stays empty.
        presetList->checkScrollbarVisibility();
        select(folderList, 0);
        if (getFolderPath(path, 0))
            scanFolder(path.c_str());
    }

    for (const ButtonRow& row : kButtons) {
        QLButton* button = new QLButton(CRect(0, 0, 16, 16), this, row.tag, frame, nullptr, false,
                                        QLButton::kModeMomentary);
        button->setBackground(bitmap(row.bitmap));
        button->mouseMarginX = row.marginX;
        button->mouseMarginY = row.marginY;
        button->setViewSize(CRect(0, 0, 16, 16));
        addControl(button, row.x, row.y);
    }

    nameDisplay = new QLDisplay(CRect(0, 0, 148, 15), this, kTagName, frame, const_cast<char*>(""), false);
    nameDisplay->pictureFont = fonts ? fonts[1] : nullptr;
    nameDisplay->showValue = 0;
    nameDisplay->shortenText = 1;
    addControl(nameDisplay, 23, 6);
    if (plugin)
        nameDisplay->setstr(plugin->programName.c_str());
    if (plugin)
        plugin->releaseBanks();
}

// Replaces what path held. With the root "/p" and a row "Bass" it yields "/p/Bass/"; an index out
// of range returns before path is touched.
int QLVYR2Browser::getFolderPath(std::string& path, int index)
{
    if (index < 0 || index >= count(folderList))
        return 0;
    if (!presetRoot(path))
        return 0;
    addSeparator(path);
    path += folderList->detail->entries[(size_t)index];
    addSeparator(path);
    return 1;
}

void QLVYR2Browser::emptyPresetList()
{
    presetList->detail->entries.clear();
    // The old row number would point at an unrelated preset once another folder's names are filled
    // in.
    presetList->selected = -1;
    presetList->redraw = 1;
    presetList->checkScrollbarVisibility();
    presetList->setDirty(true);
    presetList->detail->scrollPosition = 0.0f;
}

// Both branches clear their list before looking at the disk, so a folder that cannot be read
// leaves an empty list with selection -1. After rebuilding the folder list the caller has to
// select a folder itself.
void QLVYR2Browser::scanFolder(const char* path)
{
    QLFileio io;
    int n = 0;
    if (!path) {
        folderList->detail->entries.clear();
        folderList->selected = -1;
        folderList->redraw = 1;
        folderList->checkScrollbarVisibility();
        std::string root;
        if (!presetRoot(root))
            return;
        std::vector<char> folder = writable(root);
        char** names = io.scanfolder(folder.data(), &n);
        if (!names || n <= 0)
            return;
        // As listed, unsorted: the plug-in object numbers its banks the same way.
        for (int i = 0; i < n; ++i) {
            if (!io.isDirectory || io.isDirectory[i] != 1)
                continue;
            folderList->detail->entries.emplace_back(names[i]);
            folderList->redraw = 1;
            folderList->checkScrollbarVisibility();
        }
        return;
    }

    emptyPresetList();
    std::vector<char> folder = writable(path);
    char** names = io.scanfolder(folder.data(), &n);
    for (int i = 0; names && i < n; ++i) {
        if (io.isDirectory && io.isDirectory[i] == 1)
            continue;
        // "vyr" as the last three characters, whatever precedes them; the last four go.
        // Shorter names would leave nothing (or less than nothing) to show.
        const size_t length = std::strlen(names[i]);
        if (length < 4 || std::strcmp(names[i] + length - 3, kExtension) != 0)
            continue;
        // "Lead.vyr" has 8 characters, of which the first 8 - 4 are kept: "Lead".
        // loadCurrentSelectedPreset puts the extension back.
        presetList->detail->entries.emplace_back(names[i], length - 4);
        presetList->redraw = 1;
        presetList->checkScrollbarVisibility();
    }
    // The remembered program means something only in the folder of the shown bank; in another
    // folder nothing is selected until a caller or a click picks a row.
    if (folderList->selected == shownBank)
        select(presetList, shownProgram);
}

int QLVYR2Browser::loadCurrentSelectedPreset()
{
    std::string path;
    if (!getFolderPath(path, folderList->selected))
        return 0;
    // Also catches selection -1, which an empty or newly listed folder leaves behind.
    if ((unsigned)presetList->selected >= (unsigned)count(presetList))
        return 0;
    // Always the extension: the list cut it off every name, also from one that ends in
    // the extension's letters ("Funkyvyr.vyr" is listed as "Funkyvyr").
    path += presetList->detail->entries[(size_t)presetList->selected];
    path += '.';
    path += kExtension;
    if (plugin) {
        std::vector<char> file = writable(path);
        plugin->load(file.data(), 0, nullptr, nullptr);
    }
    // Recorded whether or not the plug-in accepted the file. follow later compares both with the
    // plug-in's own numbers and corrects the lists if they differ.
    shownProgram = presetList->selected;
    shownBank = folderList->selected;
    return 1;
}

// Needs a plug-in object, which update and save check for, and a preset list already scanned for
// its bank. Names are compared whole and case-sensitively.
void QLVYR2Browser::selectByName()
{
    int found = -1;
    const std::vector<std::string>& names = presetList->detail->entries;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == plugin->programName) {
            found = (int)i;
            break;
        }
    select(presetList, found);
}

void QLVYR2Browser::update(CDrawContext* context)
{
    if (plugin) {
        // The program-change worker renames the program: read while it rests.
        plugin->holdBanks();
        // Done before the container draws, so a preset changed from elsewhere shows up in the same
        // pass.
        follow();
        plugin->releaseBanks();
    }
    QLViewContainer::update(context);
}

void QLVYR2Browser::follow()
{
    // The name display doubles as the memory of the last name seen, so the comparison has to come
    // before it is updated at the end. That update also happens while the browser is hidden; a
    // changed bank or program is then picked up on the first pass after it is shown.
    const bool renamed = plugin->programName != nameDisplay->text;
    if (isVisible()) {
        if (shownBank == plugin->bankIndex) {
            // The bank numbers its programs in name order, the list keeps the listing
            // order: another preset can keep the program number, so a new name is
            // followed too.
            if (shownProgram != plugin->getProgram() || renamed) {
                shownProgram = plugin->getProgram();
                selectByName();
                presetList->moveScrollToSelected();
            }
        } else {
            // Both must be set before the scan, which selects a row by the old shownProgram when
            // they agree. selectByName then replaces that row with the one carrying the right
            // name.
            shownBank = plugin->bankIndex;
            select(folderList, shownBank);
            std::string path;
            if (getFolderPath(path, shownBank)) {
                scanFolder(path.c_str());
                selectByName();
                presetList->moveScrollToSelected();
            }
            folderList->moveScrollToSelected();
            shownProgram = plugin->getProgram();
        }
    }
    if (renamed) {
        nameDisplay->setstr(plugin->programName.c_str());
        setDirty(true);
    }
}

void QLVYR2Browser::valueChanged(CControl* control)
{
    const long tag = control->getTag();
    // A momentary button reports on pressing and on releasing; acting on value 0 gives one action
    // per click.
    const bool released = control->getValue() == 0.0f;
    switch (tag) {
    case kTagRandom:
        if (released)
            random();
        break;
    case kTagPrevious:
        if (released)
            step(-1);
        break;
    case kTagNext:
        if (released)
            step(1);
        break;
    case kTagSave:
        if (released)
            save();
        break;
    case kTagInit:
        init();  // on pressing and on releasing
        break;
    case kTagFolderList: {
        std::string path;
        // Clicking a folder just lists its presets. Nothing is loaded until a preset row reports.
        if (getFolderPath(path, folderList->selected))
            scanFolder(path.c_str());
        break;
    }
    case kTagPresetList:
        loadCurrentSelectedPreset();
        break;
    default:
        break;
    }
    setDirty(true);
}

void QLVYR2Browser::random()
{
    const int oldFolder = folderList->selected;
    const int oldPreset = presetList->selected;
    select(folderList, getRandomNumber(0, count(folderList)));
    std::string path;
    if (!getFolderPath(path, folderList->selected)) {
        // The preset list has not been rescanned yet, so restoring the folder row is enough.
        select(folderList, oldFolder);
        return;
    }
    scanFolder(path.c_str());
    select(presetList, getRandomNumber(0, count(presetList)));
    if (loadCurrentSelectedPreset()) {
        presetList->moveScrollToSelected();
        folderList->moveScrollToSelected();
        return;
    }
    // The chosen folder holds no preset: back to where the lists were, showing the
    // presets of that folder again.
    select(folderList, oldFolder);
    // The rescan has to precede the reselection below, because it empties the list and drops its
    // selection.
    if (getFolderPath(path, oldFolder))
        scanFolder(path.c_str());
    else
        emptyPresetList();
    select(presetList, oldPreset);
}

void QLVYR2Browser::step(int direction)
{
    // A preset the plug-in refuses (foreign, newer, cut short) is stepped past: the lists
    // would follow the plug-in back to the preset it still holds, and next or previous
    // could never get beyond it. One round through every folder at most.
    moveSelection(direction);
    // Taken after the first move, so that coming back to this candidate means the whole round has
    // been tried.
    const int firstFolder = folderList->selected, firstPreset = presetList->selected;
    int folderChanges = 0;
    for (;;) {
        std::string wanted;
        const bool listed = getFolderPath(wanted, folderList->selected) &&
                            (unsigned)presetList->selected < (unsigned)count(presetList);
        // The same string loadCurrentSelectedPreset builds, so finding it in presetPath tells that
        // the plug-in took the file. Without a plug-in there is nothing to compare, and the loop
        // ends after one step.
        if (listed)
            wanted += presetList->detail->entries[(size_t)presetList->selected] + "." + kExtension;
        loadCurrentSelectedPreset();
        if (!plugin || (listed && plugin->presetPath == wanted))
            break;
        const int folder = folderList->selected;
        moveSelection(direction);
        if (folderList->selected != folder)
            ++folderChanges;
        // The second test ends the walk even if the first position never comes up again: with 3
        // folders, the fourth change of folder stops it.
        if ((folderList->selected == firstFolder && presetList->selected == firstPreset) ||
            folderChanges > count(folderList))
            break;
    }
    presetList->moveScrollToSelected();
    folderList->moveScrollToSelected();
}

void QLVYR2Browser::moveSelection(int direction)
{
    std::string path;
    if (folderList->selected == -1) {
        select(folderList, 0);
        if (getFolderPath(path, 0))
            scanFolder(path.c_str());
        // Row 0 is set even if the folder turns out empty; loadCurrentSelectedPreset then refuses
        // it as out of range.
        presetList->selected = 0;
    } else if (direction < 0 && presetList->selected - 1 >= 0) {
        presetList->selected -= 1;
    } else if (direction > 0 && (unsigned)(presetList->selected + 1) < (unsigned)count(presetList)) {
        // With nothing selected, -1 + 1 is 0, so "next" starts at the first preset.
        presetList->selected += 1;
    } else {
        const int folders = count(folderList);
        int target = folderList->selected + direction;
        if (target < 0)
            target = folders - 1;
        else if (target >= folders)
            target = 0;
        // With a single folder the target wraps to the folder already selected, so no rescan is
        // needed and the selection wraps inside its list.
        if (target != folderList->selected) {
            select(folderList, target);
            if (getFolderPath(path, target))
                scanFolder(path.c_str());
        }
        // Going back enters a folder at its end: 5 presets give row 4, and an empty folder gives
        // -1.
        presetList->selected = direction < 0 ? count(presetList) - 1 : 0;
    }
    changed(presetList);
}

void QLVYR2Browser::save()
{
    if (!plugin)
        return;
    char extension[] = "vyr";
    char typeName[] = "VYR2";
    plugin->save(nullptr, 0, extension, typeName, nullptr);
    // The user may have made a folder in the dialog.
    scanFolder(nullptr);
    // The rebuilt folder list has no selection, so it is taken from the plug-in's bank again.
    select(folderList, plugin->bankIndex);
    std::string path;
    if (!getFolderPath(path, folderList->selected))
        return;
    scanFolder(path.c_str());
    selectByName();
    presetList->moveScrollToSelected();
    folderList->moveScrollToSelected();
}

// Leaves the lists and the shown numbers alone; the next update notices the new preset and moves
// them.
void QLVYR2Browser::init()
{
    std::string path;
    if (!plugin || !presetRoot(path))
        return;
    addSeparator(path);
    path += kInitFolder;
    addSeparator(path);
    path += kInitFile;
    std::vector<char> file = writable(path);
    plugin->load(file.data(), 0, nullptr, nullptr);
}

int entryDrawFolder(CDrawContext* context, CRect& row, const char* text, int index, QLState, void* user)
{
    QLVYR2Browser* browser = static_cast<QLVYR2Browser*>(user);
    // Copied before the row is shifted, so the icon keeps the left edge while the text starts 20
    // pixels further right.
    const CRect icon(row.left, row.top, row.left + 14, row.top + 14);
    row.left += 20;
    row.top += 2;
    row.right += 2;
    row.bottom += 2;
    const bool selected = index == browser->folderList->selected;
    // The image holds two 14-pixel frames, one above the other; the lower one is for the selected
    // folder.
    if (browser->folderImage)
        browser->folderImage->draw(context, icon, CPoint(0, selected ? 14 : 0));
    if (QLPictureFont* font = selected ? browser->selectedEntryFont : browser->pictureFont)
        font->draw(context, row, text, 0, false, true);
    return 0;
}

int entryDrawPreset(CDrawContext* context, CRect& row, const char* text, int index, QLState, void* user)
{
    QLVYR2Browser* browser = static_cast<QLVYR2Browser*>(user);
    char number[16];
    // Rows count from 0, the printed numbers from 1. The number gets a narrow column of its own,
    // and the name starts 14 pixels from the row's edge.
    std::snprintf(number, sizeof number, "%d", index + 1);
    QLPictureFont* font = index == browser->presetList->selected ? browser->selectedEntryFont : browser->pictureFont;
    if (!font)
        return 0;
    font->draw(context, CRect(row.left + 1, row.top, row.left + 12, row.top + 12), number, 0, false, false);
    row.left += 14;
    font->draw(context, row, text, 0, false, true);
    return 0;
}
