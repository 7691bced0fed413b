// The preset database "db.ql": the input is written as the database in a preset root
// with two bank folders and one preset file, and read back with the tag lists built.
#include <sys/stat.h>

#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/presets/QLPresetDescription.h"
#include "QLLib/presets/QLPresetStorage.h"
#include "fuzz/FuzzEdits.h"
#include "fuzz/FuzzPlugin.h"

namespace {

// The preset root, made once: folders "Bass" and "Lead", a preset "Bass/One.vyr".
const std::string& presetRoot()
{
    static std::string root;
    if (root.empty()) {
        root = vyr2fuzz::sandbox() + "/root/presets";
        mkdir(root.c_str(), 0700);
        mkdir((root + "/Bass").c_str(), 0700);
        mkdir((root + "/Lead").c_str(), 0700);
        const uint32_t words[6] = {6, 4, 0x42F00000u, 0x472C4400u, QLChunk::kChunkFileId, 0};
        vyr2fuzz::writeBytes(root + "/Bass/One.vyr", words, sizeof words);
        setkeyvalue("presetpath0", (root + "/").c_str());
    }
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string db = presetRoot() + "/db.ql";
    if (!vyr2fuzz::writeBytes(db, data, size))
        std::abort();
    QLPresetStorage storage;
    storage.readDatabaseFile();
    vyr2fuzz::forgetBoxes();
    return 0;
}

extern "C" int VYR2FuzzSeeds(const char* dir)
{
    // The object first: on first use it sets its own preset root.
    QLZarOvodiv& z = vyr2fuzz::plugin();
    const std::string root = presetRoot();
    vyr2fuzz::resetPlugin();
    bool ok = true;
    // Real presets in the bank folders, one with a description and one without.
    std::string two = root + "/Lead/Two.vyr", three = root + "/Bass/Three.vyr";
    std::vector<char> p(two.begin(), two.end()), q(three.begin(), three.end());
    p.push_back(0);
    q.push_back(0);
    vyr2fuzz::editPlugin(z, 9);
    QLPresetDescription description;
    description.name = "Two";
    description.author = "someone";
    description.tag1 = "Lead";
    description.tag2 = "Bright";
    description.tag3 = "Nice";
    description.rating = 3;
    ok &= z.save(p.data(), 0, nullptr, nullptr, &description) == 1;
    ok &= z.save(q.data(), 0, nullptr, nullptr, nullptr) == 1;
    vyr2fuzz::resetPlugin();
    QLPresetStorage storage;
    storage.createDatabaseFile();
    ok &= vyr2fuzz::writeSeed(dir, "seed-db", vyr2fuzz::readBytes(root + "/db.ql"));
    std::remove(two.c_str());
    std::remove(three.c_str());
    // An empty database: the word 1 and the end marker.
    QLPresetStorage none;
    std::remove((root + "/Bass/One.vyr").c_str());
    none.createDatabaseFile();
    ok &= vyr2fuzz::writeSeed(dir, "seed-empty", vyr2fuzz::readBytes(root + "/db.ql"));
    return ok ? 1 : 0;
}
