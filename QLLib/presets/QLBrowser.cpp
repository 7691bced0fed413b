/*
 * Maintains a file tree as one flat, doubly linked list of rows, in which nesting shows only
 * through each row's level and position. scandevices builds the roots, foldout reads a folder from
 * disk and splices its entries in below it, sortContents puts them in display order, and unfold
 * deletes them again. getpath and openbranch translate between rows and paths by following the
 * list backwards and forwards. Every insertion or deletion must keep prev, next and itemCount in
 * step, and row pointers end with clear, unfold or filterall when these delete the row.
 */
#include "QLLib/presets/QLBrowser.h"

#include <algorithm>
#include <cstring>

#include "QLLib/foundation/QLFileio.h"
#include "QLLib/foundation/QLMessageBox.h"

namespace {

// Returns a new[] copy that ~QLItem frees with delete[]. A null text becomes an empty one, so the
// result is never null.
char* copyText(const char* s)
{
    size_t n = s ? std::strlen(s) : 0;
    char* t = new char[n + 1];
    if (n)
        std::memcpy(t, s, n);
    t[n] = 0;
    return t;
}

// Only ASCII letters change, for example a (97) to A (65); bytes of 128 and above pass through, so
// the order does not depend on the locale.
inline unsigned char upperByte(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

inline bool isFolder(const QLItem* r) { return (r->state & kQLItemFolder) != 0; }
// A file is any row without the folder bit; kQLItemFile itself is not tested.
inline bool isFile(const QLItem* r) { return !isFolder(r); }

// Deepest level a folder can have sub-folders below it.
constexpr unsigned kMaxLevel = 255;
// Longest component openbranch follows, and the reach of its first component.
constexpr size_t kMaxComponent = 256;
constexpr size_t kFirstComponentReach = 64;

}  // namespace

QLItem::QLItem(const char* itemName, QLItemState itemState) : name(copyText(itemName)), state(itemState) {}

QLItem::~QLItem()
{
    delete[] name;
    delete[] realPath;
}

// Equal names give false in both directions, as the sort requires of its comparison.
bool QLItemNameCompareUp(const QLItem* a, const QLItem* b)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a->name ? a->name : "");
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b->name ? b->name : "");
    for (;; ++x, ++y) {
        unsigned char cx = upperByte(*x), cy = upperByte(*y);
        if (cx != cy)
            return cx < cy;  // the terminator 0 puts a prefix first
        if (!cx)
            return false;
    }
}

QLBrowser::~QLBrowser() { clear(); }

void QLBrowser::clear()
{
    QLItem* r = first;
    while (r) {
        // The link is read before the row that holds it is deleted.
        QLItem* n = r->next;
        delete r;
        r = n;
    }
    first = nullptr;
    itemCount = 0;
    selectionStart = 0;
}

void QLBrowser::refresh()
{
    // scandevices does nothing on a filled tree, so the old rows have to go first; all folders are
    // folded in afterwards.
    clear();
    scandevices();
}

// last is the tail of the list, null for the first root, and moves on to the new row, so the
// caller passes the same variable each time. Without a path the row's name serves as its path.
void QLBrowser::appendRoot(const char* rootName, const std::string* path, QLItem*& last)
{
    QLItem* r = new QLItem(rootName, kQLItemFolder);
    if (path) {
        r->state |= kQLItemRealPath;
        r->realPath = copyText(path->c_str());
    }
    r->level = 1;
    if (last) {
        last->next = r;
        r->prev = last;
    } else {
        first = r;
    }
    last = r;
    ++itemCount;
}

void QLBrowser::scandevices()
{
    if (first)
        return;  // roots are built into an empty tree only
    QLItem* last = nullptr;
    std::string desktop = QLFileio::getDesktopPath();
    std::string home = QLFileio::getPersonalPath();
    // The two roots with a real path come first; openbranch relies on this, as its first loop
    // stops at the first row without one.
    appendRoot("Desktop", &desktop, last);
    appendRoot("Eigene Dateien", &home, last);
    QLFileio io;
    int n = 0;
    char** volumes = io.scanvolumes(&n);
    if (volumes) {
        for (int i = 0; i < n; ++i)
            appendRoot(volumes[i], nullptr, last);
    }
}

// Walks from the first row, so the cost grows with the index; null for an index past the last row.
QLItem* QLBrowser::getItem(unsigned index)
{
    if (index >= itemCount)
        return nullptr;
    QLItem* r = first;
    for (unsigned i = 0; r && i < index; ++i)
        r = r->next;
    return r;
}

// The row is found by index alone and the QLItem argument is ignored. On 0, level is left
// untouched.
int QLBrowser::getItemAndLevel(unsigned char* level, QLItem*, unsigned index)
{
    QLItem* r = getItem(index);
    if (!r)
        return 0;
    if (level)
        *level = r->level;
    return 1;
}

