/*
 * Moves an object between memory and a chunk file. Saving sends the header and the object's
 * write() through one QLChunk twice, first to count words and then to store them, and hands the
 * finished buffer to QLFileio. Loading reads the whole file into a block, lets a QLChunk own it,
 * checks the header and only then calls the object's read().
 */
#include "QLLib/foundation/QLChunkFile.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLFileio.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLMessageBox.h"

namespace {

void reportInvalidFormat()
{
    const char* app = QLLIB::getApplicationName();
    QLMSGBOX("\t This is no valid %s format!", app ? app : "");
}

}  // namespace

int saveClassWithPath(QLChunkableClass* obj, const char* path)
{
    if (!obj)
        return 0;
    QLChunk chunk;
    chunk.writeHeader(false);
    obj->write(chunk);
    chunk.allocate();
    chunk.writeHeader(false);
    obj->write(chunk);

    uint64_t bytes = static_cast<uint64_t>(chunk.position) * 4u;
    // The byte count is passed on as an int, so anything above 0x7FFFFFFF is refused before the
    // cast.
    if (chunk.failed || bytes > 0x7FFFFFFFu ||
        !QLFileio::writetopath(path, chunk.data, static_cast<int>(bytes))) {
        QLMSGBOX("saving preset to %s failed", path ? path : "");
        return 0;
    }
    obj->setPresetName(getFileNameWithoutExtension(path).c_str());
    return 1;
}

int loadClassWithPath(QLChunkableClass* obj, const char* path)
{
    if (!obj || !path || std::strlen(path) < 2)
        return 0;
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return 0;
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        length = std::ftell(f);
    if (length <= 0) {
        std::fclose(f);
        return 0;
    }
    // The header's size word must describe exactly this file; it is checked, never
    // used to size anything.
    uint64_t wordCount = static_cast<uint64_t>(length) / 4u;
    // A 22-byte file fails on 22 % 4 = 2, a 16-byte one on its 4 words against the header's 5.
    if (length % 4 != 0 || wordCount < QLChunk::kHeaderWords || wordCount > 0x3FFFFFFFu) {
        std::fclose(f);
        reportInvalidFormat();
        return 0;
    }
    uint32_t* words = new uint32_t[static_cast<size_t>(wordCount)];
    std::rewind(f);
    size_t got = std::fread(words, 1, static_cast<size_t>(length), f);
    std::fclose(f);
    if (got != static_cast<size_t>(length)) {
        delete[] words;
        return 0;
    }
    QLChunk chunk;
    // From here the chunk owns the words and its destructor frees them on every return; until now
    // a short read had to delete them by hand.
    chunk.attach(words, static_cast<uint32_t>(wordCount));
    chunk.readHeader();
    if ((chunk.formatId != QLChunk::kChunkFileId && chunk.formatId != QLChunk::kChunkFileWithDescriptionId) ||
        chunk.size != wordCount) {
        reportInvalidFormat();
        return 0;
    }
    if (obj->read(chunk, false) != 1)
        return 0;
    obj->setPresetName(getFileNameWithoutExtension(path).c_str());
    return 1;
}
