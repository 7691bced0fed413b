/*
 * Checks the aligned allocators from the addresses they return and from the word stored in front
 * of each block. A shared helper tests alignment and the distance to the raw allocation, and the
 * tests run it over many sizes, alignments and objects created with new. Blocks are filled
 * completely before being freed, so a short allocation shows up under a memory checker. Both free
 * functions are used on blocks from each allocator, since they must be interchangeable.
 */
#include "QLLib/foundation/QLAligned.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

void* storedRaw(void* block)
{
    void* raw;
    // Copied bytewise because a block with alignment 1 or 2 may have this word at an address unfit
    // for a direct pointer read.
    std::memcpy(&raw, static_cast<char*>(block) - sizeof(void*), sizeof(void*));
    return raw;
}

// The block lies inside its allocation with the raw pointer in the word before it:
// at least one pointer and less than alignment + one pointer past the raw address.
void expectLayout(void* block, uintptr_t alignment)
{
    // A failed ASSERT leaves this helper only; the calling test carries on.
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(addr(block) % alignment, 0u);
    // For alignment 16 and 8-byte pointers the gap must be 8 to 23. It is unsigned, so a raw
    // address behind the block wraps to a huge value and fails the upper limit.
    const uintptr_t gap = addr(block) - addr(storedRaw(block));
    EXPECT_GE(gap, sizeof(void*));
    EXPECT_LT(gap, alignment + sizeof(void*));
}

}  // namespace

TEST(QLAlignedAlloc, BlocksAreAlignedWritableAndFreedByEitherFunction)
{
    const int sizes[] = {0, 1, 3, 15, 16, 17, 100, 4096};
    bool useOtherFree = false;
    for (int bytes : sizes) {
        SCOPED_TRACE(bytes);
        void* p = QLAlocAligned(bytes);
        expectLayout(p, 16);
        std::memset(p, 0x5a, (size_t)bytes);  // the sanitizer checks the whole block is ours
        // Here the argument counts floats, not bytes, as the loop below fills that many.
        float* f = QLAlocAlignedQLFloat(bytes);
        expectLayout(f, 16);
        for (int i = 0; i < bytes; ++i)
            f[i] = 1.0f;
        // Alternates which function frees which block, so both pairings occur across the sizes.
        if (useOtherFree) {
            _aligned_free_impl(p);
            QLDeAlocAligned(f);
        } else {
            QLDeAlocAligned(p);
            _aligned_free_impl(f);
        }
        useOtherFree = !useOtherFree;
    }
}

TEST(QLAlignedAlloc, AlignedMallocHonoursEveryPowerOfTwo)
{
    const int alignments[] = {1, 2, 4, 8, 16, 32, 64, 128, 4096};
    for (int alignment : alignments) {
        SCOPED_TRACE(alignment);
        void* p = _aligned_malloc_impl(100, alignment);
        expectLayout(p, (uintptr_t)alignment);
        std::memset(p, 0, 100);
        QLDeAlocAligned(p);  // either free function releases any aligned block
    }
    void* p = _aligned_malloc_impl(100, 32);
    EXPECT_EQ(addr(p) % 32, 0u);
    _aligned_free_impl(p);
}

TEST(QLAlignedAlloc, InvalidRequestsGiveNullAndNullFreesNothing)
{
    // Negative sizes are refused, whereas size 0 gives a real block in the test above.
    EXPECT_EQ(QLAlocAligned(-1), nullptr);
    EXPECT_EQ(QLAlocAlignedQLFloat(-4), nullptr);
    EXPECT_EQ(_aligned_malloc_impl(-1, 16), nullptr);
    const int badAlignments[] = {0, -16, 3, 24, 48};
    for (int alignment : badAlignments)
        EXPECT_EQ(_aligned_malloc_impl(64, alignment), nullptr) << alignment;
    QLDeAlocAligned(nullptr);
    _aligned_free_impl(nullptr);
}

namespace {

struct AlignedObject : QLAligned {
    double payload[5] = {1, 2, 3, 4, 5};
    char tail = 7;
};

}  // namespace

TEST(QLAlignedAlloc, QLAlignedObjectsLiveOn32ByteBoundaries)
{
    // All five stay alive together, so five different addresses are tested rather than one reused
    // block.
    AlignedObject* objects[5];
    for (auto*& o : objects) {
        o = new AlignedObject;
        expectLayout(o, 32);
        EXPECT_EQ(o->payload[4], 5.0);
    }
    for (auto* o : objects)
        delete o;
}
