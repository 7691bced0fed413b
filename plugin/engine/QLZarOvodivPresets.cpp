// Preset files and programs: saving and loading preset files, stepping through the
// preset folder, random presets and the host's program operations over the banks.
//
// A preset file is the state chunk with its chunk-file header (and a preset description
// when one is given), written in one piece; a save replaces the old file only when the
// new one is complete. UI thread only (editor, host dispatcher, constructor).
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLFileio.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLMessageBox.h"
#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/foundation/QLString.h"
#include "QLLib/presets/QLChunkBankManager.h"
#include "QLLib/presets/QLFileChooser.h"
#include "QLLib/presets/QLPresetDescription.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace {

constexpr char kProductName[] = "VYR2";
constexpr char kPresetExtension[] = "vyr";

// Functions such as load and save take a plain char*, so a string is copied into a buffer that
// ends in zero. The vector must outlive the call that gets its data().
std::vector<char> writableCopy(const std::string& s)
{
    std::vector<char> buffer(s.begin(), s.end());
    buffer.push_back(0);
    buffer.push_back(0);  // room for a separator a callee may append
    return buffer;
}

// An empty folder stays empty: adding a slash would turn it into the file system's root. "Banks"
// becomes "Banks/", while "Banks/" is returned unchanged.
std::string withSeparator(const std::string& folder)
{
    if (folder.empty() || folder.back() == '/')
        return folder;
    return folder + "/";
}

}  // namespace

// With a path, the file is written without a dialog; a null path asks the user for one. Returns 1
// only after the file is written, and 0 for a bad layer, a cancelled dialog or a failed write. The
// current preset's name, path and folder change only on success.
int QLZarOvodiv::save(char* path, int layer, char* extension, char* typeBase, QLPresetDescription* description)
{
    if (layer < 0 || layer >= kNumLayers)
        return 0;
    std::string target = path ? path : "empty";

    QLFileChooser chooser(this, nullptr, nullptr);
    std::string typeName = std::string(typeBase ? typeBase : kProductName) + " Preset";
    // The first snap layer entry for this layer without named keys supplies the complete type
    // name, which replaces the one built from typeBase. Without such an entry a null typeBase
    // gives "VYR2 Preset".
    for (const QLSnapLayerInfo& info : snapLayers)
        if (info.layer == layer && info.namedKeys == 0) {
            typeName = info.fileTypeName;
            break;
        }
    chooser.addFileType(typeName, extension ? extension : kPresetExtension);

    std::string defaultName = layer == 0 && description ? description->name : programName;

    if (!path) {
        const std::string key = "presetsavepath" + std::to_string(layer);
        const int chosen = chooser.save(target, key, "Save File", defaultName.c_str());
        if (chosen == 0 || target == "EMPTY" || target.size() <= 1)
            return 0;
    }

    QLChunk chunk;
    save(chunk, layer, description);
    // A chunk whose passes disagreed is no preset; it is not written.
    if (chunk.failed || !chunk.data ||
        !QLFileio::writetopath(target.c_str(), chunk.data, (int)(chunk.position * 4u))) {
        QLMSGBOX("saving preset to %s failed", target.c_str());
        return 0;
    }

    const std::string folder = getFolderName(target);
    // Only layer 0 is tied to the banks. A folder that already is a bank has just that bank
    // rescanned, so the new file shows up in it. Otherwise the whole preset root is scanned and
    // the folder looked up again; a file saved outside the root still isn't found then, and bank 0
    // is selected. The banks are held throughout, because the scans rewrite the lists.
    if (layer == 0) {
        std::string bankName = folder;
        holdBanks();
        const int b = bankManager->getBankIndex(bankName);
        if (b != -1) {
            bankIndex = b;
            bankManager->rescanBank((unsigned)b);
        } else {
            char root[1024] = {};
            if (QLRegistry(kProductName).getkeyvalue("presetpath0", root) && root[0])
                bankManager->scanFolder(root, true);
            const int found = bankManager->getBankIndex(bankName);
            bankIndex = found == -1 ? 0 : found;
        }
        releaseBanks();
    }

    presetPath = target;
    programName = getFileNameWithoutExtension(target);
    presetFolder = folder;
    updateDisplay();
    return 1;
}

// Writes the layer to the current presetPath. The path handed on is never null, so save opens no
// dialog.
int QLZarOvodiv::directSave(int layer, char* extension, char* typeBase)
{
    if (layer < 0 || layer >= kNumLayers)
        return 0;
    std::vector<char> path = writableCopy(presetPath);
    return save(path.data(), layer, extension, typeBase, nullptr);
}

