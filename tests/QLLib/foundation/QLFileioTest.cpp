// Files, folders and paths: listings in directory order, names extended in place,
// whole-file reads and writes, home folders and the path functions.
#include "QLLib/foundation/QLFileio.h"
#include "QLLib/foundation/QLStreamableFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/macos/Carbon.h"
#include "tests/support/TestSupport.h"

// While a test watches, every new[] gets guard bytes of a known pattern after the bytes it
// asked for, and is noted, so that the test can see a write past the end of a listing's
// arrays in any build. The guards lie after the block, so delete[] frees as ever.
namespace {
// A write that runs more than this many bytes past the end of an array can miss the guards
// altogether.
constexpr size_t kListingGuardBytes = 64;
constexpr unsigned char kListingGuard = 0xA5;
// Notes a block without owning it. The pointer is good only until the listing frees the array, so
// the guards must be checked before that.
struct ListingBlock {
    unsigned char* bytes;
    size_t size;
};
// The operators below serve every new[] in the test program, so guarding stays off except around
// the call being watched.
std::atomic<bool> gGuardListing{false};
// A fixed table, so that noting a block does not itself allocate. Blocks after the sixteenth still
// get guard bytes but are not noted, so they go unchecked.
ListingBlock gListingBlocks[16];
std::atomic<int> gListingBlockCount{0};

// Returns null when malloc fails and leaves it to the calling operator whether to throw.
void* guardedArrayAlloc(size_t size) noexcept
{
    // malloc may return null for zero bytes, which operator new[] would take for a failure, so at
    // least one byte is asked for.
    if (!gGuardListing.load())
        return std::malloc(size ? size : 1);
    auto* p = static_cast<unsigned char*>(std::malloc(size + kListingGuardBytes));
    if (p) {
        // The guards start right after the size asked for, with no rounding, so an overrun of a
        // single byte changes the first one unless it writes the same value.
        std::memset(p + size, kListingGuard, kListingGuardBytes);
        const int slot = gListingBlockCount.load();
        if (slot < 16) {
            gListingBlocks[slot] = {p, size};
            gListingBlockCount.store(slot + 1);
        }
    }
    return p;
}

// Whether every guarded block still has its guard bytes.
bool listingGuardsWhole()
{
    for (int b = 0; b < gListingBlockCount.load(); ++b)
        for (size_t i = 0; i < kListingGuardBytes; ++i)
            if (gListingBlocks[b].bytes[gListingBlocks[b].size + i] != kListingGuard)
                return false;
    return true;
}
}  // namespace

// Replaces the global operator, so arrays made by the code under test pass through here as well as
// the test's own.
void* operator new[](size_t size)
{
    if (void* p = guardedArrayAlloc(size))
        return p;
    // The plain form must not return null; the nothrow form below hands the null on instead.
    throw std::bad_alloc();
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return guardedArrayAlloc(size); }
// Kept out of line: inlined, g++ would take the free for a mismatch with new.
__attribute__((noinline)) void operator delete[](void* p) noexcept { std::free(p); }
// The size is not needed, because each block came from malloc and its start is enough for free.
__attribute__((noinline)) void operator delete[](void* p, size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using Bytes = std::vector<unsigned char>;
using testsupport::makeDirs;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// The order in which the directory itself gives its entries (no dot names).
std::vector<std::string> rawOrder(const std::string& folder)
{
    // Serves as the expected order, so it must not sort. Links are included and the caller takes
    // them out. The folder has to exist, as the result of opendir is used unchecked.
    std::vector<std::string> out;
    DIR* d = opendir(folder.c_str());
    while (struct dirent* e = readdir(d))
        if (e->d_name[0] != '.')
            out.push_back(e->d_name);
    closedir(d);
    return out;
}

// Works on its own copy and keeps the order of the remaining names.
std::vector<std::string> without(std::vector<std::string> v, const std::string& name)
{
    v.erase(std::remove(v.begin(), v.end(), name), v.end());
    return v;
}

// The folder "bank" holds two visible folders, six visible regular files, a hidden folder, a
// hidden file and a link. Listings of files therefore expect 6 names, and listings that include
// folders expect 8.
class FolderListing : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = dir.file("bank");
        makeDirs(folder + "/x");
        makeDirs(folder + "/Sub Folder");
        makeDirs(folder + "/.hidden folder");
        writeFile(folder + "/a.wav", std::string("a"));
        writeFile(folder + "/.DS_Store", std::string("d"));
        for (const char* n : {"zeta.vyr", "Alpha.vyr", "m.vyr", "b.vyr", "k.vyr"})
            writeFile(folder + "/" + n, std::string("p"));
        // The target is relative and is resolved from the link's own folder, so the link leads to
        // an existing regular file. It is left out for being a link, not for being broken.
        symlink("a.wav", (folder + "/link.wav").c_str());
    }
    TempDir dir;
    std::string folder;
};

