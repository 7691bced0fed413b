#pragma once
// Preset banks held in memory: every sub-folder of a preset root is one bank,
// every preset file in it that passes the format test is one entry, read whole
// into a chunk. Programs, random presets and MIDI program changes are applied
// from these entries, so applying one reads no file.
//
// The manager only reads files. Scans run on the thread that asks for them (UI
// thread or the plug-in's constructor); they allocate and do file I/O and are not
// for the audio thread. No locks: a scan frees the entries of the banks it
// touches, so an entry obtained before a scan must not be used after it.
#include <string>
#include <vector>

#include "QLLib/foundation/QLChunk.h"

// One preset file held whole in memory; the chunk sees the file from its first
// word (header included) and holds what the file's header says.
class QLChunkEntry : public QLChunk {
public:
    QLChunkEntry() = default;
    ~QLChunkEntry() override = default;

    std::string name;  // the file name without its extension
};

// One bank: the accepted presets of one folder, in case-insensitive name order.
class QLChunkBank {
public:
    static constexpr unsigned kMaxEntries = 128;

    QLChunkBank();
    ~QLChunkBank();
    QLChunkBank(const QLChunkBank&) = delete;
    QLChunkBank& operator=(const QLChunkBank&) = delete;

    // Frees every entry and names the bank "empty".
    void clear();
    // Fills the bank from one folder. path receives a trailing '/' when it lacks
    // one, so the caller's buffer must have room for one more character.
    void scanPath(char* path, std::string extension, int minVersion, int contentId);

    std::string name;                   // "empty", or the name of the bank's folder
    std::vector<QLChunkEntry*> entries; // owned, at most kMaxEntries
};

class QLChunkBankManager {
public:
    static constexpr unsigned kMaxBanks = 128;
    static constexpr unsigned kProgramNameLength = 64;  // getProgramName copies at most this many characters

    QLChunkBankManager(std::string extension, int minVersion, int contentId);
    ~QLChunkBankManager();
    QLChunkBankManager(const QLChunkBankManager&) = delete;
    QLChunkBankManager& operator=(const QLChunkBankManager&) = delete;

    // Builds the banks from the sub-folders of root, in listing order. root receives
    // a trailing '/' when it lacks one (room for one more character needed).
    void scanFolder(char* root, bool clearFirst);
    // Reads one bank again from disk; an index at or above bankCount does nothing.
    void rescanBank(unsigned bank);
    void clear();

    // Null when bank >= bankCount or program >= the bank's entry count.
    QLChunkEntry* getChunkEntry(unsigned bank, unsigned program);
    // Entry `program` of the bank named "Midi Programs", or null.
    QLChunkEntry* getMidiPrg(unsigned program);
    // At most 64 characters and a zero byte (dst holds 65 bytes), or "empty".
    void getProgramName(char* dst, unsigned bank, unsigned program);
    // Exact, case-sensitive comparisons; -1 when nothing matches.
    int getBankIndex(std::string& name);
    int getBankProgramIndex(unsigned bank, std::string& name);

    std::string rootPath;
    QLChunkBank banks[kMaxBanks];
    std::string extension;
    int minVersion;
    int contentId;
    int midiBankIndex = -1;
    int bankCount = 0;
};

// Sorts zero-terminated names in place, case-insensitively (ASCII letters only;
// names compared on their first 511 characters), into exactly the order a selection
// sort leaves them in, equal keys included, found in n log n time. The pointers
// are exchanged; the buffers keep their texts.
void sortCaseInsensitive(char** names, unsigned count);
