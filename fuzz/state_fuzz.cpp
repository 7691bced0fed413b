// The plug-in state as a host hands it back: setChunk with the input bytes, from a fresh
// object each time. Whatever was applied, the state saved afterwards must be stable: applied
// again and saved, it gives the same bytes.
#include "QLLib/foundation/QLChunk.h"
#include "QLLib/presets/QLPresetDescription.h"
#include "fuzz/FuzzEdits.h"
#include "fuzz/FuzzPlugin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QLZarOvodiv& z = vyr2fuzz::plugin();
    vyr2fuzz::resetPlugin();
    // The host's block exactly as long as the input.
    std::vector<uint8_t> block(data, data + size);
    z.setChunk(block.empty() ? nullptr : block.data(), (VstInt32)size);
    void* out = nullptr;
    VstInt32 n = z.getChunk(&out);
    std::vector<uint8_t> first(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + (n > 0 ? n : 0));
    std::vector<uint8_t> again = first;
    z.setChunk(again.data(), (VstInt32)again.size());
    n = z.getChunk(&out);
    if (std::vector<uint8_t>(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + (n > 0 ? n : 0)) != first) {
        std::fprintf(stderr, "a saved state applied again saves differently\n");
        std::abort();
    }
    vyr2fuzz::forgetBoxes();
    return 0;
}

extern "C" int VYR2FuzzSeeds(const char* dir)
{
    QLZarOvodiv& z = vyr2fuzz::plugin();
    vyr2fuzz::resetPlugin();
    bool ok = vyr2fuzz::writeSeed(dir, "seed-fresh", vyr2fuzz::freshState());
    vyr2fuzz::editPlugin(z, 7);
    void* out = nullptr;
    VstInt32 n = z.getChunk(&out);
    const uint8_t* b = static_cast<const uint8_t*>(out);
    ok &= vyr2fuzz::writeSeed(dir, "seed-edited", std::vector<uint8_t>(b, b + n));
    // A state with a preset description, as preset files and banks hold it.
    QLPresetDescription description;
    description.name = "Described";
    description.author = "someone";
    description.tag1 = "Bass";
    QLChunk chunk;
    z.save(chunk, 0, &description);
    std::vector<uint8_t> described;
    for (uint32_t i = 0; i < chunk.position && i < chunk.heldWords; ++i)
        vyr2fuzz::appendWord(described, chunk.data[i]);
    ok &= vyr2fuzz::writeSeed(dir, "seed-described", described);
    vyr2fuzz::resetPlugin();
    return ok ? 1 : 0;
}
