// The registered DSP buffer: the registry after create, grow, keep-grow, shrink and
// release, contents across size changes, and both allocation kinds.
#include <gtest/gtest.h>

#include <cstdint>

#include "QLLib/effects/QLDSPBuffer.h"
#include "QLLib/foundation/QLMemoryManager.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

int entriesFor(const QLMemoryManager& m, const void* block)
{
    int n = 0;
    for (const auto& e : m.entries)
        n += e.block == block;
    return n;
}

class DSPBufferKinds : public ::testing::TestWithParam<int> {};

TEST_P(DSPBufferKinds, RegistryFollowsCreateGrowKeepGrowShrinkAndRelease)
{
    const int aligned = GetParam();
    QLMemoryManager mm;
    int before = 0;
    mm.addResetMemory(&before, 4);
    QLDSPBuffer buf;
    EXPECT_EQ(buf.getData(), nullptr);
    buf.create(&mm, 8, 1, aligned);
    float* first = buf.getData();
    ASSERT_NE(first, nullptr);
    if (aligned) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
    }
    ASSERT_EQ(mm.entries.size(), 2u);
    EXPECT_EQ(mm.entries[1].block, first);
    EXPECT_EQ(mm.entries[1].bytes, 32);
    for (unsigned int i = 0; i < 8; ++i) {
        EXPECT_EQ(first[i], 0.0f);
        first[i] = (float)(i + 1);
    }
    int after = 0;
    mm.addResetMemory(&after, 4);

    // Shrink: size only, same block, contents kept; back up within capacity: nothing new.
    buf.setSize(3);
    EXPECT_EQ(buf.getSize(), 3u);
    EXPECT_EQ(buf.getCapacity(), 8u);
    buf.setSize(8);
    EXPECT_EQ(buf.getData(), first);
    EXPECT_EQ(first[7], 8.0f);
    EXPECT_EQ(mm.entries.size(), 3u);

    // Keep-grow: old entry out (the later one moves down), new one at the end.
    buf.setSizeKeep(12);
    float* kept = buf.getData();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(buf.getCapacity(), 12u);
    EXPECT_EQ(buf.getSize(), 12u);
    for (unsigned int i = 0; i < 8; ++i)
        EXPECT_EQ(kept[i], (float)(i + 1));
    for (unsigned int i = 8; i < 12; ++i)
        EXPECT_EQ(kept[i], 0.0f);
    ASSERT_EQ(mm.entries.size(), 3u);
    EXPECT_EQ(mm.entries[0].block, &before);
    EXPECT_EQ(mm.entries[1].block, &after);
    EXPECT_EQ(mm.entries[2].block, kept);
    EXPECT_EQ(mm.entries[2].bytes, 48);

    // Clearing grow: a zeroed block of exactly that many elements.
    buf.setSize(20);
    float* grown = buf.getData();
    EXPECT_EQ(buf.getCapacity(), 20u);
    for (unsigned int i = 0; i < 20; ++i)
        EXPECT_EQ(grown[i], 0.0f);
    EXPECT_EQ(entriesFor(mm, grown), 1);
    EXPECT_EQ(mm.entries.back().bytes, 80);
    EXPECT_EQ(mm.entries.size(), 3u);

    // clear() covers the whole capacity, also past size.
    buf.setSize(2);
    grown[15] = 3.0f;
    buf.clear();
    EXPECT_EQ(grown[15], 0.0f);

    buf.release();
    EXPECT_EQ(buf.getData(), nullptr);
    EXPECT_EQ(buf.getCapacity(), 0u);
    EXPECT_EQ(mm.entries.size(), 2u);
    buf.release();  // empty: nothing
    buf.clear();
    EXPECT_EQ(mm.entries.size(), 2u);

    // After release a growth allocates and registers again under the same settings.
    buf.setSize(0);
    EXPECT_EQ(buf.getData(), nullptr);
    buf.growClear(5);
    ASSERT_NE(buf.getData(), nullptr);
    EXPECT_EQ(mm.entries.back().block, buf.getData());
    EXPECT_EQ(mm.entries.back().bytes, 20);
}

INSTANTIATE_TEST_SUITE_P(PlainAndAligned, DSPBufferKinds, ::testing::Values(0, 1));

TEST(QLDSPBuffer, UnregisteredBuffersNeverEnterAList)
{
    QLMemoryManager mm;
    {
        QLDSPBuffer noFlag(&mm, 16, 0, 1);
        QLDSPBuffer noManager(nullptr, 16, 1, 1);
        ASSERT_NE(noFlag.getData(), nullptr);
        ASSERT_NE(noManager.getData(), nullptr);
        noFlag.setSizeKeep(32);
        noManager.setSize(32);
        EXPECT_TRUE(mm.entries.empty());
    }
    EXPECT_TRUE(mm.entries.empty());

    // A second create releases the first block's entry.
    QLDSPBuffer b;
    b.create(&mm, 4, 1, 1);
    b.create(&mm, 2, 1, 0);
    ASSERT_EQ(mm.entries.size(), 1u);
    EXPECT_EQ(mm.entries[0].block, b.getData());
    EXPECT_EQ(b.aligned, 0);
}

TEST(QLDSPBuffer, SynonymsAndAliasesAreTheSameRecord)
{
    QLMemoryManager mm;
    QLResetBuffer reset;
    reset.allocate(&mm, 10u);  // registered and aligned
    EXPECT_EQ(reset.registered, 1);
    EXPECT_EQ(reset.aligned, 1);
    QLManagedBuffer managed;
    managed.allocate(&mm, 1, 0, 6u);
    EXPECT_EQ(managed.getCapacity(), 6u);
    EXPECT_EQ(managed.aligned, 0);
    managed.getData()[5] = 2.0f;
    managed.growKeep(9);
    EXPECT_EQ(managed.getData()[5], 2.0f);
    managed.growClear(30);
    EXPECT_EQ(managed.getData()[5], 0.0f);
    EXPECT_EQ(mm.entries.size(), 2u);
}

TEST(QLDSPBuffer, FailedAllocationLeavesNoBlockAndNoEntry)
{
    QLMemoryManager mm;
    QLDSPBuffer b;
    b.create(&mm, 0xFFFFFFF0u, 1, 1);  // past what the aligned allocator can give
    EXPECT_EQ(b.getData(), nullptr);
    EXPECT_EQ(b.getCapacity(), 0u);
    EXPECT_TRUE(mm.entries.empty());
    b.setSize(4);
    ASSERT_NE(b.getData(), nullptr);
    float* held = b.getData();
    b.setSizeKeep(0xFFFFFFF0u);  // the old block stays
    EXPECT_EQ(b.getData(), held);
    EXPECT_EQ(b.getCapacity(), 4u);
    EXPECT_EQ(mm.entries.size(), 1u);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(QLDSPBuffer, SanitizerSeesAOneFloatOverrunOfAnAlignedBlock)
{
    for (unsigned int n : {1u, 3u, 4u, 7u, 64u}) {
        QLDSPBuffer b(nullptr, n, 0, 1);
        EXPECT_FALSE(__asan_address_is_poisoned(b.getData() + n - 1));
        EXPECT_TRUE(__asan_address_is_poisoned(b.getData() + n)) << n;
        EXPECT_TRUE(__asan_address_is_poisoned(b.getData() - 3)) << n;
    }
}
#endif

}  // namespace
