#pragma once
// QLStreamChunk: a chunk whose words go straight to or come straight from a file
// instead of a memory buffer (preset database, MIDI program lists, instrument
// files). Words are little-endian in the file, as in every chunk.
//
// Writing: openWrite() writes a chunk-file header whose size word stays 0 until
// the chunk is closed (close() or destruction), which patches it with the file's
// length in words. The file is written beside the target and replaces it only
// when it is complete (see QLStreamableFile), so a failed save keeps the old file.
//
// Without an open file (openWrite/openRead failed or never called) every add
// does nothing and every get yields zeros or null; both set `failed`. Reads past
// the end of the file yield zeros and set `failed`; a string length word larger
// than the bytes left (or negative) yields null, sets `failed` and moves to the
// end of the file. `position` is not used: the file position stands in for it.
#include <string>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLStreamableFile.h"

class QLStreamChunk : public QLChunk {
public:
    QLStreamChunk();
    ~QLStreamChunk() override;

    void openWrite(const char* path);
    void openRead(const char* path);
    // Patches the size word of a written file and closes it; true when a written
    // file is now complete in place (false for a failed write or no file).
    bool close();

    void addFloat(float v) override;
    float getFloat() override;
    void getFloat(float& v) override;
    QLBitfield128 get128Bit() override;
    void get128Bit(QLBitfield128& b) override;
    void addInt(int v) override;
    int getInt() override;
    void getInt(int& v) override;
    void writeBytes(const void* src, unsigned n) override;
    void readNextBytes(char* dst, unsigned n) override;
    void addString(const char* src, int n) override;
    void getString(char* dst, int n) override;
    void addString(const char* s) override;
    char* getString() override;
    void getString(std::string& s) override;
    // Four bytes in the processor's own order.
    virtual int readNext4Bytes();

    int writeMode = 0;  // opened for writing: word 0 is patched on close
    QLStreamableFile file;

private:
    bool putWord(uint32_t v);
    uint32_t takeWord();
};