QLItem* QLBrowser::hit(unsigned index)
{
    QLItem* r = getItem(index);
    if (!r)
        return nullptr;
    if (isFolder(r)) {
        // Folding changes only rows below this one, so index still names the folder afterwards.
        selectionStart = selectionEnd = index;
        if (r->state & kQLItemOpen)
            unfold(r);
        else
            foldout(r);
        return nullptr;
    }
    // The range may run upwards, since hitshift moves only its end. A click inside it keeps it:
    // with 7 and 3, row 5 leaves both alone, while row 9 makes the selection 9 to 9.
    unsigned lo = std::min(selectionStart, selectionEnd);
    unsigned hi = std::max(selectionStart, selectionEnd);
    if (index < lo || index > hi)
        selectionStart = selectionEnd = index;
    return r;
}

// selectionStart stays as the anchor. Folders are returned like files and are not folded in or
// out.
QLItem* QLBrowser::hitshift(unsigned index)
{
    QLItem* r = getItem(index);
    if (!r)
        return nullptr;
    selectionEnd = index;
    return r;
}

void QLBrowser::foldout(QLItem* folder)
{
    if (!folder || isFile(folder) || (folder->state & kQLItemOpen))
        return;
    // The flag is set before the early returns, so a folder that folds out empty still counts as
    // open and the next click folds it in.
    folder->state |= kQLItemOpen;
    // A sub-folder would need level 256, which an unsigned char cannot hold.
    if (folder->level >= kMaxLevel)
        return;  // no deeper levels: the folder folds out empty
    char path[kPathSize];
    getpath(folder, path);
    if (!path[0])
        return;  // a path too long to build folds out empty
    QLFileio io;
    int n = 0;
    char** names = io.scanfolder(path, &n);
    QLItem* after = folder;
    QLItem* oldNext = folder->next;
    for (int i = 0; names && i < io.count; ++i) {
        bool dir = io.isDirectory && io.isDirectory[i];
        QLItem* r = new QLItem(names[i], dir ? kQLItemFolder : kQLItemFile);
        r->level = static_cast<unsigned char>(dir ? folder->level + 1 : folder->level);
        after->next = r;
        r->prev = after;
        after = r;
        ++itemCount;
    }
    // Joins the new rows to what followed the folder; with no entries, after is still the folder
    // and the list is as before.
    after->next = oldNext;
    if (oldNext)
        oldNext->prev = after;
    // The rows were linked in the order of the scan; this gives them display order. The extension
    // filter is not applied here, only in filterall.
    fastsort(folder);
}

void QLBrowser::unfold(QLItem* folder)
{
    if (!folder)
        return;
    folder->state &= static_cast<QLItemState>(~kQLItemOpen);
    QLItem* r = folder->next;
    // Files carry the level of their parent, hence the two tests. For a folder at level 2, folders
    // from level 3 and files from level 2 go, nested contents included; a folder at level 2 or a
    // file at level 1 ends the loop. On a folder that is already folded in nothing matches.
    while (r && ((isFolder(r) && r->level > folder->level) || (isFile(r) && r->level >= folder->level))) {
        QLItem* n = r->next;
        delete r;
        --itemCount;
        r = n;
    }
    folder->next = r;
    if (r)
        r->prev = folder;
}

// Cuts the contents into blocks, sorts sub-folders and files separately by the name of the head
// row, then links the blocks up again. Rows are moved, never copied, so pointers to them stay
// valid.
void QLBrowser::sortContents(QLItem* folder)
{
    if (!folder || isFile(folder))
        return;
    const unsigned L = folder->level;
    // Blocks of rows: a sub-folder with whatever it holds when open, or one file.
    struct Block {
        QLItem* head;
        QLItem* tail;
    };
    std::vector<Block> folders, files;
    QLItem* r = folder->next;
    while (r) {
        if (isFolder(r) && r->level <= L)
            break;
        if (isFile(r) && r->level < L)
            break;
        Block b{r, r};
        if (isFolder(r) && r->level == L + 1) {
            QLItem* t = r->next;
            // Takes in everything below the sub-folder. With L 1, a sub-folder at level 2 keeps
            // the files at level 2 and the folders from level 3 that follow it; a file at level 1
            // belongs to the sorted folder and ends the block.
            while (t && ((isFolder(t) && t->level > L + 1) || (isFile(t) && t->level > L))) {
                b.tail = t;
                t = t->next;
            }
            folders.push_back(b);
        } else if (isFile(r) && r->level == L) {
            files.push_back(b);
        } else {
            // A row that fits neither group (a broken tree): keep it in place
            // with the folders ahead of it.
            folders.push_back(b);
        }
        r = b.tail->next;
    }
    // The first row beyond the contents, or null; the last block is joined to it at the end.
    QLItem* end = r;
    auto byName = [](const Block& a, const Block& b) { return QLItemNameCompareUp(a.head, b.head); };
    std::stable_sort(folders.begin(), folders.end(), byName);
    std::stable_sort(files.begin(), files.end(), byName);
    QLItem* last = folder;
    for (auto* group : {&folders, &files}) {
        for (const Block& b : *group) {
            // Only links between blocks are rewritten; those inside an open sub-folder's block
            // stay as they are.
            last->next = b.head;
            b.head->prev = last;
            last = b.tail;
        }
    }
    last->next = end;
    if (end)
        end->prev = last;
    checkChain();
}

