#pragma once
// The stand-in host's driver for one plug-in bundle: loads the bundle with dlopen, finds its
// exported entry (kRTASEntryName), initialises the group, reports the group's and the
// effect types' declarations, creates processes (RTASHostInstance) of a chosen effect type,
// sets the session's sample rate, transport and MIDI conditions, and records what the
// plug-in asks of the host (automated control changes, edit gestures).
//
// It reaches the bundle only through the entry and the interfaces of RTASHostInterface.h,
// so it links none of the kit. Instances keep the bundle loaded: the bundle is unloaded when
// the host and every instance made by it are gone.
//
// Threads: load, create and destroy on one thread; instances may render and take MIDI on
// threads of their own; the request record is guarded by a mutex (it is filled on whatever
// thread the plug-in makes a request from).
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/rtas/RTASHostInterface.h"

class RTASHostInstance;

// A loaded bundle and its group; unloads when the last owner lets go.
class RTASBundle {
public:
    RTASBundle(void* handle, CProcessGroupInterface* group) : mHandle(handle), mGroup(group) {}
    ~RTASBundle();
    RTASBundle(const RTASBundle&) = delete;
    RTASBundle& operator=(const RTASBundle&) = delete;
    CProcessGroupInterface* group() const { return mGroup; }

private:
    void* mHandle;
    CProcessGroupInterface* mGroup;
};

// One request the plug-in made of the host.
struct RTASHostRequest {
    enum Kind { Automate, Touch, Release };
    Kind kind;
    const CProcessInterface* process;  // compare with RTASHostInstance::process()
    long control;
    long value;  // Automate only
};

class RTASHost : private RTASHostListener {
public:
    RTASHost();
    ~RTASHost() override;
    RTASHost(const RTASHost&) = delete;
    RTASHost& operator=(const RTASHost&) = delete;

    // Loads the bundle at `path`, calls its entry and initialises the group. On failure
    // answers false with a readable reason in *error and holds nothing.
    bool load(const std::string& path, std::string* error);
    bool isLoaded() const { return mBundle != nullptr; }

    RTASGroupInfo groupInfo() const;
    std::vector<RTASEffectTypeInfo> effectTypes() const;

    // Session settings every process sees.
    void setSampleRate(long rate);
    long sampleRate() const { return mSampleRate; }
    void setTransport(const RTASTransportState& state);
    void setMIDIConditions(bool logInWorks, bool logOutWorks);

    // A new, initialised process of the effect type; null with a reason in *error.
    std::unique_ptr<RTASHostInstance> createInstance(OSType typeID, std::string* error);

    // What the plug-in has asked so far, in order; and forgetting it.
    std::vector<RTASHostRequest> requests() const;
    void clearRequests();

private:
    void ControlAutomated(CProcessInterface* process, long control, long value) override;
    void ControlTouched(CProcessInterface* process, long control) override;
    void ControlReleased(CProcessInterface* process, long control) override;
    void record(const RTASHostRequest& request);

    std::shared_ptr<RTASBundle> mBundle;
    long mSampleRate = 44100;
    mutable std::mutex mRequestLock;
    std::vector<RTASHostRequest> mRequests;
};
