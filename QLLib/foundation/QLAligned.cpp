#include "QLLib/foundation/QLAligned.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// The raw pointer is stored in the word just before the block; room for it is part
// of the spare bytes, so the first aligned address at least one pointer past the raw
// address is always inside the allocation.
void* alignedBlock(std::size_t size, std::size_t alignment)
{
    const std::size_t spare = alignment - 1 + sizeof(void*);
    if (size > SIZE_MAX - spare)
        return nullptr;
    void* raw = std::malloc(size + spare);
    if (!raw)
        return nullptr;
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(raw) + spare) & ~(std::uintptr_t)(alignment - 1);
    void* block = reinterpret_cast<void*>(start);
    std::memcpy(static_cast<char*>(block) - sizeof(void*), &raw, sizeof(void*));
#if defined(__SANITIZE_ADDRESS__)
    // The spare bytes around the block belong to the allocation, so the sanitizer would
    // let a short overrun (one float past the end) pass unseen: mark them unaddressable,
    // all but the word holding the raw pointer.
    char* const rawBytes = static_cast<char*>(raw);
    ASAN_POISON_MEMORY_REGION(rawBytes, static_cast<char*>(block) - sizeof(void*) - rawBytes);
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(block) + size, rawBytes + size + spare - (static_cast<char*>(block) + size));
#endif
    return block;
}

}  // namespace

void* QLAlocAligned(int bytes)
{
    if (bytes < 0)
        return nullptr;
    return alignedBlock((std::size_t)bytes, 16);
}

float* QLAlocAlignedQLFloat(int count)
{
    if (count < 0)
        return nullptr;
    return static_cast<float*>(alignedBlock((std::size_t)count * sizeof(float), 16));
}

void QLDeAlocAligned(void* p)
{
    if (!p)
        return;
    void* raw;
    std::memcpy(&raw, static_cast<char*>(p) - sizeof(void*), sizeof(void*));
    std::free(raw);
}

void* _aligned_malloc_impl(int size, int alignment)
{
    if (size < 0 || alignment <= 0 || (alignment & (alignment - 1)) != 0)
        return nullptr;
    return alignedBlock((std::size_t)size, (std::size_t)alignment);
}

void _aligned_free_impl(void* p)
{
    QLDeAlocAligned(p);
}

void* QLAligned::operator new(std::size_t size)
{
    if (size > (std::size_t)INT32_MAX)
        throw std::bad_alloc();
    void* p = _aligned_malloc_impl((int)size, 32);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void QLAligned::operator delete(void* p) noexcept
{
    _aligned_free_impl(p);
}
