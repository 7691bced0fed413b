/*
 * Checks a list of memory blocks that are zeroed together on request. Blocks are registered with
 * an address and a byte count, may be taken out again by address, and are cleared by resetMemory
 * in one pass. The entries vector is public and is read directly here to see order and sizes.
 */
#include "QLLib/foundation/QLMemoryManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Reduces the entries to their addresses, so that a whole list can be compared with one vector
// equality; sizes are checked separately.
std::vector<void*> blocksOf(const QLMemoryManager& m)
{
    std::vector<void*> blocks;
    for (const auto& e : m.entries)
        blocks.push_back(e.block);
    return blocks;
}

}  // namespace

TEST(QLMemoryManager, RemoveTakesOutOnlyTheFirstMatchAndKeepsOrder)
{
    char p1[64], p2[32], p3[16], other[4];
    struct Case {
        const char* what;
        std::vector<void*> before;
        void* remove;
        std::vector<void*> after;
    } cases[] = {
        {"middle", {p1, p2, p3}, p2, {p1, p3}},
        {"first", {p1, p2, p3}, p1, {p2, p3}},
        {"last", {p1, p2, p3}, p3, {p1, p2}},
        {"unregistered", {p1, p2, p3}, other, {p1, p2, p3}},
        {"duplicate", {p1, p2, p1, p3}, p1, {p2, p1, p3}},
        {"empty", {}, p1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QLMemoryManager m;
        // The size 8 is a placeholder: resetMemory is not called on these lists, so the arrays
        // serve only as distinct addresses.
        for (void* b : c.before)
            m.addResetMemory(b, 8);
        m.removeResetMemory(c.remove);
        EXPECT_EQ(blocksOf(m), c.after);
    }

    // Distinct sizes show that a byte count moves along with its block when an entry before it is
    // removed.
    QLMemoryManager m;
    m.addResetMemory(p1, 64);
    m.addResetMemory(p2, 32);
    m.addResetMemory(p3, 16);
    m.removeResetMemory(p2);
    ASSERT_EQ(m.entries.size(), 2u);
    EXPECT_EQ(m.entries[0].bytes, 64);
    EXPECT_EQ(m.entries[1].bytes, 16);
}

TEST(QLMemoryManager, ResetZeroesExactlyTheRegisteredBytes)
{
    unsigned char a[64], b[16];
    std::memset(a, 0xAA, sizeof a);
    std::memset(b, 0xBB, sizeof b);
    QLMemoryManager m;
    // Covers bytes 8 to 39 of a; the 0xAA left on both sides reveals a reset that starts early or
    // runs long.
    m.addResetMemory(a + 8, 32);
    m.entries.push_back({b + 4, 4});  // owners may append to the vector directly
    m.resetMemory();
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(a[i], (i >= 8 && i < 40) ? 0 : 0xAA) << i;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(b[i], (i >= 4 && i < 8) ? 0 : 0xBB) << i;
}

TEST(QLMemoryManager, ResetSkipsFaultyRegistrations)
{
    unsigned char a[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    QLMemoryManager m;
    m.addResetMemory(nullptr, 16);
    // The count is signed; passed on to memset unchecked, -4 would become a huge unsigned length.
    m.addResetMemory(a, -4);
    m.addResetMemory(a, 0);
    m.resetMemory();
    for (unsigned char c : a)
        EXPECT_EQ(c, 1);
}
