// MIDI program lists: the input is written as a list file and read by path, then the
// list is written again; the same file is also taken as a preset file into one slot.
#include "QLLib/presets/QLMidiPrgList.h"
#include "QLLib/presets/QLPresetDescription.h"
#include "fuzz/FuzzEdits.h"
#include "fuzz/FuzzPlugin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vyr2fuzz::sandbox();
    // Set on the first run, after sandbox() has been called, and reused: each later input
    // overwrites the same two files.
    static const std::string path = vyr2fuzz::scratch("input.qlp");
    static const std::string back = vyr2fuzz::scratch("back.qlp");
    // Stop here on a failed write, or the list would be read from whatever the previous run left
    // at this path.
    if (!vyr2fuzz::writeBytes(path, data, size))
        std::abort();
    QLMidiPrgList list;
    list.read(path.c_str());
    list.write(back.c_str());
    list.addChunk(path.c_str(), 5);
    list.move(5, 6);
    vyr2fuzz::forgetBoxes();
    return 0;
}

extern "C" int VYR2FuzzSeeds(const char* dir)
{
    QLZarOvodiv& z = vyr2fuzz::plugin();
    vyr2fuzz::resetPlugin();
    bool ok = true;
    const std::string preset = vyr2fuzz::scratch("Seed One.vyr");
    const std::string described = vyr2fuzz::scratch("Seed Two.vyr");
    const std::string listPath = vyr2fuzz::scratch("seed.qlp");
    // Writable, zero-terminated copies of the paths, since c_str() gives only const characters.
    std::vector<char> p(preset.begin(), preset.end()), q(described.begin(), described.end());
    p.push_back(0);
    q.push_back(0);
    // &= does not short-circuit, so the later seeds are still written after a failed step, and the
    // failure shows in the result.
    ok &= z.save(p.data(), 0, nullptr, nullptr, nullptr) == 1;
    vyr2fuzz::editPlugin(z, 5);
    QLPresetDescription description;
    description.name = "Seed Two";
    ok &= z.save(q.data(), 0, nullptr, nullptr, &description) == 1;
    vyr2fuzz::resetPlugin();

    QLMidiPrgList empty;
    empty.write(listPath.c_str());
    ok &= vyr2fuzz::writeSeed(dir, "seed-empty", vyr2fuzz::readBytes(listPath));
    // Programs 0 and 127 are the two ends of the MIDI program range, and the same preset fills
    // both.
    QLMidiPrgList list;
    list.addChunk(preset.c_str(), 0);
    list.addChunk(described.c_str(), 7);
    list.addChunk(preset.c_str(), 127);
    list.write(listPath.c_str());
    ok &= vyr2fuzz::writeSeed(dir, "seed-three", vyr2fuzz::readBytes(listPath));
    // A bare preset file is a useful input too, because the target also hands its input to
    // addChunk.
    ok &= vyr2fuzz::writeSeed(dir, "seed-preset", vyr2fuzz::readBytes(described));
    return ok ? 1 : 0;
}
