#pragma once
// Shared helpers of the fuzz targets: a private sandbox folder that HOME, XDG_CONFIG_HOME
// and the stand-in root point into for the whole process (so no real preset folder or
// preference is read or written), quiet message boxes, and file and word helpers.
//
// Each target defines LLVMFuzzerTestOneInput and VYR2FuzzSeeds (writes a few valid
// inputs made by the system itself into a folder; FuzzReplayMain.cpp calls it for
// "--seeds DIR").
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "QLLib/foundation/QLLIB.h"
#include "platform/macos/CFUserNotification.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int VYR2FuzzSeeds(const char* dir);

namespace vyr2fuzz {

inline void removeTree(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        if (DIR* d = opendir(path.c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                if (name != "." && name != "..")
                    removeTree(path + "/" + name);
            }
            closedir(d);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

inline std::string& sandboxPath()
{
    static std::string path;
    return path;
}

inline void removeSandbox()
{
    if (!sandboxPath().empty())
        removeTree(sandboxPath());
}

// Creates the sandbox on first use and returns its path.
inline const std::string& sandbox()
{
    std::string& path = sandboxPath();
    if (path.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vyr2-fuzz-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back(0);
        if (!mkdtemp(buf.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        path = buf.data();
        const std::string config = path + "/config", root = path + "/root", files = path + "/files";
        mkdir(config.c_str(), 0700);
        mkdir(root.c_str(), 0700);
        mkdir(files.c_str(), 0700);
        setenv("HOME", path.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("VYR2_ROOT", root.c_str(), 1);
        std::atexit(removeSandbox);
        QLLIB::setApplicationName("VYR2");
        QLLIB::setPresetVersion(4);
        // Damaged inputs raise notices by design; nobody reads them here.
        macos::setPrintNotices(false);
        macos::setDefaultAlertResponse(kCFUserNotificationAlternateResponse);
    }
    return path;
}

// A path for a scratch file inside the sandbox.
inline std::string scratch(const char* name) { return sandbox() + "/files/" + name; }

inline bool writeBytes(const std::string& path, const void* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

inline std::vector<uint8_t> readBytes(const std::string& path)
{
    std::vector<uint8_t> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return out;
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}

// The boxes shown for one input are dropped so that a long run does not collect them.
inline void forgetBoxes() { macos::clearShownBoxes(); }

// Little-endian words from the input, a short tail dropped.
inline std::vector<uint32_t> words(const uint8_t* data, size_t size)
{
    std::vector<uint32_t> w(size / 4);
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = (uint32_t)data[4 * i] | (uint32_t)data[4 * i + 1] << 8 | (uint32_t)data[4 * i + 2] << 16 |
               (uint32_t)data[4 * i + 3] << 24;
    return w;
}

inline void appendWord(std::vector<uint8_t>& out, uint32_t w)
{
    for (int b = 0; b < 4; ++b)
        out.push_back((uint8_t)(w >> (8 * b)));
}

inline bool writeSeed(const char* dir, const char* name, const std::vector<uint8_t>& bytes)
{
    const std::string path = std::string(dir) + "/" + name;
    if (!writeBytes(path, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Reads input bytes one at a time, giving zeros once they are used up.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint32_t nextWord()
    {
        uint32_t w = 0;
        for (int b = 0; b < 4; ++b)
            w |= (uint32_t)next() << (8 * b);
        return w;
    }
    size_t left() const { return pos_ < size_ ? size_ - pos_ : 0; }
    const uint8_t* rest() const { return data_ + (pos_ < size_ ? pos_ : size_); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace vyr2fuzz
