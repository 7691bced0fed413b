// Preset banks over a folder tree built here: bank and entry order (names that differ
// only in case included), the format and content tests, the limits, the "Midi Programs"
// bank, and files that must be left out without anything read past their bytes; a bank
// among thousands of other files.
#include <dirent.h>
#include <fcntl.h>

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QLLib/foundation/QLFileio.h"
#include "QLLib/presets/QLChunkBankManager.h"
#include "tests/QLLib/presets/PresetTestFiles.h"
#include "tests/support/TestSupport.h"

// The bytes asked of operator new while a test counts them. Every form of new and delete
// that pairs with another is replaced, so that a sanitizer's own never meets ours.
namespace {
std::atomic<bool> gCounting{false};
std::atomic<size_t> gCountedBytes{0};

void* countedAlloc(size_t size) noexcept
{
    if (gCounting.load())
        gCountedBytes.fetch_add(size);
    return std::malloc(size ? size : 1);
}
}  // namespace

void* operator new(size_t size)
{
    if (void* p = countedAlloc(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return countedAlloc(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return countedAlloc(size); }
// Kept out of line: inlined, g++ would take the free for a mismatch with new.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using testsupport::makeDirs;
using testsupport::TempDir;
using testsupport::writeFile;

using presettest::floatBits;
using presettest::kPlain;
using presettest::toBytes;
constexpr uint32_t kWithDescription = presettest::kDescribed;

// Header (size = whole file unless given) followed by the content words.
std::vector<uint32_t> preset(const std::vector<uint32_t>& content, uint32_t magic = kPlain, int64_t size = -1)
{
    std::vector<uint32_t> w{0, 4, floatBits(120.0f), floatBits(44100.0f), magic};
    w.insert(w.end(), content.begin(), content.end());
    w[0] = size < 0 ? static_cast<uint32_t>(w.size()) : static_cast<uint32_t>(size);
    return w;
}

const std::vector<uint32_t> kState{5, 1, 4, 70413, 0x11111111u, 0x22222222u};

void writePreset(const std::string& path, const std::vector<uint32_t>& words) { writeFile(path, toBytes(words)); }

// Sub-folders of path in the order the directory itself returns them.
std::vector<std::string> listedFolders(const std::string& path)
{
    std::vector<std::string> out;
    DIR* d = opendir(path.c_str());
    if (!d)
        return out;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.' && e->d_type == DT_DIR)
            out.emplace_back(e->d_name);
    closedir(d);
    return out;
}

std::vector<std::string> entryNames(const QLChunkBank& bank)
{
    std::vector<std::string> n;
    for (const QLChunkEntry* e : bank.entries)
        n.push_back(e->name);
    return n;
}

std::vector<char> buffer(const std::string& s)
{
    std::vector<char> b(s.begin(), s.end());
    b.resize(s.size() + 2, 0);
    return b;
}

// The case-insensitive selection sort written out plainly: at each position the first
// of the smallest upper-cased names from there on (strictly smaller ones replace the
// candidate) trades places with the name at that position.
void plainSelectionSort(std::vector<std::string>& names)
{
    auto key = [](const std::string& s) {
        std::string k = s.substr(0, 511);
        for (char& c : k)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return k;
    };
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        size_t candidate = i;
        std::string best = key(names[i]);
        for (size_t j = i + 1; j < names.size(); ++j) {
            std::string other = key(names[j]);
            if (std::strcmp(other.c_str(), best.c_str()) < 0) {
                candidate = j;
                best = other;
            }
        }
        std::swap(names[i], names[candidate]);
    }
}

// Every spelling of word in upper and lower case letters.
std::vector<std::string> caseSpellings(const std::string& word)
{
    std::vector<std::string> all{""};
    for (char c : word) {
        std::vector<std::string> next;
        for (const std::string& s : all) {
            next.push_back(s + c);
            if (c >= 'a' && c <= 'z')
                next.push_back(s + static_cast<char>(c - 'a' + 'A'));
        }
        all = next;
    }
    return all;
}

class BankScan : public ::testing::Test {
protected:
    TempDir tmp;
    std::string root = tmp.path() + "/presets";
    QLChunkBankManager mgr{"vyr", 1, 70413};

    void scan(const std::string& r, bool clearFirst = true)
    {
        std::vector<char> b = buffer(r);
        mgr.scanFolder(b.data(), clearFirst);
    }
};

TEST_F(BankScan, BanksFollowTheListingAndEntriesAreSortedAndTested)
{
    for (const char* bank : {"Lead", "Bass", "Midi Programs", "midi programs", "Empty"})
        makeDirs(root + "/" + bank);
    makeDirs(root + "/Lead/sub");
    writePreset(root + "/loose.vyr", preset(kState));  // in the root itself: no bank

    const std::string lead = root + "/Lead/";
    writePreset(lead + "b.vyr", preset(kState));
    writePreset(lead + "A.vyr", preset(kState));
    writePreset(lead + "c.vyr", preset(kState));
    writePreset(lead + "Dvyr", preset(kState));                    // no dot needed
    writePreset(lead + "kind0.vyr", preset({5, 1, 0}));             // word 8 not looked at
    writePreset(lead + "desc.vyr", preset(kState, kWithDescription));
    writePreset(lead + ".hidden.vyr", preset(kState));
    writePreset(lead + "e.VYR", preset(kState));                   // case-sensitive extension
    writePreset(lead + "f.txt", preset(kState));
    writePreset(lead + "foreign.vyr", preset(kState, 0x12345678u));
    writePreset(lead + "oldversion.vyr", preset({5, 0, 4, 70413}));
    writePreset(lead + "otherid.vyr", preset({5, 1, 4, 70414}));
    writeFile(lead + "x.vyr", std::string("abc"));                 // shorter than a header
    writePreset(lead + "headeronly.vyr", preset({}));
    writePreset(lead + "noword8.vyr", preset({5, 1, 4}));           // kind > 1 but no content id
    writePreset(lead + "sizebig.vyr", preset(kState, kPlain, 1000));
    writePreset(lead + "sizehuge.vyr", preset(kState, kPlain, 0xFFFFFFFFll));
    writePreset(lead + "sizesmall.vyr", preset(kState, kPlain, 7)); // size too small for the test
    writePreset(root + "/Midi Programs/p1.vyr", preset(kState));

    std::string given = root;  // no trailing '/'
    std::vector<char> b = buffer(given);
    mgr.scanFolder(b.data(), true);
    EXPECT_STREQ(b.data(), (root + "/").c_str());
    EXPECT_EQ(mgr.rootPath, root + "/");

    std::vector<std::string> folders = listedFolders(root);
    ASSERT_EQ(mgr.bankCount, static_cast<int>(folders.size()));
    for (size_t i = 0; i < folders.size(); ++i) {
        EXPECT_EQ(mgr.banks[i].name, folders[i]);
        if (folders[i] == "Midi Programs") {
            EXPECT_EQ(mgr.midiBankIndex, static_cast<int>(i));
        }
    }
    EXPECT_EQ(mgr.banks[mgr.bankCount].name, "empty");

    std::string leadName = "Lead";
    int li = mgr.getBankIndex(leadName);
    ASSERT_GE(li, 0);
    EXPECT_EQ(entryNames(mgr.banks[li]), (std::vector<std::string>{"A", "b", "c", "desc", "Dvyr", "kind0"}));

    std::string emptyName = "Empty";
    ASSERT_GE(mgr.getBankIndex(emptyName), 0);
    EXPECT_TRUE(mgr.banks[mgr.getBankIndex(emptyName)].entries.empty());

    // An entry holds the whole file, header included, from word 0.
    QLChunkEntry* a = mgr.getChunkEntry(static_cast<unsigned>(li), 0);
    ASSERT_NE(a, nullptr);
    std::vector<uint32_t> words = preset(kState);
    EXPECT_EQ(a->position, 0u);
    EXPECT_EQ(a->size, words.size());
    EXPECT_EQ(a->heldWords, words.size());
    EXPECT_EQ(a->formatId, kPlain);
    EXPECT_EQ(a->chunkVersion, 4);
    EXPECT_EQ(a->tempo, 120.0f);
    EXPECT_EQ(a->sampleRate, 44100.0f);
    for (uint32_t w : words)
        EXPECT_EQ(static_cast<uint32_t>(a->getInt()), w);
    EXPECT_EQ(mgr.getChunkEntry(static_cast<unsigned>(li), 1)->formatId, kPlain);
    EXPECT_EQ(mgr.getChunkEntry(static_cast<unsigned>(li), 3)->formatId, kWithDescription);

    ASSERT_NE(mgr.getMidiPrg(0), nullptr);
    EXPECT_EQ(mgr.getMidiPrg(0)->name, "p1");
    EXPECT_EQ(mgr.getMidiPrg(1), nullptr);
}

TEST_F(BankScan, LookupsAndOutOfRangeIndexes)
{
    makeDirs(root + "/Lead");
    writePreset(root + "/Lead/" + std::string(70, 'n') + ".vyr", preset(kState));
    writePreset(root + "/Lead/Short.vyr", preset(kState));
    scan(root);
    ASSERT_EQ(mgr.bankCount, 1);

    char name[65];
    mgr.getProgramName(name, 0, 0);
    EXPECT_EQ(std::string(name), std::string(64, 'n'));
    mgr.getProgramName(name, 0, 1);
    EXPECT_STREQ(name, "Short");
    mgr.getProgramName(name, 0, 2);
    EXPECT_STREQ(name, "empty");
    mgr.getProgramName(name, 1, 0);
    EXPECT_STREQ(name, "empty");
    mgr.getProgramName(nullptr, 0, 0);

    std::string lead = "Lead", lower = "lead", shortName = "Short", shortLower = "short";
    EXPECT_EQ(mgr.getBankIndex(lead), 0);
    EXPECT_EQ(mgr.getBankIndex(lower), -1);
    EXPECT_EQ(mgr.getBankProgramIndex(0, shortName), 1);
    EXPECT_EQ(mgr.getBankProgramIndex(0, shortLower), -1);
    EXPECT_EQ(mgr.getBankProgramIndex(1, shortName), -1);
    EXPECT_EQ(mgr.getBankProgramIndex(static_cast<unsigned>(-1), shortName), -1);
    EXPECT_EQ(mgr.getChunkEntry(1, 0), nullptr);
    EXPECT_EQ(mgr.getChunkEntry(0, 2), nullptr);
    EXPECT_EQ(mgr.getMidiPrg(0), nullptr);  // no "Midi Programs" bank
}

TEST_F(BankScan, AtMost128BanksAnd128Entries)
{
    for (int i = 0; i < 129; ++i)
        makeDirs(root + "/bank" + std::to_string(i));
    std::vector<std::string> folders = listedFolders(root);
    ASSERT_EQ(folders.size(), 129u);
    for (int i = 0; i < 129; ++i)
        writePreset(root + "/" + folders[0] + "/p" + std::to_string(1000 + i) + ".vyr", preset(kState));
    scan(root);
    ASSERT_EQ(mgr.bankCount, 128);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(mgr.banks[i].name, folders[i]);
    ASSERT_EQ(mgr.banks[0].entries.size(), 128u);
    EXPECT_EQ(mgr.banks[0].entries.back()->name, "p1127");  // the 129th in name order is left out

    // Appending to full banks adds none.
    scan(root, false);
    EXPECT_EQ(mgr.bankCount, 128);
}

TEST_F(BankScan, RescanAndClearingScanReplaceEntries)
{
    makeDirs(root + "/Midi Programs");
    makeDirs(root + "/Lead");
    writePreset(root + "/Lead/a.vyr", preset(kState));
    scan(root);
    std::string lead = "Lead";
    unsigned li = static_cast<unsigned>(mgr.getBankIndex(lead));
    ASSERT_EQ(mgr.banks[li].entries.size(), 1u);

    writePreset(root + "/Lead/b.vyr", preset(kState));
    mgr.rescanBank(static_cast<unsigned>(-1));  // the index of a failed name lookup
    mgr.rescanBank(2);
    EXPECT_EQ(mgr.banks[li].entries.size(), 1u);
    mgr.rescanBank(li);
    EXPECT_EQ(entryNames(mgr.banks[li]), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(mgr.banks[li].name, "Lead");
    EXPECT_EQ(mgr.bankCount, 2);

    // A bank whose folder went away becomes empty under its name.
    std::remove((root + "/Lead/a.vyr").c_str());
    std::remove((root + "/Lead/b.vyr").c_str());
    rmdir((root + "/Lead").c_str());
    mgr.rescanBank(li);
    EXPECT_TRUE(mgr.banks[li].entries.empty());
    EXPECT_EQ(mgr.banks[li].name, "Lead");

    // Clearing scan of a folder without "Midi Programs".
    std::string other = tmp.path() + "/other";
    makeDirs(other + "/X");
    scan(other);
    EXPECT_EQ(mgr.bankCount, 1);
    EXPECT_EQ(mgr.midiBankIndex, -1);
    EXPECT_EQ(mgr.getMidiPrg(0), nullptr);

    // A root that cannot be listed yields no banks.
    scan(tmp.path() + "/missing");
    EXPECT_EQ(mgr.bankCount, 0);
    mgr.clear();
    EXPECT_EQ(mgr.banks[0].name, "empty");
}

TEST_F(BankScan, ABankAmongThousandsOfOtherFilesListsItsPresetsInLittleMemory)
{
    // 20,000 files that are no presets beside three that are: the presets come in name
    // order, and the listing takes room for the names it holds, not a fixed buffer each
    // (which made 20 MB of a folder like this one, and a quarter of a second).
    const std::string bank = root + "/Crowded/";
    makeDirs(bank);
    writePreset(bank + "b.vyr", preset(kState));
    writePreset(bank + "A.vyr", preset(kState));
    writePreset(bank + "c.vyr", preset(kState));
    constexpr int kOthers = 20000;
    for (int i = 0; i < kOthers; ++i) {
        const int fd = open((bank + (i % 2 ? "a" : "Z") + std::to_string(i) + ".txt").c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    std::vector<char> b = buffer(root);
    gCountedBytes = 0;
    gCounting = true;
    mgr.scanFolder(b.data(), true);
    gCounting = false;
    ASSERT_EQ(mgr.bankCount, 1);
    EXPECT_EQ(entryNames(mgr.banks[0]), (std::vector<std::string>{"A", "b", "c"}));
    EXPECT_LT(gCountedBytes.load(), size_t(kOthers) * 128) << "bytes allocated by the scan";
}

TEST_F(BankScan, NamesEqualButForCaseComeAsTheSortOfTheWholeFolderLeavesThem)
{
    // Presets whose names differ only in case, among other files: some with the same
    // upper-cased name (an extension in capitals is no preset's), some sorting before
    // them. The sort takes in every file of the folder, and the place a preset ends at
    // among its equals depends on the files around it.
    const std::string bank = root + "/Cased/";
    makeDirs(bank);
    std::vector<std::string> files;
    for (const std::string& s : caseSpellings("ab.vyr"))
        files.push_back(s);
    for (const std::string& s : caseSpellings("abc"))
        files.push_back(s + ".vyr");
    for (int i = 0; i < 40; ++i)
        files.push_back("a" + std::to_string(i) + (i % 2 ? ".txt" : ".wav"));
    for (const std::string& name : files)
        writePreset(bank + name, preset(kState));
    scan(root);
    ASSERT_EQ(mgr.bankCount, 1);

    QLFileio io;
    std::vector<std::string> listed;
    int n = 0;
    std::vector<char> b = buffer(bank);
    io.scandir(b.data(), &n, &listed);
    ASSERT_EQ(listed.size(), files.size());
    plainSelectionSort(listed);
    std::vector<std::string> expected;
    for (const std::string& name : listed)
        if (name.size() >= 3 && name.compare(name.size() - 3, 3, "vyr") == 0)
            expected.push_back(name.substr(0, name.size() - 4));
    EXPECT_EQ(entryNames(mgr.banks[0]), expected);
}

TEST(SortCaseInsensitive, EqualKeysEndWhereTheSelectionSortLeavesThem)
{
    // Names that differ only in case, in many orders and mixtures, against the plain
    // selection sort: the order of equal keys is the one it leaves, not a stable one.
    std::vector<std::string> pool;
    for (const char* word : {"a.vyr", "abc", "x_1", "b"})
        for (const std::string& s : caseSpellings(word))
            pool.push_back(s);
    for (const char* other : {"_", "\xe9t\xe9", "\xc9T\xc9", "a", "zz", "ab", "a.vy"})
        pool.push_back(other);
    std::mt19937 random(20240601u);
    for (int round = 0; round < 300; ++round) {
        const size_t size = round < 299 ? 2 + random() % 60 : 1500;
        std::vector<std::string> names;
        for (size_t i = 0; i < size; ++i)
            names.push_back(pool[random() % pool.size()]);
        // Distinct spellings most of the time, so that ties are told apart.
        if (round % 2 == 0) {
            names = pool;
            for (size_t i = names.size() - 1; i > 0; --i)
                std::swap(names[i], names[random() % (i + 1)]);
            names.resize(std::min(names.size(), size));
        }
        std::vector<std::string> expected = names;
        plainSelectionSort(expected);
        std::vector<std::vector<char>> storage;
        std::vector<char*> pointers;
        for (const std::string& s : names)
            storage.emplace_back(s.begin(), s.end()), storage.back().push_back(0);
        for (auto& s : storage)
            pointers.push_back(s.data());
        sortCaseInsensitive(pointers.data(), static_cast<unsigned>(pointers.size()));
        ASSERT_EQ(std::vector<std::string>(pointers.begin(), pointers.end()), expected) << "round " << round;
    }
}

TEST(SortCaseInsensitive, SelectionSortOrder)
{
    struct Case {
        std::vector<std::string> in, out;
    };
    const std::string longA = std::string(511, 'x') + "b";
    const std::string longB = std::string(511, 'x') + "a";  // equal on the compared 511 characters
    const std::vector<Case> cases{
        {{"b.vyr", "A.vyr", "c.vyr"}, {"A.vyr", "b.vyr", "c.vyr"}},
        {{"abc.vyr", "ABC.vyr"}, {"abc.vyr", "ABC.vyr"}},
        {{"ABC.vyr", "abc.vyr"}, {"ABC.vyr", "abc.vyr"}},
        // Upper-cased keys: '_' sorts after the letters, bytes above 127 after everything.
        {{"\xe9t\xe9", "zed", "_x", "Zed"}, {"zed", "Zed", "_x", "\xe9t\xe9"}},
        {{"c", "b", "a", "B"}, {"a", "b", "B", "c"}},
        {{longA, longB}, {longA, longB}},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<char>> storage;
        for (const std::string& s : c.in)
            storage.emplace_back(s.begin(), s.end()), storage.back().push_back(0);
        std::vector<char*> names;
        for (auto& s : storage)
            names.push_back(s.data());
        sortCaseInsensitive(names.data(), static_cast<unsigned>(names.size()));
        std::vector<std::string> got(names.begin(), names.end());
        EXPECT_EQ(got, c.out);
    }
    sortCaseInsensitive(nullptr, 3);
    char one[] = "x";
    char* single[] = {one};
    sortCaseInsensitive(single, 1);
    EXPECT_STREQ(single[0], "x");
}

}  // namespace