TEST_F(FolderListing, ScanfolderListsFoldersAndFilesInDirectoryOrder)
{
    QLFileio io;
    int n = -1;
    // scanfolder takes a writable char pointer, so the path is copied into a vector and given its
    // terminator by hand.
    std::vector<char> path(folder.begin(), folder.end());
    path.push_back(0);
    char** names = io.scanfolder(path.data(), &n);
    ASSERT_EQ(n, 8);
    ASSERT_EQ(io.count, 8);
    std::vector<std::string> listed;
    for (int i = 0; i < n; ++i) {
        listed.push_back(names[i]);
        bool isFolder = listed.back() == "x" || listed.back() == "Sub Folder";
        // isDirectory runs parallel to the names: entry i tells whether name i is a folder.
        EXPECT_EQ(io.isDirectory[i], isFolder ? 1 : 0) << listed.back();
    }
    // Directory order, links and dot names left out; never re-sorted.
    EXPECT_EQ(listed, without(rawOrder(folder), "link.wav"));

    // A second scan replaces the first; an unreadable folder gives nothing.
    std::string missing = dir.file("missing");
    std::vector<char> m(missing.begin(), missing.end());
    m.push_back(0);
    // The names of the first scan must not be used after this call; what was needed of them is
    // already copied into listed.
    io.scanfolder(m.data(), &n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(io.count, 0);
    io.deallocfilenames();
    EXPECT_EQ(io.names, nullptr);
    EXPECT_EQ(io.isDirectory, nullptr);
}

TEST_F(FolderListing, ScandirListsOnlyRegularFiles)
{
    std::vector<char> path(folder.begin(), folder.end());
    path.push_back(0);
    std::vector<std::string> expected = without(without(without(rawOrder(folder), "x"), "Sub Folder"), "link.wav");

    QLFileio io;
    int n = -1;
    char** names = io.scandir(path.data(), &n, nullptr);
    ASSERT_EQ(n, 6);
    std::vector<std::string> listed(names, names + n);
    EXPECT_EQ(listed, expected);
    // A listing of regular files needs no folder flags, so the array stays null.
    EXPECT_EQ(io.isDirectory, nullptr);

    // With a vector given, the names are appended behind what it already holds and no array is
    // kept: the return value and io.names are null, while both counts are still set.
    std::vector<std::string> out = {"kept"};
    EXPECT_EQ(io.scandir(path.data(), &n, &out), nullptr);
    EXPECT_EQ(io.names, nullptr);
    EXPECT_EQ(io.count, 6);
    EXPECT_EQ(n, 6);
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(out.begin() + 1, out.end()), expected);

    // The flag adds the folders to the count: 6 files without them, 8 entries with them.
    EXPECT_EQ(getNumEntriesInFolder(folder.c_str(), false), 6);
    EXPECT_EQ(getNumEntriesInFolder(folder.c_str(), true), 8);
    EXPECT_EQ(getNumEntriesInFolder(dir.file("missing").c_str(), true), 0);
}

