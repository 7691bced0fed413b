#pragma once
// A MIDI input of a process whose messages the host delivers straight to a callback, one
// message per call, on whatever thread it delivers from (possibly while the process renders
// on another processor). The node joins its process's MIDI world when made and receives
// once it is initialised with at least one channel.
//
// Deleting the node detaches it first and waits for a callback under way, so after `delete`
// no callback with its reference value can run: a process deletes its nodes (or calls
// ReleaseMIDI) before it frees what its callback touches, whatever MIDILogOut answered.
#include <atomic>
#include <string>

#include "platform/rtas/RTASTypes.h"

class CMIDIWorld;

class CEffectMIDIDirectDeliveryNode {
public:
    // `port` and `nodeType` are kept as given; `name` is copied (null: empty).
    CEffectMIDIDirectDeliveryNode(CMIDIWorld* world, long port, DirectMidiCallback callback,
                                  unsigned long reference, long nodeType, const char* name);
    virtual ~CEffectMIDIDirectDeliveryNode();
    CEffectMIDIDirectDeliveryNode(const CEffectMIDIDirectDeliveryNode&) = delete;
    CEffectMIDIDirectDeliveryNode& operator=(const CEffectMIDIDirectDeliveryNode&) = delete;

    // Starts delivery for `channels` channels (0 stops it); `flags` is kept as given.
    // Answers kRTASErrParam without a world or callback, or when the world was full.
    ComponentResult Initialize(long channels, long flags);

    const std::string& GetName() const { return mName; }
    long GetChannels() const { return mChannels.load(); }
    bool IsInWorld() const { return mInWorld; }

    // Kit: one delivery. Answers whether the callback ran.
    bool Receive(char kind, const DirectMidiPacket& packet);
    // Kit: the world is being destroyed.
    void WorldGone() { mWorld.store(nullptr); }

private:
    std::atomic<CMIDIWorld*> mWorld;
    long mPort;
    DirectMidiCallback mCallback;
    unsigned long mReference;
    long mNodeType;
    std::string mName;
    bool mInWorld = false;
    std::atomic<long> mChannels{0};
    long mFlags = 0;
};
