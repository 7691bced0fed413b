// Preset files: the input is written as a preset file and loaded by path, from a fresh
// object each time. Whatever was loaded, saving is stable: the preset saved, loaded and
// saved again gives the same file twice.
#include "QLLib/presets/QLPresetDescription.h"
#include "fuzz/FuzzEdits.h"
#include "fuzz/FuzzPlugin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QLZarOvodiv& z = vyr2fuzz::plugin();
    vyr2fuzz::resetPlugin();
    static const std::string path = vyr2fuzz::scratch("input.vyr");
    if (!vyr2fuzz::writeBytes(path, data, size))
        std::abort();
    std::vector<char> p(path.begin(), path.end());
    p.push_back(0);
    z.load(p.data(), 0, nullptr, nullptr);

    static const std::string saved = vyr2fuzz::scratch("saved.vyr");
    std::vector<char> q(saved.begin(), saved.end());
    q.push_back(0);
    std::vector<uint8_t> files[2];
    z.save(q.data(), 0, nullptr, nullptr, nullptr);
    for (std::vector<uint8_t>& f : files) {
        z.load(q.data(), 0, nullptr, nullptr);
        z.save(q.data(), 0, nullptr, nullptr, nullptr);
        f = vyr2fuzz::readBytes(saved);
    }
    if (files[0] != files[1]) {
        std::fprintf(stderr, "a saved preset loaded and saved again differs\n");
        std::abort();
    }
    vyr2fuzz::forgetBoxes();
    return 0;
}

extern "C" int VYR2FuzzSeeds(const char* dir)
{
    QLZarOvodiv& z = vyr2fuzz::plugin();
    vyr2fuzz::resetPlugin();
    bool ok = true;
    const std::string path = vyr2fuzz::scratch("saved.vyr");
    std::vector<char> p(path.begin(), path.end());
    p.push_back(0);
    ok &= z.save(p.data(), 0, nullptr, nullptr, nullptr) == 1;
    ok &= vyr2fuzz::writeSeed(dir, "seed-fresh", vyr2fuzz::readBytes(path));
    vyr2fuzz::editPlugin(z, 11);
    QLPresetDescription description;
    description.name = "Described";
    description.author = "someone";
    description.tag1 = "Lead";
    description.tag3 = "Nice";
    ok &= z.save(p.data(), 0, nullptr, nullptr, &description) == 1;
    ok &= vyr2fuzz::writeSeed(dir, "seed-described", vyr2fuzz::readBytes(path));
    vyr2fuzz::resetPlugin();
    return ok ? 1 : 0;
}
