/*
 * Keeps a fixed set of slots, each empty or holding one preset file's words and name, and stores
 * or restores the whole set through a chunk. The path versions of read and write open a stream
 * chunk and hand it to the chunk versions, which contain the format and also take a chunk in
 * memory. addChunk fills one slot from a preset file and move passes a slot's words to another.
 * Slots that cannot be filled go through emptySlot, so a failure leaves no half-filled slot.
 */
#include "QLLib/presets/QLMidiPrgList.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "QLLib/foundation/QLFileio.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLMessageBox.h"
#include "QLLib/foundation/QLStreamChunk.h"

namespace {

bool usablePath(const char* path) { return path && std::strlen(path) >= 2; }

// Whole words a chunk can still deliver: the words held by a memory chunk, the
// bytes left in the file of a stream chunk.
uint64_t wordsAvailable(QLChunk& chunk)
{
    // Rounds down: 7 bytes left count as one word, since a partial word cannot be delivered.
    if (auto* stream = dynamic_cast<QLStreamChunk*>(&chunk))
        return static_cast<uint64_t>(stream->file.remaining()) / 4u;
    return chunk.wordsLeft();
}

// Skips whatever the chunk still holds, so that every later read yields zeros.
void skipRest(QLChunk& chunk)
{
    // After this the loop in read finds a flag of 0 for each remaining slot and empties it.
    chunk.failed = 1;
    if (auto* stream = dynamic_cast<QLStreamChunk*>(&chunk))
        stream->file.skipToEnd();
    else if (chunk.position < chunk.heldWords)
        chunk.position = chunk.heldWords;
}

void showInvalidFormat() { QLMSGBOX("\t This is no valid %s format!", QLLIB::getApplicationName()); }

}  // namespace

void QLMidiPrgList::emptySlot(QLMidiPrgSlot& s)
{
    s.name = "empty";
    s.words.attach(nullptr, 0);  // frees the words
    s.words.position = 0;
    s.words.size = 0;
    s.words.countOnly = 1;
}

int QLMidiPrgList::read(QLChunk& chunk, bool)
{
    // Failures are tracked per read; the caller's flag is kept as it was.
    const int failedBefore = chunk.failed;
    // A flag left over from earlier would fail the test on the first filled slot and empty it and
    // all that follow.
    chunk.failed = 0;
    chunk.getInt();  // format word, not compared
    for (QLMidiPrgSlot& s : slots) {
        int flag = chunk.getInt();
        // An empty slot is this one word alone, as write stores it, so the next word is already
        // the next slot's flag.
        if (flag != 1) {
            emptySlot(s);
            continue;
        }
        chunk.getString(s.name);
        int n = chunk.getInt();
        if (chunk.failed || n < 0 || static_cast<uint64_t>(n) > wordsAvailable(chunk)) {
            // A count the data cannot hold: nothing after it can be trusted.
            emptySlot(s);
            skipRest(chunk);
            continue;
        }
        uint32_t count = static_cast<uint32_t>(n);
        // The words start as zeros, so one that is not delivered reads as 0. A count of 0 still
        // gets a block of one word.
        uint32_t* block = new (std::nothrow) uint32_t[count ? count : 1u]();
        if (!block) {
            emptySlot(s);
            // The slot's words are still unread, so the next slot's flag would be taken from the
            // middle of them.
            skipRest(chunk);
            continue;
        }
        chunk.readNextBytes(reinterpret_cast<char*>(block), count * 4u);
        // The block now belongs to the slot, which frees it when emptied or refilled.
        s.words.attach(block, count);
        s.words.countOnly = 0;
        s.words.size = count;
    }
    // Merges both flags: a failure from before the call survives, and one met here is added. The
    // return value is 1 either way.
    chunk.failed |= failedBefore;
    return 1;
}

