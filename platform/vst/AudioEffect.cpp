/*
 * Connects the host's C function pointers to a C++ effect object. The constructor fills the effect
 * record with static entries. When the host calls one, objectOf turns the record's object field
 * back into the effect, and the matching virtual operation runs. Opcodes pass through dispatcher,
 * which picks what it needs from index, value, ptr and opt, while audio and parameter calls skip
 * it and go straight to their operation. In the other direction, setParameterAutomated reaches the
 * host through audioMaster.
 */
#include "platform/vst/AudioEffect.h"

#include <climits>

#include "platform/vst/AEffEditor.h"

namespace {

// Gives null for a null record as well as for a record whose object is null, so callers need only
// one test. The cast must name the same type the constructor stored, because void* keeps no type.
AudioEffect* objectOf(AEffect* e)
{
    return e ? static_cast<AudioEffect*>(e->object) : nullptr;
}

}  // namespace

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster),
      editor(nullptr),
      sampleRate(44100.0f),
      blockSize(1024),
      numPrograms(numPrograms),
      numParams(numParams),
      curProgram(0),
      cEffect()  // the whole record, extension included, starts cleared
{
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEffectClass;
    cEffect.process = processClass;
    cEffect.setParameter = setParameterClass;
    cEffect.getParameter = getParameterClass;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    // Only float replacing is announced at first. The double entry is filled below too, but its
    // flag stays clear until canDoubleReplacing sets it.
    cEffect.flags = effFlagsCanReplacing;
    cEffect.ioRatio = 1.0f;
    cEffect.object = static_cast<AudioEffect*>(this);
    // Placeholder identity, packed from the first character down: 'N', 'o', 'E', 'f' gives
    // 0x4E6F4566. An effect sets its own through setUniqueID.
    cEffect.uniqueID = VstFourCC('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingClass;
    cEffect.processDoubleReplacing = processDoubleReplacingClass;

    cEffect.openAboutProc = openClassAbout;
    cEffect.openHelpProc = openClassHelp;
    cEffect.grabsAllKeysProc = grabsAllKeysClass;
}

AudioEffect::~AudioEffect()
{
    // The derived effect's part is already destroyed here, so an editor's destructor must not rely
    // on it; virtual calls on the effect now reach the AudioEffect versions.
    delete editor;
    editor = nullptr;
}

// Hands the editor over to the effect, whose destructor deletes it. The flag follows the pointer,
// so passing null also withdraws the editor from what the host sees.
void AudioEffect::setEditor(AEffEditor* newEditor)
{
    editor = newEditor;
    setFlag(effFlagsHasEditor, newEditor != nullptr);
}

// Changes one bit and leaves the others: with flags at 16 (effFlagsCanReplacing), setting
// effFlagsHasEditor gives 17, and clearing it gives 16 again.
void AudioEffect::setFlag(VstInt32 flag, bool state)
{
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value)
{
    // The value is applied before the host is told, so a host that reads the parameter back during
    // the callback meets the new state.
    setParameter(index, value);
    if (audioMaster) audioMaster(&cEffect, audioMasterAutomate, index, 0, nullptr, value);
}

// The base has no state to save: a null block and size 0 tell the caller there is nothing to copy.
VstInt32 AudioEffect::getChunk(void** data, bool)
{
    if (data) *data = nullptr;
    return 0;
}

VstInt32 AudioEffect::setChunk(void*, VstInt32, bool) { return 0; }

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt)
{
    switch (opcode) {
    case effOpen:
        open();
        return 0;
    case effClose:
        // The object stays alive: whoever made it deletes it.
        close();
        return 1;
    case effSetProgram:
        // A program number at or past numPrograms is ignored; with 8 programs, 7 is the last one
        // accepted.
        if (value < numPrograms) setProgram(static_cast<VstInt32>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (ptr) setProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetProgramName:
        // The operation writes into answerText's scratch buffer, not the host's, so a longer name
        // is cut to 23 characters plus the terminator. The result is 0 even when a name was
        // written; the text itself is the answer.
        return answerText(ptr, kVstMaxProgNameLen, [this](char* s) -> VstIntPtr {
            getProgramName(s);
            return 0;
        });
    case effGetParamLabel:
        return answerText(ptr, kVstMaxParamStrLen, [this, index](char* s) -> VstIntPtr {
            getParameterLabel(index, s);
            return 0;
        });
    case effGetParamDisplay:
        return answerText(ptr, kVstMaxParamStrLen, [this, index](char* s) -> VstIntPtr {
            getParameterDisplay(index, s);
            return 0;
        });
    case effGetParamName:
        return answerText(ptr, kVstMaxParamStrLen, [this, index](char* s) -> VstIntPtr {
            getParameterName(index, s);
            return 0;
        });
    case effSetSampleRate:
        // The rate is the one setting here that travels in opt; block size and the resume switch
        // come in value.
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize(static_cast<VstInt32>(value));
        return 0;
    case effMainsChanged:
        if (value)
            resume();
        else
            suspend();
        return 0;
    case effEditGetRect:
        // Without an editor the answer is 0 and the host's pointer is left as it was; the base
        // editor would set it to null.
        return editor ? (editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0) : 0;
    case effEditOpen:
        return editor ? (editor->open(ptr) ? 1 : 0) : 0;
    case effEditClose:
        if (editor) editor->close();
        return 0;
    case effEditIdle:
        if (editor) editor->idle();
        return 0;
    case effGetChunk:
        if (!ptr) return 0;
        // The host gets a pointer into memory the effect owns. A nonzero index asks for the single
        // program rather than the bank.
        return getChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk:
        // A size that does not fit the operation's int, or a missing block, is no chunk.
        if (value < 0 || value > INT32_MAX || (!ptr && value > 0)) return 0;
        return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
    default:
        return 0;
    }
}

VstIntPtr AudioEffect::dispatchEffectClass(AEffect* e, VstInt32 opcode, VstInt32 index,
                                           VstIntPtr value, void* ptr, float opt)
{
    AudioEffect* effect = objectOf(e);
    // The call is virtual, so an AudioEffectX object sees the opcode first and falls back to the
    // base switch for those it does not handle.
    return effect ? effect->dispatcher(opcode, index, value, ptr, opt) : 0;
}

void AudioEffect::processClass(AEffect*, float**, float**, VstInt32)
{
    // Accumulating processing is not offered; hosts use processReplacing.
}

void AudioEffect::processReplacingClass(AEffect* e, float** inputs, float** outputs,
                                        VstInt32 sampleFrames)
{
    objectOf(e)->processReplacing(inputs, outputs, sampleFrames);
}

void AudioEffect::processDoubleReplacingClass(AEffect* e, double** inputs, double** outputs,
                                              VstInt32 sampleFrames)
{
    objectOf(e)->processDoubleReplacing(inputs, outputs, sampleFrames);
}

void AudioEffect::setParameterClass(AEffect* e, VstInt32 index, float value)
{
    objectOf(e)->setParameter(index, value);
}

float AudioEffect::getParameterClass(AEffect* e, VstInt32 index)
{
    return objectOf(e)->getParameter(index);
}

void AudioEffect::openClassAbout(AEffect* e)
{
    if (AudioEffect* effect = objectOf(e)) effect->openAbout();
}

void AudioEffect::openClassHelp(AEffect* e)
{
    if (AudioEffect* effect = objectOf(e)) effect->openHelp();
}

bool AudioEffect::grabsAllKeysClass(AEffect* e)
{
    AudioEffect* effect = objectOf(e);
    return effect ? effect->grabsAllKeys() : false;
}

// Shares its name with the virtual operation and differs by the leading record parameter. The
// inner call must leave the record out, or it would select this static overload again and recurse.
int AudioEffect::getSubPresetNames(AEffect* e, unsigned int index, std::vector<std::string>& names)
{
    AudioEffect* effect = objectOf(e);
    return effect ? effect->getSubPresetNames(index, names) : 0;
}

int AudioEffect::setSubPreset(AEffect* e, unsigned int index, unsigned int subPreset)
{
    AudioEffect* effect = objectOf(e);
    return effect ? effect->setSubPreset(index, subPreset) : 0;
}

int AudioEffect::setCustomVariableInt(AEffect* e, unsigned int index, int value)
{
    AudioEffect* effect = objectOf(e);
    return effect ? effect->setCustomVariableInt(index, value) : 0;
}

int AudioEffect::setCustomVariableFloat(AEffect* e, unsigned int index, float value)
{
    AudioEffect* effect = objectOf(e);
    return effect ? effect->setCustomVariableFloat(index, value) : 0;
}