TEST(QLFileio, ListedNamesTakeTheirFullLengthInPlace)
{
    // A listed name is an array of kNameLength characters, so the path functions can
    // extend it in place to kNameLength - 1 characters. Short names make the test
    // meaningful: names kept one after another would lie within reach of each other.
    TempDir dir;
    const std::string folder = dir.file("short names");
    for (int i = 0; i < 4; ++i)
        makeDirs(folder + "/d" + std::to_string(i));
    for (int i = 0; i < 300; ++i)
        writeFile(folder + "/f" + std::to_string(i), std::string());
    std::vector<char> path(folder.begin(), folder.end());
    path.push_back(0);

    for (const bool foldersToo : {true, false}) {
        SCOPED_TRACE(foldersToo ? "scanfolder" : "scandir");
        QLFileio io;
        int n = 0;
        // Starts the table afresh, so that only the arrays of the coming listing are checked.
        gListingBlockCount = 0;
        gGuardListing = true;
        char** names = foldersToo ? io.scanfolder(path.data(), &n) : io.scandir(path.data(), &n, nullptr);
        // Guarding ends before the first assertion, so arrays made later by the test do not fill
        // the table.
        gGuardListing = false;
        ASSERT_EQ(n, foldersToo ? 304 : 300);
        std::vector<std::string> expected(names, names + n);
        for (int i = 0; i < n; ++i) {
            // An extension, then a separator, up to the longest name the array holds.
            const std::string ext(QLFileio::kNameLength - 3 - expected[i].size(), 'e');
            // The extension's length leaves room for the dot, the separator and the terminator. A
            // name of 3 characters gets kNameLength - 6 more, and 3 + 1 + (kNameLength - 6) + 1 is
            // kNameLength - 1.
            ASSERT_EQ(catextensionifnotthere(names[i], ext.c_str()), 1);
            ASSERT_EQ(catseperatorifnotthere(names[i]), 1);
            expected[i] += "." + ext + "/";
            ASSERT_EQ(expected[i].size(), size_t(QLFileio::kNameLength - 1));
            // Compares the whole listing after each change, both the names already extended and
            // those still short, so that an overlap in either direction shows up at once.
            for (int j = 0; j < n; ++j)
                ASSERT_TRUE(names[j] == expected[j]) << "name " << j << " changed when name " << i << " was extended";
            // The comparison above sees damage to other names; the guards see writes beyond the
            // arrays themselves.
            ASSERT_TRUE(listingGuardsWhole()) << "written past the listing after extending name " << i;
        }
        // The listing frees its arrays when io goes out of scope here, so the noted pointers must
        // not be used in the next round.
        gListingBlockCount = 0;
    }
}

TEST(QLFileio, WholeFileReadsReportShortFiles)
{
    TempDir dir;
    std::string path = dir.file("data.bin");
    writeFile(path, Bytes{1, 2, 3, 4, 5});
    EXPECT_EQ(QLFileio::getFileSizeInBytes(path.c_str()), 5);
    // A missing file gives 0, the same answer as an empty one, so the size alone does not tell
    // them apart.
    EXPECT_EQ(QLFileio::getFileSizeInBytes(dir.file("none").c_str()), 0);

    unsigned char buf[8] = {0};
    EXPECT_EQ(QLFileio::readfrompath(path.c_str(), buf, 5), 1);
    EXPECT_EQ(Bytes(buf, buf + 5), (Bytes{1, 2, 3, 4, 5}));
    // Asking for fewer bytes than the file holds is a success; only a shortage counts as failure.
    EXPECT_EQ(QLFileio::readfrompath(path.c_str(), buf, 3), 1);
    EXPECT_EQ(QLFileio::readfrompath(path.c_str(), buf, 8), 0) << "the file holds fewer bytes than asked";
    EXPECT_EQ(QLFileio::readfrompath("x", buf, 1), 0);
    EXPECT_EQ(QLFileio::readfrompath(nullptr, buf, 1), 0);
    EXPECT_EQ(QLFileio::readfrompath(path.c_str(), nullptr, 1), 0);
    EXPECT_EQ(QLFileio::readfrompath(dir.file("none").c_str(), buf, 1), 0);
}

