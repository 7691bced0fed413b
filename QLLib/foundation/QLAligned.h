#pragma once
// Aligned allocation for DSP buffers and for objects that vector code works on.
//
// Every block keeps the address the system allocator returned in the pointer-sized
// word just before the block, so one free function can release a block from any of
// the allocators below: QLDeAlocAligned and _aligned_free_impl are interchangeable.
// The blocks are not cleared. These functions call malloc and free, so they do not
// belong on the audio path except where a tempo change re-sizes a buffer.
#include <cstddef>

// A 16-byte-aligned block of `bytes` bytes; null when the allocator fails or bytes < 0.
void* QLAlocAligned(int bytes);
// A 16-byte-aligned block of `count` floats; null when the allocator fails or count < 0.
float* QLAlocAlignedQLFloat(int count);
// Releases a block of any of the aligned allocators; does nothing for null.
void QLDeAlocAligned(void* p);

// A block of `size` bytes aligned to `alignment` (a power of two); null when the
// allocator fails, size < 0 or alignment is not a positive power of two.
void* _aligned_malloc_impl(int size, int alignment);
// The same as QLDeAlocAligned.
void _aligned_free_impl(void* p);

// Empty base whose objects live on 32-byte boundaries: new places them with
// _aligned_malloc_impl(size, 32) and delete frees them with _aligned_free_impl.
class QLAligned {
public:
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;
};
