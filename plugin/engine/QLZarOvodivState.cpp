// The plug-in state chunk: one writer and one loader for the host's project data, the
// preset files, the bank entries and the internal program snapshot.
//
// Word order: chunk-file header, optional preset description, the description-end
// word, plug-in version 1, format version 4, the state id 70413, one entry per stored
// parameter (save id, length, words) up to -1, the controller section of the MIDI-learn
// lists up to -3, the program name, trailer version 18, program number, bank index, the
// pressure section, -4, two zero words and the text "Host".
//
// The loader reads a state twice: first only to check that every word it needs is
// there, then to apply it. A damaged state is refused before anything changes. While it
// applies, loadBusy keeps the audio callback out of its block; the UI thread first waits
// for the block that is running to end, the program-change worker does not.
// UI thread or program-change worker; never the audio thread.
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLFileio.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLMessageBox.h"
#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/models/QLTable.h"
#include "QLLib/presets/QLFileChooser.h"
#include "QLLib/presets/QLPresetDescription.h"
#include "QLLib/sampler/QLSampleData.h"
#include "platform/macos/Carbon.h"
#include "plugin/editor/QLZarOvodivEditor.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace {

constexpr char kProductName[] = "VYR2";
constexpr char kPresetExtension[] = "vyr";
// The maker's own hosts are told the tempo the state was saved with.
constexpr VstInt32 kMakerHostTempoOpcode = 50;
constexpr int kFirstProgramTrailer = 10;
constexpr int kFirstBankTrailer = 11;
constexpr int kFirstAppliedProgramTrailer = 13;
constexpr int kFirstPressureTrailer = 14;
constexpr int kFirstZeroWordsTrailer = 15;
constexpr int kFirstHostTextTrailer = 16;

// Words per stored MIDI-learn assignment: states of format version 2 and older carry no
// sub-index.
int assignmentWords(int formatVersion) { return formatVersion > 2 ? 2 : 1; }

// A stored text: a zero length word is the empty text. False when the words end early.
bool readText(QLChunk& chunk, std::string& text)
{
    char* s = chunk.getString();
    text = s ? s : "";
    delete[] s;
    return !chunk.failed;
}

}  // namespace

// ---- writing ----

void QLZarOvodiv::writeControllerSection(QLChunk& chunk)
{
    for (int cc = 0; cc < 128; ++cc) {
        const std::vector<intshort>& list = midiLearnMap[cc];
        if (list.empty())
            continue;
        chunk.addInt(cc);
        for (const intshort& a : list) {
            chunk.addInt(a.target);
            chunk.addInt(a.subIndex);
        }
        chunk.addInt(kControllerEnd);
    }
    chunk.addInt(kControllerSectionEnd);
}

void QLZarOvodiv::writePressureSection(QLChunk& chunk)
{
    chunk.addInt((int)pressureLearnMap.size());
    for (const intshort& a : pressureLearnMap) {
        chunk.addInt(a.target);
        chunk.addInt(a.subIndex);
    }
}

void QLZarOvodiv::saveToChunk(QLChunk& chunk, int layer, QLPresetDescription* description)
{
    if (layer < 0 || layer >= kNumLayers)
        return;
    chunk.writeHeader(description != nullptr);
    if (description)
        description->addToChunk(chunk);
    chunk.addInt((int)chunk.position);  // where the description ends
    chunk.addInt(kStatePluginVersion);
    chunk.addInt(kStateFormatVersion);
    chunk.addInt(kStateId);

    for (QLParameterObject* p : parameterLists[4 + layer]) {
        chunk.addInt(p->saveId);
        if (p->owner) {
            // The owner's length is counted in a chunk of its own, so both passes
            // write the same words.
            QLChunk counter;
            p->owner->write(counter);
            chunk.addInt((int)counter.position);
            p->owner->write(chunk);
        } else {
            chunk.addInt(1);
            chunk.addFloat(p->value ? *p->value : 0.0f);
        }
    }
    chunk.addInt(kEntriesEnd);

    writeControllerSection(chunk);
    chunk.addInt(1);  // a program name follows
    chunk.addString(programName.c_str());
    chunk.addInt(kStateTrailerVersion);
    chunk.addInt(curProgram);
    chunk.addInt(bankIndex);
    writePressureSection(chunk);
    chunk.addInt(kPressureSectionEnd);
    chunk.addInt(0);
    chunk.addInt(0);
    chunk.addString("Host");
}

void QLZarOvodiv::save(QLChunk& chunk, int layer, QLPresetDescription* description)
{
    chunk.tempo = (float)systemInfo.bpm;
    chunk.sampleRate = systemInfo.sampleRate;
    saveToChunk(chunk, layer, description);
    chunk.allocate();
    saveToChunk(chunk, layer, description);
}

// ---- reading ----

