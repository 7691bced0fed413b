/*
 * Loads one plug-in bundle, drives its group and collects the requests the plug-in makes. load has
 * to succeed first: until then the queries come back empty and createInstance fails. Ownership of
 * the bundle is shared with the instances created, so whichever owner lets go last unloads it.
 * Requests come in through the listener overrides, which all append to one mutex-guarded list that
 * callers read as a copy.
 */
#include "platform/rtas/RTASHost.h"

#include <dlfcn.h>

#include "platform/rtas/RTASHostInstance.h"

RTASBundle::~RTASBundle()
{
    // Destroy runs code that lives in the bundle, so it has to come before dlclose.
    if (mGroup) mGroup->Destroy();
    if (mHandle) dlclose(mHandle);
}

RTASHost::RTASHost() = default;

RTASHost::~RTASHost()
{
    // Instances may outlive the host; they keep the bundle, but nobody listens any more.
    if (mBundle) mBundle->group()->HostSetListener(nullptr);
}

// Each failure returns before mBundle is assigned, so a host that fails its first load stays
// unloaded and can try again.
bool RTASHost::load(const std::string& path, std::string* error)
{
    std::string ignored;
    if (!error) error = &ignored;
    if (mBundle) {
        *error = "a bundle is already loaded";
        return false;
    }
    // RTLD_NOW makes unresolved functions fail here instead of at a later call; RTLD_LOCAL keeps
    // the bundle's symbols from resolving references in libraries loaded after it.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        *error = "cannot load the plug-in bundle " + path + ": " + (reason ? reason : "unknown");
        return false;
    }
    auto entry = reinterpret_cast<RTASEntryProc>(dlsym(handle, kRTASEntryName));
    if (!entry) {
        // No RTASBundle owns the handle yet, so this path closes it by hand.
        dlclose(handle);
        *error = path + " is not a plug-in bundle: it has no entry " + kRTASEntryName;
        return false;
    }
    CProcessGroupInterface* group = entry();
    if (!group) {
        dlclose(handle);
        *error = "the plug-in bundle " + path + " made no plug-in group";
        return false;
    }
    auto bundle = std::make_shared<RTASBundle>(handle, group);
    // Rate and listener are set before Initialize, so they are in place while the plug-in declares
    // its effect types.
    group->HostSetSampleRate(mSampleRate);
    group->HostSetListener(this);
    if (group->Initialize() != kRTASNoError) {
        group->HostSetListener(nullptr);
        *error = "the plug-in group of " + path + " failed to initialise";
        return false;  // the bundle unloads with `bundle`
    }
    mBundle = std::move(bundle);
    return true;
}

RTASGroupInfo RTASHost::groupInfo() const
{
    RTASGroupInfo info = {};
    if (mBundle) mBundle->group()->HostGetGroupInfo(&info);
    return info;
}

std::vector<RTASEffectTypeInfo> RTASHost::effectTypes() const
{
    std::vector<RTASEffectTypeInfo> types;
    if (!mBundle) return types;
    int n = mBundle->group()->HostGetNumEffectTypes();
    for (int i = 0; i < n; ++i) {
        RTASEffectTypeInfo info = {};
        // An entry that fails is skipped, so a position in the result can differ from the
        // plug-in's own index.
        if (mBundle->group()->HostGetEffectTypeInfo(i, &info) == kRTASNoError)
            types.push_back(info);
    }
    return types;
}

void RTASHost::setSampleRate(long rate)
{
    // Kept even without a bundle, because load passes it to the group.
    mSampleRate = rate;
    if (mBundle) mBundle->group()->HostSetSampleRate(rate);
}

void RTASHost::setTransport(const RTASTransportState& state)
{
    if (mBundle) mBundle->group()->HostSetTransport(state);
}

void RTASHost::setMIDIConditions(bool logInWorks, bool logOutWorks)
{
    if (mBundle) mBundle->group()->HostSetMIDIConditions(logInWorks, logOutWorks);
}

std::unique_ptr<RTASHostInstance> RTASHost::createInstance(OSType typeID, std::string* error)
{
    std::string ignored;
    if (!error) error = &ignored;
    if (!mBundle) {
        *error = "no plug-in bundle is loaded";
        return nullptr;
    }
    bool known = false;
    for (const RTASEffectTypeInfo& t : effectTypes()) known = known || t.typeID == typeID;
    if (!known) {
        *error = "the plug-in offers no effect type '" + RTASHostInstance::fourCC(typeID) + "'";
        return nullptr;
    }
    CProcessInterface* process = mBundle->group()->HostCreateProcess(typeID);
    if (!process) {
        *error = "the plug-in could not create a process of type '" +
                 RTASHostInstance::fourCC(typeID) + "'";
        return nullptr;
    }
    // std::make_unique could not reach the private constructor; RTASHost can, as a friend.
    return std::unique_ptr<RTASHostInstance>(new RTASHostInstance(mBundle, process));
}

std::vector<RTASHostRequest> RTASHost::requests() const
{
    std::lock_guard<std::mutex> lock(mRequestLock);
    return mRequests;
}

void RTASHost::clearRequests()
{
    std::lock_guard<std::mutex> lock(mRequestLock);
    mRequests.clear();
}

void RTASHost::record(const RTASHostRequest& request)
{
    std::lock_guard<std::mutex> lock(mRequestLock);
    mRequests.push_back(request);
}

void RTASHost::ControlAutomated(CProcessInterface* process, long control, long value)
{
    record({RTASHostRequest::Automate, process, control, value});
}

void RTASHost::ControlTouched(CProcessInterface* process, long control)
{
    record({RTASHostRequest::Touch, process, control, 0});
}

void RTASHost::ControlReleased(CProcessInterface* process, long control)
{
    record({RTASHostRequest::Release, process, control, 0});
}