TEST(QLFileio, WholeFileWritesReplaceOnlyWhenComplete)
{
    TempDir dir;
    std::string path = dir.file("out.bin");
    const unsigned char first[3] = {9, 8, 7};
    ASSERT_EQ(QLFileio::writetopath(path.c_str(), first, 3), 1);
    EXPECT_EQ(readFile(path), (Bytes{9, 8, 7}));
    // An unusual mode, so that a file created anew with default permissions would be noticed after
    // the next write.
    chmod(path.c_str(), 0640);
    const unsigned char second[2] = {1, 2};
    ASSERT_EQ(QLFileio::writetopath(path.c_str(), second, 2), 1);
    EXPECT_EQ(readFile(path), (Bytes{1, 2}));
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0640)) << "a replaced file keeps its permissions";

    // Writing through a link replaces the file it points to.
    ASSERT_EQ(symlink("out.bin", dir.file("alias.bin").c_str()), 0);
    ASSERT_EQ(QLFileio::writetopath(dir.file("alias.bin").c_str(), first, 3), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("alias.bin")));
    EXPECT_EQ(readFile(path), (Bytes{9, 8, 7}));

    // A missing folder is reported as a failure and not created.
    EXPECT_EQ(QLFileio::writetopath(dir.file("no folder/out.bin").c_str(), first, 3), 0);

    // A write that fails part-way (a file size limit standing in for a full disk).
    std::vector<unsigned char> big(4096, 0x55);
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write call return an error, which
    // is the path to be tested.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, because an unprivileged process could not raise the hard one
    // again. At 100 bytes the 4096-byte write stops part-way.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int result = QLFileio::writetopath(path.c_str(), big.data(), static_cast<int>(big.size()));
    // Limit and handler are restored before any expectation, so a failing check cannot leave them
    // in force for later tests or for the report's own output.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, 0);
    // The bytes written through the link earlier are still there: the failed write did not reach
    // the target.
    EXPECT_EQ(readFile(path), (Bytes{9, 8, 7}));
    size_t entries = 0;
    for (auto it = std::filesystem::directory_iterator(dir.path()); it != std::filesystem::directory_iterator(); ++it)
        ++entries;
    EXPECT_EQ(entries, 5u) << "home, config, root, out.bin, alias.bin: no temporary file left";
}

TEST(QLFileio, WritesIntoAFifoOrDeviceInsteadOfReplacingIt)
{
    // A preset saved under a fifo's name, or through a link to one (a device behaves the
    // same): the fifo stays, its reader gets the bytes, no temporary file stays behind.
    TempDir dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink("pipe", dir.file("alias.vyr").c_str()), 0);
    // The reader is opened first and without blocking. Opening a fifo for reading alone would
    // otherwise wait for a writer, and a writer would wait or fail for want of a reader.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const unsigned char bytes[4] = {1, 2, 3, 4};
    for (const std::string& path : {fifo, dir.file("alias.vyr")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(QLFileio::writetopath(path.c_str(), bytes, 4), 1);
        QLStreamableFile stream;
        ASSERT_TRUE(stream.openForWrite(path.c_str()));
        // Sends the last two bytes again, so the fifo holds 1, 2, 3, 4 from writetopath followed
        // by 3, 4 from the stream.
        EXPECT_TRUE(stream.write(bytes + 2, 2));
        EXPECT_TRUE(stream.close());
        unsigned char got[16] = {};
        // Both writers are done and six bytes fit easily into the pipe, so one read collects them
        // all and leaves it empty for the next path.
        EXPECT_EQ(read(reader, got, sizeof got), 6);
        EXPECT_EQ(Bytes(got, got + 6), (Bytes{1, 2, 3, 4, 3, 4}));
        struct stat st;
        // lstat does not follow links, so a link put in the fifo's place would be noticed too.
        ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the fifo was replaced";
    }
    close(reader);
    std::vector<std::string> left;
    // The process id in the name keeps files of other test processes running at the same time out
    // of the result.
    for (const auto& e : std::filesystem::directory_iterator("/tmp"))
        if (e.path().filename().string().rfind(".ql-save-" + std::to_string(getpid()) + "-", 0) == 0)
            left.push_back(e.path().string());
    // The message is built only when the check fails, and then left has at least one element, so
    // left[0] is valid.
    EXPECT_TRUE(left.empty()) << left[0];
}

