// The project chunk 'qlv2': the plug-in object's state chunk behind the host's 56-byte
// chunk header. Other chunk ids (the kit's own MIDI chunk) go to the kit unchanged.
#include <cstring>

#include "host/rtas/QLRTASWrapperProcess.h"

namespace {

// The plug-in object's bank chunk: its size in bytes (0 for none) and where it lies; the
// bytes belong to the object and stay valid until its next get-chunk.
long long askStateChunk(AEffect* effect, void** data)
{
    *data = nullptr;
    if (!effect) return 0;
    const VstIntPtr n = effect->dispatcher(effect, effGetChunk, 0, 0, data, 0.0f);
    return n > 0 && *data ? static_cast<long long>(n) : 0;
}

}  // namespace

ComponentResult QLRTASWrapperProcess::GetChunkSize(unsigned long id, long* size)
{
    if (id != chunkID) return CEffectProcessMIDI::GetChunkSize(id, size);
    if (!size) return kRTASErrParam;
    void* data = nullptr;
    *size = static_cast<long>(askStateChunk(effect, &data) + kRTASChunkHeaderSize);
    return kRTASNoError;
}

ComponentResult QLRTASWrapperProcess::GetChunk(unsigned long id, SFicPlugInChunk* chunk)
{
    if (id != chunkID) return CEffectProcessMIDI::GetChunk(id, chunk);
    if (!chunk) return kRTASErrParam;
    // A fresh serialisation; it is written only when it fits the record the host made from
    // the size it asked before (a state that grew in between is refused, never overrun).
    const long long room = chunk->fSize;
    void* data = nullptr;
    const long long n = askStateChunk(effect, &data);
    if (n == 0) return CEffectProcessMIDI::GetChunk(id, chunk);
    if (n + kRTASChunkHeaderSize > room) return kRTASErrChunkTooSmall;
    std::memcpy(chunk->fData, data, static_cast<size_t>(n));
    chunk->fSize = static_cast<int32_t>(n + kRTASChunkHeaderSize);
    return kRTASNoError;
}

ComponentResult QLRTASWrapperProcess::SetChunk(unsigned long id, SFicPlugInChunk* chunk)
{
    if (id != chunkID) return CEffectProcessMIDI::SetChunk(id, chunk);
    // A record shorter than its own header holds no state and cannot be read.
    if (!chunk || chunk->fSize < kRTASChunkHeaderSize) return kRTASErrParam;
    if (chunk->fSize == kRTASChunkHeaderSize) return kRTASNoError;  // nothing stored
    if (effect)
        effect->dispatcher(effect, effSetChunk, 0, chunk->fSize - kRTASChunkHeaderSize,
                           chunk->fData, 0.0f);
    return kRTASNoError;
}
