#include "QLLib/presets/QLChunkBankManager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <numeric>

#include "QLLib/foundation/QLFileio.h"

namespace {

constexpr char kMidiBankName[] = "Midi Programs";
constexpr unsigned kKeyLength = 512;  // upper-cased sort keys, terminator included

// The words of a preset that the content test reads: the header, word 5 (passed
// over), word 6 (version) and word 7 (kind); word 8 (content id) only for kinds
// above 1.
constexpr uint32_t kMinTestedWords = QLChunk::kHeaderWords + 3;

// Turns names that lie one after another in one block, each with its terminator and
// starting at the given offsets, into their sort keys in place: the ASCII letters
// upper-cased, every other byte unchanged, at most kKeyLength - 1 characters.
void makeKeys(std::vector<char>& text, const std::vector<size_t>& starts)
{
    for (size_t start : starts) {
        char* key = text.data() + start;
        unsigned i = 0;
        for (; i < kKeyLength - 1 && key[i]; ++i) {
            const unsigned char c = static_cast<unsigned char>(key[i]);
            if (c >= 'a' && c <= 'z')
                key[i] = static_cast<char>(c - ('a' - 'A'));
        }
        key[i] = 0;
    }
}

// Names ranked by their keys (makeKeys), each key compared as it is, computed once.
struct RankedKeys {
    std::vector<unsigned> byKey;  // the names' indexes in key order (equal keys in any order)
    std::vector<uint32_t> rank;   // per name: equal keys share a rank; ranks follow the keys
    unsigned tied = 0;            // how many names have a key up to the last key that several share
};

RankedKeys rankKeys(const char* keys, const std::vector<size_t>& starts)
{
    const unsigned n = static_cast<unsigned>(starts.size());
    RankedKeys r;
    r.byKey.resize(n);
    std::iota(r.byKey.begin(), r.byKey.end(), 0u);
    auto key = [&](unsigned i) { return keys + starts[i]; };
    std::sort(r.byKey.begin(), r.byKey.end(), [&](unsigned a, unsigned b) { return std::strcmp(key(a), key(b)) < 0; });
    r.rank.resize(n);
    for (unsigned k = 1; k < n; ++k) {
        const bool same = std::strcmp(key(r.byKey[k - 1]), key(r.byKey[k])) == 0;
        r.rank[r.byKey[k]] = r.rank[r.byKey[k - 1]] + (same ? 0 : 1);
        if (same)
            r.tied = k + 1;
    }
    return r;
}

// The order in which the case-insensitive selection sort leaves the ranked names:
// element k is the index of the name that ends at position k.
std::vector<unsigned> selectionOrder(const RankedKeys& ranked)
{
    const unsigned n = static_cast<unsigned>(ranked.byKey.size());
    const unsigned tied = ranked.tied;
    // The selection sort, replayed swap by swap: at position i it takes the first name,
    // from i on, whose key is the smallest left (strictly lower keys replace the
    // candidate, so among equal keys the first found wins) and exchanges it with the name
    // at i. That exchange moves the name from i to a later place, which decides the order
    // of equal keys, so it is kept exactly; only the search is quicker: the smallest
    // (rank, position) of a heap. A heap item whose position lies before i is one whose
    // name was moved on and is passed over.
    // Once the last key that several names share is placed, every key left is unique and
    // its place is its rank: the rest needs no replay.
    std::vector<unsigned> at(n);
    std::iota(at.begin(), at.end(), 0u);
    std::vector<uint64_t> heap;
    if (tied > 0) {
        heap.reserve(2 * static_cast<size_t>(n));
        for (unsigned p = 0; p < n; ++p)
            heap.push_back(static_cast<uint64_t>(ranked.rank[p]) << 32 | p);
    }
    const std::greater<uint64_t> later;
    std::make_heap(heap.begin(), heap.end(), later);
    for (unsigned i = 0; i < tied; ++i) {
        unsigned candidate;
        do {
            std::pop_heap(heap.begin(), heap.end(), later);
            candidate = static_cast<unsigned>(heap.back() & 0xFFFFFFFFu);
            heap.pop_back();
        } while (candidate < i);
        if (candidate != i) {
            std::swap(at[i], at[candidate]);
            heap.push_back(static_cast<uint64_t>(ranked.rank[at[candidate]]) << 32 | candidate);
            std::push_heap(heap.begin(), heap.end(), later);
        }
    }
    std::copy(ranked.byKey.begin() + tied, ranked.byKey.end(), at.begin() + tied);
    return at;
}

bool endsWith(const char* name, const std::string& ext)
{
    size_t n = std::strlen(name);
    if (n < ext.size())
        return false;
    return std::memcmp(name + n - ext.size(), ext.data(), ext.size()) == 0;
}

// Reads one preset file into a new entry when it passes the format and content
// tests; null otherwise. Nothing is read past the file's bytes or the size its
// header gives.
QLChunkEntry* readEntry(const std::string& filePath, const char* fileName, int minVersion, int contentId)
{
    unsigned char head[QLChunk::kHeaderWords * 4];
    if (!QLFileio::readfrompath(filePath.c_str(), head, sizeof head))
        return nullptr;  // missing, unreadable or shorter than a header
    auto word = [&](unsigned i) {
        return static_cast<uint32_t>(head[i * 4]) | static_cast<uint32_t>(head[i * 4 + 1]) << 8 |
               static_cast<uint32_t>(head[i * 4 + 2]) << 16 | static_cast<uint32_t>(head[i * 4 + 3]) << 24;
    };
    uint32_t magic = word(4);
    if (magic != QLChunk::kChunkFileId && magic != QLChunk::kChunkFileWithDescriptionId)
        return nullptr;

    // The entry holds as many words as the header says; a file shorter than that,
    // or too short for the words the content test reads, is left out.
    uint32_t sizeWords = word(0);
    if (sizeWords < kMinTestedWords)
        return nullptr;
    uint64_t bytes = static_cast<uint64_t>(sizeWords) * 4u;
    int fileBytes = QLFileio::getFileSizeInBytes(filePath.c_str());
    if (fileBytes <= 0 || bytes > static_cast<uint64_t>(fileBytes) || bytes > 0x7fffffffu)
        return nullptr;
    uint32_t* words = new (std::nothrow) uint32_t[sizeWords];
    if (!words)
        return nullptr;
    if (!QLFileio::readfrompath(filePath.c_str(), words, static_cast<int>(bytes))) {
        delete[] words;
        return nullptr;
    }

    QLChunkEntry* entry = new QLChunkEntry();
    entry->attach(words, sizeWords);
    entry->name = getFileNameWithoutExtension(fileName);
    entry->readHeader();

    entry->getInt();  // word 5: the index of the state's first word, not tested
    int version = entry->getInt();
    int kind = entry->getInt();
    bool pass = version >= minVersion;
    if (pass && kind > 1)
        pass = entry->getInt() == contentId;
    if (!pass || entry->failed) {  // failed: the test wanted a word the file does not hold
        delete entry;
        return nullptr;
    }
    entry->position = 0;
    return entry;
}

}  // namespace

