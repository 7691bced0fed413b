#pragma once
// Base of an effect object: owns its effect record, talks to the host through the host
// callback, and turns the host's dispatcher calls into virtual operations.
//
// Beside the plain operations it carries the maker's extension: eight editor-service
// operations (about screen, help, key grabbing, sub-presets, custom variables) with
// static entries that take the effect record, three of which the record holds.
//
// Threads: the dispatcher and the text and chunk operations run on the host's UI thread;
// processReplacing, processEvents and getTimeInfo on its real-time thread. Nothing here
// allocates or locks on the way to processReplacing.
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/vst/AEffect.h"

class AEffEditor;

class AudioEffect {
public:
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    // Deletes the attached editor.
    virtual ~AudioEffect();

    // Maps a dispatcher opcode onto the virtual operations.
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                 float opt);

    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(VstInt32 size) { blockSize = size; }

    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
    virtual void processDoubleReplacing(double**, double**, VstInt32) {}

    // The maker's extension.
    virtual void openAbout() {}
    virtual void openHelp() {}
    virtual void reservedExtension() {}
    virtual bool grabsAllKeys() { return false; }
    virtual int getSubPresetNames(unsigned int, std::vector<std::string>&) { return 0; }
    virtual int setSubPreset(unsigned int, unsigned int) { return 0; }
    virtual int setCustomVariableInt(unsigned int, int) { return 0; }
    virtual int setCustomVariableFloat(unsigned int, float) { return 0; }

    virtual void setParameter(VstInt32, float) {}
    virtual float getParameter(VstInt32) { return 0.0f; }
    // setParameter, then tells the host (audioMasterAutomate) so it can record the change.
    virtual void setParameterAutomated(VstInt32 index, float value);

    virtual void setProgram(VstInt32 program) { curProgram = program; }
    virtual VstInt32 getProgram() { return curProgram; }
    virtual void setProgramName(char*) {}
    virtual void getProgramName(char* name) { name[0] = 0; }

    virtual void getParameterLabel(VstInt32, char* label) { label[0] = 0; }
    virtual void getParameterDisplay(VstInt32, char* text) { text[0] = 0; }
    virtual void getParameterName(VstInt32, char* text) { text[0] = 0; }

    // Sets *data to a block the effect owns and returns its size in bytes.
    virtual VstInt32 getChunk(void** data, bool isPreset = false);
    virtual VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset = false);

    // Static entries of the extension: call the virtual operation of the record's object;
    // a record without an object answers the default.
    static void openClassAbout(AEffect* e);
    static void openClassHelp(AEffect* e);
    static bool grabsAllKeysClass(AEffect* e);
    static int getSubPresetNames(AEffect* e, unsigned int index, std::vector<std::string>& names);
    static int setSubPreset(AEffect* e, unsigned int index, unsigned int subPreset);
    static int setCustomVariableInt(AEffect* e, unsigned int index, int value);
    static int setCustomVariableFloat(AEffect* e, unsigned int index, float value);

    AEffect* getAeffect() { return &cEffect; }
    void setEditor(AEffEditor* newEditor);
    AEffEditor* getEditor() { return editor; }
    float getSampleRate() const { return sampleRate; }
    VstInt32 getBlockSize() const { return blockSize; }

    void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
    void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
    void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
    void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    void canDoubleReplacing(bool state = true) { setFlag(effFlagsCanDoubleReplacing, state); }
    void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }

protected:
    void setFlag(VstInt32 flag, bool state);

    // Room a text operation may fill before the dispatcher cuts the text to the host's
    // buffer size; names and display texts are far shorter.
    enum { kTextScratchSize = 512 };

    // Runs `fill` on a zeroed scratch buffer, then copies at most hostSize - 1 characters
    // and a terminator into the host's buffer at ptr. Answers fill's result, 0 for a null ptr.
    template <class Fill>
    static VstIntPtr answerText(void* ptr, size_t hostSize, Fill fill)
    {
        if (!ptr || hostSize == 0) return 0;
        char scratch[kTextScratchSize] = {};
        VstIntPtr result = fill(scratch);
        scratch[kTextScratchSize - 1] = 0;
        size_t n = strnlen(scratch, hostSize - 1);
        char* out = static_cast<char*>(ptr);
        memcpy(out, scratch, n);
        out[n] = 0;
        return result;
    }

    audioMasterCallback audioMaster;
    AEffEditor* editor;
    float sampleRate;
    VstInt32 blockSize;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 curProgram;
    AEffect cEffect;

private:
    static VstIntPtr dispatchEffectClass(AEffect* e, VstInt32 opcode, VstInt32 index,
                                         VstIntPtr value, void* ptr, float opt);
    static void processClass(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames);
    static void processReplacingClass(AEffect* e, float** inputs, float** outputs,
                                      VstInt32 sampleFrames);
    static void processDoubleReplacingClass(AEffect* e, double** inputs, double** outputs,
                                            VstInt32 sampleFrames);
    static void setParameterClass(AEffect* e, VstInt32 index, float value);
    static float getParameterClass(AEffect* e, VstInt32 index);
};