void QLBrowser::sort(QLItem* folder) { sortContents(folder); }

void QLBrowser::fastsort(QLItem* folder) { sortContents(folder); }

// Unlinks and deletes this one row, so the caller must have read its next pointer beforehand.
void QLBrowser::deleteRow(QLItem* row)
{
    if (row->prev)
        row->prev->next = row->next;
    else
        first = row->next;
    if (row->next)
        row->next->prev = row->prev;
    delete row;
    --itemCount;
}

void QLBrowser::filterall()
{
    if (!foldersOnly && extensions.empty())
        return;
    if (!first)
        return;
    // The first row is a root folder, so the search for files can start behind it.
    QLItem* r = first->next;
    while (r) {
        QLItem* n = r->next;
        if (isFile(r)) {
            bool keep = false;
            // foldersOnly takes precedence: the endings are not looked at and every file row goes.
            if (!foldersOnly) {
                for (const std::string& ext : extensions) {
                    if (compareextension(r->name, ext.c_str())) {
                        keep = true;
                        break;
                    }
                }
            }
            if (!keep)
                deleteRow(r);
        }
        r = n;
    }
}

// Compares each row with its successor's prev link; it reports a mismatch but repairs nothing.
void QLBrowser::checkChain()
{
    for (QLItem* r = first; r; r = r->next) {
        if (r->next && r->next->prev != r) {
            QLMSGBOX("realtimeAssertion in %s %d", "../QLLib/QLBrowser", 310);
            return;
        }
    }
}

int QLBrowser::haschainerror()
{
    checkChain();
    return 0;
}

void QLBrowser::getpath(QLItem* item, char* path)
{
    if (!item || !path)
        return;
    checkChain();
    const bool file = isFile(item);
    // k is the number of path components: a folder's level, or one more for a file, which shares
    // its parent's level.
    unsigned k = item->level + (file ? 1u : 0u);
    std::vector<const QLItem*> components(k + 1, nullptr);  // 1-based
    components[k] = item;
    unsigned found = k;
    // Going backwards, the first folder with a level below the last one found is its parent;
    // siblings and their contents are not below it and are passed over. For a file at level 2, k
    // is 3, and the walk takes the nearest folder at level 2 or less, then the root at level 1.
    for (QLItem* r = item->prev; r && found > 1; r = r->prev) {
        if (isFolder(r) && r->level < found) {
            --found;
            components[found] = r;
        }
    }
    const QLItem* root = components[found];
    std::string text = ((root->state & kQLItemRealPath) && root->realPath) ? root->realPath : root->name;
    text += '/';
    for (unsigned c = found + 1; c <= k; ++c) {
        text += components[c]->name;
        text += '/';
    }
    // Every component was given a slash; a file drops its last one. Root /A, folder B and file c
    // give /A/B/c, while B itself gives /A/B/.
    if (file && !text.empty())
        text.pop_back();
    if (text.size() >= kPathSize) {
        path[0] = 0;  // refused rather than cut: a cut path names another file
        return;
    }
    std::memcpy(path, text.c_str(), text.size() + 1);
}

// An index past the last row leaves the buffer untouched.
void QLBrowser::getpath(unsigned index, char* path)
{
    QLItem* r = getItem(index);
    if (r)
        getpath(r, path);
}

int QLBrowser::openbranch(char* path)
{
    if (!first || !path || !path[0])
        return 0;
    for (QLItem* r = first; r && (r->state & kQLItemRealPath); r = r->next) {
        if (r->realPath && std::strcmp(r->realPath, path) == 0)
            return 0;
    }
    QLItem* current = first;
    unsigned index = 0;
    unsigned passed = 0;
    size_t pos = 0;
    char component[kMaxComponent + 1];
    while (path[pos]) {
        // A component: its first character always belongs to it, the rest runs
        // up to the next '/'.
        size_t len = 0;
        bool stop = false;
        // Because the first character is taken unchecked, a leading slash stays in the component:
        // /a/b is split into /a and b.
        do {
            if (len >= kMaxComponent || (passed == 0 && pos >= kFirstComponentReach)) {
                stop = true;
                break;
            }
            component[len++] = path[pos++];
        } while (path[pos] && path[pos] != '/');
        if (stop)
            return static_cast<int>(index);
        component[len] = 0;
        if (path[pos] == '/')
            ++pos;
        QLItem* r = current->next;
        unsigned i = index + 1;
        for (; r; r = r->next, ++i) {
            ++passed;
            if (isFolder(r) && std::strcmp(r->name, component) == 0)
                break;
        }
        if (!r)
            return itemCount ? static_cast<int>(itemCount - 1) : 0;
        // The contents appear directly below r, where the search for the next component begins; a
        // folder already open is left as it is.
        foldout(r);
        current = r;
        // index follows current, so that index + 1 numbers the row current->next in the next
        // round.
        index = i;
    }
    return static_cast<int>(index);
}