void QLZarOvodiv::load(char* path, int layer, char* extension, char*)
{
    if (layer < 0 || layer >= kNumLayers)
        return;
    // Declared outside the branch because path points into it after the dialog.
    char chosen[QLFileChooser::kPathBufferSize] = {};
    if (!path) {
        QLFileChooser chooser(this, nullptr, nullptr);
        if (!chooser.load(chosen, extension ? extension : kPresetExtension) || std::strcmp(chosen, "EMPTY") == 0)
            return;
        path = chosen;
    }
    const std::string file(path);

    // The header is read on its own first, so that format, version and size are checked before the
    // size word decides an allocation. Once attached, a buffer is no longer freed here; only a
    // failed read deletes it.
    uint32_t* head = new uint32_t[QLChunk::kHeaderWords];
    if (!QLFileio::readfrompath(file.c_str(), head, (int)(QLChunk::kHeaderWords * 4u))) {
        delete[] head;
        return;
    }
    QLChunk chunk;
    chunk.attach(head, QLChunk::kHeaderWords);
    chunk.readHeader();
    if (chunk.formatId != QLChunk::kChunkFileId && chunk.formatId != QLChunk::kChunkFileWithDescriptionId) {
        QLMSGBOX("\t This is no valid %s format!", QLLIB::getApplicationName());
        return;
    }
    if (chunk.chunkVersion > QLLIB::getPresetVersion()) {
        QLMSGBOX("preset was written with a newer version of %s", kProductName);
        return;
    }

    // The whole file is read as its size word gives it; a file shorter than that (or a
    // size that cannot even hold the header) cannot be read.
    const uint32_t sizeWords = chunk.size;
    const int fileBytes = QLFileio::getFileSizeInBytes(file.c_str());
    // The upper limit keeps the byte count within the int that readfrompath takes. A size word of
    // 5000 needs a file of at least 20000 bytes; a longer file is accepted, but only those 20000
    // are read. The signed 64-bit comparison also rejects a negative file size.
    if (sizeWords < QLChunk::kHeaderWords || sizeWords > (uint32_t)(INT_MAX / 4) ||
        (int64_t)sizeWords * 4 > (int64_t)fileBytes)
        return;
    // The size word can ask for almost 2 GB, so a failed allocation ends the load instead of
    // throwing.
    uint32_t* words = new (std::nothrow) uint32_t[sizeWords];
    if (!words)
        return;
    if (!QLFileio::readfrompath(file.c_str(), words, (int)(sizeWords * 4u))) {
        delete[] words;
        return;
    }
    chunk.attach(words, sizeWords);

    // A refused state leaves the preset that was current current: its name, path and
    // bank stay, so that a direct save cannot write that state over the refused file.
    if (!load(chunk, layer, false, false, false, false))
        return;

    presetPath = file;
    programName = getFileNameWithoutExtension(file);
    presetFolder = getFolderName(file);

    // A file outside the known banks leaves bankIndex and curProgram as they were, and one missing
    // from its bank's list leaves curProgram.
    if (layer == 0) {
        std::string bankName = presetFolder;
        const int b = bankManager->getBankIndex(bankName);
        if (b != -1) {
            bankIndex = b;
            const int p = bankManager->getBankProgramIndex((unsigned)b, programName);
            if (p != -1)
                curProgram = p;
        }
    }
    updateDisplay();
}

// The position isn't stored: it is found anew in the folder listing by comparing names with
// programName, which load updates on success.
void QLZarOvodiv::stepPreset(unsigned layer, int direction)
{
    if (layer >= (unsigned)kNumLayers)
        return;
    char folder[1024] = {};
    getPresetDir(folder, (int)layer);
    if (!folder[0])
        return;
    QLFileio io;
    std::vector<std::string> files;
    int n = 0;
    io.scandir(folder, &n, &files);
    if (files.empty())
        return;

    const int count = (int)files.size();
    int current = -1;
    for (int i = 0; i < count; ++i)
        if (getFileNameWithoutExtension(files[(size_t)i]) == programName) {
            current = i;
            break;
        }
    // Stepping wraps at both ends. With 5 files, back from 0 gives 4 and forward from 4 gives 0.
    // If the current name isn't listed, back picks the last file and forward the first.
    int pick;
    if (direction < 0)
        pick = current <= 0 ? count - 1 : current - 1;
    else
        pick = current < 0 || current == count - 1 ? 0 : current + 1;

    std::vector<char> path = writableCopy(withSeparator(folder) + files[(size_t)pick]);
    load(path.data(), (int)layer, nullptr, nullptr);
}

void QLZarOvodiv::prevPreset(unsigned layer) { stepPreset(layer, -1); }

void QLZarOvodiv::nextPreset(unsigned layer) { stepPreset(layer, 1); }

