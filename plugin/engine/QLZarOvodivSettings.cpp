// Settings kept in the preferences rather than in states and presets: the folders
// written on first use and the two switches "ignorePrgChange" and
// "CC Map Recall isolate". Runs on the UI thread; every write reaches the store at once.
#include <string>

#include "QLLib/foundation/QLFileio.h"
#include "QLLib/foundation/QLRegistry.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace {

constexpr char kProductName[] = "VYR2";
// The position in this table is the entry's index everywhere: it picks the default below, matches
// regEntry in the parameters and selects the member in setRegEntryValue, so the order must stay
// the same in all of them.
constexpr const char* kRegEntryString[QLZarOvodiv::kNumRegEntries] = {"ignorePrgChange", "CC Map Recall isolate"};
constexpr int kRegEntryDefaults[QLZarOvodiv::kNumRegEntries] = {1, 0};

}  // namespace

// Works in stages that build on each other: install path, first-use defaults, reading the switches
// back, then the fallback for presetpath0. The switches are read after the first-use block so that
// they pick up what it has just written.
void QLZarOvodiv::DoRegistry()
{
    QLRegistry registry(kProductName);
    char buffer[1024] = {};

    if (!registry.getkeyvalue("installpath", buffer)) {
        const std::string install = std::string("/Applications/Quarnelight/") + kProductName + "/";
        install.copy(buffer, sizeof(buffer) - 1);
        // std::string::copy adds no terminator, so it is placed here: after the text, or at index
        // 1023 when the path has been cut.
        buffer[install.size() < sizeof(buffer) ? install.size() : sizeof(buffer) - 1] = 0;
        registry.setkeyvalue("installpath", buffer);
    }

    int first = 0;
    if (!registry.getkeyvalue("firstuse", &first))
        first = 0;
    if (first == 0) {
        registry.setkeyvalue("firstuse", 1);
        const std::string content = QLFileio::getPersonalPath() + "/Documents/Quarnelight/" + kProductName + "/";
        registry.setkeyvalue("contentpath", content.c_str());
        for (const QLSnapLayerInfo& info : snapLayers) {
            const std::string folder = content + info.folderName + "/";
            const std::string saveFolder = info.userSubfolder ? folder + "User/" : folder;
            if (!info.namedKeys) {
                registry.setkeyvalue(("presetpath" + std::to_string(info.layer)).c_str(), folder.c_str());
                registry.setkeyvalue(("presetsavepath" + std::to_string(info.layer)).c_str(), saveFolder.c_str());
            } else {
                char existing[1024] = {};
                // Skips the "save" key as well, so a folder that is already stored keeps its pair
                // untouched.
                if (info.keepExisting && registry.getkeyvalue(info.keyName.c_str(), existing))
                    continue;
                registry.setkeyvalue(info.keyName.c_str(), folder.c_str());
                registry.setkeyvalue((info.keyName + "save").c_str(), saveFolder.c_str());
            }
        }
        registry.setkeyvalue("audiofilepath", (content + "Samples/Factory").c_str());
        registry.setkeyvalue("ignorePrgChange", 1);
        registry.setkeyvalue("CC Map Recall isolate", 0);
    }

    for (int i = 0; i < kNumRegEntries; ++i) {
        int v = kRegEntryDefaults[i];
        int stored = 0;
        if (registry.getkeyvalue(kRegEntryString[i], &stored))
            v = stored;
        // Passes store as false because the value came from the preferences or is a default; only
        // the members and parameters need it.
        setRegEntryValue((unsigned)i, v, false);
    }

    char presetPath[1024] = {};
    if (!registry.getkeyvalue("presetpath0", presetPath)) {
        if (registry.getkeyvalue("presetpath", presetPath))
            registry.setkeyvalue("presetpath0", presetPath);
        else
            registry.setkeyvalue("presetpath0", buffer);
    }
}

void QLZarOvodiv::setRegEntryValue(unsigned int index, int value, bool store)
{
    // A negative index turns into a huge unsigned number and is rejected here too.
    if (index >= (unsigned)kNumRegEntries)
        return;
    if (store)
        setkeyvalue(kRegEntryString[index], value);
    for (QLParameterObject* p : regEntryParameters)
        if (p->regEntry == (int)index && p->value)
            *p->value = (float)value;
    // A third entry would fall into the else branch and overwrite ccMapRecallIsolate, so it needs
    // a branch of its own.
    if (index == 0)
        ignoreProgramChange = (float)value;
    else
        ccMapRecallIsolate = (float)value;
}
