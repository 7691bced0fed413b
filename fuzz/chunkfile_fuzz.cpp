// Chunk files: the input (after a first byte that picks the reader) is written as a file
// and read back either by loadClassWithPath into a step table, a sequencer mouse area or
// a MIDI program list, or through a QLStreamChunk by an operation script taken from the
// first bytes of the input.
#include <memory>

#include "QLLib/foundation/QLBPMChangeManager.h"
#include "QLLib/foundation/QLChunkFile.h"
#include "QLLib/foundation/QLMemoryManager.h"
#include "QLLib/foundation/QLStreamChunk.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/models/QLTableXY.h"
#include "QLLib/presets/QLMidiPrgList.h"
#include "fuzz/FuzzSupport.h"
#include "plugin/engine/QLMouseAreaChunk.h"

namespace {

// The first input byte modulo kNumModes picks the value, so reordering these changes what existing
// inputs mean. The three object modes must stay first and contiguous: VYR2FuzzSeeds loops over
// them and uses each value as an index into its names.
enum Mode { kTableXY, kMouseArea, kPrgList, kStream, kNumModes };

QLSystemInfo& system()
{
    // Held by pointer and never deleted, so the three outlive every object built on them, even
    // during exit. The first two must exist before info takes their addresses.
    static QLMemoryManager* memory = new QLMemoryManager;
    static QLBPMChangeManager* tempo = new QLBPMChangeManager;
    static QLSystemInfo* info = new QLSystemInfo(16, memory, tempo);
    return *info;
}

// The default branch stands for kPrgList; kStream has no object, and callers branch to
// streamScript before getting here.
std::unique_ptr<QLChunkableClass> make(int mode)
{
    switch (mode) {
    case kTableXY: return std::make_unique<QLTableXY>(system(), 16, 0, true);
    case kMouseArea: return std::make_unique<QLMouseAreaChunk>();
    default: return std::make_unique<QLMidiPrgList>();
    }
}

// Each script byte holds an operation in its low three bits and, for cases 5 and 6, a length in
// the upper five. Byte 22 gives 22 % 8 = 6 and 22 / 8 = 2, a raw read of two bytes. Lengths reach
// at most 31, within the 64-byte buffer.
void streamScript(const std::string& path, const std::vector<uint8_t>& script)
{
    QLStreamChunk c;
    c.openRead(path.c_str());
    char buf[64];
    for (uint8_t op : script) {
        switch (op % 8u) {
        case 0: c.getInt(); break;
        case 1: c.getFloat(); break;
        case 2: c.get128Bit(); break;
        // This overload hands back an array that the caller must free.
        case 3: delete[] c.getString(); break;
        case 4: {
            std::string s;
            c.getString(s);
            break;
        }
        case 5: c.getString(buf, (int)(op / 8u) % (int)sizeof buf); break;
        case 6: c.readNextBytes(buf, (op / 8u) % (unsigned)sizeof buf); break;
        default: c.readNext4Bytes(); break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vyr2fuzz::sandbox();
    static const std::string path = vyr2fuzz::scratch("input.chunk");
    vyr2fuzz::ByteReader in(data, size);
    const int mode = in.next() % kNumModes;
    std::vector<uint8_t> script;
    if (mode == kStream) {
        const unsigned ops = in.next() % 32u;
        for (unsigned i = 0; i < ops; ++i)
            script.push_back(in.next());
    }
    // Going on after a failed write could read the file left by an earlier input, and a finding
    // would not match its data.
    if (!vyr2fuzz::writeBytes(path, in.rest(), in.left()))
        std::abort();
    if (mode == kStream) {
        streamScript(path, script);
    } else {
        std::unique_ptr<QLChunkableClass> obj = make(mode);
        loadClassWithPath(obj.get(), path.c_str());
    }
    vyr2fuzz::forgetBoxes();
    return 0;
}

extern "C" int VYR2FuzzSeeds(const char* dir)
{
    vyr2fuzz::sandbox();
    bool ok = true;
    const std::string path = vyr2fuzz::scratch("seed.chunk");
    static const char* const names[3] = {"seed-tablexy", "seed-mousearea", "seed-prglist"};
    for (int mode = kTableXY; mode <= kPrgList; ++mode) {
        std::unique_ptr<QLChunkableClass> obj = make(mode);
        ok &= saveClassWithPath(obj.get(), path.c_str()) == 1;
        // The leading byte mirrors the mode choice in LLVMFuzzerTestOneInput, which strips it
        // before writing the file.
        std::vector<uint8_t> bytes = {(uint8_t)mode};
        const std::vector<uint8_t> file = vyr2fuzz::readBytes(path);
        bytes.insert(bytes.end(), file.begin(), file.end());
        ok &= vyr2fuzz::writeSeed(dir, names[mode], bytes);
    }
    // A stream script over a step-table file: integers, a float, a text, raw bytes.
    std::unique_ptr<QLChunkableClass> obj = make(kTableXY);
    ok &= saveClassWithPath(obj.get(), path.c_str()) == 1;
    // Traced: kStream picks the mode, 6 is the operation count, then getInt twice, getFloat,
    // getString, two raw bytes and readNext4Bytes.
    std::vector<uint8_t> bytes = {(uint8_t)kStream, 6, 0, 0, 1, 3, 6 + 8 * 2, 7};
    const std::vector<uint8_t> file = vyr2fuzz::readBytes(path);
    bytes.insert(bytes.end(), file.begin(), file.end());
    ok &= vyr2fuzz::writeSeed(dir, "seed-stream", bytes);
    return ok ? 1 : 0;
}
