// Construction of the plug-in object, suspend, resume and sample-rate changes, the
// capability answers, the editor forwarders and the small operations that belong to
// no other file.
#include "plugin/engine/QLZarOvodiv.h"

#include <cstring>
#include <string>
#include <vector>

#include "QLLib/foundation/QLFileio.h"
#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/presets/QLChunkBankManager.h"
#include "plugin/editor/QLZarOvodivEditor.h"

namespace {

constexpr char kProductName[] = "VYR2";
constexpr char kMakerName[] = "Quarnelight";
constexpr char kPresetExtension[] = "vyr";

// Rates the time base accepts; anything else leaves it at its previous rate.
bool rateAccepted(float rate) { return rate >= 11050.0f && rate <= 196000.0f; }

}  // namespace

// The guard made here lives until the delegated constructor has finished, so the bases and
// members are built under it too.
QLZarOvodiv::QLZarOvodiv(audioMasterCallback hostCallback, bool startFlag)
    : QLZarOvodiv(hostCallback, startFlag, QLZarFloatMode())
{
}

QLZarOvodiv::QLZarOvodiv(audioMasterCallback hostCallback, bool startFlag, const QLZarFloatMode&)
    : QLPluginBase(hostCallback, kNumPrograms, kNumParams, startFlag),
      systemInfo(kControlPeriod, &memoryManager, &tempoListeners),
      stepTable(systemInfo, 16, 0, false),
      stepButtons(systemInfo)
{
    eventQueue.reserve(256);
    overlayGate = &systemInfo.overlayGate;

    // The step buttons: 16 steps in one layer.
    stepButtons.init(16, 1);

    // Host quirks.
    char hostText[kVstMaxVendorStrLen + 1] = {};
    getHostVendorString(hostText);
    hostText[kVstMaxVendorStrLen] = 0;
    if (std::strcmp(hostText, "FXpansion") == 0)
        systemInfo.hostFlag = 1;
    if (std::strcmp(hostText, kMakerName) == 0)
        makerHost = 1;
    char productText[kVstMaxProductStrLen + 1] = {};
    getHostProductString(productText);
    productText[kVstMaxProductStrLen] = 0;
    acidHost = std::strcmp(productText, "Sony ACID Pro") == 0 ? 1 : 0;
    answerOutputProperties = acidHost;

    timeInfo = new VstTimeInfo();

    noTail(true);
    setNumOutputs(2);
    setUniqueID(VstFourCC('q', 'l', 'v', '2'));
    setNumInputs(2);
    canProcessReplacing(true);
    programsAreChunks(true);

    // Control period of the time base, then its derived values for its current rate.
    systemInfo.controlPeriodInt = kControlPeriod;
    systemInfo.invControlPeriod = 0.0625f;
    systemInfo.controlPeriod = 16.0f;
    if (rateAccepted(systemInfo.sampleRate))
        computeTimeBase(systemInfo.sampleRate);
    systemInfo.controlCounter = kControlPeriod;
    systemInfo.owner = this;
    recomputeTempoValues();

    init();
    DoRegistry();
    programName = "default";

    QLZarOvodivEditor* editorObject = new QLZarOvodivEditor(this, startFlag);
    pluginEditor = editorObject;
    setEditor(editorObject);

    CalcInit(false);

    // Preset banks over the preset folder.
    QLRegistry registry(kProductName);
    char path[1024] = {};
    if (!registry.getkeyvalue("presetpath0", path))
        path[0] = 0;
    if (path[0])
        catseperatorifnotthere(path);
    bankManager = new QLChunkBankManager(kPresetExtension, 1, 70413);

    if (!makerHost && path[0]) {
        std::string startup = std::string(path) + "default." + kPresetExtension;
        loadStartupPreset(startup.c_str());
    }

    bankIndex = 0;
    if (registry.getkeyvalue("presetpath0", path) && path[0])
        bankManager->scanFolder(path, true);

    numPrograms = kNumPrograms;
    cEffect.numPrograms = kNumPrograms;
    programChunkName = "default";
    initProgramWorker();
}

bool QLZarOvodiv::loadStartupPreset(const char* path)
{
    // A missing file changes nothing and shows nothing; a foreign or newer one shows the
    // preset loader's messages.
    std::vector<char> buffer(path, path + std::strlen(path) + 1);
    load(buffer.data(), 0, nullptr, nullptr);
    return presetPath == path;
}

VstIntPtr QLZarOvodiv::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    QLZarFloatMode nearest;
    return QLPluginBase::dispatcher(opcode, index, value, ptr, opt);
}

void QLZarOvodiv::suspend() { memoryManager.resetMemory(); }

void QLZarOvodiv::resume()
{
    if (audioMaster)
        audioMaster(&cEffect, audioMasterWantMidi, 0, 0, nullptr, 0.0f);
    dcBlockerInL = 0.0f;
    dcBlockerOutL = 0.0f;
    dcBlockerInR = 0.0f;
    dcBlockerOutR = 0.0f;
}

void QLZarOvodiv::setSampleRate(float rate)
{
    AudioEffect::setSampleRate(rate);
    if (rateAccepted(rate))
        computeTimeBase(rate);
    CalcInit(false);
    // The normal bank's coefficients otherwise follow the rate only when the cutoff or the
    // resonance next moves: a settled instance would keep playing the old rate's tuning.
    cutoffCoefficients();
    resonanceCoefficients();
}

void QLZarOvodiv::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    processChecked(inputs, outputs, sampleFrames);
}

VstInt32 QLZarOvodiv::canDo(char* text)
{
    if (!text)
        return -1;
    if (std::strcmp(text, "receiveVstEvents") == 0 || std::strcmp(text, "receiveVstMidiEvent") == 0 ||
        std::strcmp(text, "receiveVstTimeInfo") == 0)
        return 1;
    if (std::strcmp(text, "sendVstMidiEvent") == 0 || std::strcmp(text, "sendVstEvent") == 0)
        return 0;
    if (std::strcmp(text, "hasAboutScreen") == 0)
        return pluginEditor && pluginEditor->aboutLayer ? 1 : 0;
    return -1;
}

VstInt32 QLZarOvodiv::fxIdle() { return 1; }

void QLZarOvodiv::openAbout() { static_cast<QLZarOvodivEditor*>(editor)->openAbout(); }

void QLZarOvodiv::openHelp() { static_cast<QLZarOvodivEditor*>(editor)->openHelp(); }

bool QLZarOvodiv::grabsAllKeys() { return static_cast<QLZarOvodivEditor*>(editor)->grabsAllKeys(); }

void QLZarOvodiv::setLastVoice()
{
    systemInfo.firstNote = 0.0f;
    const float* velocity = systemInfo.slotVelocity;
    const float* note = systemInfo.slotNote;
    const int slots = slotCount < (int)systemInfo.blockSize ? slotCount : (int)systemInfo.blockSize;
    if (velocity && note) {
        const int start = nextSlot < slots ? nextSlot : slots;
        for (int i = start - 1; i >= 0; --i) {
            if (velocity[i] != 0.0f) {
                systemInfo.lastVelocity = velocity[i];
                systemInfo.lastNote = note[i];
                return;
            }
        }
        for (int i = slots - 1; i >= start && i >= 0; --i) {
            if (velocity[i] != 0.0f) {
                systemInfo.lastVelocity = velocity[i];
                systemInfo.lastNote = note[i];
                return;
            }
        }
    }
    systemInfo.channelPressure = 0.0f;
    systemInfo.lastVelocity = 0.0f;
}
