#pragma once
// QLZarOvodiv: the plug-in object, one per insert. To its host it is a VST 2.x effect
// (through QLPluginBase); it holds the whole engine in one 32-byte-aligned block: the
// 277 parameter objects and the engine floats they drive (QLZarParameterValues), the
// fields the parameter dispatch derives (QLZarDispatchState), the rest of the engine
// state (QLZarEngineState), the event queue, the MIDI-learn map, the time base with its
// two registries, the step table and step buttons, the preset bank manager, the editor
// object and the flag words shared by the audio thread, the UI thread and the
// program-change worker.
//
// Threads: the constructor runs on the thread that creates the instance and completes
// before the object is handed to the audio thread. setParameter runs on any thread and
// allocates nothing, except where the DSP set-up is re-run. suspend and setSampleRate
// must not overlap an audio block.
#include <atomic>
#include <semaphore.h>
#include <string>
#include <vector>

#include "QLLib/foundation/QLAligned.h"
#include "QLLib/foundation/QLBPMChangeManager.h"
#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLMemoryManager.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/foundation/QLThreadHelper.h"
#include "QLLib/models/QLBtnLine.h"
#include "QLLib/models/QLTableXY.h"
#include "plugin/dsp/QLZarDrive.h"
#include "plugin/dsp/QLZarFilterBank.h"
#include "plugin/dsp/QLZarFloatMode.h"
#include "plugin/engine/QLMouseAreaChunk.h"
#include "plugin/engine/QLParameterObject.h"
#include "plugin/engine/QLPluginBase.h"
#include "plugin/engine/QLSnapLayerInfo.h"
#include "plugin/engine/QLUserEvent.h"
#include "plugin/engine/QLZarDispatchState.h"
#include "plugin/engine/QLZarEditorValues.h"
#include "plugin/engine/QLZarEngineState.h"
#include "plugin/engine/QLZarParameterObjects.h"
#include "plugin/engine/QLZarParameterValues.h"

class QLChunkBankManager;
class QLPresetDescription;
struct VstTimeInfo;

