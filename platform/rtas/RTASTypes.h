#pragma once
// Plain types of the RTAS plug-in library stand-in, shared by the plug-in side (the kit
// classes a plug-in derives from) and the host side (the driver that loads a bundle):
// four-character codes, result codes, the host's chunk record, the direct-delivery MIDI
// packet, stem formats, and the few Carbon window-port types the view operations take.
//
// Everything a host or a stored project sees is fixed-width; `long` appears only in the
// operation signatures a plug-in overrides, and every control value the kit stores or
// hands on stays within the signed 32-bit range.
#include <cstddef>
#include <cstdint>

typedef uint32_t OSType;
typedef long ComponentResult;

// Four-character code: first character in the most significant byte ('qlv2').
constexpr OSType RTASFourCC(const char (&code)[5])
{
    return (static_cast<OSType>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<OSType>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<OSType>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<OSType>(static_cast<unsigned char>(code[3]));
}

// Result codes of the kit. 0 is success; the others are the kit's own.
enum : long {
    kRTASNoError = 0,
    kRTASErrParam = -20001,          // a bad argument: null pointer, unknown control, bad size
    kRTASErrUnknownChunk = -20002,   // no chunk with that id is registered or answered
    kRTASErrChunkTooSmall = -20003,  // the record cannot hold the chunk
    kRTASErrMIDIUnavailable = -20004,
    kRTASErrNotSupported = -20005
};

// Stem formats: the channel layout of an effect type's input and output.
enum : long { kRTASStemMono = 0, kRTASStemStereo = 1 };

// Channels of a stem format (0 for a format the kit does not know).
inline int RTASStemChannels(long format)
{
    return format == kRTASStemMono ? 1 : format == kRTASStemStereo ? 2 : 0;
}

// The kit's own MIDI chunk, answered by the MIDI effect-process base.
constexpr OSType kRTASMIDIChunkID = RTASFourCC("midi");

// ---------------------------------------------------------------------------------------
// The host's chunk record: a 56-byte header, then the payload. The first word is the total
// size in bytes, header included, in the machine's byte order; the rest of the header is
// written and read by the kit and the host only (a process leaves it alone).
//
// The kit's promises to a process:
// - GetChunk: the record given holds fSize bytes in all (the size GetChunkSize answered);
//   a process writes no byte at or past fSize and sets fSize to the bytes it used.
// - SetChunk: fSize is exactly the number of bytes the record holds (the kit never hands on
//   a record whose size word claims more than it has, nor one shorter than the size word
//   itself); the header part of a record shorter than 56 bytes reads as zeros.
enum : int32_t { kRTASChunkHeaderSize = 56 };

struct SFicPlugInChunk {
    int32_t fSize;             // total bytes, header included
    int32_t fVersion;          // kit: record format version
    OSType fManufacturerID;    // kit: the group's manufacturer code
    OSType fProductID;         // kit: the effect type id of the process
    OSType fPlugInID;          // kit: the plug-in id of that type
    OSType fChunkID;           // kit: the chunk's id
    unsigned char fName[32];   // kit: the chunk's description, cut, zero-terminated
    unsigned char fData[1];    // payload (fSize - 56 bytes)
};
static_assert(offsetof(SFicPlugInChunk, fData) == kRTASChunkHeaderSize,
              "the payload starts right after the 56-byte header");

// ---------------------------------------------------------------------------------------
// One MIDI message handed to a direct-delivery node's callback. The message bytes lie at
// bytes 8, 9 and 10 of the packet; unused bytes are 0.
struct DirectMidiPacket {
    uint32_t mTimestamp;     // 0: delivered as soon as it arrives
    uint32_t mLength;        // number of message bytes (1..3)
    unsigned char mData[4];  // status, data 1, data 2, 0
};
static_assert(offsetof(DirectMidiPacket, mData) == 8, "the message starts at byte 8");

// Kinds of direct-delivery callbacks. Only kind 0 carries a message.
enum : char { kDirectMidiKindMessage = 0, kDirectMidiKindConnection = 1 };

// Callback of a direct-delivery node: kind, the packet (valid for the call only) and the
// reference value given when the node was made. It may run on any thread the host delivers
// MIDI from, at the same time as RenderAudio on another processor.
typedef void (*DirectMidiCallback)(char kind, DirectMidiPacket* packet, unsigned long reference);

// ---------------------------------------------------------------------------------------
// Carbon window ports, as far as the view operations need them. A port belongs to a host
// window; the stand-in host makes both. A null port stands for "no window".
struct OpaqueWindowPtr;
typedef OpaqueWindowPtr* WindowRef;

struct Rect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

struct GrafPort {
    WindowRef window;  // the window the port draws into; may be null
    Rect portBounds;
};
typedef GrafPort* GrafPtr;

// The window of a port; null for a null port or a port without a window.
inline WindowRef GetWindowFromPort(GrafPtr port) { return port ? port->window : nullptr; }

// ---------------------------------------------------------------------------------------
// Carbon mouse and keyboard events and the window record, plain data the host owns. The
// plug-in's frame installs its handler in the window it is opened in; the host calls that
// handler for the mouse events over the window and the keys typed while it has the focus,
// and reads the window's pixels.
typedef int32_t OSStatus;
enum : int32_t { noErr = 0, eventNotHandledErr = -9874 };

enum : uint32_t {
    kEventClassMouse = 0x6d6f7573,  // 'mous'
    kEventMouseDown = 1,
    kEventMouseUp = 2,
    kEventMouseMoved = 5,
    kEventMouseDragged = 6,
    kEventMouseWheelMoved = 10,
    kEventClassKeyboard = 0x6b657962,  // 'keyb'
    kEventRawKeyDown = 1,
    kEventRawKeyUp = 3,
};

struct OpaqueEventRef {
    uint32_t eventClass;
    uint32_t kind;
    int16_t h, v;          // the mouse in window coordinates
    uint32_t buttons;      // bit 0 left, bit 1 right
    uint32_t modifiers;    // bit 0 shift, bit 1 control, bit 2 option, bit 3 command
    uint32_t clickCount;
    uint32_t wheelAxis;    // 0 horizontal, 1 vertical
    int32_t wheelDelta;
    uint32_t keyCode;      // keyboard: the Mac virtual key code
    uint32_t charCode;     // keyboard: the character typed, 0 for none
};
typedef OpaqueEventRef* EventRef;
typedef void* EventHandlerCallRef;
typedef OSStatus (*EventHandlerProcPtr)(EventHandlerCallRef next, EventRef event, void* userData);

constexpr uint32_t kWindowRecordSignature = 0x57494e44;  // 'WIND'

struct OpaqueWindowPtr {
    uint32_t signature;     // kWindowRecordSignature: a window record of this layout
    GrafPort* port;         // the window's port
    Rect contentBounds;     // the content region; its height may exceed the plug-in's view
    int32_t compositing;    // a compositing window
    int32_t active;         // the window is in front (mouse-moved events reach it)
    // Views of the window other than the plug-in's pane (window coordinates).
    Rect otherViews[4];
    int32_t otherViewCount;
    // Set by the plug-in's frame when it installs itself (window coordinates).
    Rect paneBounds;
    EventHandlerProcPtr mouseHandler;
    void* mouseHandlerData;
    // The window's pixels, rows of surfaceWidth words (alpha, red, green, blue), owned by
    // the host; the plug-in's frame copies what it draws here.
    uint32_t* surface;
    int32_t surfaceWidth;
    int32_t surfaceHeight;
};
