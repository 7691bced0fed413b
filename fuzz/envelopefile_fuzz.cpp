// Envelope files (".qle"): the input is written as a file and read into a breakpoint
// envelope through the editor's loader; a loaded envelope is then evaluated across its
// length and saved again.
#include "QLLib/foundation/QLMemoryManager.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/views/QLFlexEnvelope.h"
#include "QLLib/views/QLFlexEnvelopeView.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Built without a tempo manager, which is why both entry points set the envelope's beatLength
// themselves.
QLSystemInfo& system()
{
    static QLMemoryManager* memory = new QLMemoryManager;
    static QLSystemInfo* info = new QLSystemInfo(16, memory, nullptr);
    return *info;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vyr2fuzz::sandbox();
    static const std::string path = vyr2fuzz::scratch("input.qle");
    static const std::string out = vyr2fuzz::scratch("output.qle");
    if (!vyr2fuzz::writeBytes(path, data, size))
        std::abort();
    QLFlexEnvelope envelope(system());
    float beat = 120.0f;
    // The envelope keeps a pointer to this local, so beat must stay in scope for the calls below.
    envelope.beatLength = &beat;
    if (QLFlexEnvelopeView::readEnvelopeFile(envelope, path) == QLFlexEnvelopeView::kFileLoaded) {
        const int end = envelope.getSize();
        // Takes 65 evenly spaced positions, both ends included: with end = 1000, i = 32 gives 500.
        // The product is 64-bit because a large end from the file times 64 could overflow an int.
        for (int i = 0; i <= 64; ++i)
            (void)envelope.getValueByPosition((int)((int64_t)end * i / 64));
        // The edits run on whatever shape the file gave; their results are not compared with
        // anything, only saved to a separate file.
        envelope.insertpoint(end / 2, 0.5f);
        envelope.removepoint(1);
        envelope.quantize();
        envelope.backward();
        QLFlexEnvelopeView::writeEnvelopeFile(envelope, out);
    }
    vyr2fuzz::forgetBoxes();
    return 0;
}

extern "C" int VYR2FuzzSeeds(const char* dir)
{
    vyr2fuzz::sandbox();
    const std::string path = vyr2fuzz::scratch("seed.qle");
    QLFlexEnvelope envelope(system());
    float beat = 96.0f;
    envelope.beatLength = &beat;
    bool ok = QLFlexEnvelopeView::writeEnvelopeFile(envelope, path) == 1;
    // The bytes must be taken here, since the second save below reuses the same path.
    ok &= vyr2fuzz::writeSeed(dir, "seed-default", vyr2fuzz::readBytes(path));
    envelope.flags |= kFlexSnap | kFlexEndCentre;
    // Nine inserts, at positions 100, 450 and so on up to 2900, made with the snap and end-centre
    // flags already set.
    for (int pos = 100; pos < 3000; pos += 350)
        envelope.insertpoint(pos, 0.1f * (float)(pos % 7));
    ok &= QLFlexEnvelopeView::writeEnvelopeFile(envelope, path) == 1;
    ok &= vyr2fuzz::writeSeed(dir, "seed-snapped", vyr2fuzz::readBytes(path));
    return ok ? 1 : 0;
}
