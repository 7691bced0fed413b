/*
 * Connects a process to its CMIDIWorld: logging in and out asks the group first, host messages are
 * packed and delivered to the world, and the node names are offered as a chunk. GetChunkSize and
 * GetChunk both rebuild mMidiChunkData, so each answer reflects the nodes present at that call.
 * SetChunk walks a record to check its lengths and changes nothing in the process. Without a
 * group, login and logout succeed.
 */
#include "platform/rtas/CEffectProcessMIDI.h"

#include <cstring>

#include "platform/rtas/CEffectMIDIDirectDeliveryNode.h"
#include "platform/rtas/CProcessGroup.h"

namespace {

void putWord(std::vector<unsigned char>& out, uint32_t v)
{
    // Least significant byte first, whatever the processor's own order: 0x0102 becomes 02 01 00
    // 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

uint32_t getWord(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

CEffectProcessMIDI::CEffectProcessMIDI() : mWorld(gProcessGroup)
{
    AddChunk(kRTASMIDIChunkID, "MIDI node names", 0);
}

CEffectProcessMIDI::~CEffectProcessMIDI()
{
    mWorld.DetachAll();
}

ComponentResult CEffectProcessMIDI::MIDILogIn()
{
    CProcessGroup* group = mWorld.GetProcessGroup();
    if (group && !group->MIDILogInWorks()) return kRTASErrMIDIUnavailable;
    mLoggedIn = true;
    return kRTASNoError;
}

ComponentResult CEffectProcessMIDI::MIDILogOut()
{
    CProcessGroup* group = mWorld.GetProcessGroup();
    if (group && !group->MIDILogOutWorks()) return kRTASErrMIDIUnavailable;
    mWorld.DetachAll();
    mLoggedIn = false;
    return kRTASNoError;
}

void CEffectProcessMIDI::ReleaseMIDI()
{
    mWorld.DetachAll();
}

void CEffectProcessMIDI::BuildMidiChunkData()
{
    // Payload: node count, then per node its name length and name bytes (words little-endian).
    CEffectMIDIDirectDeliveryNode* nodes[CMIDIWorld::kMaxNodes];
    int n = mWorld.GetNodes(nodes, CMIDIWorld::kMaxNodes);
    // One node named "In 1" gives the words 1 and 4 followed by four name bytes, 12 bytes in all;
    // no nodes gives just the word 0.
    mMidiChunkData.clear();
    putWord(mMidiChunkData, static_cast<uint32_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::string& name = nodes[i]->GetName();
        putWord(mMidiChunkData, static_cast<uint32_t>(name.size()));
        mMidiChunkData.insert(mMidiChunkData.end(), name.begin(), name.end());
    }
}

ComponentResult CEffectProcessMIDI::GetChunkSize(unsigned long chunkID, long* size)
{
    if (chunkID != kRTASMIDIChunkID) return CEffectProcess::GetChunkSize(chunkID, size);
    if (!size) return kRTASErrParam;
    BuildMidiChunkData();
    *size = kRTASChunkHeaderSize + static_cast<long>(mMidiChunkData.size());
    return kRTASNoError;
}

ComponentResult CEffectProcessMIDI::GetChunk(unsigned long chunkID, SFicPlugInChunk* chunk)
{
    if (chunkID != kRTASMIDIChunkID) return CEffectProcess::GetChunk(chunkID, chunk);
    if (!chunk) return kRTASErrParam;
    BuildMidiChunkData();
    long total = kRTASChunkHeaderSize + static_cast<long>(mMidiChunkData.size());
    // On entry fSize is the room available. It is checked against a fresh total because nodes
    // added since GetChunkSize can make the payload longer.
    if (chunk->fSize < total) return kRTASErrChunkTooSmall;
    std::memcpy(chunk->fData, mMidiChunkData.data(), mMidiChunkData.size());
    chunk->fSize = static_cast<int32_t>(total);
    return kRTASNoError;
}

ComponentResult CEffectProcessMIDI::SetChunk(unsigned long chunkID, SFicPlugInChunk* chunk)
{
    if (chunkID != kRTASMIDIChunkID) return CEffectProcess::SetChunk(chunkID, chunk);
    // The extra 4 bytes are the node count, which must be present before getWord reads it.
    if (!chunk || chunk->fSize < kRTASChunkHeaderSize + 4) return kRTASErrParam;
    // Node connections are the host's; the kit only checks that the record reads whole.
    long remaining = chunk->fSize - kRTASChunkHeaderSize;
    const unsigned char* p = chunk->fData;
    uint32_t count = getWord(p);
    p += 4;
    remaining -= 4;
    for (uint32_t i = 0; i < count; ++i) {
        if (remaining < 4) return kRTASErrParam;
        uint32_t length = getWord(p);
        p += 4;
        remaining -= 4;
        // Comparing before p moves keeps it inside the record. remaining is at least 0 here, so
        // the cast cannot turn a negative value into a huge one. Bytes left over after the last
        // name are accepted.
        if (length > static_cast<uint32_t>(remaining)) return kRTASErrParam;
        p += length;
        remaining -= static_cast<long>(length);
    }
    return kRTASNoError;
}

int CEffectProcessMIDI::HostDeliverMIDI(char kind, const unsigned char* bytes, int length)
{
    if (!bytes || length < 1 || length > 3) return 0;
    // Starts zeroed, so the data bytes beyond a short message read as 0.
    DirectMidiPacket packet = {};
    packet.mLength = static_cast<uint32_t>(length);
    std::memcpy(packet.mData, bytes, static_cast<size_t>(length));
    return mWorld.Deliver(kind, packet);
}
