#include "QLLib/foundation/QLFileio.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/macos/Carbon.h"

namespace {

inline bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Folder (1), regular file (0) or anything else (-1: links, devices, sockets).
int entryKind(const std::string& folder, const struct dirent* e)
{
    switch (e->d_type) {
    case DT_DIR:
        return 1;
    case DT_REG:
        return 0;
    case DT_UNKNOWN: {
        // Some file systems do not fill in the type: ask for it without following links.
        struct stat st;
        std::string full = folder + "/" + e->d_name;
        if (lstat(full.c_str(), &st) != 0)
            return -1;
        if (S_ISDIR(st.st_mode))
            return 1;
        if (S_ISREG(st.st_mode))
            return 0;
        return -1;
    }
    default:
        return -1;
    }
}

// Visits the entries of a folder whose names do not begin with '.', in directory order.
template <typename F>
bool forEachEntry(const char* path, F&& visit)
{
    if (!path)
        return false;
    DIR* dir = opendir(path);
    if (!dir)
        return false;
    std::string folder = path;
    while (struct dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        int kind = entryKind(folder, e);
        if (kind >= 0)
            visit(e->d_name, kind);
    }
    closedir(dir);
    return true;
}

const char kFilterTable[7][5] = {"NO", "wav", "aif", "aiff", "qlk", "qlp", "qls"};

std::atomic<unsigned> tempCounter{0};

}  // namespace

QLFileio::~QLFileio() { deallocfilenames(); }

void QLFileio::deallocfilenames()
{
    if (names) {
        for (int i = 0; i < count; ++i)
            names[i] = nullptr;
        delete[] names;
    }
    delete[] nameBlock_;
    delete[] isDirectory;
    names = nullptr;
    nameBlock_ = nullptr;
    isDirectory = nullptr;
    count = 0;
}

namespace {

// Adds a name, with its terminator, to a listing's text.
void appendName(std::vector<char>& text, int& entries, const char* name)
{
    text.insert(text.end(), name, name + std::strlen(name) + 1);
    ++entries;
}

}  // namespace

void QLFileio::takeListing(const std::vector<char>& text, int entries, const std::vector<unsigned char>* flags)
{
    count = entries;
    names = new char*[entries > 0 ? entries : 1];
    // The names are gathered first, so the block holds exactly the entries listed.
    nameBlock_ = new char[entries > 0 ? static_cast<size_t>(entries) * kNameLength : 1];
    const char* name = text.data();
    for (int i = 0; i < entries; ++i) {
        const size_t length = std::strlen(name);
        names[i] = nameBlock_ + static_cast<size_t>(i) * kNameLength;
        // Names longer than their array are cut, never overrun.
        const size_t kept = length < static_cast<size_t>(kNameLength - 1) ? length : kNameLength - 1;
        std::memcpy(names[i], name, kept);
        names[i][kept] = 0;
        name += length + 1;
    }
    if (flags) {
        isDirectory = new unsigned char[flags->size() ? flags->size() : 1];
        if (!flags->empty())
            std::memcpy(isDirectory, flags->data(), flags->size());
    }
}

char** QLFileio::scanfolder(char* path, int* n)
{
    deallocfilenames();
    std::vector<char> text;
    std::vector<unsigned char> flags;
    int entries = 0;
    forEachEntry(path, [&](const char* name, int kind) {
        appendName(text, entries, name);
        flags.push_back(static_cast<unsigned char>(kind));
    });
    takeListing(text, entries, &flags);
    if (n)
        *n = count;
    return names;
}

int QLFileio::listFileNames(const char* path, std::vector<char>& text)
{
    int entries = 0;
    forEachEntry(path, [&](const char* name, int kind) {
        if (kind == 0)
            appendName(text, entries, name);
    });
    return entries;
}

char** QLFileio::scandir(char* path, int* n, std::vector<std::string>* out)
{
    deallocfilenames();
    if (out) {
        int found = 0;
        forEachEntry(path, [&](const char* name, int kind) {
            if (kind == 0) {
                out->emplace_back(name);
                ++found;
            }
        });
        count = found;
        if (n)
            *n = count;
        return nullptr;
    }
    std::vector<char> text;
    const int entries = listFileNames(path, text);
    takeListing(text, entries, nullptr);
    if (n)
        *n = count;
    return names;
}

char** QLFileio::scanvolumes(int*) { return nullptr; }

const char* QLFileio::getFilterStr(unsigned int i) { return i < 7 ? kFilterTable[i] : ""; }

int QLFileio::createdir(char*) { return 0; }

int QLFileio::deletefile(char*) { return 0; }