TEST(QLFileio, HomeDesktopAndTemporaryFolders)
{
    TempDir dir;  // points HOME into the temporary folder
    std::string home = dir.path() + "/home";
    EXPECT_EQ(QLFileio::getPersonalPath(), home);
    EXPECT_EQ(QLFileio::getDesktopPath(), home + "/Desktop");
    EXPECT_EQ(QLFileio::getTmpPath(), "/tmp/");

    // The home path has 401 characters and must come back whole, with "/Desktop" added.
    std::string longHome = "/" + std::string(400, 'h');
    setenv("HOME", longHome.c_str(), 1);
    EXPECT_EQ(QLFileio::getDesktopPath(), longHome + "/Desktop");
    // Without HOME, or with an empty one, the account's home stands in, as for the
    // preferences: never a folder at the file system's root.
    const std::string account = macos::accountHome();
    ASSERT_FALSE(account.empty()) << "the test's account has a home folder";
    // A null value stands for an unset variable and "" for one that is set but empty; both must
    // give the same answer.
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        if (value)
            setenv("HOME", value, 1);
        else
            unsetenv("HOME");
        EXPECT_EQ(QLFileio::getPersonalPath(), account);
        EXPECT_EQ(QLFileio::getDesktopPath(), account + "/Desktop");
    }

    std::string volume;
    EXPECT_EQ(QLFileio::getHDName(volume), 1);
    EXPECT_FALSE(volume.empty());
}

TEST(QLFileio, FixedAnswersOfTheClassicPlatform)
{
    const std::vector<std::string> filters = {"NO", "wav", "aif", "aiff", "qlk", "qlp", "qls"};
    for (unsigned i = 0; i < filters.size(); ++i)
        EXPECT_EQ(QLFileio::getFilterStr(i), filters[i]);
    // An index past the table gives an empty string and not null.
    EXPECT_STREQ(QLFileio::getFilterStr(7), "");
    QLFileio io;
    // The 42 shows that scanvolumes leaves the caller's count untouched.
    int n = 42;
    EXPECT_EQ(io.scanvolumes(&n), nullptr);
    EXPECT_EQ(n, 42);
    char p[] = "/tmp/never";
    EXPECT_EQ(QLFileio::createdir(p), 0);
    EXPECT_EQ(QLFileio::deletefile(p), 0);
}

// The result is compared as well as the text, since several functions report through it whether
// they changed the string.
struct InPlaceCase {
    const char* function;
    const char* input;
    const char* arg;  // extension where the function takes one
    const char* expected;
    int result;
};

int runInPlace(const InPlaceCase& c, char* s)
{
    std::string f = c.function;
    if (f == "catseperatorifnotthere") return catseperatorifnotthere(s);
    if (f == "killseperatorifhere") return killseperatorifhere(s);
    if (f == "getpathfromfilepath") return getpathfromfilepath(s);
    if (f == "getextension") return getextension(s);
    // getfilename returns a pointer instead of a number. It must be the argument itself, which is
    // mapped to 0 here so that the table can hold it.
    if (f == "getfilename") return getfilename(s) == s ? 0 : -1;
    if (f == "compareextension") return compareextension(s, c.arg);
    if (f == "catextensionifnotthere") return catextensionifnotthere(s, c.arg);
    // No case expects -2, so a misspelled function name in the table fails its check.
    return -2;
}