class QLZarOvodiv : public QLAligned,
                    public QLPluginBase,
                    public QLZarParameterValues,
                    public QLZarDispatchState,
                    public QLZarEngineState {
public:
    static constexpr int kNumPrograms = 128;
    static constexpr int kNumParams = 86;
    static constexpr int kMaxParameterId = 493;
    static constexpr int kControlPeriod = 16;
    static constexpr int kNumRegEntries = 2;

    // hostCallback may be null (no host); startFlag enables the maker's host extensions
    // and the editor's own timer. The RTAS binding passes false. Like every entry below
    // that works out values it keeps or plays (the dispatcher's operations, parameters,
    // the audio callback), it rounds to nearest whatever mode its caller left set.
    QLZarOvodiv(audioMasterCallback hostCallback, bool startFlag);
    ~QLZarOvodiv() override;
    QLZarOvodiv(const QLZarOvodiv&) = delete;
    QLZarOvodiv& operator=(const QLZarOvodiv&) = delete;

    // Every operation of the host's dispatcher, under round-to-nearest.
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    // Silences every registered DSP block.
    void suspend() override;
    // Asks the host for MIDI and clears the DC blocker.
    void resume() override;
    // Stores the rate; the time base takes it only within 11050..196000 Hz; the DSP
    // set-up runs in every case.
    void setSampleRate(float rate) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;

    void openAbout() override;
    void openHelp() override;
    bool grabsAllKeys() override;

    // The parameter dispatch (ids 0..493; others ignored).
    void setParameter(VstInt32 index, float value) override;

    // Host parameter access (ids 0..85); other ids answer 0 or "empty".
    float getParameter(VstInt32 index) override;
    void setParameterAutomated(VstInt32 index, float value) override;
    void getParameterLabel(VstInt32 index, char* text) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    void getParameterDisplayByValue(VstInt32 index, float value, char* text);
    bool getParameterProperties(VstInt32 index, VstParameterProperties* properties) override;
    bool beginEdit(VstInt32 index) override;
    bool endEdit(VstInt32 index) override;
    bool isButton(unsigned int index);
    // Moves every host parameter by its randomize amount (only "WBL_Set_All" has one).
    void randomize();

    void setProgramName(char*) override {}

    // Identity and capabilities.
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    VstInt32 getNumMidiInputChannels() override;
    VstInt32 getGetTailSize() override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;
    VstInt32 canDo(char* text) override;
    VstInt32 getPlugCategory() override;
    VstInt32 fxIdle() override;

    // Wires the parameter objects and sets the engine's initial state. Once, from the
    // constructor.
    void init();
    // Rate- and tempo-dependent set-up: time base, coefficients, delay lines, then the
    // re-application of 230 parameter ids. keepContents true keeps delay-line samples.
    void CalcInit(bool keepContents);
    void deAllocDynamicMemory() {}
    void buildSnaps(const char*, int) {}
    // Preference set-up of the constructor: first-use defaults and the two settings.
    void DoRegistry();
    // Sets setting 0 ("ignorePrgChange") or 1 ("CC Map Recall isolate"); store writes it
    // to the preferences too.
    void setRegEntryValue(unsigned int index, int value, bool store);
    // Finds the most recent held note for the time base's last-note fields.
    void setLastVoice();

    // The parameter object of host parameter id (0..85), or null.
    QLParameterObject* hostParameter(int id) const;

    float silentBlock[kControlPeriod] = {};
    // 0 empty, 1 all objects, 2 "EF_Source", 3 modulatable, 4 stored.
    std::vector<QLParameterObject*> parameterLists[5];
    std::string programName;
    std::string presetPath;
    std::string presetFolder;
    QLParameterObject* parameterLookup[kNumParams] = {};
    std::vector<QLParameterObject*> regEntryParameters;
    std::vector<QLUserEvent> eventQueue;
    std::vector<intshort> midiLearnMap[128];
    std::vector<intshort> pressureLearnMap;
    // Written by the editor, read by the MIDI intake on the audio thread.
    std::atomic<int> learnTarget{-1};
    std::atomic<int> learnSubIndex{0};
    int currentSubIndex = -1;
    QLMemoryManager memoryManager;
    QLBPMChangeManager tempoListeners;
    QLSystemInfo systemInfo;
    QLChunk hostChunk;
    QLChunk programChunk;
    std::string programChunkName;
    int makerHost = 0;
    int acidHost = 0;
    int bankIndex = 0;
    QLChunkBankManager* bankManager = nullptr;
    std::vector<QLSnapLayerInfo> snapLayers;
    int nextSlot = 0;
    float denormalGuard = 1e-8f;
    float velocityOffsets[3] = {1.2e-6f, 2.4e-6f, 3.6e-6f};
    int velocityOffsetIndex = 0;
    int slotCount = 16;
    QLZarParameterObjects parameterObjects;
    QLMouseAreaChunk sequencerArea;  // owner of "Seq_Direction"
    QLTableXY stepTable;             // "EventTableXY"
    QLBtnLine stepButtons;           // "revers_c"
    QLMouseAreaChunk mouseArea;      // owner of "MouseArea"
    uint32_t sustainedNotes[4] = {0, 0, 0, 0};
    int sustainOn = 0;
    VstTimeInfo* timeInfo = nullptr;
    // Written by the settings on the UI thread, read by the MIDI intake.
    std::atomic<float> ignoreProgramChange{1.0f};
    float ccMapRecallIsolate = 0.0f;
    QLThreadHelper programThread;
    std::atomic<int> programRequest{-1};
    std::atomic<int> programThreadBusy{0};
    int answerOutputProperties = 0;  // the host is "Sony ACID Pro"
    std::atomic<int> processBusy{0};
    // Counts the audio callback's entries under processBusy: a waiter that sees it move knows
    // the block it waited for has ended, and that the one running now saw loadBusy.
    std::atomic<unsigned> blocksEntered{0};
    std::atomic<int> loadBusy{0};
    std::atomic<int> midiMapBusy{0};
    // Position in parameterObjects of the object with each id, -1 where none.
    int16_t parameterIndexById[kMaxParameterId + 1];
    // Written by the editor's idle pass, read by its displays.
    QLZarEditorValues editorValues;

    // State chunk, preset files, programs, settings and preset folders.
#include "plugin/engine/QLZarOvodivState.inc"
    // MIDI intake, event list, program-change worker and MIDI learn.
#include "plugin/engine/QLZarOvodivMidi.inc"
    // The audio callback.
#include "plugin/engine/QLZarOvodivAudio.inc"

    // The value the DSP set-up re-applies for id (and the editor re-sends when it opens):
    // the parameter's current value, or the raw value setParameter stored for an id
    // without a parameter object.
    float reapplyValue(int id) const;

private:
    // The constructor's work, members and base included, under the caller's guard.
    QLZarOvodiv(audioMasterCallback hostCallback, bool startFlag, const QLZarFloatMode& nearest);

    // The start-up preset "default.vyr" of the preset folder; true when one was applied.
    bool loadStartupPreset(const char* path);
    void computeTimeBase(float rate);
    void recomputeTempoValues();
};
