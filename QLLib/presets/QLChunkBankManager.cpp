#include "QLLib/presets/QLChunkBankManager.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "QLLib/foundation/QLFileio.h"

namespace {

constexpr char kMidiBankName[] = "Midi Programs";
constexpr unsigned kKeyLength = 512;  // upper-cased sort keys, terminator included

// The words of a preset that the content test reads: the header, word 5 (passed
// over), word 6 (version) and word 7 (kind); word 8 (content id) only for kinds
// above 1.
constexpr uint32_t kMinTestedWords = QLChunk::kHeaderWords + 3;

// Upper-cases the ASCII letters of s into key (at most kKeyLength - 1 characters).
void makeKey(char* key, const char* s)
{
    unsigned i = 0;
    for (; i < kKeyLength - 1 && s[i]; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        key[i] = static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
    }
    key[i] = 0;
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
    char key[kKeyLength];
    char other[kKeyLength];
    for (unsigned i = 0; i + 1 < count; ++i) {
        makeKey(key, names[i]);
        unsigned candidate = i;
        for (unsigned j = i + 1; j < count; ++j) {
            makeKey(other, names[j]);
            if (std::strcmp(other, key) < 0) {
                candidate = j;
                std::memcpy(key, other, kKeyLength);
            }
        }
        // The buffers are exchanged rather than their texts copied across, so a
        // longer name never lands in a shorter buffer; the order is the same.
        if (candidate != i) {
            char* t = names[i];
            names[i] = names[candidate];
            names[candidate] = t;
        }
    }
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

    QLFileio io;
    int n = 0;
    char** files = io.scandir(path, &n, nullptr);
    if (!files || n <= 0)
        return;
    // Only the presets are sorted: a bank folder may also hold thousands of other files,
    // and the sort takes time with the square of the names it is given. The presets come
    // in the same case-insensitive order either way.
    std::vector<char*> presets;
    for (int i = 0; i < n; ++i)
        if (endsWith(files[i], extension))
            presets.push_back(files[i]);
    sortCaseInsensitive(presets.data(), static_cast<unsigned>(presets.size()));

    std::string folder(path);
    for (const char* file : presets) {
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
