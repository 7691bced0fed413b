#pragma once
// QLChunk: the word stream every saved object is written to and read from.
//
// A chunk holds 32-bit words, each stored little-endian whatever the processor
// (ints, unsigned, the bits of IEEE-754 floats, string length words). Writing is
// done in two passes over the same chunk: while countOnly is set the add
// operations only advance `position`, so after a first pass of the object's
// write() the position is the word count; allocate() then makes a zero-filled
// buffer of exactly that size and the second pass stores the words.
//
// Reading ill-formed data is safe: the chunk knows how many words it holds
// (heldWords) and never reads or writes outside them.
//  - A word read at or past the end yields 0 and sets `failed`; the position
//    still advances, so a reader's arithmetic stays as it would be.
//  - A store at or past the end (a writer whose two passes disagree) stores
//    nothing and sets `failed`.
//  - Byte reads copy what is held and fill the rest of the destination with zeros.
//  - A string length word that is negative or larger than the words left yields
//    a null string (getString(std::string&) leaves its argument unchanged), sets
//    `failed` and moves the position to the end of the words held, so every later
//    read yields zeros too.
// Not thread-safe: a chunk belongs to the thread that builds it. No locks; it
// allocates only in allocate(), attach() (taking a block) and getString().
#include <cstdint>
#include <string>

// A 128-bit mask held as four words, word 0 first.
struct QLBitfield128 {
    uint32_t words[4] = {0, 0, 0, 0};
};

class QLChunk {
public:
    // formatId of a chunk that has read no header
    static constexpr uint32_t kDefaultFormatId = 0x0193A7DAu;
    // word 4 of a chunk-file header: plain chunk, or a preset description follows
    static constexpr uint32_t kChunkFileId = 0x018E48D9u;
    static constexpr uint32_t kChunkFileWithDescriptionId = 0x018E48DAu;
    static constexpr uint32_t kHeaderWords = 5;

    QLChunk();
    virtual ~QLChunk();
    QLChunk(const QLChunk&) = delete;
    QLChunk& operator=(const QLChunk&) = delete;
    QLChunk(QLChunk&& other) noexcept;
    QLChunk& operator=(QLChunk&& other) noexcept;

    virtual void addFloat(float v);
    virtual float getFloat();
    virtual void getFloat(float& v);
    virtual void stepBack();
    virtual void add128Bit(QLBitfield128 b);
    virtual QLBitfield128 get128Bit();
    virtual void get128Bit(QLBitfield128& b);
    virtual void addInt(int v);
    virtual int getInt();
    virtual void getInt(int& v);
    virtual void addVal(int v);
    virtual void addVal(unsigned v);
    virtual void addVal(float v);
    virtual void getVal(int& v);
    virtual void getVal(unsigned& v);
    virtual void getVal(float& v);
    // Raw bytes, no byte-order change; the position advances by n / 4 whole words,
    // so callers pass multiples of four.
    virtual void writeBytes(const void* src, unsigned n);
    virtual void readNextBytes(char* dst, unsigned n);
    virtual void addString(const char* src, int n);
    virtual void getString(char* dst, int n);
    // Length word, then the bytes padded with zeros to whole words; null and empty
    // texts are one 0 word.
    virtual void addString(const char* s);
    // A new zero-terminated copy (free it with delete[]), or null for a 0 length word.
    virtual char* getString();
    // As getString(); a 0 length word leaves s as it was.
    virtual void getString(std::string& s);

    // Ends the counting pass: a zero-filled buffer of `position` words replaces any
    // previous one and countOnly is cleared; the position is left as it is.
    void allocate();
    // Chunk-file header (five words: size, preset version, tempo, sample rate, format id).
    // In counting mode it records the preset version and advances by five words;
    // otherwise it writes the header at word 0 with the current position as size.
    void writeHeader(bool descriptionFollows);
    // Reads the five header words from word 0 into size, chunkVersion, tempo,
    // sampleRate and formatId; the caller checks formatId.
    void readHeader();
    // Takes ownership of `count` words allocated with new uint32_t[] (a previous
    // buffer is freed) and rewinds to word 0.
    void attach(uint32_t* words, uint32_t count);
    // Forgets the words without freeing them (they belong to someone else).
    void detach();
    // Words held from `position` to the end (0 when the position is past it).
    uint32_t wordsLeft() const;

    uint32_t formatId = kDefaultFormatId;
    int chunkVersion = 0;
    float tempo = 120.0f;
    float sampleRate = 44100.0f;
    uint32_t* data = nullptr;  // owned unless detached
    uint32_t position = 0;     // next word read or written
    uint32_t size = 0;         // size in words as read from a header
    int countOnly = 1;         // counting pass: add operations only advance
    int dataAttached = 0;      // 1 while the chunk holds words (allocate, attach)
    uint32_t heldWords = 0;    // number of words in data
    int failed = 0;            // set when a read or store fell outside the words held

protected:
    bool storeWord(uint32_t v);
    uint32_t fetchWord();
    void freeData();
};
