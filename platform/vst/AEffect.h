#pragma once
// The effect record a host holds for one effect instance, the host callback type and the
// record's flag bits. The record lives inside the effect object (AudioEffect::cEffect);
// its `object` field leads back to that object.
//
// After the plain fields comes the maker's extension: entries for editor services (about
// screen, help, key grabbing) that a host adapter knowing the extension may call. The
// effect base clears the whole record and fills the extension in its constructor.
#include "platform/vst/VstOpcodes.h"
#include "platform/vst/VstTypes.h"

struct AEffect;

typedef VstIntPtr (*audioMasterCallback)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                         VstIntPtr value, void* ptr, float opt);
typedef VstIntPtr (*AEffectDispatcherProc)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                           VstIntPtr value, void* ptr, float opt);
typedef void (*AEffectProcessProc)(AEffect* effect, float** inputs, float** outputs,
                                   VstInt32 sampleFrames);
typedef void (*AEffectProcessDoubleProc)(AEffect* effect, double** inputs, double** outputs,
                                         VstInt32 sampleFrames);
typedef void (*AEffectSetParameterProc)(AEffect* effect, VstInt32 index, float value);
typedef float (*AEffectGetParameterProc)(AEffect* effect, VstInt32 index);

// Extension entries.
typedef void (*AEffectEditorServiceProc)(AEffect* effect);
typedef bool (*AEffectKeyGrabProc)(AEffect* effect);

// 'VstP': marks a valid record.
constexpr VstInt32 kEffectMagic = VstFourCC('V', 's', 't', 'P');

enum VstAEffectFlags {
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12
};

struct AEffect {
    VstInt32 magic = 0;
    AEffectDispatcherProc dispatcher = nullptr;
    AEffectProcessProc process = nullptr;  // accumulating processing; not offered, does nothing
    AEffectSetParameterProc setParameter = nullptr;
    AEffectGetParameterProc getParameter = nullptr;

    VstInt32 numPrograms = 0;
    VstInt32 numParams = 0;
    VstInt32 numInputs = 0;
    VstInt32 numOutputs = 0;
    VstInt32 flags = 0;  // VstAEffectFlags

    VstIntPtr resvd1 = 0;
    VstIntPtr resvd2 = 0;
    VstInt32 initialDelay = 0;
    VstInt32 realQualities = 0;
    VstInt32 offQualities = 0;
    float ioRatio = 0.0f;

    void* object = nullptr;  // the AudioEffect that owns this record
    void* user = nullptr;    // free for the host
    VstInt32 uniqueID = 0;
    VstInt32 version = 0;

    AEffectProcessProc processReplacing = nullptr;
    AEffectProcessDoubleProc processDoubleReplacing = nullptr;
    char future[56] = {};

    // The maker's extension. Reserved words stay 0.
    AEffectEditorServiceProc openAboutProc = nullptr;  // AudioEffect::openClassAbout
    AEffectEditorServiceProc openHelpProc = nullptr;   // AudioEffect::openClassHelp
    VstIntPtr extensionReserved = 0;
    AEffectKeyGrabProc grabsAllKeysProc = nullptr;     // AudioEffect::grabsAllKeysClass
    VstIntPtr extensionReservedTail[4] = {};
};
