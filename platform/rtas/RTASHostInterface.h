#pragma once
// What a host reaches of a loaded bundle: the bundle's one exported C entry, the group and
// process interfaces behind it, and the listener through which the kit tells the host what
// the plug-in asks of it.
//
// Every operation here is a pure virtual call, so a host needs only this header (and
// RTASTypes.h) and never links the kit: each bundle carries its own copy of the kit, and the
// host talks to that copy through these tables alone. Nothing here throws; records are plain
// and fixed-size, and texts are copied into buffers whose sizes are given.
//
// Entry: a bundle exports
//     extern "C" CProcessGroupInterface* NewPlugIn(void);
// which calls the plug-in's factory CProcessGroup::CreateProcessGroup() once and returns the
// group (null when the factory gave none or threw). The host then calls Initialize() on it,
// which makes the plug-in declare its effect types, and finally Destroy() before unloading.
#include <cstdint>

#include "platform/rtas/RTASTypes.h"

class CProcessInterface;

// Name of the exported entry and its type, for dlsym.
constexpr const char* kRTASEntryName = "NewPlugIn";
class CProcessGroupInterface;
typedef CProcessGroupInterface* (*RTASEntryProc)(void);

enum { kRTASMaxGestalts = 16, kRTASMaxDeclarations = 16, kRTASNameTextSize = 256 };

// The group's declaration.
struct RTASGroupInfo {
    char manufacturerName[kRTASNameTextSize];
    OSType manufacturerID;
    char plugInNames[kRTASNameTextSize];  // names separated by line feeds, as declared
    long version;
    long gestalts[kRTASMaxGestalts];      // in the order added
    int numGestalts;
};

// Steps of an effect type's declaration, recorded in the order the plug-in made them.
enum RTASTypeDeclaration {
    kRTASDeclTypeNames = 1,
    kRTASDeclSampleRateSupport,
    kRTASDeclStemFormats,
    kRTASDeclGestalt,
    kRTASDeclCreator,
    kRTASDeclAddedToGroup
};

// One effect type's declaration.
struct RTASEffectTypeInfo {
    OSType typeID;
    OSType plugInID;
    long category;
    char names[kRTASNameTextSize];
    long sampleRateSupport;
    long inputFormat, outputFormat, auxFormat;  // stem formats as declared
    int numInputs, numOutputs;                  // channels of the two formats
    long gestalts[kRTASMaxGestalts];
    int numGestalts;
    bool hasCreator;
    void* creatorData;
    int declarations[kRTASMaxDeclarations];     // RTASTypeDeclaration, in order
    int numDeclarations;
};

// What a control answers about itself.
struct RTASControlInfo {
    long id;
    long defaultValue;
    long numSteps;
    long priority;
    long orientation;
    long controlType;
    bool automatable;
};

// The host's transport as the kit reports it to a plug-in's MIDI transport objects.
struct RTASTransportState {
    double tempo = 120.0;        // beats per minute
    int32_t numerator = 4;
    int32_t denominator = 4;
    bool playing = false;
    int64_t sampleLocation = 0;  // samples from the session start, at the current block
};

// The host's side of the plug-in's requests. The kit calls it on whatever thread the plug-in
// makes the request from (the UI thread for editor gestures, possibly the real-time thread).
class RTASHostListener {
public:
    virtual ~RTASHostListener() = default;
    // The plug-in set a control's value itself (an automated change). The kit then delivers
    // the value back to the process as UpdateControlValue, as a host does.
    virtual void ControlAutomated(CProcessInterface* process, long control, long value) = 0;
    // An edit gesture on a control begins / ends.
    virtual void ControlTouched(CProcessInterface* process, long control) = 0;
    virtual void ControlReleased(CProcessInterface* process, long control) = 0;
};

// One process (one insert) as the host drives it. Controls are numbered from 1.
class CProcessInterface {
public:
    virtual OSType HostGetTypeID() = 0;
    virtual int HostGetNumInputs() = 0;
    virtual int HostGetNumOutputs() = 0;