void sortCaseInsensitive(char** names, unsigned count)
{
    if (!names || count < 2)
        return;
    // Only a key's characters are taken: a name may end at its terminator, however short
    // its buffer.
    std::vector<size_t> lengths(count), starts(count);
    size_t bytes = 0;
    for (unsigned i = 0; i < count; ++i) {
        while (lengths[i] < kKeyLength - 1 && names[i][lengths[i]])
            ++lengths[i];
        starts[i] = bytes;
        bytes += lengths[i] + 1;
    }
    std::vector<char> keys(bytes);  // zeros: every key's terminator is in place
    for (unsigned i = 0; i < count; ++i)
        std::memcpy(keys.data() + starts[i], names[i], lengths[i]);
    makeKeys(keys, starts);
    const std::vector<unsigned> order = selectionOrder(rankKeys(keys.data(), starts));
    // The buffers are exchanged rather than their texts copied across, so a longer name
    // never lands in a shorter buffer; the order is the same.
    std::vector<char*> sorted(count);
    for (unsigned k = 0; k < count; ++k)
        sorted[k] = names[order[k]];
    std::copy(sorted.begin(), sorted.end(), names);
}

QLChunkBank::QLChunkBank() : name("empty") {}

QLChunkBank::~QLChunkBank() { clear(); }

void QLChunkBank::clear()
{
    for (QLChunkEntry* e : entries)
        delete e;
    entries.clear();
    name = "empty";
}

