// Controller-map files: the input is written as a map file and imported by path, from a
// fresh object each time; the map is then exported, and the exported map imported and
// exported again must give the same file.
#include "fuzz/FuzzEdits.h"
#include "fuzz/FuzzPlugin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QLZarOvodiv& z = vyr2fuzz::plugin();
    vyr2fuzz::resetPlugin();
    static const std::string path = vyr2fuzz::scratch("input.qlm");
    static const std::string back = vyr2fuzz::scratch("back.qlm");
    if (!vyr2fuzz::writeBytes(path, data, size))
        std::abort();
    std::vector<char> p(path.begin(), path.end()), q(back.begin(), back.end());
    p.push_back(0);
    q.push_back(0);
    z.importMidiCCMap(p.data());
    z.exportMidiCCMap(q.data());
    const std::vector<uint8_t> first = vyr2fuzz::readBytes(back);
    z.importMidiCCMap(q.data());
    z.exportMidiCCMap(q.data());
    if (vyr2fuzz::readBytes(back) != first) {
        std::fprintf(stderr, "an exported map imported and exported again differs\n");
        std::abort();
    }
    vyr2fuzz::forgetBoxes();
    return 0;
}

extern "C" int VYR2FuzzSeeds(const char* dir)
{
    QLZarOvodiv& z = vyr2fuzz::plugin();
    vyr2fuzz::resetPlugin();
    const std::string path = vyr2fuzz::scratch("seed.qlm");
    std::vector<char> p(path.begin(), path.end());
    p.push_back(0);
    z.exportMidiCCMap(p.data());
    bool ok = vyr2fuzz::writeSeed(dir, "seed-empty", vyr2fuzz::readBytes(path));
    vyr2fuzz::editPlugin(z, 3);
    z.midiLearnMap[0] = {{3, 1}};
    z.midiLearnMap[20] = {{1, 0}, {2, 5}, {1, 0}};
    z.midiLearnMap[64].push_back({-5, -2});
    z.exportMidiCCMap(p.data());
    ok &= vyr2fuzz::writeSeed(dir, "seed-assigned", vyr2fuzz::readBytes(path));
    vyr2fuzz::resetPlugin();
    return ok ? 1 : 0;
}
