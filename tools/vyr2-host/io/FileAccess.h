#pragma once
// How the stand-in host reads the files the user names, and writes those named as output:
// into a temporary file beside it (same folder, so the final rename cannot cross file
// systems, under a short name so that any name the folder takes can be replaced), renamed
// over the name only when complete. A failed or interrupted write leaves no partial file
// and keeps an older one. Replacing a file keeps its permission bits; a new file gets the
// mode the umask gives. An output that is no regular file (a device such as /dev/null, a
// fifo, a terminal) is never replaced: the temporary file then lies in the system's
// temporary folder and its bytes are written into the output when complete.
//
// The temporary files alive at any moment are listed where a signal handler can remove
// them (removeTemporaries). Main thread only; does file I/O.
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
    // Writes bytes into a new temporary file for `path` and answers its name.
    static bool writeTemporary(const std::string& path, const std::vector<uint8_t>& bytes, std::string* temporary,
                               std::string* error);
    // Puts the temporary file in place (renamed over the name, or written into an output
    // that is no regular file); on failure removes it and says why.
    static bool commit(const std::string& temporary, const std::string& path, std::string* error);
    // Commits several outputs as one: those written into special files first (a fifo may
    // wait for its reader, and may be interrupted meanwhile), then every rename with the
    // process's signals deferred, so that a signal never leaves some outputs new and
    // others old. The signals stay deferred when all went well (the outputs are complete:
    // the program ends normally); on a failure every temporary file left is removed and
    // the signals are let through again.
    struct Output {
        std::string temporary;
        std::string path;
    };
    static bool commitAll(const std::vector<Output>& outputs, std::string* error);
    // For tests: called after each rename of commitAll, with the signals deferred, so that a
    // test can raise one in the middle of a commit. Null (the default) calls nothing.
    static void (*renamedHook)();
    static void discard(const std::string& temporary);
    // Temporary file and commit in one.
    static bool writeWhole(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

    // True when path names an existing file that is neither a regular file nor a folder.
    static bool isSpecialFile(const std::string& path);
    // Removes every temporary file not yet committed or discarded; answers how many.
    // Async-signal-safe: for a signal handler (the list changes only on the main thread,
    // with the host's signals deferred; see Interrupts).
    static int removeTemporaries();

    // "cannot write PATH: reason" / "cannot read PATH: reason", with the system's reason for errno.
    static std::string writeError(const std::string& path, int errnum);
    static std::string readError(const std::string& path, int errnum);

    // True when the two names lead to one file: the same device and inode when both exist
    // (through links, any spelling), else the same path once made absolute and normalised.
    static bool sameFile(const std::string& a, const std::string& b);
};

}  // namespace vyr2host
