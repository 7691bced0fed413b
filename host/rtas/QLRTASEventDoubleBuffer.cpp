/*
 * Carries MIDI messages to the render side through two event lists allocated up front. A Writer
 * picks its half when constructed and stays registered until destroyed, and put() fills records in
 * that half. Since mState holds both the index and the registrations, one atomic operation reads
 * the first while changing the second.
 */
#include "host/rtas/QLRTASEventDoubleBuffer.h"

#include <new>

// One allocation per half: the list, then the records its pointers point at.
struct QLRTASEventDoubleBuffer::Block {
    VstEvents list;
    VstMidiEvent records[kCapacity];
};

static_assert(kVstEventsCapacity >= static_cast<int>(QLRTASEventDoubleBuffer::kCapacity),
              "a VST event list holds a whole half");

QLRTASEventDoubleBuffer::QLRTASEventDoubleBuffer()
{
    // Both start null, so the handler can delete the first block whichever of the two allocations
    // threw.
    Block* blocks[2] = {nullptr, nullptr};
    try {
        for (Block*& block : blocks) block = new Block();
    } catch (...) {
        delete blocks[0];
        throw;
    }
    for (int h = 0; h < 2; ++h) {
        Block* block = blocks[h];
        mBlocks[h] = block;
        for (uint32_t i = 0; i < kCapacity; ++i) {
            VstMidiEvent& e = block->records[i];
            e.type = kVstMidiType;
            e.byteSize = static_cast<VstInt32>(sizeof(VstMidiEvent));
            e.flags = kVstMidiEventIsRealtime;
            // The pointers are set once; a hand-over changes only numEvents and the count.
            block->list.events[i] = &e;
        }
        eventBuffers[h].events = &block->list;
        eventBuffers[h].firstEvent = block->records;
        eventBuffers[h].capacity = kCapacity;
        eventBuffers[h].count.store(0);
    }
}

QLRTASEventDoubleBuffer::~QLRTASEventDoubleBuffer()
{
    for (int h = 0; h < 2; ++h) {
        eventBuffers[h].events = nullptr;
        eventBuffers[h].firstEvent = nullptr;
        delete mBlocks[h];
        mBlocks[h] = nullptr;
    }
}

// Adding 2 registers the append and leaves bit 0 alone. From state 1 the old value gives index 1,
// and the new state 3 means one append in half 1.
QLRTASEventDoubleBuffer::Writer::Writer(QLRTASEventDoubleBuffer& buffer)
    : mBuffer(buffer), mIndex(buffer.mState.fetch_add(2) & 1)
{
}

QLRTASEventDoubleBuffer::Writer::~Writer() { mBuffer.mState.fetch_sub(2); }

bool QLRTASEventDoubleBuffer::Writer::put(const unsigned char* message)
{
    QLRTASEventBuffer& half = mBuffer.eventBuffers[mIndex];
    // Claim a record; other appends may claim theirs at the same time.
    uint32_t slot = half.count.load();
    // A failed exchange reloads slot with the current count, so the capacity is tested again
    // before each try.
    do {
        if (slot >= half.capacity) return false;
    } while (!half.count.compare_exchange_weak(slot, slot + 1));
    VstMidiEvent& e = half.firstEvent[slot];
    e.deltaFrames = 0;
    e.midiData[0] = message[0];
    e.midiData[1] = message[1];
    e.midiData[2] = message[2];
    return true;
}

VstEvents* QLRTASEventDoubleBuffer::handOver()
{
    int state = mState.load();
    if ((state >> 1) != 0) return nullptr;
    const int filled = state & 1;
    // Testing for appends and swapping is one step: an append that begins in between
    // makes the swap fail.
    if (!mState.compare_exchange_strong(state, 1 - filled)) return nullptr;
    // New appends now go to the other half, so this count can be read and cleared without meeting
    // one.
    QLRTASEventBuffer& half = eventBuffers[filled];
    uint32_t n = half.count.load();
    if (n > half.capacity) n = half.capacity;
    half.events->numEvents = static_cast<VstInt32>(n);
    half.count.store(0);
    return n ? half.events : nullptr;
}
