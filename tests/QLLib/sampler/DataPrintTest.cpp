// The text helpers: arrays printed as initialiser lists, table lookup and vowel removal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "QLLib/sampler/QLDataPrint.h"

// Runs each text helper on small arrays and compares the whole string, spaces included, because
// the exact text is the contract. List output is appended to the string passed in; braced tables
// replace it.
TEST(DataPrint, OneDimensionalLists)
{
    float f[] = {0.5f, 0.25f, 1.0f};
    std::string t = "x";
    EXPECT_EQ(writeData(t, f, QLDataPrintFloat, 3), 1);
    // The suffix f goes to the first element alone.
    EXPECT_EQ(t, "x 0.500000f , 0.250000 , 1.000000 \n");
    int i[] = {3, -4};
    t.clear();
    writeData(t, i, QLDataPrintInt, 1);
    EXPECT_EQ(t, " 3 ");
    t.clear();
    writeData(t, i, QLDataPrintInt, 2);
    EXPECT_EQ(t, " 3 , -4 \n");
    std::vector<int> many(34, 1);
    // The 34th element brings a second newline, so 33 is the longest list with one.
    for (int count : {33, 34}) {
        t.clear();
        writeData(t, many.data(), QLDataPrintInt, count);
        EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), count == 33 ? 1 : 2);
        EXPECT_EQ(std::count(t.begin(), t.end(), '1'), count);
    }
}

TEST(DataPrint, TablesWithAndWithoutBraces)
{
    int r0[] = {1, 2, 3}, r1[] = {4, 5, 6};
    void* rows[] = {r0, r1};
    std::string t = "old";
    writeData(t, rows, QLDataPrintInt, 2, 3, true);
    EXPECT_EQ(t, "{{ 1 , 2 , 3 },{ 4 , 5 , 6 }};");
    t = "old";
    writeData(t, rows, QLDataPrintInt, 2, 3, false);
    EXPECT_EQ(t, "old 1 , 2 , 3  4 , 5 , 6 ");
    float f[] = {1.0f, 0.5f, 0.25f};
    void* frow[] = {f};
    writeData(t, frow, QLDataPrintFloat, 1, 3, true);
    EXPECT_EQ(t, "{{ 1.000000f , 0.500000 , 0.250000 }};");
    writeData(t, rows, QLDataPrintInt, 1, 1, true);
    EXPECT_EQ(t, "{{ 1 }};");
    std::vector<int> a(40, 7), b(40, 8);
    // Row 0 has 40 elements, so b[24] is the 65th overall; the 9 marks where the line must break.
    b[24] = 9;
    void* big[] = {a.data(), b.data()};
    t.clear();
    writeData(t, big, QLDataPrintInt, 2, 40, false);
    EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), 1);
    EXPECT_NE(t.find(" 9 \n"), std::string::npos) << "after the 65th element";
}

TEST(DataPrint, LookupAndVowels)
{
    // The first 'a' wins over the second. A stored 0, as for 'b', looks the same as a missing key.
    // 0xE4 is negative where char is signed.
    const charToAdd table[] = {{'a', 1}, {'b', 0}, {'a', 5}, {(char)0xE4, 7}};
    EXPECT_EQ(getValFor('a', table, 4), 1);
    EXPECT_EQ(getValFor('b', table, 4), 0);
    EXPECT_EQ(getValFor('z', table, 4), 0);
    EXPECT_EQ(getValFor((char)0xE4, table, 4), 7);
    EXPECT_EQ(getValFor('a', table, 0), 0);
    // Vowels go in either case, and a "0" is added at the end, even to an empty name.
    EXPECT_EQ(removeVocals("Filter"), "Fltr0");
    EXPECT_EQ(removeVocals("Audio"), "d0");
    EXPECT_EQ(removeVocals(""), "0");
    EXPECT_EQ(removeVocals("aEiOu"), "0");
}