bool QLZarOvodiv::readControllerSection(QLChunk& chunk, int formatVersion, bool isolate, bool apply)
{
    const bool replace = apply && !isolate;
    if (replace) {
        beginMidiMapRewrite();
        for (std::vector<intshort>& list : midiLearnMap)
            list.clear();
        endMidiMapRewrite();
    }
    if (apply)
        beginMidiMapRewrite();
    bool ok = true;
    while (ok) {
        const int cc = chunk.getInt();
        if (chunk.failed) {
            ok = false;
            break;
        }
        if (cc == kControllerSectionEnd)
            break;
        // A controller number no MIDI message can carry: its assignments are read over.
        const bool known = cc >= 0 && cc < 128;
        for (;;) {
            const int target = chunk.getInt();
            if (chunk.failed) {
                ok = false;
                break;
            }
            if (target == kControllerEnd)
                break;
            const int subIndex = formatVersion > 2 ? chunk.getInt() : 0;
            if (chunk.failed) {
                ok = false;
                break;
            }
            // An assignment is held in 16 bits. A word outside that range is no
            // assignment this plug-in wrote; cut to 16 bits it could turn into the list's
            // end marker and make the next save unreadable, so it is read over.
            const bool fits = target >= INT16_MIN && target <= INT16_MAX && subIndex >= INT16_MIN &&
                              subIndex <= INT16_MAX;
            if (replace && known && fits) {
                intshort a;
                a.target = (int16_t)target;
                a.subIndex = (int16_t)subIndex;
                midiLearnMap[cc].push_back(a);
            }
        }
    }
    if (apply)
        endMidiMapRewrite();
    return ok;
}

bool QLZarOvodiv::readPressureSection(QLChunk& chunk, int formatVersion, bool isolate, bool apply)
{
    const bool replace = apply && !isolate;
    if (replace) {
        beginMidiMapRewrite();
        pressureLearnMap.clear();
        endMidiMapRewrite();
    }
    const int count = chunk.getInt();
    const uint64_t words = (uint64_t)(count < 0 ? 0 : count) * (uint64_t)assignmentWords(formatVersion);
    if (chunk.failed || count < 0 || words > chunk.wordsLeft())
        return false;
    if (apply)
        beginMidiMapRewrite();
    for (int i = 0; i < count; ++i) {
        const int target = chunk.getInt();
        const int subIndex = formatVersion > 2 ? chunk.getInt() : 0;
        if (replace) {
            intshort a;
            a.target = (int16_t)target;
            a.subIndex = (int16_t)subIndex;
            pressureLearnMap.push_back(a);
        }
    }
    if (apply)
        endMidiMapRewrite();
    return !chunk.failed;
}

