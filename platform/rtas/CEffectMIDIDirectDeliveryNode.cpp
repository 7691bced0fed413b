/*
 * Ties one MIDI callback to a world: construction registers the node, Initialize opens delivery by
 * storing a positive channel count, and Receive passes a message on while that count is positive.
 * The count is atomic because delivery may come on another thread than the one that sets it.
 * Destruction closes this gate and then detaches.
 */
#include "platform/rtas/CEffectMIDIDirectDeliveryNode.h"

#include "platform/rtas/CMIDIWorld.h"

CEffectMIDIDirectDeliveryNode::CEffectMIDIDirectDeliveryNode(CMIDIWorld* world, long port,
                                                             DirectMidiCallback callback,
                                                             unsigned long reference,
                                                             long nodeType, const char* name)
    : mWorld(world),
      mPort(port),
      mCallback(callback),
      mReference(reference),
      mNodeType(nodeType),
      mName(name ? name : "")
{
    if (world) mInWorld = world->Add(this);
}

CEffectMIDIDirectDeliveryNode::~CEffectMIDIDirectDeliveryNode()
{
    // Closing the gate first makes a Receive that starts before Detach has finished return false.
    mChannels.store(0);
    if (CMIDIWorld* world = mWorld.load()) world->Detach(this);
}

ComponentResult CEffectMIDIDirectDeliveryNode::Initialize(long channels, long flags)
{
    if (!mWorld.load() || !mCallback || !mInWorld) return kRTASErrParam;
    mFlags = flags;
    mChannels.store(channels > 0 ? channels : 0);
    return kRTASNoError;
}

bool CEffectMIDIDirectDeliveryNode::Receive(char kind, const DirectMidiPacket& packet)
{
    if (mChannels.load() <= 0 || !mCallback) return false;
    DirectMidiPacket copy = packet;  // the callback may scribble on its packet
    mCallback(kind, &copy, mReference);
    return true;
}