void QLMidiPrgList::write(QLChunk& chunk)
{
    chunk.addInt(static_cast<int>(kFormatWord));
    for (QLMidiPrgSlot& s : slots) {
        if (!s.words.dataAttached) {
            chunk.addInt(0);
            continue;
        }
        // Never more than the slot holds, whatever its header claimed.
        uint32_t n = s.words.size < s.words.heldWords ? s.words.size : s.words.heldWords;
        chunk.addInt(1);
        chunk.addString(s.name.c_str());
        // Must equal the number of words that follow, because read finds the next slot's flag by
        // it.
        chunk.addInt(static_cast<int>(n));
        chunk.writeBytes(s.words.data, n * 4u);
    }
}

void QLMidiPrgList::write(const char* path)
{
    if (!usablePath(path))
        return;
    QLStreamChunk chunk;
    chunk.openWrite(path);
    if (!chunk.file.isOpen())
        return;
    write(static_cast<QLChunk&>(chunk));
    fileName = getFileNameWithExtension(path);
    chunk.close();
}

int QLMidiPrgList::read(const char* path)
{
    if (!usablePath(path))
        return 1;
    QLStreamChunk chunk;
    chunk.openRead(path);
    if (!chunk.file.isOpen())
        return 1;
    // Refused without a message, unlike an unknown format id; both leave the slots and fileName as
    // they were.
    if (chunk.formatId == QLChunk::kChunkFileWithDescriptionId)
        return 1;
    if (chunk.formatId != QLChunk::kChunkFileId) {
        showInvalidFormat();
        return 1;
    }
    read(static_cast<QLChunk&>(chunk), false);
    fileName = getFileNameWithExtension(path);
    return 1;
}

void QLMidiPrgList::addChunk(const char* path, int slot)
{
    // A bad index changes nothing, but from here on a failure empties the slot, even if it held a
    // preset before.
    if (slot < 0 || slot >= kNumSlots)
        return;
    QLMidiPrgSlot& s = slots[slot];
    if (!usablePath(path)) {
        emptySlot(s);
        return;
    }
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        emptySlot(s);
        return;
    }
    long length = 0;
    if (std::fseek(f, 0, SEEK_END) == 0)
        length = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    // Rounds up, so a file of 10 bytes takes 3 words and the last one is padded with zeros. A
    // failed ftell gives -1 and is caught by the length test below.
    uint64_t words = length > 0 ? (static_cast<uint64_t>(length) + 3u) / 4u : 0u;
    if (length <= 0 || words > 0xFFFFFFFFu) {
        std::fclose(f);
        emptySlot(s);
        return;
    }
    uint32_t* block = new (std::nothrow) uint32_t[words]();
    if (!block) {
        std::fclose(f);
        emptySlot(s);
        return;
    }
    size_t got = std::fread(block, 1, static_cast<size_t>(length), f);
    std::fclose(f);
    // Keep only the words actually read (a short read leaves zeros behind them).
    uint32_t held = static_cast<uint32_t>((static_cast<uint64_t>(got) + 3u) / 4u);
    s.words.attach(block, held);
    s.words.countOnly = 0;
    s.words.readHeader();
    // The slot's former words are already gone here, so a refused file leaves it empty.
    if (s.words.formatId != QLChunk::kChunkFileId && s.words.formatId != QLChunk::kChunkFileWithDescriptionId) {
        showInvalidFormat();
        emptySlot(s);
        return;
    }
    s.words.failed = 0;
    // The header may claim more than was read: with 500 claimed and 300 held, the size becomes
    // 300.
    if (s.words.size > held)
        s.words.size = held;
    s.name = getFileNameWithoutExtension(path);
}

void QLMidiPrgList::move(int from, int to)
{
    // Equal indexes must stop here, or emptySlot at the end would wipe the preset that was to be
    // moved.
    if (from < 0 || from >= kNumSlots || to < 0 || to >= kNumSlots || from == to)
        return;
    QLMidiPrgSlot& src = slots[from];
    QLMidiPrgSlot& dst = slots[to];
    dst.words = std::move(src.words);  // frees the target's words
    dst.name = src.name;
    // Resets the source's name and counters too, which moving the words alone does not guarantee.
    emptySlot(src);
}
