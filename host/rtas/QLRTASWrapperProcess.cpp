// Construction and teardown of an adapter process, and the process-wide registry through
// which the host callback finds the process of a calling plug-in object.
#include "host/rtas/QLRTASWrapperProcess.h"

#include <mutex>
#include <new>

#include "QLLib/foundation/QLLIB.h"
#include "host/rtas/QLHostConfiguration.h"
#include "platform/rtas/CEffectMIDIDirectDeliveryNode.h"
#include "platform/rtas/CEffectMIDITransport.h"
#include "platform/rtas/CProcessGroup.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace {

// The registry: slot i pairs a process with its effect record. Slots never move and the
// arrays are never reallocated, so the host callback can scan them on any thread while
// processes come and go on another. A slot is published by writing its effect record last
// and withdrawn by clearing its effect record first; a reader that finds a record checks
// it again after reading the process.
constexpr int kMaxInstances = 1024;
std::atomic<QLRTASWrapperProcess*> classlist2[kMaxInstances];
std::atomic<AEffect*> identlist2[kMaxInstances];
std::atomic<int> instancecounter2{0};
// One past the highest slot ever used: how far a reader scans.
std::atomic<int> registryEnd{0};
// Writers (construction and destruction, possibly on several UI threads) take turns.
std::mutex registryWriteLock;

bool registerProcess(QLRTASWrapperProcess* process, AEffect* effect)
{
    std::lock_guard<std::mutex> lock(registryWriteLock);
    for (int i = 0; i < kMaxInstances; ++i) {
        if (classlist2[i].load() || identlist2[i].load()) continue;
        classlist2[i].store(process);
        identlist2[i].store(effect);
        if (i >= registryEnd.load()) registryEnd.store(i + 1);
        instancecounter2.fetch_add(1);
        return true;
    }
    return false;
}

void unregisterProcess(QLRTASWrapperProcess* process)
{
    std::lock_guard<std::mutex> lock(registryWriteLock);
    if (instancecounter2.load() < 1) return;
    const int end = registryEnd.load();
    for (int i = 0; i < end; ++i) {
        if (classlist2[i].load() != process) continue;
        identlist2[i].store(nullptr);
        classlist2[i].store(nullptr);
        instancecounter2.fetch_sub(1);
        return;
    }
}

constexpr char kProductName[] = "VYR2";
constexpr char kLibraryVersionText[] = "1.0.0.000";
constexpr int kPresetVersion = 4;

}  // namespace

QLRTASWrapperProcess* QLRTASWrapperProcess::findRegistered(const AEffect* effect)
{
    if (!effect || instancecounter2.load() <= 0) return nullptr;
    const int end = registryEnd.load();
    for (int i = 0; i < end; ++i) {
        if (identlist2[i].load() != effect) continue;
        QLRTASWrapperProcess* process = classlist2[i].load();
        if (process && identlist2[i].load() == effect) return process;
    }
    return nullptr;
}

int QLRTASWrapperProcess::registeredCount() { return instancecounter2.load(); }

QLRTASWrapperProcess::QLRTASWrapperProcess(bool stereo)
{
    chunkID = RTASFourCC("qlv2");
    bypass.store(0);
    AddChunk(chunkID, "Quarnelight Audio Plugin Data", -152);
    isStereo = stereo ? 1 : 0;

    QLAppData data = {kLibraryVersionText, kPresetVersion, kProductName};
    QLLIB::init(data, 1, true);
    setQLConfiguration(false, true);

    // The plug-in object places itself on a 32-byte boundary and frees its block again
    // when its constructor throws.
    client = new QLZarOvodiv(ZarOvodivCallback, false);
    effect = client->getAeffect();

    if (!registerProcess(this, effect)) {
        client->close();
        delete client;
        client = nullptr;
        effect = nullptr;
        throw std::bad_alloc();
    }

    const long rate = gProcessGroup ? gProcessGroup->GetSampleRate() : 44100;
    timeInfo = VstTimeInfo();
    timeInfo.sampleRate = static_cast<double>(rate);
    timeInfo.tempo = 120.0;
    timeInfo.barStartPos = 0.0;

    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
}

QLRTASWrapperProcess::~QLRTASWrapperProcess()
{
    unregisterProcess(this);

    if (client) {
        client->close();
        delete client;
        client = nullptr;
        effect = nullptr;
    }

    QLLIB::deinit();

    // The MIDI input's callback writes into the event buffers of this object. Whatever the
    // host answers to the log-out, the node is detached (ReleaseMIDI waits for a callback
    // under way) before anything it touches is freed, and the MIDI objects are freed too.
    MIDILogOut();
    ReleaseMIDI();
    delete midiTransport;
    midiTransport = nullptr;
    delete midiInputNode;
    midiInputNode = nullptr;
    delete midiOutputNode;
    midiOutputNode = nullptr;
    // The event buffers are freed with the members.
}
