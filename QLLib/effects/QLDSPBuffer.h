#pragma once
// A grow-only block of float samples that an effect holds by value (delay lines,
// record and loop buffers, scratch blocks), optionally entered in the reset
// registry of the effect's time base so that the plug-in can silence it on a
// suspend or a state load. Effects index getData() directly, inside getCapacity().
//
// Growth happens only when a requested size exceeds the capacity; every other size
// change is one assignment. create, setSize and setSizeKeep allocate (and may free):
// call them from constructors and update(), never from block processing.
// No lock: the buffer and its registry are used by one thread at a time.
//
// When an allocation fails the buffer never writes through nor registers a missing
// block: create and setSize leave it empty (data null, capacity 0), setSizeKeep
// leaves the old block, capacity and size as they were. Appending to the registry
// may throw std::bad_alloc, which passes to the caller.
//
// Other names of the same record: QLManagedBuffer, QLResetBuffer; allocate is create
// (argument orders of both users), growKeep is setSizeKeep, growClear is setSize.
class QLMemoryManager;

class QLDSPBuffer {
public:
    QLDSPBuffer() = default;
    QLDSPBuffer(QLMemoryManager* manager, unsigned int count, int registered, int aligned);
    ~QLDSPBuffer();
    QLDSPBuffer(const QLDSPBuffer&) = delete;
    QLDSPBuffer& operator=(const QLDSPBuffer&) = delete;

    // Releases any block, takes the settings, allocates count zeroed elements and
    // registers them ({block, count x 4}) when manager is set and registered is 1.
    void create(QLMemoryManager* manager, unsigned int count, int registered, int aligned);
    // count <= capacity: sets size only (contents kept, nothing zeroed). Otherwise a
    // new zeroed block of exactly count elements replaces the old one (contents lost).
    void setSize(unsigned int count);
    // As setSize, but a growth keeps elements 0..capacity-1 and zeroes the rest.
    void setSizeKeep(unsigned int count);
    // Writes zeros over all capacity elements (not only size).
    void clear();
    // Unregisters and frees the block; the settings stay for a later growth.
    void release();

    float* getData() const { return data; }
    unsigned int getSize() const { return size; }
    unsigned int getCapacity() const { return capacity; }

    // Synonyms used by other effect families.
    void allocate(QLMemoryManager* manager, int registeredIn, int alignedIn, unsigned int count)
    {
        create(manager, count, registeredIn, alignedIn);
    }
    // Registered and aligned.
    void allocate(QLMemoryManager* manager, unsigned int count) { create(manager, count, 1, 1); }
    void growKeep(unsigned int count) { setSizeKeep(count); }
    void growClear(unsigned int count) { setSize(count); }

    QLMemoryManager* memoryManager = nullptr;  // not owned
    float* data = nullptr;
    unsigned int capacity = 0;
    unsigned int size = 0;
    int registered = 0;
    int aligned = 0;

private:
    float* allocateBlock(unsigned int count) const;
    void freeBlock(float* block) const;
    void registerBlock(float* block, unsigned int count);
    void unregisterBlock(float* block);
};

using QLManagedBuffer = QLDSPBuffer;
using QLResetBuffer = QLDSPBuffer;