int QLFileio::getFileSizeInBytes(const char* path)
{
    if (!path)
        return 0;
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return 0;
    long size = 0;
    if (std::fseek(f, 0, SEEK_END) == 0)
        size = std::ftell(f);
    std::fclose(f);
    if (size < 0)
        return 0;
    return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

int QLFileio::readfrompath(const char* path, void* buffer, int n)
{
    if (!path || !buffer || std::strlen(path) < 2 || n < 0)
        return 0;
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return 0;
    size_t got = std::fread(buffer, 1, static_cast<size_t>(n), f);
    std::fclose(f);
    return got == static_cast<size_t>(n) ? 1 : 0;
}

namespace {

// A device, fifo or socket: such a file is written into, never replaced by a new file.
bool isSpecialFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

bool writeAll(int fd, const unsigned char* p, size_t left)
{
    while (left > 0) {
        ssize_t w = ::write(fd, p, left);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        left -= static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

int qlCreateTempBeside(const char* path, std::string& tempPath, std::string& targetPath)
{
    if (!path || !*path)
        return -1;
    std::string target = path;
    // Saving through a link replaces the file it points to, as writing in place would.
    struct stat lst;
    char resolved[PATH_MAX];
    if (lstat(path, &lst) == 0 && S_ISLNK(lst.st_mode) && realpath(path, resolved))
        target = resolved;
    size_t slash = target.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    // The bytes for a device or fifo wait in the temporary folder: its own folder (/dev)
    // is no place for files.
    const bool special = isSpecialFile(target);
    if (special)
        folder = QLFileio::getTmpPath();
    // A replacement keeps the permissions of the file it replaces.
    mode_t mode = special ? 0600 : 0666;
    bool keepMode = false;
    struct stat st;
    if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
        keepMode = true;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = folder + ".ql-save-" + std::to_string(static_cast<long>(getpid())) + "-" +
                           std::to_string(tempCounter.fetch_add(1)) + ".tmp";
        int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            if (keepMode)
                fchmod(fd, mode);
            tempPath = name;
            targetPath = target;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

int qlCommitTempFile(const std::string& tempPath, const std::string& targetPath)
{
    bool ok;
    if (isSpecialFile(targetPath)) {
        ok = false;
        const int in = open(tempPath.c_str(), O_RDONLY | O_CLOEXEC);
        const int out = in >= 0 ? open(targetPath.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC) : -1;
        if (out >= 0) {
            unsigned char buffer[65536];
            ok = true;
            for (ssize_t n; ok && (n = ::read(in, buffer, sizeof buffer)) != 0;) {
                if (n < 0 && errno == EINTR)
                    continue;
                ok = n > 0 && writeAll(out, buffer, static_cast<size_t>(n));
            }
            if (::close(out) != 0)
                ok = false;
        }
        if (in >= 0)
            ::close(in);
        unlink(tempPath.c_str());
    } else {
        ok = std::rename(tempPath.c_str(), targetPath.c_str()) == 0;
        if (!ok)
            unlink(tempPath.c_str());
    }
    return ok ? 1 : 0;
}

int QLFileio::writetopath(const char* path, const void* buffer, int n)
{
    if (!path || std::strlen(path) < 1 || n < 0 || (n > 0 && !buffer))
        return 0;
    std::string temp, target;
    int fd = qlCreateTempBeside(path, temp, target);
    if (fd < 0)
        return 0;
    bool ok = writeAll(fd, static_cast<const unsigned char*>(buffer), static_cast<size_t>(n));
    if (ok && fsync(fd) != 0)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    if (!ok) {
        unlink(temp.c_str());
        return 0;
    }
    return qlCommitTempFile(temp, target);
}

std::string QLFileio::getPersonalPath()
{
    // The same home the preferences use: $HOME, else the account's home from the password
    // database. An unset or empty HOME must not put the content folders at the file
    // system's root.
    return macos::folderPath(macos::Folder::Home);
}

std::string QLFileio::getDesktopPath() { return getPersonalPath() + "/Desktop"; }

std::string QLFileio::getTmpPath() { return "/tmp/"; }

int QLFileio::getHDName(std::string& name)
{
    char resolved[PATH_MAX];
    if (!realpath(getTmpPath().c_str(), resolved))
        return 0;
    std::string mount = resolved;
    struct stat st;
    if (stat(mount.c_str(), &st) != 0)
        return 0;
    // Walk up while the parent lies on the same file system: the last folder
    // reached is the mount point.
    while (mount != "/") {
        size_t slash = mount.find_last_of('/');
        std::string parent = slash == 0 ? std::string("/") : mount.substr(0, slash);
        struct stat up;
        if (stat(parent.c_str(), &up) != 0 || up.st_dev != st.st_dev)
            break;
        mount = parent;
    }
    if (mount == "/") {
        name = "/";
    } else {
        name = mount.substr(mount.find_last_of('/') + 1);
    }
    return 1;
}

int catseperatorifnotthere(char* s)
{
    if (!s || !*s)
        return 0;
    size_t len = std::strlen(s);
    if (s[len - 1] == '/')
        return 0;
    s[len] = '/';
    s[len + 1] = 0;
    return 1;
}

int killseperatorifhere(char* s)
{
    if (!s || !*s)
        return 0;
    size_t len = std::strlen(s);
    if (s[len - 1] != '/')
        return 0;
    s[len - 1] = 0;
    return 1;
}

int getpathfromfilepath(char* s)
{
    if (!s)
        return 0;
    char* cut = nullptr;
    for (char* p = s; *p; ++p)
        if (isSeparator(*p))
            cut = p;
    if (cut)
        cut[1] = 0;
    else
        s[0] = 0;
    return 0;
}

int getextension(char* s)
{
    if (!s || !*s)
        return 0;
    char* dot = std::strrchr(s + 1, '.');
    if (dot)
        std::memmove(s, dot, std::strlen(dot) + 1);
    return 0;
}

char* getfilename(char* s)
{
    if (!s)
        return s;
    char* name = s;
    for (char* p = s; *p; ++p)
        if (isSeparator(*p))
            name = p + 1;
    size_t len = 0;
    if (*name) {
        // The name's first character stays even when it is a dot.
        const char* dot = std::strchr(name + 1, '.');
        len = dot ? static_cast<size_t>(dot - name) : std::strlen(name);
    }
    std::memmove(s, name, len);
    s[len] = 0;
    return s;
}

int compareextension(char* s, const char* ext)
{
    if (!ext || !*ext)
        return 1;
    if (!s)
        return 0;
    size_t ls = std::strlen(s), le = std::strlen(ext);
    if (le > ls)
        return 0;
    return std::strcmp(s + ls - le, ext) == 0 ? 1 : 0;
}

int catextensionifnotthere(char* s, const char* ext)
{
    if (!s || !ext || !*ext || compareextension(s, ext))
        return 0;
    size_t len = std::strlen(s);
    s[len] = '.';
    std::strcpy(s + len + 1, ext);
    return 1;
}

std::string getFolderName(const std::string& path)
{
    size_t last = path.find_last_of("/\\");
    if (last == std::string::npos || last == 0)
        return path;
    size_t prev = path.find_last_of("/\\", last - 1);
    if (prev == std::string::npos)
        return path;
    return path.substr(prev + 1, last - prev - 1);
}

std::string getFileExtension(const std::string& path)
{
    size_t dot = path.find_last_of('.');
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::string getFileNameWithExtension(const std::string& path)
{
    size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string getFileNameWithoutExtension(const std::string& path)
{
    std::string name = getFileNameWithExtension(path);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

int getNumEntriesInFolder(const char* path, bool withFolders)
{
    int n = 0;
    forEachEntry(path, [&](const char*, int kind) {
        if (kind == 0 || withFolders)
            ++n;
    });
    return n;
}

void fss2path(char* path, FSSpec* spec)
{
    // The folders from the item's parent up to the volume's root (whose parent is
    // fsRtParID), as far as the catalog knows them. Walking up first lets the path be written from the volume down, each
    // name once, and stop when the room is full: a deep catalog keeps its volume and
    // costs time in proportion to its depth.
    std::vector<int32_t> chain;
    for (int32_t dir = spec->parID; dir != fsRtParID;) {
        int32_t parent = 0;
        if (macos::catalogFolderInfo(spec->vRefNum, dir, nullptr, &parent) != noErr)
            break;
        chain.push_back(dir);
        // A damaged catalog can send the walk round a loop of folders. Once in the loop
        // the folder reached meets the one reached at half the steps; the walk then keeps
        // the folders up to the first one it met twice and ends there.
        const size_t t = chain.size() - 1;
        if (t > 0 && chain[t] == chain[t / 2]) {
            size_t loop = 1;
            while (chain[t - loop] != chain[t])
                ++loop;
            size_t entry = 0;
            while (chain[entry] != chain[entry + loop])
                ++entry;
            chain.resize(entry + loop);
            break;
        }
        dir = parent;
    }

    const size_t room = kFSSpecPathLength - 1;
    size_t n = 0;
    auto put = [&](const char* text, size_t length) {
        const size_t take = std::min(length, room - n);
        std::memcpy(path + n, text, take);
        n += take;
    };
    std::string folder;
    for (auto dir = chain.rbegin(); dir != chain.rend() && n < room; ++dir) {
        int32_t parent = 0;
        folder.clear();
        macos::catalogFolderInfo(spec->vRefNum, *dir, &folder, &parent);
        put(folder.data(), folder.size());
        put(":", 1);
    }
    // The record holds 63 characters, whatever its length byte says.
    put((const char*)spec->name + 1, std::min<size_t>(spec->name[0], sizeof spec->name - 1));
    path[n] = 0;
}
