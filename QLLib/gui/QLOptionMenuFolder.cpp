// Folder, preset and file-choice menus: entries built from a folder on disk,
// file paths of the chosen entry, and stepping through presets across folders.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "QLLib/foundation/QLFileio.h"
#include "QLLib/gui/QLControlHelpers.h"
#include "QLLib/gui/QLOptionMenu.h"

// Whole names, extension included, compared byte by byte through toupper.
bool QL_basenameCompareUp(const std::string& a, const std::string& b)
{
    // When one name is a prefix of the other, the shorter sorts first: "Pad" before "pad2". "Pad"
    // and "pad" give false both ways, so std::sort treats them as equivalent and may leave them in
    // either order.
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // The cast keeps bytes above 127 from reaching toupper as negative values, for which its
        // behaviour is undefined.
        int ca = std::toupper((unsigned char)a[i]);
        int cb = std::toupper((unsigned char)b[i]);
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

namespace {

// A fixed entry placed ahead of the folder's contents. The style flag in bit switches it on,
// bracketed replaces text under kStyleBrackets, and position and heading go to addEntry as they
// are.
struct LeadingEntry {
    int bit;
    const char* text;
    const char* bracketed;
    int position;
    bool heading;
};

const LeadingEntry kLeadingEntries[] = {
    {QLOptionMenu::kStyleSelectFolder, "Select Folder", "[Select Folder]", 0, false},
    {QLOptionMenu::kStyleSavePreset, "Save Preset", "[Save Preset]", 1, false},
    {QLOptionMenu::kStyleLoadPreset, "Load Preset", "[Load Preset]", 2, false},
    {QLOptionMenu::kStylePresetsHeading, "--Presets--", "--Presets--", 3, true},
};

}  // namespace

// Rebuilds the menu from a folder: fixed entries first, then one sub-menu per subfolder
// (kStyleFileChoice) or one entry per file with the right ending. A null path rescans the folder
// already in folderPath, a null ext counts as empty, and a value of -1 leaves scanValue alone.
void QLOptionMenu::ScanFolder(const char* path, const char* ext, int value)
{
    if (value != -1)
        scanValue = value;
    if (!(style & kStyleFolder))
        return;
    // A rescan deletes the sub-menus of the last one: an open list goes first.
    if (isOpen)
        close(nullptr);
    if (path) {
        // A folder that does not fit the buffer (with the '/' added) is not listed at all.
        size_t n = std::strlen(path);
        if (n + 2 > (size_t)kFolderPathSize) {
            folderPath[0] = 0;
        } else {
            std::memcpy(folderPath, path, n + 1);
            catseperatorifnotthere(folderPath);
        }
    }
    removeAllEntry();
    for (const LeadingEntry& e : kLeadingEntries) {
        if (style & e.bit)
            addEntry((style & kStyleBrackets) ? e.bracketed : e.text, e.position, e.heading);
    }
    std::string ending = ext ? ext : "";
    extension = ending;

    if (style & kStyleFileChoice) {
        // The names are copied out and the inner block destroys the QLFileio before the loop below
        // recurses, so nested folders do not keep a listing open at each level.
        std::vector<QLDirHelper> listed;
        {
            QLFileio folder;
            int n = 0;
            folder.scanfolder(folderPath, &n);
            for (int i = 0; i < folder.count; ++i) {
                QLDirHelper h;
                h.dirPath = folderPath;
                h.entryName = folder.names[i];
                h.isDir = folder.isDirectory[i];
                listed.push_back(h);
            }
        }
        for (const QLDirHelper& h : listed) {
            if (!h.isDir)
                continue;
            std::string subPath = h.dirPath + h.entryName;
            auto* sub = new QLOptionMenu(size, asListener(), getTag(), frame, nullptr,
                                         0x3009 | (style & kStyleNoHoverFill));
            // The sub-menu fills itself through this same method. It gets the local copy of the
            // ending, which is valid even when ext was null.
            sub->ScanFolder(subPath.c_str(), ending.c_str(), -1);
            copyGuiSetinngs(sub);
            sub->minListWidth = minListWidth;
            sub->maxListWidth = maxListWidth;
            sub->scrollBarWidth = scrollBarWidth;
            sub->listOffsetX = 0;
            // open adds this offset to its y, so the sub-menu's list starts higher: with fontSize
            // 12 and rowSpacing 4, by 16 pixels.
            sub->listOffsetY = -(fontSize + rowSpacing);
            addEntry(sub, h.entryName.c_str());
        }
        return;
    }

    std::vector<std::string> names;
    {
        QLFileio folder;
        int n = 0;
        folder.scandir(folderPath, &n, &names);
    }
    // Sorting comes before adding, so entry indexes follow the case-blind order and not the order
    // in which the disk returned the names.
    std::sort(names.begin(), names.end(), QL_basenameCompareUp);
    for (const std::string& name : names) {
        // The match is case-sensitive and ext comes without its dot: with "fxp", "Bass.fxp" keeps
        // 8 - 3 - 1 = 4 characters, "Bass". Requiring a name longer than the ending keeps that
        // count from wrapping below zero.
        if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            addEntry(name.substr(0, name.size() - ending.size() - 1).c_str(), -1, false);
    }
}

// Scans the folder of a given file, then selects the file's entry. "presets/Bass.fxp" is cut after
// its last slash, of either kind, to scan "presets/", and "Bass" is looked up among the entries.
void QLOptionMenu::doPathCheck(const char* filePath, char* ext)
{
    std::string file = filePath ? filePath : "";
    size_t cut = file.find_last_of("/\\");
    std::string folder = cut == std::string::npos ? std::string() : file.substr(0, cut + 1);
    ScanFolder(folder.c_str(), ext, -1);
    // Set before the search, so that entry 0 stays selected when no text equals the name.
    setValue(0.0f);
    std::string name = getFileNameWithoutExtension(file);
    for (int i = 0; i < nbEntries; ++i) {
        if (entries[i].text == name) {
            setValue((float)i);
            break;
        }
    }
}

int QLOptionMenu::getFileName(char* name)
{
    if (!name || !(style & kStyleFolder))
        return 0;
    // A selectedPath other than "none" means that a file was picked from a sub-menu or by
    // stepping. Otherwise the truncated value is the index of the entry to read.
    if ((style & kStyleFileChoice) && selectedPath != "none") {
        std::strcpy(name, selectedName.c_str());
        return 1;
    }
    return getEntry(qlTruncInt(getValue()), name);
}

// Writes at most kFolderPathSize bytes, terminator included; a longer path counts as none.
int QLOptionMenu::getFilePath(char* path, const char* ext)
{
    if (!path || !ext || !(style & kStyleFolder))
        return 0;
    std::string result;
    if ((style & kStyleFileChoice) && selectedPath != "none") {
        // A picked file's path is used as stored, and ext plays no part in it.
        result = selectedPath;
    } else {
        const char* text = entryText(qlTruncInt(getValue()));
        if (!text)
            return 0;
        // Folder "presets/", entry "Bass" and ext "fxp" give "presets/Bass.fxp".
        result = folderPath;
        if (result.empty() || result.back() != '/')
            result += '/';
        result += text;
        result += '.';
        result += ext;
    }
    // The length is checked before anything is written, so path is untouched whenever 0 is
    // returned.
    if (result.size() + 1 > (size_t)kFolderPathSize)
        return 0;
    std::memcpy(path, result.c_str(), result.size() + 1);
    return 1;
}

// Takes over the sub-menu's current entry as this menu's selection, so callers set the sub-menu's
// value first. If no path can be built, nothing changes and the listener is not told.
void QLOptionMenu::loadFromSubMenu(QLOptionMenu* sub)
{
    char path[kFolderPathSize];
    if (!sub->getFilePath(path, extension.c_str()))
        return;
    // Remembered so that changePreset can prefer this folder when several have a current entry of
    // the same name.
    presetSubMenu = sub;
    selectedPath = path;
    selectedName = getFileNameWithoutExtension(selectedPath);
    setValue(5.0f);
    if (listener)
        listener->valueChanged(this);
}

// Where changePreset ends up when it finds no neighbour. If there are sub-menus, d is ignored and
// entry 0 of the first one is loaded; a flat list is stepped from the entry named by externalText.
void QLOptionMenu::firstPreset(int d)
{
    for (int i = 0; i < nbEntries; ++i) {
        if (QLOptionMenu* sub = entries[i].subMenu) {
            sub->setValue(0.0f);
            loadFromSubMenu(sub);
            return;
        }
    }
    if (style & kStyleFileChoice)
        return;
    const char* name = (externalText && *externalText) ? *externalText : "";
    const int lead = getFirstValidIndex();
    int c = getIndex(name) + d;
    if (c <= lead)
        c = nbEntries - 1;
    else if (c >= nbEntries)
        c = lead;
    setValue((float)c);
    char path[kFolderPathSize];
    if (getFilePath(path, extension.c_str())) {
        selectedPath = path;
        selectedName = getFileNameWithoutExtension(selectedPath);
    }
    if (listener)
        listener->valueChanged(this);
}

// Steps from the preset named in externalText, crossing into other folders at either end. c is the
// neighbour's index and runs from -1 to the sub-menu's entry count, both of which mean that the
// step left the folder. With folders of 3 and 2 presets, forward from index 2 of the first gives c
// = 3, so index 0 of the second is loaded.
void QLOptionMenu::changePreset(bool forward)
{
    const int d = forward ? 1 : -1;
    const std::string name = (externalText && *externalText) ? *externalText : "";
    int entry = -1;
    QLOptionMenu* sub = nullptr;
    int c = 0;
    for (int i = 0; i < nbEntries; ++i) {
        QLOptionMenu* s = entries[i].subMenu;
        if (!s)
            continue;
        int k = s->getCurrent(nullptr, true);
        const char* text = s->entryText(k);
        if (k >= 0 && text && name == text) {
            entry = i;
            sub = s;
            c = k + d;
            // The folder last loaded from ends the search; among other matches, a later one
            // replaces an earlier one.
            if (s == presetSubMenu)
                break;
        }
    }
    // No sub-menu has the name as its current entry, so each is searched in full and the first
    // that holds it wins.
    if (!sub && nbEntries > 0 && name != "Empty") {
        for (int i = 0; i < nbEntries && !sub; ++i) {
            QLOptionMenu* s = entries[i].subMenu;
            if (!s)
                continue;
            int k = s->getIndex(name.c_str());
            if (k != -1) {
                entry = i;
                sub = s;
                c = k + d;
            }
        }
    }
    if (!sub) {
        firstPreset(d);
        return;
    }
    if (c == -1) {
        QLOptionMenu* target = nullptr;
        // Going back, the nearest earlier sub-menu with entries is taken, at its last entry. Empty
        // ones and plain entries are passed over.
        for (int j = entry - 1; j >= 0 && !target; --j) {
            QLOptionMenu* s = entries[j].subMenu;
            if (s && s->getNbEntries() > 0)
                target = s;
        }
        // With no folder before this one, the search wraps to the end of the menu. A plain entry
        // met on the way hands over to firstPreset.
        for (int j = nbEntries - 1; j >= 0 && !target; --j) {
            QLOptionMenu* s = entries[j].subMenu;
            if (!s) {
                firstPreset(d);
                return;
            }
            if (j == 0 || s->getNbEntries() > 0)
                target = s;
        }
        if (!target) {
            firstPreset(d);
            return;
        }
        target->setValue((float)(target->getNbEntries() - 1));
        loadFromSubMenu(target);
    } else if (c == sub->getNbEntries()) {
        // Going forward, empty sub-menus are skipped but a plain entry ends the search. Past the
        // last folder, firstPreset wraps to the first.
        for (int j = entry + 1; j < nbEntries; ++j) {
            QLOptionMenu* s = entries[j].subMenu;
            if (!s)
                break;
            if (s->getNbEntries() > 0) {
                s->setValue(0.0f);
                loadFromSubMenu(s);
                return;
            }
        }
        firstPreset(d);
    } else {
        sub->setValue((float)c);
        loadFromSubMenu(sub);
    }
}

void QLOptionMenu::changePresetRandom()
{
    // Sub-menus with fewer than two entries are no candidates. If none remain, as in a flat menu,
    // the call changes nothing.
    std::vector<QLOptionMenu*> folders;
    for (int i = 0; i < nbEntries; ++i) {
        if (entries[i].subMenu && entries[i].subMenu->getNbEntries() > 1)
            folders.push_back(entries[i].subMenu);
    }
    if (folders.empty())
        return;
    std::srand((unsigned)std::time(nullptr));
    QLOptionMenu* sub = folders[(size_t)std::rand() % folders.size()];
    int m = std::rand() % sub->getNbEntries();
    char path[kFolderPathSize];
    if (!sub->getFilePath(path, extension.c_str()))
        return;
    setValue((float)m);
    selectedName = sub->entryText(m);
    selectedPath = std::string(sub->folderPath ? sub->folderPath : "") + selectedName + "." + extension;
}
