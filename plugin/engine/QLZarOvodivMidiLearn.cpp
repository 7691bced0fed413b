// MIDI learn of the plug-in object off the real-time thread: forgetting a parameter's
// assignments, remote slots, the controller-map chunk and controller-map files, and the
// bracket every rewrite of the lists goes through.
//
// UI thread only. The real-time thread reads the lists and appends learnt assignments
// (processEvent); a rewrite raises midiMapBusy and waits until the real-time thread has
// left the list it was walking, so the two never touch a list at the same time.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "QLLib/foundation/QLChunkableClass.h"
#include "QLLib/foundation/QLFileio.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLMessageBox.h"
#include "QLLib/presets/QLFileChooser.h"
#include "platform/macos/Carbon.h"
#include "plugin/engine/QLRemoteSourceList.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace {

constexpr char kMapTypeName[] = "VYR2 CC Map";
constexpr char kMapExtension[] = "qlm";
constexpr char kMapKey[] = "cc savepath";
constexpr char kProductName[] = "VYR2";
constexpr int kNumControllers = 128;

QLRemoteSourceList* remoteSlot(const std::vector<QLParameterObject*>& stored, unsigned target)
{
    const long long saveId = (long long)target + QLZarOvodiv::kRemoteSlotSaveId;
    for (QLParameterObject* p : stored)
        if (p && (long long)p->saveId == saveId)
            return p->owner ? dynamic_cast<QLRemoteSourceList*>(p->owner) : nullptr;
    return nullptr;
}

void removeFromControllerLists(std::vector<intshort> (&lists)[kNumControllers], unsigned tag)
{
    for (std::vector<intshort>& list : lists) {
        size_t kept = 0;
        for (size_t i = 0; i < list.size(); ++i)
            if ((unsigned)(int)list[i].target != tag)
                list[kept++] = list[i];
        list.resize(kept);
    }
}

}  // namespace

void QLZarOvodiv::beginMidiMapRewrite()
{
    midiMapBusy.store(1);
    // The real-time thread holds its flag only while it walks one list, never across
    // calls, so this wait ends.
    while (midiMapReading.load())
        Delay(0, nullptr);
}

void QLZarOvodiv::endMidiMapRewrite() { midiMapBusy.store(0); }

bool QLZarOvodiv::keepAudioOut()
{
    loadBusy.store(1);
    // Only the block running now is waited for: one that enters after it sees loadBusy and
    // stays silent. A render thread that runs its blocks back to back is in one most of the
    // time, and sampled at the sleeps' pace it would look stalled when it is not.
    const unsigned entered = blocksEntered.load();
    const auto inBlock = [&] { return processBusy.load() != 0 && blocksEntered.load() == entered; };
    for (int poll = 0; inBlock() && poll < kAudioBlockPolls; ++poll)
        Delay(0, nullptr);
    // A render thread that was preempted inside its block (a loaded machine, a large
    // block) is waited for a little longer; one stalled this long is given up on.
    for (int tick = 0; inBlock() && tick < kAudioBlockTicks; ++tick)
        Delay(1, nullptr);
    if (inBlock()) {
        loadBusy.store(0);
        return false;
    }
    return true;
}

int QLZarOvodiv::clearRemote(unsigned tag)
{
    if (!keepAudioOut())
        return 0;
    // Keeps the program-change worker from rewriting the lists meanwhile.
    holdBanks();
    beginMidiMapRewrite();
    removeFromControllerLists(midiLearnMap, tag);
    for (size_t i = 0; i < pressureLearnMap.size(); ++i) {
        if ((unsigned)(int)pressureLearnMap[i].target == tag) {
            pressureLearnMap.erase(pressureLearnMap.begin() + (std::ptrdiff_t)i);
            break;
        }
    }
    endMidiMapRewrite();
    releaseBanks();
    loadBusy.store(0);
    return 1;
}

int QLZarOvodiv::forgetControllers(int tag)
{
    if (!keepAudioOut())
        return 0;
    holdBanks();
    beginMidiMapRewrite();
    removeFromControllerLists(midiLearnMap, (unsigned)tag);
    endMidiMapRewrite();
    releaseBanks();
    loadBusy.store(0);
    return 1;
}

void QLZarOvodiv::addMonsterRemote(unsigned target, unsigned source)
{
    if (!keepAudioOut())
        return;
    if (QLRemoteSourceList* slot = remoteSlot(parameterLists[4], target))
        slot->sources.push_back((int)source);
    loadBusy.store(0);
}

bool QLZarOvodiv::hasMonsterConnection(unsigned target, unsigned source) const
{
    const QLRemoteSourceList* slot = remoteSlot(parameterLists[4], target);
    if (!slot)
        return false;
    for (int s : slot->sources)
        if (s == (int)source)
            return true;
    return false;
}

