#pragma once
// Effect base with the 2.x queries: events, program names by index, pin and parameter
// properties, identity strings, capabilities, tail size, MIDI channels, and the host
// requests an effect makes (time information, edit gestures, display update, window size,
// host identity).
#include "platform/vst/AudioEffect.h"

class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    ~AudioEffectX() override;

    // Adds the 2.x opcodes to AudioEffect's.
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                         float opt) override;

    // Events of the coming block; the list and its events stay the host's.
    virtual VstInt32 processEvents(VstEvents*) { return 0; }

    virtual bool getParameterProperties(VstInt32, VstParameterProperties*) { return false; }
    // Tell the host that a user gesture on a parameter starts or ends.
    virtual bool beginEdit(VstInt32 index);
    virtual bool endEdit(VstInt32 index);

    virtual int getProgramNameIndexed(VstInt32, VstInt32, char*) { return 0; }

    virtual bool getInputProperties(VstInt32, VstPinProperties*) { return false; }
    virtual bool getOutputProperties(VstInt32, VstPinProperties*) { return false; }
    virtual VstInt32 getNumMidiInputChannels() { return 0; }
    virtual VstInt32 getGetTailSize() { return 0; }

    virtual bool getEffectName(char*) { return false; }
    virtual bool getVendorString(char*) { return false; }
    virtual bool getProductString(char*) { return false; }
    virtual VstInt32 getVendorVersion() { return 0; }
    // 1 can do, -1 cannot, 0 don't know.
    virtual VstInt32 canDo(char*) { return 0; }
    virtual VstInt32 getPlugCategory() { return kPlugCategUnknown; }
    virtual VstInt32 fxIdle() { return 0; }
    virtual VstInt32 getVstVersion() { return kVstVersion; }

    // Asks the host to read names and programs again; true when the host did.
    virtual bool updateDisplay();

    // The host's time record for this block, or null without a host or record. The
    // record belongs to the host and is read at once.
    VstTimeInfo* getTimeInfo(VstInt32 filter);
    // Asks the host to resize the editor window.
    bool sizeWindow(VstInt32 width, VstInt32 height);
    // Host identity into a buffer of kVstMaxVendorStrLen / kVstMaxProductStrLen bytes;
    // the buffer holds an empty text when the host gives none.
    bool getHostVendorString(char* text);
    bool getHostProductString(char* text);

    void noTail(bool state = true) { setFlag(effFlagsNoSoundInStop, state); }
};
