// Preset folders: the preset folder of a layer in the preferences, the folder dialog
// that changes it, and the search for the bank folder that holds a preset file.
// UI thread only (editor, state loader, program selection).
#include <cstring>
#include <string>
#include <vector>

#include "QLLib/foundation/QLFileio.h"
#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/foundation/QLString.h"
#include "QLLib/presets/QLChunkBankManager.h"
#include "QLLib/presets/QLFileChooser.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace {

constexpr char kProductName[] = "VYR2";
constexpr unsigned kFolderBufferSize = 1024;
// The search for a preset's bank folder runs when an instance is created or a state
// loaded, and a name that matches no file would walk the whole tree: banks lie one or two
// folders below the root, and no preset tree holds more names than this.
constexpr int kPresetSearchDepth = 4;
constexpr long kPresetSearchNames = 32768;

}  // namespace

std::string QLZarOvodiv::getFolderForPreset(std::string root, std::string fileName, int layer)
{
    // An empty root would list the file system's root.
    if (root.empty())
        return "";
    long budget = kPresetSearchNames;
    return findPresetFolder(root, fileName, layer, 0, budget);
}

std::string QLZarOvodiv::findPresetFolder(const std::string& root, const std::string& fileName, int layer, int depth,
                                          long& budget)
{
    if (depth > kPresetSearchDepth || budget <= 0)
        return "";
    std::string folder = root;
    if (folder.back() != '/')
        folder += '/';
    std::vector<char> path(folder.begin(), folder.end());
    path.push_back(0);

    // The listing is copied: the recursion below lists other folders.
    QLFileio io;
    int n = 0;
    char** names = io.scanfolder(path.data(), &n);
    if (!names || n <= 0)
        return "";
    budget -= n;
    std::vector<std::string> entries;
    std::vector<bool> isFolder;
    for (int i = 0; i < n; ++i) {
        entries.emplace_back(names[i]);
        isFolder.push_back(io.isDirectory && io.isDirectory[i] == 1);
    }
    io.deallocfilenames();

    for (size_t i = 0; i < entries.size(); ++i) {
        if (isFolder[i]) {
            const std::string found = findPresetFolder(folder + entries[i] + "/", fileName, layer, depth + 1, budget);
            if (!found.empty())
                return found;
        } else if (entries[i] == fileName) {
            // A file in a bank folder becomes the layer's preset path; one lying
            // directly in the searched root does not.
            if (depth > 0 && layer >= 0 && layer < kNumLayers)
                presetPath = folder + fileName;
            return getFolderName(folder + fileName);
        }
    }
    return "";
}

int QLZarOvodiv::choosePresetDir(char* dst, int layer)
{
    if (layer < 0 || layer >= kNumLayers)
        return 0;
    const std::string key = "presetpath" + std::to_string(layer);
    std::string chosen = "EMPTY";
    QLFileChooser chooser(this, nullptr, nullptr);
    chooser.dir(chosen, key, "Choose Preset Directory");
    if (chosen == "EMPTY")
        return 0;

    setkeyvalue(key.c_str(), chosen.c_str());
    if (dst)
        limitedStrCpy(dst, chosen.c_str(), kFolderBufferSize);
    if (layer != 0)
        return 1;

    setkeyvalue("presetpath", chosen.c_str());
    std::vector<char> root(chosen.begin(), chosen.end());
    root.push_back(0);
    root.push_back(0);  // room for the separator the scan appends
    holdBanks();
    bankManager->scanFolder(root.data(), true);
    releaseBanks();
    numPrograms = (unsigned)bankIndex > 127u ? 0 : (VstInt32)bankManager->banks[bankIndex].entries.size();
    cEffect.numPrograms = numPrograms;
    updateDisplay();
    return 1;
}

void QLZarOvodiv::getPresetDir(char* dst, int layer)
{
    if (!dst || layer < 0 || layer >= kNumLayers)
        return;
    QLRegistry(kProductName).getkeyvalue(("presetpath" + std::to_string(layer)).c_str(), dst);
}
