#pragma once
// Plain records and constants of the VST 2.x effect interface as the plug-in object,
// its editor and the host adapter use them: integer types, the editor rectangle, key
// codes, event lists, the host time record, pin and parameter properties and the
// capability vocabulary.
//
// The layout is this stand-in's own. Nothing here may be relied on for its byte size:
// pointer-sized words are 8 bytes on this machine, and records are filled field by field.
#include <cstdint>

typedef int16_t VstInt16;
typedef int32_t VstInt32;
typedef intptr_t VstIntPtr;

// Four-character code: first character in the most significant byte ('qlv2').
constexpr VstInt32 VstFourCC(char a, char b, char c, char d)
{
    return static_cast<VstInt32>((static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                 (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                 (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                 static_cast<uint32_t>(static_cast<unsigned char>(d)));
}

// Version of the interface this base answers to effGetVstVersion.
enum { kVstVersion = 2400 };

// Sizes, in bytes including the terminating zero, of the text buffers a host hands the
// dispatcher. The dispatcher never writes more than these into a host's buffer.
enum VstStringConstants {
    kVstMaxProgNameLen = 24,    // program names
    kVstMaxParamStrLen = 64,    // parameter name, label and display text (whole names fit)
    kVstMaxVendorStrLen = 64,   // vendor string
    kVstMaxProductStrLen = 64,  // product string
    kVstMaxEffectNameLen = 32,  // effect name
    kVstMaxLabelLen = 64,       // label of pin and parameter properties
    kVstMaxShortLabelLen = 8,
    kVstMaxCategLabelLen = 24
};

// ---------------------------------------------------------------------------------------
// Editor rectangle (signed 16-bit edges).
struct ERect {
    VstInt16 top = 0;
    VstInt16 left = 0;
    VstInt16 bottom = 0;
    VstInt16 right = 0;
};

// ---------------------------------------------------------------------------------------
// Keys handed to an editor: a character, a virtual key code and modifier bits.
struct VstKeyCode {
    VstInt32 character = 0;
    unsigned char virt = 0;      // VstVirtualKey, 0 for a plain character
    unsigned char modifier = 0;  // VstModifierKey bits
};

enum VstVirtualKey {
    VKEY_BACK = 1,
    VKEY_TAB,
    VKEY_CLEAR,
    VKEY_RETURN,
    VKEY_PAUSE,
    VKEY_ESCAPE,
    VKEY_SPACE,
    VKEY_NEXT,
    VKEY_END,
    VKEY_HOME,
    VKEY_LEFT,    // 11
    VKEY_UP,      // 12
    VKEY_RIGHT,   // 13
    VKEY_DOWN,    // 14
    VKEY_PAGEUP,
    VKEY_PAGEDOWN,
    VKEY_SELECT,
    VKEY_PRINT,
    VKEY_ENTER,
    VKEY_SNAPSHOT,
    VKEY_INSERT,
    VKEY_DELETE,
    VKEY_HELP,
    VKEY_NUMPAD0,  // 24
    VKEY_NUMPAD1,
    VKEY_NUMPAD2,
    VKEY_NUMPAD3,
    VKEY_NUMPAD4,
    VKEY_NUMPAD5,
    VKEY_NUMPAD6,
    VKEY_NUMPAD7,
    VKEY_NUMPAD8,
    VKEY_NUMPAD9,
    VKEY_MULTIPLY,
    VKEY_ADD,
    VKEY_SEPARATOR,
    VKEY_SUBTRACT,
    VKEY_DECIMAL,
    VKEY_DIVIDE,
    VKEY_F1,  // 40
    VKEY_F2,  // 41
    VKEY_F3,
    VKEY_F4,
    VKEY_F5,
    VKEY_F6,
    VKEY_F7,
    VKEY_F8,
    VKEY_F9,
    VKEY_F10,
    VKEY_F11,
    VKEY_F12,
    VKEY_NUMLOCK,
    VKEY_SCROLL,
    VKEY_SHIFT,
    VKEY_CONTROL,
    VKEY_ALT,
    VKEY_EQUALS
};

enum VstModifierKey {
    MODIFIER_SHIFT = 1 << 0,
    MODIFIER_ALTERNATE = 1 << 1,
    MODIFIER_COMMAND = 1 << 2,
    MODIFIER_CONTROL = 1 << 3
};

// ---------------------------------------------------------------------------------------
// Events. A list carries pointers to events that stay owned by whoever made the list.
enum VstEventTypes { kVstMidiType = 1 };

enum VstMidiEventFlags { kVstMidiEventIsRealtime = 1 << 0 };

// The fields every event shares. Concrete events derive from it, so a list holds plain
// base pointers and a reader turns one back with static_cast after testing the type.
struct VstEvent {
    VstInt32 type = 0;         // VstEventTypes
    VstInt32 byteSize = 0;
    VstInt32 deltaFrames = 0;  // frames into the current block
    VstInt32 flags = 0;
};

struct VstMidiEvent : VstEvent {
    VstInt32 noteLength = 0;
    VstInt32 noteOffset = 0;
    unsigned char midiData[4] = {};  // status, data 1, data 2, unused
    signed char detune = 0;
    unsigned char noteOffVelocity = 0;
    unsigned char reserved1 = 0;
    unsigned char reserved2 = 0;
};

// Room for the events of one block. A host hands at most this many events per list; the
// array has a real bound so readers can check numEvents against it.
enum { kVstEventsCapacity = 256 };

struct VstEvents {
    VstInt32 numEvents = 0;
    VstIntPtr reserved = 0;
    VstEvent* events[kVstEventsCapacity] = {};
};

// Number of entries of a host's list that may be read: numEvents clamped to 0..capacity.
inline VstInt32 vstEventCount(const VstEvents* list)
{
    if (!list || list->numEvents <= 0) return 0;
    return list->numEvents < kVstEventsCapacity ? list->numEvents : kVstEventsCapacity;
}

// ---------------------------------------------------------------------------------------
// Host time and transport, answered to audioMasterGetTime. Positions are in quarter notes.
struct VstTimeInfo {
    double samplePos = 0.0;
    double sampleRate = 0.0;
    double nanoSeconds = 0.0;
    double ppqPos = 0.0;
    double tempo = 0.0;
    double barStartPos = 0.0;
    double cycleStartPos = 0.0;
    double cycleEndPos = 0.0;
    VstInt32 timeSigNumerator = 0;
    VstInt32 timeSigDenominator = 0;
    VstInt32 smpteOffset = 0;
    VstInt32 smpteFrameRate = 0;
    VstInt32 samplesToNextClock = 0;
    VstInt32 flags = 0;
};

enum VstTimeInfoFlags {
    kVstTransportChanged = 1,
    kVstTransportPlaying = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
    kVstSmpteValid = 1 << 14,
    kVstClockValid = 1 << 15
};

// ---------------------------------------------------------------------------------------
// Input and output pins.
enum VstPinPropertiesFlags {
    kVstPinIsActive = 1 << 0,
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2
};

struct VstPinProperties {
    char label[kVstMaxLabelLen] = {};
    VstInt32 flags = 0;
    VstInt32 arrangementType = 0;
    char shortLabel[kVstMaxShortLabelLen] = {};
    char future[48] = {};
};

// ---------------------------------------------------------------------------------------
// Parameter properties.
enum VstParameterFlags {
    kVstParameterIsSwitch = 1 << 0,
    kVstParameterUsesIntegerMinMax = 1 << 1,
    kVstParameterUsesFloatStep = 1 << 2,
    kVstParameterUsesIntStep = 1 << 3,
    kVstParameterSupportsDisplayIndex = 1 << 4,
    kVstParameterSupportsDisplayCategory = 1 << 5,
    kVstParameterCanRamp = 1 << 6
};

struct VstParameterProperties {
    float stepFloat = 0.0f;
    float smallStepFloat = 0.0f;
    float largeStepFloat = 0.0f;
    char label[kVstMaxLabelLen] = {};
    VstInt32 flags = 0;
    VstInt32 minInteger = 0;
    VstInt32 maxInteger = 0;
    VstInt32 stepInteger = 0;
    VstInt32 largeStepInteger = 0;
    char shortLabel[kVstMaxShortLabelLen] = {};
    VstInt16 displayIndex = 0;
    VstInt16 category = 0;
    VstInt16 numParametersInCategory = 0;
    VstInt16 reserved = 0;  // the plug-in base stores its property marker here
    char categoryLabel[kVstMaxCategLabelLen] = {};
    char future[16] = {};
};

// ---------------------------------------------------------------------------------------
// Plug-in categories answered to effGetPlugCategory.
enum VstPlugCategory {
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2
};

// ---------------------------------------------------------------------------------------
// Capability texts, compared exactly.
namespace PlugCanDos {
constexpr const char* canDoSendVstEvents = "sendVstEvent";
constexpr const char* canDoSendVstMidiEvent = "sendVstMidiEvent";
constexpr const char* canDoReceiveVstEvents = "receiveVstEvents";
constexpr const char* canDoReceiveVstMidiEvent = "receiveVstMidiEvent";
constexpr const char* canDoReceiveVstTimeInfo = "receiveVstTimeInfo";
constexpr const char* canDoHasAboutScreen = "hasAboutScreen";
}  // namespace PlugCanDos

namespace HostCanDos {
constexpr const char* canDoSendVstMidiEvent = "sendVstMidiEvent";
constexpr const char* canDoReceiveVstMidiEvent = "receiveVstMidiEvent";
constexpr const char* canDoSizeWindow = "sizeWindow";
}  // namespace HostCanDos
