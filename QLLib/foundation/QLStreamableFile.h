#pragma once
// A file opened for writing or reading whole words and byte blocks, the backing
// of QLStreamChunk.
//
// Writing never damages an existing file: openForWrite() creates a hidden
// temporary file in the same folder, and close() puts it in place of the target
// (an atomic rename) only when every write succeeded; otherwise the temporary
// file is removed and the old file stays as it was. Reading keeps track of the
// bytes left so that callers can refuse lengths the file cannot hold.
// Not for the audio thread: it does file I/O.
#include <cstdio>
#include <string>

class QLStreamableFile {
public:
    QLStreamableFile() = default;
    virtual ~QLStreamableFile();
    QLStreamableFile(const QLStreamableFile&) = delete;
    QLStreamableFile& operator=(const QLStreamableFile&) = delete;

    // Both refuse a null path or one shorter than two characters.
    bool openForWrite(const char* path);
    bool openForRead(const char* path);
    // True when all n bytes were written / read.
    bool write(const void* buf, int n);
    bool read(void* buf, int n);
    // The current file position in bytes.
    int getSize();
    void rewind();
    // Closes the file; after writing, true only when the complete file is now in place.
    bool close();

    bool isOpen() const { return file != nullptr; }
    bool isWriting() const { return writing; }
    // Bytes between the read position and the end of a file open for reading.
    long remaining();
    // Moves the read position to the end of the file.
    void skipToEnd();

    FILE* file = nullptr;

private:
    bool writing = false;
    bool writeFailed = false;
    long readLength = 0;
    std::string targetPath;
    std::string tempPath;
};
