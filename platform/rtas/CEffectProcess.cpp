/*
 * Carries the host's chunk and view requests to the overridable methods of a process, checking
 * arguments before the call and chunk sizes after it. A chunk request looks its id up in mChunks,
 * then goes to GetChunkSize, GetChunk or SetChunk, whose base versions refuse. Opening makes the
 * view if there is none and passes on the window port; closing clears the port and then deletes
 * the view. Type and group are looked up at each call, and without them channel counts and header
 * ids are 0.
 */
#include "platform/rtas/CEffectProcess.h"

#include <cstring>
#include <vector>

#include "platform/rtas/CCustomView.h"
#include "platform/rtas/CEffectType.h"
#include "platform/rtas/CProcessGroup.h"

CEffectProcess::~CEffectProcess()
{
    delete mView;
}

void CEffectProcess::RenderAudio(float**, float**, long) {}

ComponentResult CEffectProcess::GetChunkSize(unsigned long, long*)
{
    return kRTASErrUnknownChunk;
}

ComponentResult CEffectProcess::GetChunk(unsigned long, SFicPlugInChunk*)
{
    return kRTASErrUnknownChunk;
}

ComponentResult CEffectProcess::SetChunk(unsigned long, SFicPlugInChunk*)
{
    return kRTASErrUnknownChunk;
}

void CEffectProcess::AddChunk(OSType chunkID, const char* description, long flags)
{
    // The first registration of an id wins; a repeat leaves its description and flags unchanged.
    if (HasChunk(chunkID)) return;
    mChunks.push_back({chunkID, description ? description : "", flags});
}

bool CEffectProcess::HasChunk(OSType chunkID) const { return FindChunk(chunkID) != nullptr; }

const CEffectProcess::ChunkEntry* CEffectProcess::FindChunk(OSType id) const
{
    for (const ChunkEntry& e : mChunks)
        if (e.id == id) return &e;
    return nullptr;
}

int CEffectProcess::HostGetNumInputs()
{
    auto* type = dynamic_cast<CEffectType*>(GetProcessType());
    return type ? RTASStemChannels(type->GetInputFormat()) : 0;
}

int CEffectProcess::HostGetNumOutputs()
{
    auto* type = dynamic_cast<CEffectType*>(GetProcessType());
    return type ? RTASStemChannels(type->GetOutputFormat()) : 0;
}

ComponentResult CEffectProcess::HostGetChunkInfo(int index, OSType* id, char* description,
                                                 int descriptionSize)
{
    if (index < 0 || index >= HostGetNumChunks()) return kRTASErrParam;
    const ChunkEntry& e = mChunks[static_cast<size_t>(index)];
    if (id) *id = e.id;
    if (description && descriptionSize > 0) {
        size_t n = e.description.size();
        if (n > static_cast<size_t>(descriptionSize - 1)) n = static_cast<size_t>(descriptionSize - 1);
        std::memcpy(description, e.description.data(), n);
        description[n] = 0;
    }
    return kRTASNoError;
}

ComponentResult CEffectProcess::HostGetChunkSize(OSType id, long* size)
{
    if (!size) return kRTASErrParam;
    if (!FindChunk(id)) return kRTASErrUnknownChunk;
    long answer = 0;
    ComponentResult result = GetChunkSize(id, &answer);
    if (result != kRTASNoError) return result;
    // The answer counts the header, so a chunk without payload must still report
    // kRTASChunkHeaderSize. On failure the caller's size is left untouched.
    if (answer < kRTASChunkHeaderSize || answer > kMaxChunkSize) return kRTASErrParam;
    *size = answer;
    return kRTASNoError;
}

void CEffectProcess::FillChunkHeader(const ChunkEntry& entry, SFicPlugInChunk* chunk) const
{
    chunk->fVersion = 1;
    chunk->fManufacturerID = GetProcessGroup() ? GetProcessGroup()->GetManufacturerID() : 0;
    auto* type = dynamic_cast<CEffectType*>(GetProcessType());
    chunk->fProductID = type ? type->GetTypeID() : 0;
    chunk->fPlugInID = type ? type->GetPlugInID() : 0;
    chunk->fChunkID = entry.id;
    // Clearing the whole field first keeps the name terminated and leaves no stale bytes behind
    // it, since at most one character less than the field holds is copied.
    std::memset(chunk->fName, 0, sizeof chunk->fName);
    size_t n = entry.description.size();
    if (n > sizeof chunk->fName - 1) n = sizeof chunk->fName - 1;
    std::memcpy(chunk->fName, entry.description.data(), n);
}

