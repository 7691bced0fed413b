#pragma once
// One process of a loaded bundle as the stand-in host drives it: controls (by number, from
// 1, and by name), audio blocks, MIDI messages, chunks and the view. Made by RTASHost; it
// keeps the bundle loaded and deletes its process when destroyed.
//
// render and deliverMIDI may run on threads of their own (one render thread per instance);
// everything else runs on the host's UI thread. render allocates nothing.
#include <memory>
#include <string>
#include <vector>

#include "platform/rtas/RTASHostInterface.h"

class RTASBundle;

class RTASHostInstance {
public:
    ~RTASHostInstance();
    RTASHostInstance(const RTASHostInstance&) = delete;
    RTASHostInstance& operator=(const RTASHostInstance&) = delete;

    const CProcessInterface* process() const { return mProcess; }
    OSType typeID() const { return mProcess->HostGetTypeID(); }
    int numInputs() const { return mProcess->HostGetNumInputs(); }
    int numOutputs() const { return mProcess->HostGetNumOutputs(); }

    // Controls.
    long numControls() const { return mProcess->HostGetNumControls(); }
    long bypassControl() const { return mProcess->HostGetMasterBypassControl(); }
    bool controlInfo(long control, RTASControlInfo* info) const;
    // The control's name for a display of `length` characters ("" for an unknown control).
    std::string controlName(long control, int length = 255) const;
    // Display text of a value for a display of maxLength characters.
    std::string valueString(long control, long value, int maxLength = 31) const;
    // The control whose full name is `name` (0 when none).
    long findControl(const std::string& name) const;
    bool convertText(long control, const std::string& text, long* value) const;
    bool controlValue(long control, long* value) const;
    // Sets a control as the host's user or automation does; false for an unknown control.
    bool setControl(long control, long value);

    // One block: at least numInputs() input and numOutputs() output channel pointers.
    bool render(float** inputs, float** outputs, long frames);
    // One MIDI message of 1..3 bytes; answers the number of MIDI inputs that received it.
    int deliverMIDI(const unsigned char* bytes, int length, char kind = kDirectMidiKindMessage);

    // Chunks: ids registered by the process; a whole record (header included) as stored in
    // a project; restoring one. False with a reason in *error.
    std::vector<OSType> chunkIDs() const;
    std::string chunkDescription(OSType id) const;
    bool saveChunk(OSType id, std::vector<unsigned char>* record, std::string* error) const;
    bool restoreChunk(OSType id, const std::vector<unsigned char>& record, std::string* error);

    // The view.
    bool openView(GrafPtr port) { return mProcess->HostOpenView(port) == kRTASNoError; }
    bool viewRect(Rect* rect) const { return mProcess->HostGetViewRect(rect) == kRTASNoError; }
    bool drawView(Rect* rect) { return mProcess->HostDrawView(rect) == kRTASNoError; }
    void idle() { mProcess->HostIdle(); }
    void closeView() { mProcess->HostCloseView(); }

    // 'QLSt' style text of a four-character code.
    static std::string fourCC(OSType code);

private:
    friend class RTASHost;
    RTASHostInstance(std::shared_ptr<RTASBundle> bundle, CProcessInterface* process);

    std::shared_ptr<RTASBundle> mBundle;
    CProcessInterface* mProcess;
};