TEST(QLPaths, InPlaceFunctions)
{
    // getextension cuts from the last dot even when a separator follows ("/x/y.z/w" gives ".z/w")
    // and keeps a string without a dot whole. getfilename ends at the first dot after the last
    // separator but skips a leading one, so "a.b.c" gives "a". Extensions are compared with case,
    // and without asking for a dot: "filewav" matches "wav".
    const std::vector<InPlaceCase> cases = {
        {"catseperatorifnotthere", "/a/b", nullptr, "/a/b/", 1},
        {"catseperatorifnotthere", "/a/b/", nullptr, "/a/b/", 0},
        {"catseperatorifnotthere", "", nullptr, "", 0},
        {"killseperatorifhere", "/a/b/", nullptr, "/a/b", 1},
        {"killseperatorifhere", "/a/b", nullptr, "/a/b", 0},
        {"killseperatorifhere", "", nullptr, "", 0},
        {"getpathfromfilepath", "/Users/x/file.wav", nullptr, "/Users/x/", 0},
        {"getpathfromfilepath", "C:\\dir\\file.wav", nullptr, "C:\\dir\\", 0},
        {"getpathfromfilepath", "file.wav", nullptr, "", 0},
        {"getextension", "a.b.c", nullptr, ".c", 0},
        {"getextension", "/x/y.z/w", nullptr, ".z/w", 0},
        {"getextension", ".hidden", nullptr, ".hidden", 0},
        {"getextension", "noext", nullptr, "noext", 0},
        {"getfilename", "/Users/x/file.wav", nullptr, "file", 0},
        {"getfilename", "a.b.c", nullptr, "a", 0},
        {"getfilename", "dir\\.hidden.txt", nullptr, ".hidden", 0},
        {"getfilename", "/Users/x/", nullptr, "", 0},
        {"getfilename", "", nullptr, "", 0},
        {"compareextension", "file.wav", "wav", "file.wav", 1},
        {"compareextension", "filewav", "wav", "filewav", 1},
        {"compareextension", "file.WAV", "wav", "file.WAV", 0},
        {"compareextension", "av", "wav", "av", 0},
        {"compareextension", "file", "", "file", 1},
        {"catextensionifnotthere", "file", "wav", "file.wav", 1},
        {"catextensionifnotthere", "file.wav", "wav", "file.wav", 0},
        {"catextensionifnotthere", "file.WAV", "wav", "file.WAV.wav", 1},
        {"catextensionifnotthere", "file", "", "file", 0},
    };
    for (const auto& c : cases) {
        // The functions that extend a string do so in place, so the buffer must have room for the
        // longest result and not just for the input.
        char buf[64];
        std::strcpy(buf, c.input);
        int r = runInPlace(c, buf);
        EXPECT_STREQ(buf, c.expected) << c.function << "(" << c.input << ")";
        EXPECT_EQ(r, c.result) << c.function << "(" << c.input << ")";
    }
    EXPECT_EQ(catseperatorifnotthere(nullptr), 0);
    EXPECT_EQ(killseperatorifhere(nullptr), 0);
}

TEST(QLPaths, LongNamesStayInTheirString)
{
    // Extensions and names longer than any fixed buffer are kept whole, in place.
    std::string name(300, 'n');
    // The whole path has 8 + 300 + 1 + 200 = 509 characters.
    std::string ext(200, 'e');
    std::string path = "/folder/" + name + "." + ext;
    std::vector<char> a(path.begin(), path.end());
    a.push_back(0);
    // The result is moved to the front of the same array, so the string is read again from its
    // start.
    getfilename(a.data());
    EXPECT_EQ(std::string(a.data()), name);
    std::vector<char> b(path.begin(), path.end());
    b.push_back(0);
    getextension(b.data());
    EXPECT_EQ(std::string(b.data()), "." + ext);
}

TEST(QLPaths, StringFunctions)
{
    struct Case {
        std::string path, folder, extension, withExt, withoutExt;
    };
    // The folder is the text between the last two separators, and a path with fewer than two comes
    // back whole: "a/c.wav" stays "a/c.wav". Unlike the in-place functions, these cut the name at
    // the last dot ("a.b.c" gives "a.b"), give an empty extension when there is no dot, and leave
    // nothing of ".hidden" as the bare name.
    const std::vector<Case> cases = {
        {"/a/b/c.wav", "b", ".wav", "c.wav", "c"},
        {"a/c.wav", "a/c.wav", ".wav", "c.wav", "c"},
        {"/a/c.wav", "a", ".wav", "c.wav", "c"},
        {"a.b.c", "a.b.c", ".c", "a.b.c", "a.b"},
        {"x\\y\\.hidden", "y", ".hidden", ".hidden", ""},
        {"/Presets/Bank 1/Init", "Bank 1", "", "Init", "Init"},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(getFolderName(c.path), c.folder) << c.path;
        EXPECT_EQ(getFileExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(getFileNameWithExtension(c.path), c.withExt) << c.path;
        EXPECT_EQ(getFileNameWithoutExtension(c.path), c.withoutExt) << c.path;
    }
}

}  // namespace