void QLChunkBank::scanPath(char* path, std::string extension, int minVersion, int contentId)
{
    catseperatorifnotthere(path);
    clear();
    name = getFolderName(path);

    // The names lie in one block, as long as they are, so a bank folder that also holds
    // thousands of other files costs little.
    std::vector<char> text;
    const int n = QLFileio::listFileNames(path, text);
    if (n <= 0)
        return;
    // The offsets of the names in text: every name's, or the presets' alone.
    auto starts = [&](bool presetsOnly) {
        std::vector<size_t> found;
        size_t at = 0;
        for (int i = 0; i < n; ++i, at += std::strlen(text.data() + at) + 1)
            if (!presetsOnly || endsWith(text.data() + at, extension))
                found.push_back(at);
        return found;
    };
    // Every file of the folder is sorted, presets or not. Presets whose keys all differ
    // come in key order whatever else the folder holds; where presets share a key, the
    // order the sort leaves them in depends on every name around them, so then all are
    // sorted together.
    std::vector<size_t> sorted = starts(true);
    std::vector<char> keys(text);
    makeKeys(keys, sorted);
    RankedKeys ranked = rankKeys(keys.data(), sorted);
    if (ranked.tied > 0 && sorted.size() < static_cast<size_t>(n)) {
        sorted = starts(false);
        makeKeys(keys, sorted);
        ranked = rankKeys(keys.data(), sorted);
    }
    const std::vector<unsigned> order = selectionOrder(ranked);

    std::string folder(path);
    for (unsigned i : order) {
        const char* file = text.data() + sorted[i];
        if (!endsWith(file, extension))
            continue;
        QLChunkEntry* entry = readEntry(folder + file, file, minVersion, contentId);
        if (!entry)
            continue;
        entries.push_back(entry);
        if (entries.size() >= kMaxEntries)
            break;
    }
}

QLChunkBankManager::QLChunkBankManager(std::string extension, int minVersion, int contentId)
    : extension(std::move(extension)), minVersion(minVersion), contentId(contentId)
{
}

QLChunkBankManager::~QLChunkBankManager() { clear(); }

void QLChunkBankManager::clear()
{
    for (QLChunkBank& b : banks)
        b.clear();
    bankCount = 0;
    midiBankIndex = -1;
}

void QLChunkBankManager::scanFolder(char* root, bool clearFirst)
{
    if (!root)
        return;
    catseperatorifnotthere(root);
    QLFileio io;
    int n = 0;
    char** list = io.scanfolder(root, &n);
    rootPath = root;
    if (clearFirst)
        clear();
    if (!list || n <= 0)
        return;

    for (int i = 0; i < n && bankCount < static_cast<int>(kMaxBanks); ++i) {
        if (!io.isDirectory || io.isDirectory[i] != 1)
            continue;
        // One spare character for the '/' that scanPath appends.
        std::string folder = rootPath + list[i];
        std::vector<char> path(folder.begin(), folder.end());
        path.push_back(0);
        path.push_back(0);
        QLChunkBank& bank = banks[bankCount];
        bank.scanPath(path.data(), extension, minVersion, contentId);
        bank.name = getFolderName(folder + "/");
        if (bank.name == kMidiBankName)
            midiBankIndex = bankCount;
        ++bankCount;
    }
}

void QLChunkBankManager::rescanBank(unsigned bank)
{
    if (bank >= static_cast<unsigned>(bankCount) || bank >= kMaxBanks)
        return;
    std::string folder = rootPath;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    folder += banks[bank].name;
    if (folder.back() != '/')
        folder += '/';
    std::vector<char> path(folder.begin(), folder.end());
    path.push_back(0);
    banks[bank].scanPath(path.data(), extension, minVersion, contentId);
}

QLChunkEntry* QLChunkBankManager::getChunkEntry(unsigned bank, unsigned program)
{
    if (bank >= static_cast<unsigned>(bankCount) || bank >= kMaxBanks)
        return nullptr;
    const std::vector<QLChunkEntry*>& e = banks[bank].entries;
    return program < e.size() ? e[program] : nullptr;
}

QLChunkEntry* QLChunkBankManager::getMidiPrg(unsigned program)
{
    if (midiBankIndex < 0 || midiBankIndex >= bankCount)
        return nullptr;
    return getChunkEntry(static_cast<unsigned>(midiBankIndex), program);
}

void QLChunkBankManager::getProgramName(char* dst, unsigned bank, unsigned program)
{
    if (!dst)
        return;
    QLChunkEntry* e = getChunkEntry(bank, program);
    if (!e) {
        std::strcpy(dst, "empty");
        return;
    }
    size_t n = e->name.size() < kProgramNameLength ? e->name.size() : kProgramNameLength;
    std::memcpy(dst, e->name.data(), n);
    dst[n] = 0;
}

int QLChunkBankManager::getBankIndex(std::string& name)
{
    for (int i = 0; i < bankCount && i < static_cast<int>(kMaxBanks); ++i)
        if (banks[i].name == name)
            return i;
    return -1;
}

int QLChunkBankManager::getBankProgramIndex(unsigned bank, std::string& name)
{
    if (bank >= static_cast<unsigned>(bankCount) || bank >= kMaxBanks)
        return -1;
    const std::vector<QLChunkEntry*>& e = banks[bank].entries;
    for (size_t i = 0; i < e.size(); ++i)
        if (e[i]->name == name)
            return static_cast<int>(i);
    return -1;
}
