// The project chunk as the host hands it back to an RTAS process: a record with the 56-byte
// chunk header and the plug-in state behind it, for the process's state chunk 'qlv2'. The
// input is the record after its size word; the size word is the record's length (the kit
// refuses any other before the process sees it), so every input reaches the adapter.
#include "QLLib/presets/QLPresetDescription.h"
#include "fuzz/FuzzEdits.h"
#include "fuzz/FuzzSupport.h"
#include "host/rtas/QLRTASWrapperGroup.h"
#include "host/rtas/QLRTASWrapperProcess.h"

namespace {

constexpr OSType kStereo = RTASFourCC("QLSt");
constexpr OSType kState = RTASFourCC("qlv2");

struct Holder {
    QLRTASWrapperGroup* group = nullptr;
    QLRTASWrapperProcess* process = nullptr;
    std::vector<uint8_t> fresh;  // the object's state as made
    Holder()
    {
        vyr2fuzz::sandbox();
        group = new QLRTASWrapperGroup;
        group->HostSetSampleRate(44100);
        group->Initialize();
        CProcessInterface* p = group->HostCreateProcess(kStereo);
        process = p ? dynamic_cast<QLRTASWrapperProcess*>(p) : nullptr;
        if (!process || !process->client)
            std::abort();
        void* data = nullptr;
        const VstInt32 n = process->client->getChunk(&data);
        const uint8_t* b = static_cast<const uint8_t*>(data);
        fresh.assign(b, b + (n > 0 ? n : 0));
    }
    ~Holder() { group->Destroy(); }
    void reset()
    {
        std::vector<uint8_t> copy = fresh;
        process->client->setChunk(copy.data(), (VstInt32)copy.size());
    }
};

Holder& holder()
{
    static Holder h;
    return h;
}

// The record the process gives the host for its state chunk.
std::vector<uint8_t> record(QLRTASWrapperProcess* p)
{
    long size = 0;
    if (p->HostGetChunkSize(kState, &size) != kRTASNoError)
        return {};
    std::vector<uint64_t> storage(((size_t)size + 7) / 8, 0);
    auto* r = reinterpret_cast<SFicPlugInChunk*>(storage.data());
    if (p->HostGetChunk(kState, r, size) != kRTASNoError)
        return {};
    const uint8_t* b = reinterpret_cast<const uint8_t*>(storage.data());
    return std::vector<uint8_t>(b, b + r->fSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Holder& h = holder();
    h.reset();
    if (size > 16u * 1024u * 1024u)
        return 0;
    std::vector<uint8_t> r;
    vyr2fuzz::appendWord(r, (uint32_t)(size + 4));
    r.insert(r.end(), data, data + size);
    h.process->HostSetChunk(kState, r.data(), (long)r.size());
    record(h.process);
    vyr2fuzz::forgetBoxes();
    return 0;
}

extern "C" int VYR2FuzzSeeds(const char* dir)
{
    Holder& h = holder();
    h.reset();
    bool ok = true;
    std::vector<uint8_t> r = record(h.process);
    ok &= r.size() > 56;
    ok &= vyr2fuzz::writeSeed(dir, "seed-fresh", std::vector<uint8_t>(r.begin() + 4, r.end()));
    vyr2fuzz::editPlugin(*h.process->client, 13);
    r = record(h.process);
    ok &= vyr2fuzz::writeSeed(dir, "seed-edited", std::vector<uint8_t>(r.begin() + 4, r.end()));
    // A record with the header only: nothing stored.
    ok &= vyr2fuzz::writeSeed(dir, "seed-header-only", std::vector<uint8_t>(r.begin() + 4, r.begin() + 56));
    h.reset();
    return ok ? 1 : 0;
}
