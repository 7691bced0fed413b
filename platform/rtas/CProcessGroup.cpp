/*
 * Collects the plug-in's declarations, copies them into fixed-size records for the host, and
 * creates and deletes processes on the host's request. Creation finds the declared type, calls its
 * creator, attaches the process to the group and runs EffectInit before the process is listed;
 * deletion unlists it first, then closes its view and frees it. The transport is shared through a
 * sequence counter, which writers raise before and after storing and readers compare around their
 * loads.
 */
#include "platform/rtas/CProcessGroup.h"

#include <algorithm>
#include <cstring>

#include "platform/rtas/CEffectProcess.h"
#include "platform/rtas/CEffectType.h"

CProcessGroup* gProcessGroup = nullptr;

namespace {

void copyText(const std::string& from, char* to, size_t size)
{
    // size counts the terminating zero and must be at least 1; callers pass the sizeof of a
    // record's array.
    size_t n = std::min(from.size(), size - 1);
    std::memcpy(to, from.data(), n);
    to[n] = 0;
}

}  // namespace

CProcessGroup::CProcessGroup()
{
    if (!gProcessGroup) gProcessGroup = this;
}

CProcessGroup::~CProcessGroup()
{
    // Processes go before the types, because each holds a pointer to the type it was created from.
    DeleteAllProcesses();
    for (CProcessType* type : mTypes) delete type;
    mTypes.clear();
    if (gProcessGroup == this) gProcessGroup = nullptr;
}

void CProcessGroup::DefineManufacturerNamesAndID(const char* names, OSType manufacturerID)
{
    mManufacturerName = names ? names : "";
    mManufacturerID = manufacturerID;
}

void CProcessGroup::DefinePlugInNamesAndVersion(const char* names, long version)
{
    mPlugInNames = names ? names : "";
    mVersion = version;
}

void CProcessGroup::AddGestalt(long gestalt) { mGestalts.push_back(gestalt); }

void CProcessGroup::GetTransport(RTASTransportState* state) const
{
    if (!state) return;
    for (;;) {
        // A snapshot counts only if the counter is even and unchanged around the loads. If it
        // reads 4 here and 6 at the end, a write ran in between and the fields may mix old and
        // new, so the loop tries again.
        unsigned before = mTransportSequence.load();
        if (before & 1u) continue;  // the host is writing
        state->tempo = mTempo.load();
        state->numerator = mNumerator.load();
        state->denominator = mDenominator.load();
        state->playing = mPlaying.load();
        state->sampleLocation = mSampleLocation.load();
        if (mTransportSequence.load() == before) return;
    }
}

CProcessType* CProcessGroup::FindProcessType(OSType typeID) const
{
    for (CProcessType* type : mTypes)
        if (type->GetTypeID() == typeID) return type;
    return nullptr;
}

void CProcessGroup::AddProcessType(CProcessType* type)
{
    if (type) mTypes.push_back(type);
}

ComponentResult CProcessGroup::Initialize()
{
    mInitialized = true;
    return kRTASNoError;
}

void CProcessGroup::HostGetGroupInfo(RTASGroupInfo* info)
{
    if (!info) return;
    *info = RTASGroupInfo();
    copyText(mManufacturerName, info->manufacturerName, sizeof info->manufacturerName);
    info->manufacturerID = mManufacturerID;
    copyText(mPlugInNames, info->plugInNames, sizeof info->plugInNames);
    info->version = mVersion;
    for (long g : mGestalts)
        if (info->numGestalts < kRTASMaxGestalts) info->gestalts[info->numGestalts++] = g;
}

int CProcessGroup::HostGetNumEffectTypes() { return static_cast<int>(mTypes.size()); }

