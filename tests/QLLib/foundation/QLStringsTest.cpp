// The string toolkit: bounded copy, upper-casing, character classes, formatting,
// random ranges and the owning holders.
#include "QLLib/foundation/QLCharList.h"
#include "QLLib/foundation/QLString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The returned pointer tells whether the text was cut: dst itself when all of it fitted, dst + n
// when it did not. So "abc" with n = 4 returns offset 0, while "abcd" returns offset 4.
TEST(QLStrings, LimitedStrCpyKeepsWithinTheGivenRoom)
{
    struct Case {
        const char* src;
        unsigned n;
        const char* expected;
        int returnedOffset;
    };
    const std::vector<Case> cases = {
        {"abcdef", 4, "abc", 4},  // cut: n - 1 characters and a terminator
        {"abc", 4, "abc", 0},     // fits whole
        {"abcd", 4, "abc", 4},    // exactly n characters does not fit
        {"", 1, "", 0},
        {"x", 1, "", 1},
    };
    for (const auto& c : cases) {
        char dst[8];
        // The filler makes a write past the limit visible; n is at most 4 here, so dst[n] lies
        // inside the 8 bytes.
        std::memset(dst, '#', sizeof dst);
        char* r = limitedStrCpy(dst, c.src, c.n);
        EXPECT_STREQ(dst, c.expected) << c.src << " n=" << c.n;
        EXPECT_EQ(r - dst, c.returnedOffset) << c.src << " n=" << c.n;
        EXPECT_EQ(dst[c.n], '#') << "nothing written past n bytes";
    }
    // The destination starts at the second byte, so a terminator written at index n - 1 = -1 would
    // overwrite guard[0].
    char guard[2] = {'#', '#'};
    EXPECT_EQ(limitedStrCpy(guard + 1, "abc", 0), guard + 1);
    EXPECT_EQ(guard[0], '#') << "n = 0 writes nothing";
}

TEST(QLStrings, ToupperChangesOnlyAsciiLettersAndStaysInItsBuffer)
{
    EXPECT_STREQ(toupper("abc-xyz_09"), "ABC-XYZ_09");
    // Bytes above 127 must pass through unchanged, also where char is signed and they are
    // negative.
    const char high[] = {'a', static_cast<char>(0xE9), static_cast<char>(0xC0), 'z', 0};
    const char upper[] = {'A', static_cast<char>(0xE9), static_cast<char>(0xC0), 'Z', 0};
    EXPECT_STREQ(toupper(high), upper);

    // Two buffers: one name through each can be compared.
    char* a = toupper("drums");
    char* b = toupper2("Drums");
    EXPECT_NE(a, b);
    EXPECT_STREQ(a, b);

    // A longer text (a file name from a folder, say) is cut to what the buffer holds.
    std::string longName(700, 'q');
    // 511 characters and a terminator fill 512 bytes. The result is copied into a string, since
    // the buffer behind the pointer is reused by later calls.
    std::string r = toupper(longName.c_str());
    EXPECT_EQ(r, std::string(511, 'Q'));
    EXPECT_EQ(std::string(toupper2(longName.c_str())).size(), 511u);
}

TEST(QLStrings, IsalnumClassifiesBytes)
{
    struct Case {
        unsigned char c;
        bool expected;
    };
    // The values sit on the edges of the classes: '@' and '[' enclose 'A' to 'Z', and 191 and 192
    // mark where the upper bytes begin to count as letters.
    const std::vector<Case> cases = {{'0', true}, {'9', true}, {'A', true}, {'Z', true}, {'a', true},
                                     {'z', true}, {'_', false}, {' ', false}, {'@', false}, {'[', false},
                                     {127, false}, {191, false}, {192, true}, {255, true}};
    for (const auto& c : cases)
        EXPECT_EQ(QLisalnum(c.c), c.expected) << int(c.c);
}

TEST(QLStrings, SprintfSTDReturnsTheWholeText)
{
    EXPECT_EQ(sprintfSTD("%d-%s", 42, "x"), "42-x");
    std::string long300(300, 'k');
    EXPECT_EQ(sprintfSTD("%s", long300.c_str()), long300);
    // Lengths 127 and, with "|5" added, 129 lie on both sides of what a 128-byte buffer could
    // hold.
    std::string exact127(127, 'e');
    EXPECT_EQ(sprintfSTD("%s", exact127.c_str()), exact127);
    EXPECT_EQ(sprintfSTD("%s|%d", exact127.c_str(), 5), exact127 + "|5");
    EXPECT_EQ(sprintfSTD("%s", ""), "");
}

// The range is half open: the lower bound can occur, the upper cannot, so (0, 1) leaves only 0. An
// empty or reversed range returns the lower argument, as (9, 3) gives 9.
TEST(QLStrings, GetRandomNumberStaysInItsRange)
{
    EXPECT_EQ(getRandomNumber(5, 5), 5);
    EXPECT_EQ(getRandomNumber(9, 3), 9);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(getRandomNumber(0, 1), 0);
        int v = getRandomNumber(-3, 4);
        EXPECT_GE(v, -3);
        EXPECT_LT(v, 4);
        // The width of 4000000000 does not fit in a 32-bit int, so computing upper minus lower in
        // int would overflow.
        int wide = getRandomNumber(-2000000000, 2000000000);
        EXPECT_GE(wide, -2000000000);
        EXPECT_LT(wide, 2000000000);
    }
}

// The leak checker of the sanitized build sees a text that is not released.
TEST(QLStrings, HoldersReleaseWhatTheyOwnOnly)
{
    char borrowed[] = "borrowed";
    {
        QLString owned(new char[6]);
        std::strcpy(owned.text, "owned");
        // Points at a stack array, which must not reach delete[]; the false flag keeps the
        // destructor away from it.
        QLString notOwned(borrowed, false);
        QLString sized(16);
        QLString empty;
        EXPECT_EQ(empty.text, nullptr);
        // An empty holder counts as owner, which is harmless because delete[] on a null pointer
        // does nothing.
        EXPECT_TRUE(empty.owned);
        char* taken = new char[3];
        empty.assign(taken, true);
    }
    EXPECT_STREQ(borrowed, "borrowed");
    {
        QLCharList list;
        list.count = 3;
        list.items = new char*[3];
        list.items[0] = new char[2]{'a', 0};
        // A null entry between two texts must neither stop the release of the later one nor break
        // it.
        list.items[1] = nullptr;
        list.items[2] = new char[2]{'c', 0};
    }
    QLCharList none;
    EXPECT_EQ(none.items, nullptr);
    EXPECT_EQ(none.count, 0u);
}

}  // namespace