void QLZarOvodiv::exportMidiCCMap(QLChunk& chunk)
{
    chunk.addInt(kMidiMapVersion);
    chunk.addInt(kMidiMapId);
    for (const std::vector<intshort>& list : midiLearnMap) {
        chunk.addInt((int)list.size());
        for (const intshort& a : list) {
            chunk.addInt(a.target);
            chunk.addInt(a.subIndex);
        }
    }
}

void QLZarOvodiv::importMidiCCMap(QLChunk& chunk)
{
    const int version = chunk.getInt();
    if (version > kMidiMapVersion)
        return;
    if (chunk.getInt() != kMidiMapId || chunk.failed)
        return;
    // The whole map is read before anything changes: a count that the words left cannot
    // hold, or words missing, leave the lists as they were.
    const uint64_t wordsPerAssignment = version == kMidiMapVersion ? 2u : 1u;
    std::vector<intshort> lists[kNumControllers];
    for (std::vector<intshort>& list : lists) {
        const int n = chunk.getInt();
        if (chunk.failed || n < 0 || (uint64_t)n * wordsPerAssignment > chunk.wordsLeft())
            return;
        list.reserve((size_t)n);
        for (int i = 0; i < n; ++i) {
            intshort a;
            a.target = (int16_t)chunk.getInt();
            a.subIndex = wordsPerAssignment == 2 ? (int16_t)chunk.getInt() : (int16_t)0;
            list.push_back(a);
        }
    }
    if (chunk.failed)
        return;
    holdBanks();
    beginMidiMapRewrite();
    for (int c = 0; c < kNumControllers; ++c)
        midiLearnMap[c].swap(lists[c]);
    endMidiMapRewrite();
    releaseBanks();
}

void QLZarOvodiv::exportMidiCCMap(char* path)
{
    std::string target;
    if (path) {
        target = path;
    } else {
        QLFileChooser chooser(this, kMapTypeName, kMapExtension);
        target = "EMPTY";
        if (!chooser.save(target, kMapKey, "Save File", nullptr) || target == "EMPTY" || target.size() <= 1)
            return;
    }

    // Both passes see the same lists: learning on the real-time thread waits meanwhile.
    QLChunk chunk;
    beginMidiMapRewrite();
    chunk.writeHeader(false);
    exportMidiCCMap(chunk);
    chunk.allocate();
    chunk.writeHeader(false);
    exportMidiCCMap(chunk);
    endMidiMapRewrite();

    // The old file is replaced only by a complete new one.
    const uint64_t bytes = (uint64_t)chunk.position * 4u;
    if (chunk.failed || bytes > 0x7FFFFFFFu || !QLFileio::writetopath(target.c_str(), chunk.data, (int)bytes))
        QLMSGBOX("saving cc map to %s failed", target.c_str());
}

void QLZarOvodiv::importMidiCCMap(char* path)
{
    std::string source;
    if (path) {
        source = path;
    } else {
        QLFileChooser chooser(this, kMapTypeName, kMapExtension);
        source = "EMPTY";
        if (!chooser.load(source, kMapKey) || source == "EMPTY")
            return;
    }

    uint32_t* headerWords = new uint32_t[QLChunk::kHeaderWords];
    if (!QLFileio::readfrompath(source.c_str(), headerWords, (int)(QLChunk::kHeaderWords * 4))) {
        delete[] headerWords;
        return;
    }
    QLChunk header;
    header.attach(headerWords, QLChunk::kHeaderWords);
    header.readHeader();
    if (header.formatId != QLChunk::kChunkFileId && header.formatId != QLChunk::kChunkFileWithDescriptionId) {
        QLMSGBOX("\t This is no valid %s format!", QLLIB::getApplicationName());
        return;
    }
    if (header.chunkVersion > QLLIB::getPresetVersion()) {
        QLMSGBOX("midi map was written with a newer version of %s", kProductName);
        return;
    }

    // The size word is checked against the file before it sizes anything: a file
    // shorter than it says cannot be read whole and is ignored.
    const uint64_t words = header.size;
    const int fileBytes = QLFileio::getFileSizeInBytes(source.c_str());
    if (words < QLChunk::kHeaderWords || fileBytes <= 0 || words * 4u > (uint64_t)fileBytes)
        return;
    uint32_t* all = new uint32_t[(size_t)words];
    if (!QLFileio::readfrompath(source.c_str(), all, (int)(words * 4u))) {
        delete[] all;
        return;
    }
    QLChunk chunk;
    chunk.attach(all, (uint32_t)words);
    chunk.position = QLChunk::kHeaderWords;
    importMidiCCMap(chunk);
}
