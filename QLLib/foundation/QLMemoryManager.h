#pragma once
// The reset registry of a plug-in instance: every DSP buffer that holds audio
// history is listed here with its size, so that the instance can silence all of
// them at once when the host suspends it or a state is loaded.
//
// The registry does not own the buffers. Owners append an entry right after
// allocating a buffer and remove it before freeing or replacing the buffer.
// No lock: registration, removal and reset must not overlap (they run on the
// thread that builds or re-sizes the effects and on the host's suspend call).
// Registering may allocate (the vector grows); the reset allocates nothing.
#include <vector>

class QLMemoryManager {
public:
    struct QLMemoryEntry {
        void* block;  // the registered buffer
        int bytes;    // its length in bytes
    };

    // Appends {block, bytes}; no check for duplicates.
    void addResetMemory(void* block, int bytes);
    // Removes the first entry for block; later entries move down, keeping their
    // order. Nothing happens when the block is not registered.
    void removeResetMemory(void* block);
    // Writes `bytes` zero bytes at every registered block, in registration order.
    void resetMemory();

    // In registration order; owners may also append to it directly.
    std::vector<QLMemoryEntry> entries;
};
