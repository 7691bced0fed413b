#pragma once
// QLMidiPrgList: 128 MIDI program slots, each holding a whole preset file (its
// words as they lie on disk) and the preset's name, so that a program change to
// program n can load slot n. The list is a serialisable object: it is stored
// inside a chunk or as a list file of its own (a chunk-file header, then the
// program list chunk).
//
// Program list chunk: the format word 0x000F69B4 (1010100), then per slot, slot 0
// first, the word 0 for a slot without words, or the word 1, the name as a chunk
// string, the word count n and the n words byte for byte.
//
// Readers trust no count: a slot never holds more words than were read, and a
// stored count larger than the words that remain empties the slot and ends the
// list. UI thread only: everything here allocates or does file I/O.
#include <string>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLChunkableClass.h"

// One program slot. Empty: name "empty", no words (dataAttached 0), position 0,
// countOnly 1. Filled: the chunk owns the words and `size` is the number of them
// that belong to the program (never more than it holds).
struct QLMidiPrgSlot {
    std::string name = "empty";
    QLChunk words;
};

class QLMidiPrgList : public QLChunkableClass {
public:
    static constexpr int kNumSlots = 128;
    static constexpr uint32_t kFormatWord = 0x000F69B4u;  // 1010100

    QLMidiPrgList() = default;
    ~QLMidiPrgList() override = default;
    QLMidiPrgList(const QLMidiPrgList&) = delete;
    QLMidiPrgList& operator=(const QLMidiPrgList&) = delete;

    // Replaces all 128 slots from a program list chunk; skip is not used. 1.
    int read(QLChunk& chunk, bool skip) override;
    void write(QLChunk& chunk) override;
    // Reads a list file; 1 in every case.
    virtual int read(const char* path);
    // Writes a list file; nothing for a null or too-short path or a file that
    // cannot be created.
    virtual void write(const char* path);

    // Fills slot from a whole preset file; a slot outside 0..127 is left alone.
    void addChunk(const char* path, int slot);
    // Hands the preset of slot from to slot to and empties slot from.
    void move(int from, int to);

    QLMidiPrgSlot slots[kNumSlots];
    std::string fileName;  // name with extension of the list file last written or read by path

private:
    static void emptySlot(QLMidiPrgSlot& s);
};