    // Controls.
    virtual long HostGetNumControls() = 0;
    virtual long HostGetMasterBypassControl() = 0;  // 0 when none was defined
    virtual ComponentResult HostGetControlInfo(long control, RTASControlInfo* info) = 0;
    // Name fitting `length` characters, copied with its terminating zero into text, which
    // holds textSize bytes.
    virtual ComponentResult HostGetControlName(long control, int length, char* text,
                                               int textSize) = 0;
    // Display text of `value` for a display of maxLength characters.
    virtual ComponentResult HostGetControlValueString(long control, long value, int maxLength,
                                                      char* text, int textSize) = 0;
    virtual ComponentResult HostConvertControlString(long control, const char* text,
                                                     long* value) = 0;
    virtual ComponentResult HostGetControlValue(long control, long* value) = 0;
    // The user or the host's automation sets a control; the process hears UpdateControlValue.
    // An unknown control number is refused with kRTASErrParam and reaches nobody.
    virtual ComponentResult HostSetControlValue(long control, long value) = 0;

    // One audio block on the real-time thread: numInputs/numOutputs channel pointers of the
    // host (at least the type's channel counts), `frames` samples each.
    virtual ComponentResult HostRenderAudio(float** inputs, int numInputs, float** outputs,
                                            int numOutputs, long frames) = 0;

    // One MIDI message (1..3 bytes) delivered to every direct-delivery node of the process.
    // Answers the number of nodes reached; callable from any thread.
    virtual int HostDeliverMIDI(char kind, const unsigned char* bytes, int length) = 0;

    // Chunks: the registered ones, their sizes, contents and restoring.
    virtual int HostGetNumChunks() = 0;
    virtual ComponentResult HostGetChunkInfo(int index, OSType* id, char* description,
                                             int descriptionSize) = 0;
    virtual ComponentResult HostGetChunkSize(OSType id, long* size) = 0;
    // `chunk` holds `capacity` bytes (at least 56); on success its fSize tells the bytes used.
    virtual ComponentResult HostGetChunk(OSType id, SFicPlugInChunk* chunk, long capacity) = 0;
    // `record` holds `length` bytes as stored: the whole record, header included. A record
    // whose size word differs from `length`, or shorter than its size word, is refused.
    virtual ComponentResult HostSetChunk(OSType id, const void* record, long length) = 0;

    // The plug-in's view: open it in a port, ask its size, draw, give it idle time, close it.
    virtual ComponentResult HostOpenView(GrafPtr port) = 0;
    virtual ComponentResult HostGetViewRect(Rect* rect) = 0;
    virtual ComponentResult HostDrawView(Rect* rect) = 0;  // null: everything
    virtual ComponentResult HostIdle() = 0;
    virtual ComponentResult HostCloseView() = 0;

protected:
    ~CProcessInterface() = default;  // processes are deleted through their group
};

// The bundle's plug-in group as the host drives it.
class CProcessGroupInterface {
public:
    // Declares the effect types (the plug-in's CreateEffectTypes runs inside). Once.
    virtual ComponentResult Initialize() = 0;

    virtual void HostGetGroupInfo(RTASGroupInfo* info) = 0;
    virtual int HostGetNumEffectTypes() = 0;
    virtual ComponentResult HostGetEffectTypeInfo(int index, RTASEffectTypeInfo* info) = 0;

    // The session's sample rate (integer), read by plug-ins through gProcessGroup.
    virtual void HostSetSampleRate(long rate) = 0;
    virtual void HostSetListener(RTASHostListener* listener) = 0;
    // The transport; may be called from any thread, also while processes render.
    virtual void HostSetTransport(const RTASTransportState& state) = 0;
    // Host conditions a plug-in meets when it logs in and out of MIDI (both work by default).
    virtual void HostSetMIDIConditions(bool logInWorks, bool logOutWorks) = 0;

    // A new process of the effect type `typeID`, initialised (EffectInit has run); null when
    // the type is unknown, has no creator, or the creator failed.
    virtual CProcessInterface* HostCreateProcess(OSType typeID) = 0;
    // Deletes a process made by HostCreateProcess; anything else is ignored.
    virtual void HostDeleteProcess(CProcessInterface* process) = 0;

    // Deletes every remaining process, the effect types and the group. The last call a host
    // makes before unloading the bundle.
    virtual void Destroy() = 0;

protected:
    ~CProcessGroupInterface() = default;  // the group goes through Destroy()
};
