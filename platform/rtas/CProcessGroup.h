#pragma once
// The kit's plug-in group: the one object a bundle makes when it is loaded. It carries the
// plug-in's identity (manufacturer, names, version, gestalts), owns the effect types the
// plug-in declares and the processes the host creates from them, and holds what the host
// tells all processes alike: the session sample rate, the transport and the MIDI conditions.
//
// A plug-in derives from CEffectGroupMIDI (through CEffectGroup and CDSPProcessGroup) and
// defines the factory CProcessGroup::CreateProcessGroup(). The kit keeps the group in
// gProcessGroup for as long as the bundle is loaded.
//
// Threads: declarations, process creation and deletion run on the host's UI thread (a mutex
// keeps the process list whole); GetSampleRate and GetTransport are lock-free and may be
// called from the real-time thread.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/rtas/RTASHostInterface.h"

class CProcessType;
class CEffectProcess;

class CProcessGroup : public virtual CProcessGroupInterface {
public:
    // Defined by the plug-in: makes its group. The bundle's entry calls it once per load.
    static CProcessGroupInterface* CreateProcessGroup();

    // The first group made becomes gProcessGroup.
    CProcessGroup();
    virtual ~CProcessGroup();
    CProcessGroup(const CProcessGroup&) = delete;
    CProcessGroup& operator=(const CProcessGroup&) = delete;

    // Declarations of the plug-in. `names` is a list of names separated by line feeds,
    // longest first; the kit copies the texts.
    void DefineManufacturerNamesAndID(const char* names, OSType manufacturerID);
    void DefinePlugInNamesAndVersion(const char* names, long version);
    void AddGestalt(long gestalt);

    // The host's sample rate in whole samples per second.
    long GetSampleRate() const { return mSampleRate.load(); }
    // A consistent snapshot of the host transport; lock-free.
    void GetTransport(RTASTransportState* state) const;
    RTASHostListener* GetHostListener() const { return mListener.load(); }
    bool MIDILogInWorks() const { return mMIDILogInWorks.load(); }
    bool MIDILogOutWorks() const { return mMIDILogOutWorks.load(); }

    OSType GetManufacturerID() const { return mManufacturerID; }
    // The effect type with this id, or null.
    CProcessType* FindProcessType(OSType typeID) const;

    // CProcessGroupInterface.
    ComponentResult Initialize() override;
    void HostGetGroupInfo(RTASGroupInfo* info) override;
    int HostGetNumEffectTypes() override;
    ComponentResult HostGetEffectTypeInfo(int index, RTASEffectTypeInfo* info) override;
    void HostSetSampleRate(long rate) override;
    void HostSetListener(RTASHostListener* listener) override;
    void HostSetTransport(const RTASTransportState& state) override;
    void HostSetMIDIConditions(bool logInWorks, bool logOutWorks) override;
    CProcessInterface* HostCreateProcess(OSType typeID) override;
    void HostDeleteProcess(CProcessInterface* process) override;
    void Destroy() override;

protected:
    // Takes ownership of a declared type.
    void AddProcessType(CProcessType* type);
    bool IsInitialized() const { return mInitialized; }
    void SetInitialized() { mInitialized = true; }

private:
    void DeleteAllProcesses();

    std::string mManufacturerName;
    OSType mManufacturerID = 0;
    std::string mPlugInNames;
    long mVersion = 0;
    std::vector<long> mGestalts;
    std::vector<CProcessType*> mTypes;
    bool mInitialized = false;

    std::mutex mProcessLock;
    std::vector<CEffectProcess*> mProcesses;

    std::atomic<long> mSampleRate{44100};
    std::atomic<RTASHostListener*> mListener{nullptr};
    std::atomic<bool> mMIDILogInWorks{true};
    std::atomic<bool> mMIDILogOutWorks{true};

    // Transport behind a sequence counter: odd while the host writes.
    std::mutex mTransportWriteLock;
    std::atomic<unsigned> mTransportSequence{0};
    std::atomic<double> mTempo{120.0};
    std::atomic<int32_t> mNumerator{4};
    std::atomic<int32_t> mDenominator{4};
    std::atomic<bool> mPlaying{false};
    std::atomic<int64_t> mSampleLocation{0};
};

// The bundle's group, set while it exists (the kit's global process-group pointer).
extern CProcessGroup* gProcessGroup;
