/*
 * Holds one block of floats and swaps it for a larger one on demand. Growth allocates and then
 * registers; disposal unregisters and then frees, in that order. The manager, registered and
 * aligned settings steer both halves, so they must not change while a block is held.
 */
#include "QLLib/effects/QLDSPBuffer.h"

#include <cstring>
#include <new>

#include "QLLib/foundation/QLAligned.h"
#include "QLLib/foundation/QLMemoryManager.h"

QLDSPBuffer::QLDSPBuffer(QLMemoryManager* manager, unsigned int count, int registeredIn, int alignedIn)
{
    create(manager, count, registeredIn, alignedIn);
}

QLDSPBuffer::~QLDSPBuffer()
{
    release();
}

float* QLDSPBuffer::allocateBlock(unsigned int count) const
{
    // The limit of 536870911 elements is 2147483644 bytes, which still fits a signed int.
    if (aligned) {
        // The aligned allocator counts in int: a count past its range has no block.
        if (count > 0x1FFFFFFFu)
            return nullptr;
        return QLAlocAlignedQLFloat((int)count);
    }
    return new (std::nothrow) float[count];
}

void QLDSPBuffer::freeBlock(float* block) const
{
    if (aligned)
        QLDeAlocAligned(block);
    else
        delete[] block;
}

void QLDSPBuffer::registerBlock(float* block, unsigned int count)
{
    if (block && memoryManager && registered == 1)
        memoryManager->entries.push_back(QLMemoryManager::QLMemoryEntry{block, (int)(count * 4u)});
}

void QLDSPBuffer::unregisterBlock(float* block)
{
    if (block && memoryManager && registered == 1)
        memoryManager->removeResetMemory(block);
}

void QLDSPBuffer::create(QLMemoryManager* manager, unsigned int count, int registeredIn, int alignedIn)
{
    // Comes before the new settings: the old block must leave the old manager and go back to the
    // allocator it came from.
    release();
    memoryManager = manager;
    registered = registeredIn;
    aligned = alignedIn;
    setSize(count);
    size = capacity;
}

void QLDSPBuffer::setSize(unsigned int count)
{
    if (count <= capacity) {
        size = count;
        return;
    }
    release();
    float* block = allocateBlock(count);
    if (!block)
        return;
    std::memset(block, 0, (size_t)count * sizeof(float));
    data = block;
    capacity = size = count;
    registerBlock(block, count);
}

void QLDSPBuffer::setSizeKeep(unsigned int count)
{
    if (count <= capacity) {
        size = count;
        return;
    }
    float* block = allocateBlock(count);
    if (!block)
        return;
    // Copies capacity elements, not size: a buffer of 100 cut to 40 and then grown to 150 keeps
    // 0..99 and zeroes 100..149.
    if (data)
        std::memcpy(block, data, (size_t)capacity * sizeof(float));
    std::memset(block + capacity, 0, (size_t)(count - capacity) * sizeof(float));
    float* old = data;
    // The new block is in place before the registry append, which may throw, so the buffer already
    // owns it by then.
    data = block;
    capacity = size = count;
    if (old) {
        unregisterBlock(old);
        freeBlock(old);
    }
    registerBlock(block, count);
}

void QLDSPBuffer::clear()
{
    if (data)
        std::memset(data, 0, (size_t)capacity * sizeof(float));
}

void QLDSPBuffer::release()
{
    if (!data)
        return;
    unregisterBlock(data);
    freeBlock(data);
    data = nullptr;
    capacity = 0;
    size = 0;
}
