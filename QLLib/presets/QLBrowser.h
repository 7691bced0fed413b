#pragma once
// QLBrowser: the model behind the file-tree browser view. A tree of folders and
// files shown as one list of rows (QLItem), starting from a few roots (the
// desktop, the home folder under the name "Eigene Dateien" and mounted volumes).
// Folders fold out and back in; their contents appear right below them, folders
// first, each group in name order; file rows can be filtered by extension; the
// model builds the full path of any row.
//
// Rows form one doubly linked list in display order: an open folder is followed
// by its sub-folders (each with its own contents when open), then by its files.
// Roots have level 1; the sub-folders of a folder at level L have level L + 1,
// its files level L. The model owns every row.
//
// UI thread only: folding out lists folders on disk and everything allocates.
#include <string>
#include <vector>

// Row state bits.
using QLItemState = unsigned char;
enum : QLItemState {
    kQLItemFile = 1,
    kQLItemFolder = 2,
    kQLItemOpen = 8,      // a folded-out folder
    kQLItemRealPath = 16  // a root that stands for a folder elsewhere (realPath)
};

class QLItem {
public:
    QLItem(const char* name, QLItemState state);
    virtual ~QLItem();
    QLItem(const QLItem&) = delete;
    QLItem& operator=(const QLItem&) = delete;

    QLItem* prev = nullptr;
    QLItem* next = nullptr;
    char* name = nullptr;      // owned
    char* realPath = nullptr;  // owned; only roots that stand for another folder
    unsigned char level = 1;
    QLItemState state = 0;
};

// Name order of rows: a to z compare as A to Z, bytes unsigned, a prefix first.
bool QLItemNameCompareUp(const QLItem* a, const QLItem* b);

class QLBrowser {
public:
    // Size of the path buffers that getpath writes into (terminator included). A
    // path that does not fit is refused: the buffer receives an empty text.
    static constexpr size_t kPathSize = 1024;

    QLBrowser() = default;
    virtual ~QLBrowser();
    QLBrowser(const QLBrowser&) = delete;
    QLBrowser& operator=(const QLBrowser&) = delete;

    void clear();
    void refresh();
    void scandevices();

    QLItem* getItem(unsigned index);
    int getItemAndLevel(unsigned char* level, QLItem* item, unsigned index);
    // A click on a row: folders fold in or out (null), a file row is returned.
    QLItem* hit(unsigned index);
    // A click with the range key: extends the selection to index.
    QLItem* hitshift(unsigned index);

    void foldout(QLItem* folder);
    void unfold(QLItem* folder);
    void sort() {}
    // Sorts a folder's contents; open sub-folders keep their contents with them.
    void sort(QLItem* folder);
    // The same, meant for right after a fold-out.
    void fastsort(QLItem* folder);
    // Removes the file rows the filter rejects (all of them with foldersOnly).
    void filterall();

    // The full path of a row into a buffer of kPathSize bytes: a folder's ends with '/'.
    void getpath(QLItem* item, char* path);
    void getpath(unsigned index, char* path);
    // Folds out the folders named along path; returns the row index reached.
    int openbranch(char* path);
    // Checks the links of the list (a message on the first broken one); 0.
    int haschainerror();

    QLItem* first = nullptr;
    unsigned itemCount = 0;
    unsigned selectionStart = 0;
    unsigned selectionEnd = 0;
    int autoplay = 0;          // kept for the view, not used by the model
    std::vector<std::string> extensions;  // file-name endings that filterall keeps
    int foldersOnly = 0;

private:
    void appendRoot(const char* name, const std::string* realPath, QLItem*& last);
    void checkChain();
    void sortContents(QLItem* folder);
    void deleteRow(QLItem* row);
};
