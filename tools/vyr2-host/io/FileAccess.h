#pragma once
// How the stand-in host reads the files the user names, and writes those named as output:
// into a temporary file beside it (same folder, so the final rename cannot cross file systems), renamed over the name only
// when complete. A failed or interrupted write leaves no partial file and keeps an older one.
// Replacing a file keeps its permission bits; a new file gets the mode the umask gives.
// Main thread only; does file I/O.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vyr2host {

class FileAccess {
public:
    // Reads a whole file of at most maxBytes bytes; false with "cannot read PATH: reason".
    static bool readWhole(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes, std::string* error);

    // Creates the temporary file for `path` exclusively and answers its descriptor (open for
    // reading and writing) and its name; -1 with "cannot write PATH: reason" in *error.
    static int createTemporary(const std::string& path, std::string* temporary, std::string* error);
    // Renames the temporary file into place; on failure removes it and says why.
    static bool commit(const std::string& temporary, const std::string& path, std::string* error);
    static void discard(const std::string& temporary);

    // "cannot write PATH: reason" / "cannot read PATH: reason", with the system's reason for errno.
    static std::string writeError(const std::string& path, int errnum);
    static std::string readError(const std::string& path, int errnum);

    // True when the two names lead to one file: the same device and inode when both exist
    // (through links, any spelling), else the same path once made absolute and normalised.
    static bool sameFile(const std::string& a, const std::string& b);
};

}  // namespace vyr2host