ComponentResult CProcessGroup::HostGetEffectTypeInfo(int index, RTASEffectTypeInfo* info)
{
    if (!info || index < 0 || index >= HostGetNumEffectTypes()) return kRTASErrParam;
    *info = RTASEffectTypeInfo();
    CProcessType* type = mTypes[static_cast<size_t>(index)];
    info->typeID = type->GetTypeID();
    copyText(type->GetTypeNames(), info->names, sizeof info->names);
    auto* effectType = dynamic_cast<CEffectType*>(type);
    // A type that is not an effect type still succeeds, with the remaining fields left at their
    // defaults.
    if (!effectType) return kRTASNoError;
    info->plugInID = effectType->GetPlugInID();
    info->category = effectType->GetCategory();
    info->sampleRateSupport = effectType->GetSampleRateSupport();
    info->inputFormat = effectType->GetInputFormat();
    info->outputFormat = effectType->GetOutputFormat();
    info->auxFormat = effectType->GetAuxFormat();
    info->numInputs = RTASStemChannels(info->inputFormat);
    info->numOutputs = RTASStemChannels(info->outputFormat);
    for (long g : effectType->GetGestalts())
        if (info->numGestalts < kRTASMaxGestalts) info->gestalts[info->numGestalts++] = g;
    info->hasCreator = effectType->GetCreator() != nullptr;
    info->creatorData = effectType->GetCreatorData();
    for (int d : effectType->GetDeclarations())
        if (info->numDeclarations < kRTASMaxDeclarations)
            info->declarations[info->numDeclarations++] = d;
    return kRTASNoError;
}

void CProcessGroup::HostSetSampleRate(long rate) { mSampleRate.store(rate); }

void CProcessGroup::HostSetListener(RTASHostListener* listener) { mListener.store(listener); }

void CProcessGroup::HostSetTransport(const RTASTransportState& state)
{
    // Two writers at once would raise the counter twice and make it even in the middle of a write,
    // so they take turns.
    std::lock_guard<std::mutex> lock(mTransportWriteLock);
    mTransportSequence.fetch_add(1);
    mTempo.store(state.tempo);
    mNumerator.store(state.numerator);
    mDenominator.store(state.denominator);
    mPlaying.store(state.playing);
    mSampleLocation.store(state.sampleLocation);
    mTransportSequence.fetch_add(1);
}

void CProcessGroup::HostSetMIDIConditions(bool logInWorks, bool logOutWorks)
{
    mMIDILogInWorks.store(logInWorks);
    mMIDILogOutWorks.store(logOutWorks);
}

CProcessInterface* CProcessGroup::HostCreateProcess(OSType typeID)
{
    // An unknown id gives null, and dynamic_cast of null is null, so one test covers it and a type
    // that is not an effect type.
    auto* type = dynamic_cast<CEffectType*>(FindProcessType(typeID));
    if (!type || !type->GetCreator()) return nullptr;
    CEffectProcess* process = nullptr;
    try {
        process = type->GetCreator()();
    } catch (...) {
        return nullptr;
    }
    if (!process) return nullptr;
    // Attached before EffectInit so that EffectInit can already reach the group, its sample rate
    // and the listener.
    process->AttachToKit(this, type);
    try {
        if (process->EffectInit() != kRTASNoError) {
            delete process;
            return nullptr;
        }
    } catch (...) {
        delete process;
        return nullptr;
    }
    // Listed only after EffectInit succeeds, so the failure paths above can delete the process
    // without touching the list.
    std::lock_guard<std::mutex> lock(mProcessLock);
    mProcesses.push_back(process);
    return process;
}

void CProcessGroup::HostDeleteProcess(CProcessInterface* process)
{
    CEffectProcess* found = nullptr;
    {
        std::lock_guard<std::mutex> lock(mProcessLock);
        for (auto it = mProcesses.begin(); it != mProcesses.end(); ++it) {
            // The pointer is only compared, not dereferenced, so one that is not in the list has
            // no effect.
            if (static_cast<CProcessInterface*>(*it) == process) {
                found = *it;
                mProcesses.erase(it);
                break;
            }
        }
    }
    if (!found) return;
    found->CloseViewForDeletion();
    delete found;
}

void CProcessGroup::DeleteAllProcesses()
{
    std::vector<CEffectProcess*> processes;
    {
        std::lock_guard<std::mutex> lock(mProcessLock);
        processes.swap(mProcesses);
    }
    for (CEffectProcess* p : processes) {
        p->CloseViewForDeletion();
        delete p;
    }
}

// Needs a group made with new; no member may be used after it.
void CProcessGroup::Destroy() { delete this; }
