#include "QLLib/foundation/QLMemoryManager.h"

#include <cstring>

void QLMemoryManager::addResetMemory(void* block, int bytes)
{
    entries.push_back(QLMemoryEntry{block, bytes});
}

void QLMemoryManager::removeResetMemory(void* block)
{
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->block == block) {
            entries.erase(it);
            return;
        }
    }
}

void QLMemoryManager::resetMemory()
{
    // A null block or a negative size can only come from a faulty registration;
    // skipping it keeps the reset from writing through a wild pointer.
    for (const QLMemoryEntry& e : entries) {
        if (e.block && e.bytes > 0)
            std::memset(e.block, 0, (size_t)e.bytes);
    }
}
