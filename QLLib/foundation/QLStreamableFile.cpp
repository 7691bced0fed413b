/*
 * Wraps a stdio stream so that a written file appears under its final name only once it is
 * complete. Opening for writing creates a temporary file, each failed write is remembered in
 * writeFailed, and close() uses that flag to choose between renaming and deleting. Opening for
 * reading measures the length once, which remaining() later compares with the position. Both open
 * calls close the previous file first, so one object can serve several files in turn.
 */
#include "QLLib/foundation/QLStreamableFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "QLLib/foundation/QLFileio.h"

QLStreamableFile::~QLStreamableFile() { close(); }

bool QLStreamableFile::openForWrite(const char* path)
{
    close();
    if (!path || std::strlen(path) < 2)
        return false;
    int fd = qlCreateTempBeside(path, tempPath, targetPath);
    if (fd < 0)
        return false;
    file = fdopen(fd, "w+b");
    // Without a stream the descriptor is still owned here, so it is closed by hand and the
    // temporary file removed.
    if (!file) {
        ::close(fd);
        unlink(tempPath.c_str());
        tempPath.clear();
        targetPath.clear();
        return false;
    }
    writing = true;
    writeFailed = false;
    return true;
}

bool QLStreamableFile::openForRead(const char* path)
{
    close();
    if (!path || std::strlen(path) < 2)
        return false;
    file = std::fopen(path, "rb");
    if (!file)
        return false;
    // Stays 0 if the seek fails; remaining() then reports 0 and length checks refuse the data.
    readLength = 0;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        long len = std::ftell(file);
        readLength = len > 0 ? len : 0;
    }
    std::fseek(file, 0, SEEK_SET);
    writing = false;
    return true;
}

bool QLStreamableFile::write(const void* buf, int n)
{
    if (!file || n < 0 || (n > 0 && !buf)) {
        // Even an invalid call spoils the file, so close() discards it instead of publishing one
        // with a gap.
        writeFailed = true;
        return false;
    }
    if (n == 0)
        return true;
    bool ok = std::fwrite(buf, 1, static_cast<size_t>(n), file) == static_cast<size_t>(n);
    if (!ok)
        writeFailed = true;
    return ok;
}

bool QLStreamableFile::read(void* buf, int n)
{
    if (!file || n < 0 || (n > 0 && !buf))
        return false;
    if (n == 0)
        return true;
    return std::fread(buf, 1, static_cast<size_t>(n), file) == static_cast<size_t>(n);
}

int QLStreamableFile::getSize()
{
    if (!file)
        return 0;
    long pos = std::ftell(file);
    return pos > 0 ? static_cast<int>(pos) : 0;
}

void QLStreamableFile::rewind()
{
    if (file)
        std::fseek(file, 0, SEEK_SET);
}

long QLStreamableFile::remaining()
{
    if (!file || writing)
        return 0;
    long pos = std::ftell(file);
    return pos >= 0 && pos < readLength ? readLength - pos : 0;
}

void QLStreamableFile::skipToEnd()
{
    if (file)
        std::fseek(file, 0, SEEK_END);
}

bool QLStreamableFile::close()
{
    if (!file)
        return false;
    bool ok = true;
    if (writing) {
        // Order matters: fflush hands the stdio buffer to the system, fsync pushes it to the disk,
        // and only afterwards may the rename replace the old file.
        if (std::fflush(file) != 0 || fsync(fileno(file)) != 0)
            writeFailed = true;
        if (std::fclose(file) != 0)
            writeFailed = true;
        // The stream is gone even when fclose reports an error, so the pointer must not be used
        // again.
        file = nullptr;
        if (writeFailed)
            unlink(tempPath.c_str());
        else if (!qlCommitTempFile(tempPath, targetPath))
            writeFailed = true;
        ok = !writeFailed;
    } else {
        std::fclose(file);
        file = nullptr;
    }
    writing = false;
    writeFailed = false;
    tempPath.clear();
    targetPath.clear();
    readLength = 0;
    return ok;
}
