#pragma once
// One insert of the plug-in as the stand-in host program drives it: the bundle loaded
// through its entry (RTASHost), one stereo or mono process, its parameter controls by name,
// values in 0..1 set through the plug-in's own text conversion, and its project chunk
// (save, restore, and a preset file restored the way the plug-in loads a preset). Main
// thread; rendering goes through instance().
#include <memory>
#include <string>
#include <vector>

#include "platform/rtas/RTASHost.h"
#include "platform/rtas/RTASHostInstance.h"
#include "tools/vyr2-host/io/PluginStateFile.h"

namespace vyr2host {

class HostSession {
public:
    static constexpr OSType kStereoType = RTASFourCC("QLSt");
    static constexpr OSType kMonoType = RTASFourCC("QLMo");
    static constexpr OSType kProjectChunk = RTASFourCC("qlv2");
    // Host controls: 1 is the master bypass, parameters start at 2.
    static constexpr long kFirstParameterControl = 2;

    // Loads the bundle at `bundlePath` for a session at `sampleRate` and creates a stereo or
    // mono insert. False with a message in *error.
    bool open(const std::string& bundlePath, long sampleRate, bool mono, std::string* error);

    RTASHost& host() { return host_; }
    RTASHostInstance& instance() { return *instance_; }

    // The parameters' names, in parameter order (control 2 onward).
    std::vector<std::string> parameterNames() const;
    int parameterCount() const;
    // Parameter `index` set to a value in 0..1, converted by the plug-in's own control.
    bool setParameter(int index, float value, std::string* error);
    // The value of a parameter's control as the plug-in reads it (0..1) and its display text.
    float parameterValue(int index) const;
    std::string parameterText(int index) const;

    // The ids a stored project record must carry to belong to this plug-in.
    PluginStateFile::RecordIds recordIds() const;
    // The project chunk record as the host stores it, and restoring one.
    bool saveState(std::vector<uint8_t>* record, std::string* error) const;
    bool restoreState(const std::vector<uint8_t>& record, std::string* error);
    // The instance's current state, checked (for its program, bank and name).
    bool currentState(PluginStateSummary* summary, std::string* error) const;
    // Loads a preset file: checked, then restored as described in PluginStateFile::readPreset.
    bool loadPreset(const std::string& path, std::string* error);

    // Waits until the plug-in has applied a MIDI program change delivered since the last
    // block. The plug-in applies one on a worker thread and keeps its output silent
    // meanwhile, so a render that went on at once would differ from run to run: a block
    // of no frames hands the change over, and saving the project chunk waits for the
    // worker (the plug-in never saves a program half applied).
    bool settleProgramChange(std::string* error);

    // A control value as the plug-in converts it to a parameter value.
    static float toParameterValue(long controlValue);

private:
    RTASHost host_;
    std::unique_ptr<RTASHostInstance> instance_;
};

}  // namespace vyr2host
