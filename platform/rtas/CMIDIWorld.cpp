/*
 * Passes MIDI packets to a fixed array of atomic node slots without taking a lock. Deliver raises
 * an in-flight count before it reads the slots and lowers it after its last call into a node,
 * while the detaching paths empty slots first and then spin until the count is zero. Detaching
 * from inside a Receive call would therefore wait on its own delivery and not return.
 */
#include "platform/rtas/CMIDIWorld.h"

#include <thread>

#include "platform/rtas/CEffectMIDIDirectDeliveryNode.h"

CMIDIWorld::CMIDIWorld(CProcessGroup* group) : mGroup(group)
{
    for (auto& slot : mNodes) slot.store(nullptr);
}

CMIDIWorld::~CMIDIWorld()
{
    for (auto& slot : mNodes) {
        CEffectMIDIDirectDeliveryNode* node = slot.exchange(nullptr);
        if (node) node->WorldGone();
    }
    WaitForDeliveries();
}

bool CMIDIWorld::Add(CEffectMIDIDirectDeliveryNode* node)
{
    if (!node) return false;
    for (auto& slot : mNodes) {
        CEffectMIDIDirectDeliveryNode* expected = nullptr;
        if (slot.compare_exchange_strong(expected, node)) return true;
    }
    return false;
}

void CMIDIWorld::Detach(CEffectMIDIDirectDeliveryNode* node)
{
    if (!node) return;
    for (auto& slot : mNodes) {
        // Reset for each slot because a failed exchange overwrites expected with what the slot
        // held.
        CEffectMIDIDirectDeliveryNode* expected = node;
        slot.compare_exchange_strong(expected, nullptr);
    }
    WaitForDeliveries();
}

void CMIDIWorld::DetachAll()
{
    for (auto& slot : mNodes) {
        CEffectMIDIDirectDeliveryNode* node = slot.exchange(nullptr);
        if (node) node->WorldGone();
    }
    WaitForDeliveries();
}

void CMIDIWorld::WaitForDeliveries() const
{
    // A delivery counts itself in before it looks at the slots, so once the slots are
    // cleared and the count has been seen at zero, no callback of a cleared node runs.
    while (mDeliveriesInFlight.load() != 0) std::this_thread::yield();
}

int CMIDIWorld::Deliver(char kind, const DirectMidiPacket& packet)
{
    mDeliveriesInFlight.fetch_add(1);
    int reached = 0;
    for (auto& slot : mNodes) {
        CEffectMIDIDirectDeliveryNode* node = slot.load();
        if (node && node->Receive(kind, packet)) ++reached;
    }
    mDeliveriesInFlight.fetch_sub(1);
    return reached;
}

int CMIDIWorld::GetNodes(CEffectMIDIDirectDeliveryNode** nodes, int capacity) const
{
    int n = 0;
    for (const auto& slot : mNodes) {
        // Nodes past capacity are neither written nor counted: three nodes with capacity 2 answer
        // 2.
        CEffectMIDIDirectDeliveryNode* node = slot.load();
        if (node && n < capacity) nodes[n++] = node;
    }
    return n;
}
