// MIDI event streams as a host delivers them: the input becomes up to four event lists
// (any event count word, MIDI and other event types, any frame offsets and bytes,
// including data bytes with the high bit set), each handed to processEvents and followed
// by audio blocks that play the queued events. Flags in the first byte arm MIDI learn
// and let program changes through to the program-change worker.

#include "fuzz/FuzzPlugin.h"

namespace {

constexpr int kBlock = 512;

struct EventStore {
    VstMidiEvent midi[kVstEventsCapacity];
    VstEvent other[kVstEventsCapacity];
    VstEvents list;
};

void playBlocks(QLZarOvodiv& z, int blocks)
{
    static float in[2][kBlock], out[2][kBlock];
    for (int i = 0; i < kBlock; ++i)
        in[0][i] = in[1][i] = (i & 1) ? 0.25f : -0.25f;
    float* ins[2] = {in[0], in[1]};
    float* outs[2] = {out[0], out[1]};
    for (int b = 0; b < blocks; ++b)
        z.processReplacing(ins, outs, kBlock);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QLZarOvodiv& z = vyr2fuzz::plugin();
    vyr2fuzz::resetPlugin();
    static EventStore* store = new EventStore;
    vyr2fuzz::ByteReader in(data, size);
    const uint8_t flags = in.next();
    const int lists = 1 + ((flags >> 1) & 3);
    const bool programs = (flags & 8) != 0;
    if (programs)
        z.setRegEntryValue(0, 0, false);
    for (int l = 0; l < lists && in.left() > 0; ++l) {
        if (flags & 1)
            z.learnTarget = in.next() % 90;
        const unsigned count = in.next() % 80u;
        *store = EventStore();
        for (unsigned i = 0; i < count; ++i) {
            const uint8_t kind = in.next();
            int32_t delta = in.next() * 4;
            if ((kind & 0x30) == 0x30)
                delta = (int32_t)in.nextWord();
            if ((kind & 0xC0) == 0xC0) {
                VstEvent& e = store->other[i];
                e.type = kind & 7;  // anything but MIDI (1) is skipped
                e.deltaFrames = delta;
                store->list.events[i] = &e;
                continue;
            }
            VstMidiEvent& m = store->midi[i];
            m.type = kVstMidiType;
            m.byteSize = (VstInt32)sizeof m;
            m.deltaFrames = delta;
            m.midiData[0] = in.next();
            m.midiData[1] = in.next();
            m.midiData[2] = in.next();
            store->list.events[i] = (kind & 0x0F) == 0x0F ? nullptr : &m;
        }
        // The count word as a host might send it: mostly right, sometimes not.
        const uint8_t countKind = in.next();
        store->list.numEvents = countKind < 0xF0 ? (VstInt32)count : (VstInt32)in.nextWord();
        z.processEvents(&store->list);
        playBlocks(z, 1 + (countKind & 3));
    }
    if (programs) {
        z.waitForProgramWorker();
        z.setRegEntryValue(0, 1, false);
    }
    vyr2fuzz::forgetBoxes();
    return 0;
}

extern "C" int VYR2FuzzSeeds(const char* dir)
{
    // {kind, delta/4, status, data 1, data 2} per event; kind 0 is a plain MIDI event.
    auto stream = [](uint8_t flags, std::vector<std::vector<uint8_t>> lists) {
        std::vector<uint8_t> out = {flags};
        for (const auto& events : lists) {
            if (flags & 1)
                out.push_back(5);  // learn target
            out.push_back((uint8_t)(events.size() / 5));
            out.insert(out.end(), events.begin(), events.end());
            out.push_back(1);  // right count, two blocks of audio
        }
        return out;
    };
    bool ok = true;
    ok &= vyr2fuzz::writeSeed(dir, "seed-notes",
                              stream(2, {{0, 0, 0x90, 60, 100, 0, 10, 0x90, 64, 90, 0, 40, 0x80, 60, 0},
                                         {0, 0, 0x90, 64, 0, 0, 3, 0x90, 67, 127}}));
    ok &= vyr2fuzz::writeSeed(dir, "seed-controllers",
                              stream(1, {{0, 0, 0xB0, 7, 100, 0, 2, 0xB0, 64, 127, 0, 5, 0x90, 50, 80, 0, 6,
                                          0x80, 50, 0, 0, 9, 0xB0, 64, 0, 0, 20, 0xB0, 123, 0}}));
    ok &= vyr2fuzz::writeSeed(dir, "seed-bend-pressure",
                              stream(2, {{0, 0, 0xE0, 0, 64, 0, 4, 0xE0, 127, 127, 0, 8, 0xD0, 90, 0, 0, 12,
                                          0xD3, 10, 0},
                                         {0, 1, 0xE5, 0, 0}}));
    ok &= vyr2fuzz::writeSeed(dir, "seed-program-high-bit",
                              stream(8, {{0, 0, 0xC0, 5, 0, 0, 1, 0x90, 0xBC, 0xFF, 0, 2, 0xB0, 0x80, 0x81, 0,
                                          3, 0xF8, 0, 0, 0xC1, 4}}));
    return ok ? 1 : 0;
}
