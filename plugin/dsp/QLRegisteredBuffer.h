#pragma once
// A resizable float array that can register its block with a reset-memory registry,
// so that suspending the instance or loading a state silences it. It only grows:
// a shorter length just lowers `size`. Used for the delay lines of the comb filter.
//
// resize allocates (and frees the block it replaces) only when the array must grow;
// at an unchanged or smaller length it allocates nothing and takes no lock.
#include <cstdint>

class QLMemoryManager;

class QLRegisteredBuffer {
public:
    QLRegisteredBuffer() = default;
    ~QLRegisteredBuffer() { release(); }
    QLRegisteredBuffer(const QLRegisteredBuffer&) = delete;
    QLRegisteredBuffer& operator=(const QLRegisteredBuffer&) = delete;

    // Makes `n` floats usable. Grows the array (unregistering and freeing the old block,
    // then allocating, registering and zeroing the new one) when n exceeds the capacity;
    // with keepContents false the whole capacity is zeroed in every case.
    // Returns false when the allocation failed: the record is then empty.
    bool resize(uint32_t n, bool keepContents);
    // Unregisters and frees the array; the record is empty afterwards.
    void release();

    QLMemoryManager* manager = nullptr;  // registry of the block; null: none
    float* data = nullptr;
    uint32_t capacity = 0;  // floats allocated
    uint32_t size = 0;      // floats in use, never above capacity
    int registered = 0;     // register the block with manager
    int aligned = 0;        // aligned allocator instead of array new
};
