#pragma once
// The MIDI world of one MIDI effect process: the direct-delivery nodes the process made, the
// route by which the host's MIDI reaches them, and the group whose transport the process's
// transport objects read.
//
// Delivery and detaching are lock-free and safe against each other on different threads:
// once Detach or DetachAll has returned, no callback of the detached nodes is running or
// will run again (they wait for a delivery under way). Delivery allocates nothing.
#include <atomic>

#include "platform/rtas/RTASTypes.h"

class CEffectMIDIDirectDeliveryNode;
class CProcessGroup;

class CMIDIWorld {
public:
    explicit CMIDIWorld(CProcessGroup* group);
    // Detaches every node (and tells each that the world is gone).
    ~CMIDIWorld();
    CMIDIWorld(const CMIDIWorld&) = delete;
    CMIDIWorld& operator=(const CMIDIWorld&) = delete;

    enum { kMaxNodes = 8 };

    CProcessGroup* GetProcessGroup() const { return mGroup; }

    // A node joins the world when it is made; false when the world is full.
    bool Add(CEffectMIDIDirectDeliveryNode* node);
    // Takes a node out; returns once no callback of it runs.
    void Detach(CEffectMIDIDirectDeliveryNode* node);
    // Takes every node out for good (they can no longer be initialised); returns once no
    // callback runs.
    void DetachAll();

    // Hands one packet to every node that is initialised; answers how many were reached.
    int Deliver(char kind, const DirectMidiPacket& packet);

    // The nodes currently in the world, in slot order; answers their number.
    int GetNodes(CEffectMIDIDirectDeliveryNode** nodes, int capacity) const;

private:
    void WaitForDeliveries() const;

    CProcessGroup* mGroup;
    std::atomic<CEffectMIDIDirectDeliveryNode*> mNodes[kMaxNodes];
    std::atomic<int> mDeliveriesInFlight{0};
};
