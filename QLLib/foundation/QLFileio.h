#pragma once
// Files, folders and paths: the folder listing QLFileio with its whole-file
// helpers, and the path functions every subsystem uses.
//
// Paths use '/'; the functions that look for the last separator also accept '\\'.
// The char* path functions edit their argument in place and the caller provides
// room for any added text; the std::string functions return new strings.
// None of this is for the audio thread: it does file I/O and allocates.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/macos/Files.h"

class QLFileio {
public:
    static constexpr int kNameLength = 1024;  // bytes per listed name, terminator included

    QLFileio() = default;
    virtual ~QLFileio();
    QLFileio(const QLFileio&) = delete;
    QLFileio& operator=(const QLFileio&) = delete;

    // Lists the folders and regular files of path whose names do not begin with '.',
    // in the order the directory gives them (not sorted), with isDirectory 1 for a
    // folder and 0 for a file. Links and other kinds are skipped. Sets *n and count;
    // returns names (valid until the next scan, deallocfilenames or destruction).
    // A folder that cannot be opened gives 0 entries.
    char** scanfolder(char* path, int* n);
    // Only the regular files. With out null it fills names (isDirectory stays null)
    // and returns names; with out given it appends the names to *out, sets *n and
    // count to their number and returns null (names stays null).
    char** scandir(char* path, int* n, std::vector<std::string>* out);
    // The files scandir lists, in the same order, appended to text one after another,
    // each with its terminator; returns their number (0 when the folder cannot be
    // opened). For a caller that reads every name of a large folder once and keeps few:
    // no kNameLength buffer per name.
    static int listFileNames(const char* path, std::vector<char>& text);
    void deallocfilenames();
    // Volumes are not listed: returns 0 and leaves *n as it is.
    char** scanvolumes(int* n);
    // One of "NO", "wav", "aif", "aiff", "qlk", "qlp", "qls" for i = 0..6; "" otherwise.
    static const char* getFilterStr(unsigned int i);
    static int createdir(char* path);
    static int deletefile(char* path);

    // The size of the file in bytes; 0 when it cannot be opened.
    static int getFileSizeInBytes(const char* path);
    // Reads n bytes from the start of the file. 0 for a null path or buffer, a path
    // shorter than two characters, a file that cannot be opened or one that holds
    // fewer than n bytes; otherwise 1.
    static int readfrompath(const char* path, void* buffer, int n);
    // Writes n bytes as the whole new content of the file: the bytes go to a
    // temporary file in the same folder that replaces the old file only when it is
    // complete. 0 when anything failed (the old file is then untouched), else 1.
    static int writetopath(const char* path, const void* buffer, int n);

    // The home folder ($HOME when set and not empty, else the account's home from the
    // password database; "" only when neither exists), home + "/Desktop", "/tmp/".
    static std::string getPersonalPath();
    static std::string getDesktopPath();
    static std::string getTmpPath();
    // The name of the volume that holds the temporary folder: the last part of the
    // mount point of its file system, "/" for the root file system. 1, or 0 when
    // the folder cannot be examined.
    static int getHDName(std::string& name);

    // count arrays of kNameLength chars: a listed name may be extended in place (the
    // path functions below) up to kNameLength - 1 characters.
    char** names = nullptr;
    unsigned char* isDirectory = nullptr;   // count flags: 1 folder, 0 file
    int count = 0;

private:
    // The name arrays lie side by side in one block of count * kNameLength bytes, made
    // for the entries listed: a folder of thousands of files takes one allocation, not
    // one per name.
    char* nameBlock_ = nullptr;
    void takeListing(const std::vector<char>& text, int entries, const std::vector<unsigned char>* flags);
};

// Appends '/' unless s is null, empty or already ends with '/'; 1 when appended.
int catseperatorifnotthere(char* s);
// Removes one trailing '/'; 1 when removed.
int killseperatorifhere(char* s);
// Cuts s after its last '/' or '\\' (the separator stays); no separator: empty. 0.
int getpathfromfilepath(char* s);
// Replaces s by the text from its last '.' at index 1 or later, dot included
// (separators are not looked at); unchanged when there is none. 0.
int getextension(char* s);
// Replaces s by the file name without folder and extension: the text after the last
// separator up to the next '.' after its first character. Returns s.
char* getfilename(char* s);
// 1 when s ends with ext (case-sensitive, no dot needed) or ext is empty, else 0.
int compareextension(char* s, const char* ext);
// Appends '.' and ext unless ext is empty or s already ends with ext; 1 when appended.
int catextensionifnotthere(char* s, const char* ext);

// The text between the last two separators; the whole path with fewer than two.
std::string getFolderName(const std::string& path);
// From the last '.' to the end, dot included; "" without a dot.
std::string getFileExtension(const std::string& path);
// The text after the last separator; the whole path without one.
std::string getFileNameWithExtension(const std::string& path);
// getFileNameWithExtension cut before its last '.'.
std::string getFileNameWithoutExtension(const std::string& path);

// Entries whose names do not begin with '.': regular files, and folders too when
// withFolders; 0 when the folder cannot be opened.
int getNumEntriesInFolder(const char* path, bool withFolders);

// The classic colon-separated path of a file specification: every folder from the
// volume down to the item, each followed by ':', then the item's name ("Volume:Folder:name");
// a volume's own specification gives its name alone. path must hold kFSSpecPathLength
// bytes: a longer path is cut there, terminator included, so a deep path keeps its
// volume and loses its end. A folder the catalog does not know ends the walk up, and so
// does one met a second time (a loop in a damaged catalog). The name brings at most the
// 63 characters the record holds, whatever its length byte says.
constexpr int kFSSpecPathLength = 256;
void fss2path(char* path, FSSpec* spec);

// Creates a new, empty hidden file beside path (same folder, so a rename onto the
// target is atomic), with the mode an existing file there has, else the usual mode
// for a new file. The target is path itself, or the file it links to. Returns the
// descriptor and stores the temporary and the target names; -1 on failure.
// A target that is a device or fifo is never replaced: its temporary file lies in the
// temporary folder, and qlCommitTempFile writes the bytes into it.
int qlCreateTempBeside(const char* path, std::string& tempPath, std::string& targetPath);
// Puts a complete temporary file in place of its target: renamed over it, or written into
// a device or fifo. The temporary file is gone afterwards; 1, or 0 on failure (a regular
// target then stays as it was).
int qlCommitTempFile(const std::string& tempPath, const std::string& targetPath);