bool QLZarOvodiv::readStateBody(QLChunk& chunk, int layer, int formatVersion, bool apply, bool hostState,
                                bool findFolder, bool quiet)
{
    const std::vector<QLParameterObject*>& stored = parameterLists[4 + layer];

    // Parameter entries up to -1.
    for (;;) {
        const int saveId = chunk.getInt();
        if (chunk.failed)
            return false;
        if (saveId == kEntriesEnd)
            break;
        QLParameterObject* p = nullptr;
        for (QLParameterObject* q : stored)
            if (q->saveId == saveId) {
                p = q;
                break;
            }
        const int length = chunk.getInt();
        if (chunk.failed)
            return false;

        if (!p || !p->owner) {
            // A plain entry (or one nobody here knows): its first word is the value, the
            // rest is passed over. Every entry carries at least its value word.
            if (length < 1)
                return false;
            const float value = chunk.getFloat();
            if (chunk.failed || (uint32_t)(length - 1) > chunk.wordsLeft())
                return false;
            chunk.position += (uint32_t)(length - 1);
            if (apply && p && !(p->preferenceStored && !hostState))
                setParameter(p->parameterId, value);
            continue;
        }

        // An owner reads exactly its own words, whatever the length word says.
        const bool skip = !apply || (p->preferenceStored && !hostState);
        // An owner that keeps the name it reads even when it only reads over its words
        // gets its name back, so that checking a state leaves the object as it was.
        const char* name = skip ? p->owner->getPresetNamePtr() : nullptr;
        const std::string keptName = name ? name : "";
        const int ok = p->owner->read(chunk, skip);
        if (name)
            p->owner->setPresetName(keptName.c_str());
        if (chunk.failed)
            return false;
        if (!apply)
            continue;
        if (ok == 0 && p->owner->classTag == 1)
            searchSampleFile(p->owner, quiet);
        switch (p->owner->classTag) {
        case 1:  // sample data: its length is the parameter's value
            if (p->value)
                *p->value = (float)static_cast<QLSampleData*>(p->owner)->frames;
            break;
        case 4:  // a value table: its size goes beside the parameter's value
            if (p->value)
                p->value[1] = (float)static_cast<QLTable*>(p->owner)->count;
            break;
        case 6: {  // the mouse area: its third value is the parameter's
            QLMouseAreaChunk* area = static_cast<QLMouseAreaChunk*>(p->owner);
            if (area->values[2])
                setParameter(p->parameterId, *area->values[2]);
            break;
        }
        case 8:  // the step buttons: the engine copies them over
            setParameter(p->parameterId, -1.0f);
            break;
        default:  // the step table keeps its values itself
            break;
        }
    }

    // Trailer of layer 0.
    const bool isolate = ccMapRecallIsolate != 0.0f && !hostState;
    if (!readControllerSection(chunk, formatVersion, isolate, apply))
        return false;

    const int nameFollows = chunk.getInt();
    if (chunk.failed)
        return false;
    if (nameFollows > 0) {
        std::string name;
        if (!readText(chunk, name))
            return false;
        if (apply) {
            programName = name;
            char root[1024] = {};
            if (findFolder && QLRegistry(kProductName).getkeyvalue("presetpath0", root))
                presetFolder = getFolderForPreset(root, programName + "." + kPresetExtension, 0);
        }
    }

    const int trailer = chunk.getInt();
    if (chunk.failed)
        return false;
    if (trailer >= kFirstProgramTrailer && trailer <= kStateTrailerVersion) {
        const int program = chunk.getInt();
        const int bank = trailer >= kFirstBankTrailer ? chunk.getInt() : bankIndex;
        if (chunk.failed)
            return false;
        if (apply && hostState && trailer >= kFirstAppliedProgramTrailer) {
            bankIndex = bank;
            curProgram = program;
        }
    }
    if (trailer < kFirstPressureTrailer)
        return true;
    if (!readPressureSection(chunk, formatVersion, isolate, apply))
        return false;
    chunk.getInt();  // -4
    if (trailer < kFirstZeroWordsTrailer)
        return !chunk.failed;
    chunk.getInt();
    chunk.getInt();
    if (trailer < kFirstHostTextTrailer)
        return !chunk.failed;
    std::string host;
    return readText(chunk, host) && !chunk.failed;
}

bool QLZarOvodiv::load(QLChunk& chunk, int layer, bool hostState, bool quiet, bool fromWorker, bool findFolder)
{
    if (layer < 0 || layer >= kNumLayers)
        return false;
    // The worker keeps the UI thread out itself; the UI thread keeps the worker out for
    // the whole load, checks included (a bank entry's read position is shared).
    if (fromWorker)
        return loadState(chunk, layer, hostState, quiet, fromWorker, findFolder);
    holdBanks();
    const bool loaded = loadState(chunk, layer, hostState, quiet, fromWorker, findFolder);
    releaseBanks();
    return loaded;
}

bool QLZarOvodiv::loadState(QLChunk& chunk, int layer, bool hostState, bool quiet, bool fromWorker,
                            bool findFolder)
{
    chunk.failed = 0;
    chunk.readHeader();
    if (chunk.formatId != QLChunk::kChunkFileId && chunk.formatId != QLChunk::kChunkFileWithDescriptionId) {
        if (!quiet)
            QLMSGBOX("\t This is no valid %s format!", QLLIB::getApplicationName());
        return false;
    }
    if (chunk.formatId == QLChunk::kChunkFileWithDescriptionId) {
        QLPresetDescription discarded;
        discarded.getFromChunk(chunk);
    }
    chunk.getInt();  // where the description ends
    const int pluginVersion = chunk.getInt();
    const int formatVersion = chunk.getInt();
    if (!chunk.failed && pluginVersion != kStatePluginVersion) {
        if (!quiet)
            MBREAKT("wrong plugin version");
        return false;
    }
    if (chunk.failed || formatVersion < 1 || (formatVersion > 1 && chunk.getInt() != kStateId) || chunk.failed) {
        if (!quiet)
            QLMSGBOX("This is not a %s file", kProductName);
        return false;
    }

    // Everything the state holds is read over once before any of it is applied, so a
    // state whose words end early or hold impossible counts changes nothing.
    const uint32_t bodyStart = chunk.position;
    if (!readStateBody(chunk, layer, formatVersion, false, hostState, false, true) || chunk.failed) {
        if (!quiet)
            QLMSGBOX("This is not a %s file", kProductName);
        return false;
    }
    chunk.position = bodyStart;

    QLZarOvodivEditor* editorObject = pluginEditor;
    loadBusy.store(1);
    sampleSearchFolder.clear();
    if (!fromWorker)
        while (processBusy.load() != 0)
            Delay(0, nullptr);

    // Parameters a state may lack start from their reset values.
    for (QLParameterObject* p : parameterLists[2])
        if (p->layer == layer)
            setParameter(p->parameterId, p->auxValue);

    readStateBody(chunk, layer, formatVersion, true, hostState, findFolder, quiet);

    memoryManager.resetMemory();
    if (!fromWorker)
        systemInfo.controlCounter = systemInfo.controlPeriodInt;
    if (makerHost && audioMaster)
        audioMaster(&cEffect, kMakerHostTempoOpcode, 0, 0, nullptr, chunk.tempo);
    loadBusy.store(0);
    if (editorObject)
        editorObject->update();
    return true;
}

