#include "tools/vyr2-host/io/FileAccess.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

int FileAccess::createTemporary(const std::string& path, std::string* temporary, std::string* error)
{
    // A file being replaced keeps its permission bits (a private 0600 file stays private).
    mode_t mode = newFileMode();
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        mode = st.st_mode & 07777;
    std::vector<char> pattern(path.begin(), path.end());
    const char suffix[] = ".partXXXXXX";
    pattern.insert(pattern.end(), suffix, suffix + sizeof suffix);
    // mkstemp creates the file exclusively, so an existing file or link is never followed.
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        fail(error, writeError(path, errno));
        return -1;
    }
    if (fchmod(fd, mode) != 0) {
        const int why = errno;
        ::close(fd);
        ::unlink(pattern.data());
        fail(error, writeError(path, why));
        return -1;
    }
    *temporary = pattern.data();
    return fd;
}

bool FileAccess::commit(const std::string& temporary, const std::string& path, std::string* error)
{
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int why = errno;
        ::unlink(temporary.c_str());
        return fail(error, writeError(path, why));
    }
    return true;
}

void FileAccess::discard(const std::string& temporary)
{
    if (!temporary.empty())
        ::unlink(temporary.c_str());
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
