#pragma once
// QLRTASWrapperProcess: one insert of VYR2 in an RTAS host. Towards the host it is an
// effect process of the RTAS plug-in library (controls, master bypass, audio blocks, MIDI
// input, the project chunk, the plug-in view); towards its plug-in object QLZarOvodiv it
// plays the VST host: it owns the object, calls it through its effect record and answers
// the object's host callback (ZarOvodivCallback).
//
// Host controls: control 1 is the master bypass, control i + 2 stands for plug-in
// parameter i (controls 2..87 for the 86 parameters). Control values are signed 32-bit
// numbers; ConvertToVSTValue and ConvertToDigiValue map them to and from 0..1.
//
// Threads:
// - RenderAudio runs on the host's real-time thread: it allocates nothing and takes no
//   lock; it hands over the MIDI events collected since the previous block (see
//   QLRTASEventDoubleBuffer) and reads the bypass word.
// - HandleDirectMidiEvent runs wherever the host delivers MIDI, also during a block.
// - ZarOvodivCallback runs on every thread the plug-in object calls its host from. It finds
//   the calling process in a process-wide registry of fixed slots that never moves or
//   reallocates, so processes may be created and destroyed on another thread meanwhile.
// - Construction, destruction, control changes, chunks and the view run on the UI thread.
#include <atomic>
#include <cstdint>

#include "host/rtas/QLRTASEventDoubleBuffer.h"
#include "platform/rtas/CCustomView.h"
#include "platform/rtas/CEffectMIDIBufferedOutputNode.h"
#include "platform/rtas/CEffectProcessMIDI.h"
#include "platform/rtas/CEffectProcessRTAS.h"
#include "platform/rtas/CPluginControl.h"
#include "platform/vst/AEffect.h"
#include "plugin/dsp/QLZarFloatMode.h"

class AEffEditor;
class CEffectMIDIDirectDeliveryNode;
class CEffectMIDITransport;
class QLZarOvodiv;

class QLRTASWrapperProcess : public CEffectProcessMIDI, public CEffectProcessRTAS {
public:
    // A host control standing for one plug-in parameter.
    class QLRTASWrapperPluginControl : public CPluginControl {
    public:
        QLRTASWrapperPluginControl(QLRTASWrapperProcess* process, int parameterIndex, int isSwitch);

        long GetID() override { return parameterIndex + 2; }
        // The middle of the control range: parameter value 0.5.
        long GetDefaultValue() override { return 0; }
        void SetDefaultValue(long) override {}
        long GetNumSteps() override { return isSwitch ? 2 : -1; }
        // The text as a parameter value from 0 to 1 (not a percentage).
        long ConvertStringToValue(const char* text) override;
        bool IsKeyValid(long) override { return true; }
        // The parameter's name cut to `length` characters.
        void GetNameOfLength(char* text, int length, unsigned long controlNameTag) override;
        long GetPriority() override { return 0; }
        long GetOrientation() override { return 0; }
        long GetControlType() override { return 1; }
        // "On"/"Off" for a switch; otherwise the value in percent, "%.2f %%", or "%d" for
        // a display of at most 7 characters.
        void GetValueString(char* text, int maxLength, long value) override;
        bool IsAutomatable() override { return true; }

        QLRTASWrapperProcess* process;
        int32_t parameterIndex;
        int32_t isSwitch;
    };

    // The view the host gets for the plug-in window; it draws through the plug-in's editor.
    class QLRTASWrapperCustomView : public CCustomView {
    public:
        explicit QLRTASWrapperCustomView(QLRTASWrapperProcess* owner) : process(owner) {}
        // A rectangle of the editor's area, or the whole editor for null.
        void Draw(Rect* rect) override;

        QLRTASWrapperProcess* process;
    };

    // Builds the plug-in object and registers the process with the host callback. Throws
    // what the plug-in object's construction throws, and std::bad_alloc when the registry
    // is full.
    explicit QLRTASWrapperProcess(bool stereo);
    ~QLRTASWrapperProcess() override;

    ComponentResult GetChunkSize(unsigned long chunkID, long* size) override;
    ComponentResult GetChunk(unsigned long chunkID, SFicPlugInChunk* chunk) override;
    ComponentResult SetChunk(unsigned long chunkID, SFicPlugInChunk* chunk) override;
    ComponentResult UpdateControlValue(long control, long value) override;
    void RenderAudio(float** inputs, float** outputs, long frames) override;
    ComponentResult EffectInit() override;
    CPlugInView* CreateCPlugInView() override;
    void GetViewRect(Rect* rect) override;
    void SetViewPort(GrafPtr port) override;
    void DoTokenIdle() override;

    // The plug-in object's host callback.
    static VstIntPtr ZarOvodivCallback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                       VstIntPtr value, void* ptr, float opt);
    // Callback of the MIDI input node; `reference` is the process.
    static void HandleDirectMidiEvent(char kind, DirectMidiPacket* packet, unsigned long reference);

    // The time record refreshed from the host transport (real-time thread).
    VstTimeInfo* getTimeInfo();
    // MIDI the plug-in object sends: this build has no MIDI output, so it is dropped; 0.
    int processEvents(VstEvents* events);

    // Registry: the process registered with this effect record, or null; and how many are.
    static QLRTASWrapperProcess* findRegistered(const AEffect* effect);
    static int registeredCount();

    WindowRef hostWindow = nullptr;
    QLZarOvodiv* client = nullptr;
    AEffect* effect = nullptr;
    int32_t isStereo = 0;
    VstTimeInfo timeInfo;
    CEffectMIDITransport* midiTransport = nullptr;
    CEffectMIDIDirectDeliveryNode* midiInputNode = nullptr;
    // This build sends no MIDI: the output node is never made and stays null.
    CEffectMIDIBufferedOutputNode* midiOutputNode = nullptr;
    QLRTASEventDoubleBuffer eventBuffers;
    OSType chunkID = 0;
    std::atomic<int> bypass{0};

private:
    // The plug-in object's editor, or null.
    AEffEditor* editor() const;
    // Copies what the editor's frame drew into the host window's pixels.
    static void presentEditor(AEffEditor* ed);
};

// Control value (signed 32-bit range) to parameter value 0..1 and back.
float ConvertToVSTValue(long value);
long ConvertToDigiValue(float value);
// The same mapping onto an arbitrary range.
double LongToDoubleLinear(long value, double min, double max);
float LongToFloatLinear(long value, float min, float max);
long FloatToLongLinear(float value, float min, float max);
long DoubleToLongLinear(double value, double min, double max);