void QLZarOvodiv::loadRandomPreset()
{
    std::vector<int> candidates;
    // Banks with fewer than two entries are passed over, so sizes 5, 1 and 12 leave banks 0 and 2.
    // This also keeps the modulus below from being zero.
    for (int b = 0; b < bankManager->bankCount && b < (int)QLChunkBankManager::kMaxBanks; ++b)
        if (bankManager->banks[b].entries.size() > 1)
            candidates.push_back(b);
    if (candidates.empty())
        return;
    std::srand((unsigned)std::time(nullptr));
    // The bank is drawn first and the entry second, so a preset in a small bank comes up more
    // often than one in a large bank.
    const int bank = candidates[(size_t)(std::rand() % (int)candidates.size())];
    const int entries = (int)bankManager->banks[bank].entries.size();
    QLChunkEntry* entry = bankManager->getChunkEntry((unsigned)bank, (unsigned)(std::rand() % entries));
    if (entry)
        load(*entry, 0, false, false, false, true);
}

// Program numbers count within the current bank, and a number without an entry moves to another
// bank. With 4 banks, -1 in bank 2 selects the last entry of bank 1, and a number past the end
// selects the first entry of bank 3. From bank 3 it goes on to bank 0, and -1 in bank 0 goes to
// bank 3.
void QLZarOvodiv::setProgram(VstInt32 program)
{
    if (program == curProgram)
        return;
    const VstInt32 oldProgram = curProgram;
    const int oldBank = bankIndex;
    curProgram = program;
    QLChunkEntry* entry = bankManager->getChunkEntry((unsigned)bankIndex, (unsigned)program);
    if (!entry) {
        if (program < 0) {
            bankIndex = bankIndex == 0 ? bankManager->bankCount - 1 : bankIndex - 1;
            // The unsigned comparison catches negative indices too: with no banks, bankIndex
            // becomes -1 and the array isn't touched.
            const int last = (unsigned)bankIndex > 127u ? -1 : (int)bankManager->banks[bankIndex].entries.size() - 1;
            curProgram = last;
            entry = bankManager->getChunkEntry((unsigned)bankIndex, (unsigned)last);
            if (last == -1)
                curProgram = 0;
        } else if ((entry = bankManager->getChunkEntry((unsigned)bankIndex + 1u, 0)) != nullptr) {
            curProgram = 0;
            ++bankIndex;
        } else {
            entry = bankManager->getChunkEntry(0, 0);
            curProgram = 0;
            bankIndex = 0;
        }
        if (!entry)
            return;
    }

    if (!load(*entry, 0, false, false, false, false)) {
        // A refused entry selects nothing: the program that was loaded stays current.
        curProgram = oldProgram;
        bankIndex = oldBank;
        return;
    }
    programName = entry->name;

    char root[1024] = {};
    if (QLRegistry(kProductName).getkeyvalue("presetpath0", root)) {
        // Besides returning the folder, the search sets presetPath when it finds the file in a
        // folder below the root.
        presetFolder = getFolderForPreset(root, programName + "." + kPresetExtension, 0);
        if (presetFolder.empty())
            presetFolder = ":-(";
    }
}

void QLZarOvodiv::setPreset(float value, int)
{
    // Only values an int can hold are taken.
    if (!std::isfinite(value) || value <= (float)INT_MIN || value >= (float)INT_MAX)
        return;
    // Only the number is set, nothing is loaded. The fraction is dropped, so 3.9 selects 3.
    // (float)INT_MAX rounds up to 2147483648, which is why the upper test must exclude equality.
    curProgram = (VstInt32)value;
}

void QLZarOvodiv::getProgramName(char* name)
{
    if (!name)
        return;
    if (curProgram == 0 || curProgram == -1) {
        // The program-change worker renames the program: read it while the worker rests.
        holdBanks();
        limitedStrCpy(name, programName.c_str(), kVstMaxProgNameLen);
        releaseBanks();
        return;
    }
    // The bank's name goes through a full-size buffer first, then is cut to the length the host
    // allows.
    char full[QLChunkBankManager::kProgramNameLength + 1] = {};
    bankManager->getProgramName(full, (unsigned)bankIndex, (unsigned)curProgram);
    limitedStrCpy(name, full, kVstMaxProgNameLen);
}

int QLZarOvodiv::getProgramNameIndexed(VstInt32, VstInt32 index, char* text)
{
    if (!text)
        return 1;
    // Index -1 asks for the current program's name; other indices are looked up in the current
    // bank.
    if (index == -1) {
        holdBanks();
        limitedStrCpy(text, programName.c_str(), kVstMaxProgNameLen);
        releaseBanks();
        return 1;
    }
    char full[QLChunkBankManager::kProgramNameLength + 1] = {};
    bankManager->getProgramName(full, (unsigned)bankIndex, (unsigned)index);
    limitedStrCpy(text, full, kVstMaxProgNameLen);
    return 1;
}

int QLZarOvodiv::getNumPresets()
{
    if ((unsigned)bankIndex > 127u)
        return 0;
    return (int)bankManager->banks[bankIndex].entries.size();
}
