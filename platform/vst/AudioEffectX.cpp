/*
 * Adds the 2.x layer on top of AudioEffect in both directions. Requests to the host go through
 * audioMaster with the effect's own record, and without a callback they answer false or null.
 * Queries from the host enter dispatcher, which checks the pointer or editor an opcode needs,
 * calls the virtual operation and turns its result into an integer. Opcodes not listed there go on
 * to the base dispatcher.
 */
#include "platform/vst/AudioEffectX.h"

#include "platform/vst/AEffEditor.h"

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms,
                           VstInt32 numParams)
    : AudioEffect(audioMaster, numPrograms, numParams)
{
}

AudioEffectX::~AudioEffectX() = default;

// Pair it with endEdit on the same index, with the setParameterAutomated calls of the gesture in
// between, so the host can treat them as one edit.
bool AudioEffectX::beginEdit(VstInt32 index)
{
    return audioMaster ? audioMaster(&cEffect, audioMasterBeginEdit, index, 0, nullptr, 0.0f) != 0
                       : false;
}

bool AudioEffectX::endEdit(VstInt32 index)
{
    return audioMaster ? audioMaster(&cEffect, audioMasterEndEdit, index, 0, nullptr, 0.0f) != 0
                       : false;
}

bool AudioEffectX::updateDisplay()
{
    return audioMaster ? audioMaster(&cEffect, audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f) != 0
                       : false;
}

VstTimeInfo* AudioEffectX::getTimeInfo(VstInt32 filter)
{
    if (!audioMaster) return nullptr;
    // The request flags travel in value, and the host's integer result is the record's address;
    // VstIntPtr is wide enough to hold it, and 0 becomes null.
    return reinterpret_cast<VstTimeInfo*>(
        audioMaster(&cEffect, audioMasterGetTime, 0, filter, nullptr, 0.0f));
}

bool AudioEffectX::sizeWindow(VstInt32 width, VstInt32 height)
{
    return audioMaster
               ? audioMaster(&cEffect, audioMasterSizeWindow, width, height, nullptr, 0.0f) != 0
               : false;
}

bool AudioEffectX::getHostVendorString(char* text)
{
    // Cleared first so that the caller finds an empty text when there is no callback or the host
    // writes nothing. The buffer itself must not be null.
    text[0] = 0;
    return audioMaster
               ? audioMaster(&cEffect, audioMasterGetVendorString, 0, 0, text, 0.0f) != 0
               : false;
}

bool AudioEffectX::getHostProductString(char* text)
{
    text[0] = 0;
    return audioMaster
               ? audioMaster(&cEffect, audioMasterGetProductString, 0, 0, text, 0.0f) != 0
               : false;
}

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt)
{
    switch (opcode) {
    case effProcessEvents:
        return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effGetProgramNameIndexed:
        return answerText(ptr, kVstMaxProgNameLen, [this, index, value](char* s) -> VstIntPtr {
            // The order changes here: the opcode carries the program in index and the category in
            // value, while the operation takes the category first. Its own result is passed on,
            // unlike effGetProgramName, which answers 0.
            return getProgramNameIndexed(static_cast<VstInt32>(value), index, s);
        });
    case effGetInputProperties:
        return ptr ? (getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0) : 0;
    case effGetOutputProperties:
        return ptr ? (getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0)
                   : 0;
    case effGetPlugCategory:
        return getPlugCategory();
    case effGetEffectName:
        // The text is copied whether the operation answers true or false; since the scratch buffer
        // starts zeroed, an operation that writes nothing leaves the host an empty name.
        return answerText(ptr, kVstMaxEffectNameLen,
                          [this](char* s) -> VstIntPtr { return getEffectName(s) ? 1 : 0; });
    case effGetVendorString:
        return answerText(ptr, kVstMaxVendorStrLen,
                          [this](char* s) -> VstIntPtr { return getVendorString(s) ? 1 : 0; });
    case effGetProductString:
        return answerText(ptr, kVstMaxProductStrLen,
                          [this](char* s) -> VstIntPtr { return getProductString(s) ? 1 : 0; });
    case effGetVendorVersion:
        return getVendorVersion();
    case effCanDo:
        // A -1 answer keeps its sign when widened to VstIntPtr, so the host can tell "cannot" from
        // "don't know".
        return ptr ? canDo(static_cast<char*>(ptr)) : 0;
    case effGetTailSize:
        return getGetTailSize();
    case effIdle:
        return fxIdle();
    case effGetParameterProperties:
        return ptr ? (getParameterProperties(index, static_cast<VstParameterProperties*>(ptr)) ? 1
                                                                                                : 0)
                   : 0;
    case effGetVstVersion:
        return getVstVersion();
    case effEditKeyDown:
    // Both key opcodes unpack alike and differ only in the handler called. For example, value 40
    // with opt 1 becomes VKEY_F1 with MODIFIER_SHIFT.
    case effEditKeyUp: {
        if (!editor) return 0;
        VstKeyCode key;
        key.character = index;
        // Only the low byte is kept, so 296 would arrive as 40.
        key.virt = static_cast<unsigned char>(value);
        // Modifier bits arrive as a float; anything outside a byte (or not a number) is none.
        key.modifier = (opt >= 0.0f && opt < 256.0f) ? static_cast<unsigned char>(static_cast<int>(opt)) : 0;
        bool taken = opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key);
        return taken ? 1 : 0;
    }
    case effSetEditKnobMode:
        return editor ? (editor->setKnobMode(static_cast<VstInt32>(value)) ? 1 : 0) : 0;
    case effGetNumMidiInputChannels:
        return getNumMidiInputChannels();
    default:
        // Needed for the basic opcodes such as effOpen, effSetSampleRate and effEditOpen, which
        // only the base handles; an override in a further subclass should end the same way.
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}