// ---- sample files a state names ----

void QLZarOvodiv::searchSampleFile(QLChunkableClass* owner, bool quiet)
{
    QLSampleData* sample = static_cast<QLSampleData*>(owner);
    // Only the file's name is taken from the state: the folders searched are our own.
    const std::string fileName = getFileNameWithExtension(sample->filePath);
    if (fileName.empty() || fileName == "." || fileName == ".." || sample->filePath == "empty")
        return;
    auto loadFrom = [&](const std::string& path) {
        std::vector<char> text(path.begin(), path.end());
        text.push_back(0);
        return sample->load(text.data(), nullptr, nullptr) != 0;
    };
    char content[1024] = {};
    QLRegistry(kProductName).getkeyvalue("contentpath", content);
    std::string factory = content;
    for (const char* part : {"Samples", "Factory"}) {
        if (!factory.empty() && factory.back() != '/')
            factory += '/';
        factory += part;
    }
    factory += '/';
    std::vector<std::string> folders = {factory};
    if (!sampleSearchFolder.empty())
        folders.push_back(sampleSearchFolder);
    for (const std::string& folder : folders) {
        std::vector<std::string> files;
        int count = 0;
        QLFileio listing;
        std::vector<char> text(folder.begin(), folder.end());
        text.push_back(0);
        listing.scandir(text.data(), &count, &files);
        for (const std::string& f : files)
            if (f == fileName && loadFrom(folder + f))
                return;
    }
    if (quiet)
        return;
    if (!QLMSGBOXOKAY("The file %s could not be found!\nDo you want to search for the file ?", fileName.c_str()))
        return;
    QLFileChooser chooser(this, nullptr, nullptr);
    char chosen[QLFileChooser::kPathBufferSize] = {};
    if (!chooser.load(chosen, "wav") || !loadFrom(chosen))
        return;
    std::string folder = chosen;
    folder.erase(folder.find_last_of('/') + 1);
    sampleSearchFolder = folder;
}

// ---- host chunk and program snapshot ----

VstInt32 QLZarOvodiv::getChunk(void** data, bool)
{
    if (!data)
        return 0;
    hostChunk.countOnly = 1;
    hostChunk.position = 0;
    hostChunk.dataAttached = 0;
    // A program the worker is applying would change the values and the name mid-save.
    holdBanks();
    save(hostChunk, 0, nullptr);
    releaseBanks();
    *data = hostChunk.data;
    return (VstInt32)(hostChunk.position * 4u);
}

VstInt32 QLZarOvodiv::setChunk(void* data, VstInt32 byteSize, bool)
{
    if (!data || byteSize <= 0)
        return 0;
    // Only the bytes the host gave are read; the words are copied so that the host's
    // block need not be word-aligned.
    const uint32_t words = (uint32_t)byteSize / 4u;
    uint32_t* copy = new uint32_t[words ? words : 1u];
    std::memcpy(copy, data, (size_t)words * 4u);
    QLChunk reader;
    reader.attach(copy, words);
    load(reader, 0, true, false, false, true);

    saveProgramChunk();
    return 0;
}

void QLZarOvodiv::saveProgramChunk()
{
    programChunk.countOnly = 1;
    programChunk.position = 0;
    programChunk.dataAttached = 0;
    save(programChunk, 0, nullptr);
    programChunkName = programName;
}

void QLZarOvodiv::loadProgramChunk()
{
    programChunk.dataAttached = 1;
    programChunk.position = 0;
    if (load(programChunk, 0, false, false, false, false))
        programName = programChunkName;
}

// ---- the banks shared with the program-change worker ----

void QLZarOvodiv::holdBanks()
{
    if (bankHoldDepth++ > 0)
        return;
    for (;;) {
        bankBusy.store(1);
        if (programThreadBusy.load() == 0)
            return;
        // The worker is applying an entry: step back until it has ended.
        bankBusy.store(0);
        while (programThreadBusy.load() != 0)
            Delay(0, nullptr);
    }
}

void QLZarOvodiv::releaseBanks()
{
    if (bankHoldDepth > 0 && --bankHoldDepth == 0)
        bankBusy.store(0);
}

void QLZarOvodiv::waitForBanks()
{
    while (bankBusy.load() != 0)
        Delay(0, nullptr);
}
