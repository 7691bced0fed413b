#pragma once
// The MIDI double buffer of one adapter process: two ready VST event lists of 256 MIDI
// events each. The MIDI side appends every message to the half being written; once per
// audio block the render side swaps the halves and hands the plug-in object the half just
// filled, so neither side copies an event or allocates anything.
//
// Threads: the MIDI side may run on any thread the host delivers MIDI from (even several
// at once) while the render side runs on the real-time thread. Both sides share one atomic
// word holding the index of the half being written and the number of appends under way:
// an append registers itself before it looks at the index, and the renderer swaps only
// with a single compare-and-swap that finds no append under way. So an append never
// writes into a half that is being handed over, and no event is torn or lost; a block
// that meets an append under way hands nothing over, and the events go with a later
// block. Neither side locks, waits or allocates.
#include <atomic>
#include <cstdint>

#include "platform/vst/VstTypes.h"

// One half: a VST event list whose 256 pointers point at 256 preset MIDI event records.
struct QLRTASEventBuffer {
    VstEvents* events = nullptr;          // the list handed to the plug-in object
    VstMidiEvent* firstEvent = nullptr;   // record 0; pointer i of the list points at record i
    uint32_t capacity = 0;                // 256
    std::atomic<uint32_t> count{0};       // events appended since the last hand-over
};

class QLRTASEventDoubleBuffer {
public:
    static constexpr uint32_t kCapacity = 256;

    // Allocates and presets both halves (MIDI event records: type 1, byte size 32, flags
    // 1 real-time, everything else 0). Throws std::bad_alloc, having freed what it made.
    QLRTASEventDoubleBuffer();
    ~QLRTASEventDoubleBuffer();
    QLRTASEventDoubleBuffer(const QLRTASEventDoubleBuffer&) = delete;
    QLRTASEventDoubleBuffer& operator=(const QLRTASEventDoubleBuffer&) = delete;

    // One append under way: raises the writing count for its lifetime and keeps to the
    // half that was being written when it began.
    class Writer {
    public:
        explicit Writer(QLRTASEventDoubleBuffer& buffer);
        ~Writer();
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;
        // Appends a three-byte message with frame offset 0; false (dropped) when the half
        // already holds 256 events.
        bool put(const unsigned char* message);

    private:
        QLRTASEventDoubleBuffer& mBuffer;
        int mIndex;
    };

    // Render side, once per block: when no append is under way, swaps the halves and
    // answers the event list of the half just filled with its number of events set (and
    // that half's count back at 0), or null when it holds no event. Answers null and
    // changes nothing while an append is under way. The list stays untouched by the MIDI
    // side until the next successful hand-over.
    VstEvents* handOver();

    // Index (0 or 1) of the half being written, and whether an append is under way.
    int writeIndex() const { return mState.load() & 1; }
    bool midiWriting() const { return (mState.load() >> 1) != 0; }
    // The half being written.
    const QLRTASEventBuffer& writeBuffer() const { return eventBuffers[writeIndex()]; }

    QLRTASEventBuffer eventBuffers[2];

private:
    struct Block;
    Block* mBlocks[2] = {nullptr, nullptr};
    // Bit 0: index of the half being written; bits 1 and up: appends under way.
    std::atomic<int> mState{0};
};
