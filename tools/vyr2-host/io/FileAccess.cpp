#include "tools/vyr2-host/io/FileAccess.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tools/vyr2-host/io/Interrupts.h"

namespace vyr2host {

namespace {

bool fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

// The mode a file created now gets: 0666 less the umask. The umask can only be read by
// setting it, so it is put back at once (the host is single-threaded here).
mode_t newFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool FileAccess::readWhole(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes, std::string* error)
{
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(error, readError(path, errno));
    uint8_t buffer[65536];
    int why = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            why = errno;  // a folder says so here
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + n);
        if (bytes.size() > maxBytes) {
            ::close(fd);
            bytes.clear();
            return fail(error, "cannot read " + path + ": larger than " + std::to_string(maxBytes >> 20) + " MB");
        }
    }
    ::close(fd);
    if (why) {
        bytes.clear();
        return fail(error, readError(path, why));
    }
    return true;
}

namespace {

// The temporary files alive now, where a signal handler can reach them without allocating.
// A run has at most an audio file and a state file under way. A slot's path is written
// only while it is unused; `used` is atomic because a thread that faults removes the files
// while the main thread may be changing the list.
struct TemporarySlot {
    char path[PATH_MAX];
    std::atomic<int> used;
};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the slots");
TemporarySlot gTemporaries[4];

bool listTemporary(const char* path)
{
    if (std::strlen(path) >= sizeof gTemporaries[0].path)
        return false;
    for (TemporarySlot& slot : gTemporaries)
        if (!slot.used) {
            std::strcpy(slot.path, path);
            slot.used = 1;
            return true;
        }
    return false;
}

void unlistTemporary(const std::string& path)
{
    for (TemporarySlot& slot : gTemporaries)
        if (slot.used && path == slot.path)
            slot.used = 0;
}

// Copies the whole of a file into an open descriptor; 0, or the errno of the failure.
int copyInto(const std::string& from, int to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    std::vector<char> buffer(size_t(1) << 16);
    int why = 0;
    for (;;) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            why = n < 0 ? errno : 0;
            break;
        }
        for (ssize_t done = 0; done < n && !why;) {
            const ssize_t w = ::write(to, buffer.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                why = w < 0 ? errno : ENOSPC;
            else
                done += w;
        }
        if (why)
            break;
    }
    ::close(in);
    return why;
}

}  // namespace

bool FileAccess::isSpecialFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

int FileAccess::createTemporary(const std::string& path, std::string* temporary, std::string* error)
{
    // The temporary file lies beside its output, under a short name of its own: an output
    // name that fills the folder's limit leaves no room for a suffix. An output that is no
    // regular file is written into, not replaced, so its folder (/dev) need not take files.
    std::string folder;
    mode_t mode = newFileMode();
    if (isSpecialFile(path)) {
        const char* tmp = std::getenv("TMPDIR");
        folder = tmp && *tmp ? tmp : "/tmp";
        if (folder.back() != '/')
            folder += '/';
        mode = 0600;
    } else {
        const size_t slash = path.find_last_of('/');
        if (slash != std::string::npos)
            folder = path.substr(0, slash + 1);
        // A file being replaced keeps its permission bits (a private 0600 file stays private).
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            mode = st.st_mode & 07777;
    }
    std::vector<char> pattern(folder.begin(), folder.end());
    const char name[] = ".vyr2-XXXXXX";
    pattern.insert(pattern.end(), name, name + sizeof name);
    // Created and listed with the signals deferred, so that a signal finds it listed or
    // not made yet. mkstemp creates the file exclusively: an existing file or link is
    // never followed.
    Interrupts::Deferred deferred;
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        fail(error, writeError(path, errno));
        return -1;
    }
    int why = listTemporary(pattern.data()) ? 0 : ENAMETOOLONG;
    if (!why && fchmod(fd, mode) != 0)
        why = errno;
    if (why) {
        ::close(fd);
        ::unlink(pattern.data());
        unlistTemporary(pattern.data());
        fail(error, writeError(path, why));
        return -1;
    }
    *temporary = pattern.data();
    return fd;
}

bool FileAccess::writeTemporary(const std::string& path, const std::vector<uint8_t>& bytes, std::string* temporary,
                                std::string* error)
{
    std::string name;
    const int fd = createTemporary(path, &name, error);
    if (fd < 0)
        return false;
    size_t done = 0;
    int why = 0;
    while (done < bytes.size() && !why) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            why = n < 0 ? errno : ENOSPC;
        else
            done += size_t(n);
    }
    if (::close(fd) != 0 && !why)
        why = errno;
    if (why) {
        discard(name);
        return fail(error, writeError(path, why));
    }
    *temporary = name;
    return true;
}

bool FileAccess::commit(const std::string& temporary, const std::string& path, std::string* error)
{
    if (isSpecialFile(path)) {
        // Written into, as a shell's redirection would: a fifo waits here for its reader.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        int why = fd < 0 ? errno : copyInto(temporary, fd);
        if (fd >= 0 && ::close(fd) != 0 && !why)
            why = errno;
        discard(temporary);
        return why ? fail(error, writeError(path, why)) : true;
    }
    Interrupts::Deferred deferred;
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int why = errno;
        ::unlink(temporary.c_str());
        unlistTemporary(temporary);
        return fail(error, writeError(path, why));
    }
    unlistTemporary(temporary);
    return true;
}

void (*FileAccess::renamedHook)() = nullptr;

bool FileAccess::commitAll(const std::vector<Output>& outputs, std::string* error)
{
    std::vector<bool> done(outputs.size(), false);
    auto commitEach = [&](bool special) {
        for (size_t i = 0; i < outputs.size(); ++i) {
            const Output& o = outputs[i];
            if (o.temporary.empty() || done[i] || isSpecialFile(o.path) != special)
                continue;
            done[i] = true;
            if (!commit(o.temporary, o.path, error)) {
                for (size_t k = 0; k < outputs.size(); ++k)
                    if (!done[k])
                        discard(outputs[k].temporary);
                return false;
            }
            if (!special && renamedHook)
                renamedHook();
        }
        return true;
    };
    if (!commitEach(true))
        return false;
    Interrupts::Deferred deferred;
    if (!commitEach(false))
        return false;
    deferred.keep();
    return true;
}

bool FileAccess::writeWhole(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error)
{
    std::string temporary;
    return writeTemporary(path, bytes, &temporary, error) && commit(temporary, path, error);
}

int FileAccess::removeTemporaries()
{
    int removed = 0;
    for (TemporarySlot& slot : gTemporaries)
        if (slot.used) {
            ::unlink(slot.path);
            slot.used = 0;
            ++removed;
        }
    return removed;
}

void FileAccess::discard(const std::string& temporary)
{
    if (temporary.empty())
        return;
    Interrupts::Deferred deferred;
    ::unlink(temporary.c_str());
    unlistTemporary(temporary);
}

std::string FileAccess::writeError(const std::string& path, int errnum)
{
    return "cannot write " + path + ": " + std::strerror(errnum);
}

std::string FileAccess::readError(const std::string& path, int errnum)
{
    return "cannot read " + path + ": " + std::strerror(errnum);
}

bool FileAccess::sameFile(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    const bool haveA = ::stat(a.c_str(), &sa) == 0;
    const bool haveB = ::stat(b.c_str(), &sb) == 0;
    if (haveA && haveB)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (haveA != haveB)
        return false;
    std::error_code ea, eb;
    const std::filesystem::path pa = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ea), ea);
    const std::filesystem::path pb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, eb), eb);
    return ea || eb ? a == b : pa == pb;
}

}  // namespace vyr2host