ComponentResult CEffectProcess::HostGetChunk(OSType id, SFicPlugInChunk* chunk, long capacity)
{
    if (!chunk || capacity < kRTASChunkHeaderSize || capacity > kMaxChunkSize)
        return kRTASErrParam;
    const ChunkEntry* entry = FindChunk(id);
    if (!entry) return kRTASErrUnknownChunk;
    // fSize takes the available room in to GetChunk and brings the used size back; a process that
    // leaves it alone reports the full capacity.
    chunk->fSize = static_cast<int32_t>(capacity);
    FillChunkHeader(*entry, chunk);
    ComponentResult result = GetChunk(id, chunk);
    if (result != kRTASNoError) return result;
    if (chunk->fSize < kRTASChunkHeaderSize || chunk->fSize > capacity) return kRTASErrChunkTooSmall;
    FillChunkHeader(*entry, chunk);  // the process leaves the header alone; keep it whole
    return kRTASNoError;
}

ComponentResult CEffectProcess::HostSetChunk(OSType id, const void* record, long length)
{
    if (!record || length < static_cast<long>(sizeof(int32_t)) || length > kMaxChunkSize)
        return kRTASErrParam;
    int32_t sizeWord = 0;
    // Copied with memcpy because record may not be aligned for an int32_t. This first word must
    // equal length, so a truncated or padded record is refused.
    std::memcpy(&sizeWord, record, sizeof sizeWord);
    if (sizeWord != length) return kRTASErrParam;
    if (!FindChunk(id)) return kRTASErrUnknownChunk;
    // A private, suitably aligned copy that is never shorter than the header, so that a
    // process reading header fields of a short record reads zeros, not past the end.
    size_t bytes = static_cast<size_t>(length) < sizeof(SFicPlugInChunk)
                       ? sizeof(SFicPlugInChunk)
                       : static_cast<size_t>(length);
    // Rounds up to whole 8-byte words: 1001 bytes need (1001 + 7) / 8 = 126 words, or 1008 bytes.
    // The buffer is freed on return, so SetChunk must not keep the pointer.
    std::vector<uint64_t> storage((bytes + 7) / 8, 0);
    std::memcpy(storage.data(), record, static_cast<size_t>(length));
    return SetChunk(id, reinterpret_cast<SFicPlugInChunk*>(storage.data()));
}

ComponentResult CEffectProcess::HostOpenView(GrafPtr port)
{
    if (!mView) mView = CreateCPlugInView();
    mViewOpen = true;
    SetViewPort(port);
    return kRTASNoError;
}

ComponentResult CEffectProcess::HostGetViewRect(Rect* rect)
{
    if (!rect) return kRTASErrParam;
    GetViewRect(rect);
    return kRTASNoError;
}

ComponentResult CEffectProcess::HostDrawView(Rect* rect)
{
    auto* custom = dynamic_cast<CCustomView*>(mView);
    if (!custom) return kRTASErrNotSupported;
    custom->Draw(rect);
    return kRTASNoError;
}

ComponentResult CEffectProcess::HostIdle()
{
    DoTokenIdle();
    return kRTASNoError;
}

ComponentResult CEffectProcess::HostCloseView()
{
    // The port is cleared while the view still exists, so an override of SetViewPort can still use
    // it. mViewOpen keeps a repeated close from sending a second null port.
    if (mViewOpen) SetViewPort(nullptr);
    mViewOpen = false;
    delete mView;
    mView = nullptr;
    return kRTASNoError;
}

// Must run before destruction starts: inside ~CEffectProcess the virtual SetViewPort call would no
// longer reach a derived class's override.
void CEffectProcess::CloseViewForDeletion()
{
    HostCloseView();
}
