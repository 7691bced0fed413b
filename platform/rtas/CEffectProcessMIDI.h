#pragma once
// The kit's base of an effect process that takes MIDI. It owns the process's MIDI world, in
// which the process makes its direct-delivery nodes and transport after logging in
// (MIDILogIn), and answers the kit's own MIDI chunk ('midi': the names of the process's
// MIDI nodes). Other chunk ids go on to CEffectProcess.
//
// Teardown: MIDILogOut detaches every node when it succeeds; it fails when the host refuses
// (HostSetMIDIConditions), and then the nodes stay attached. ReleaseMIDI detaches every node
// whatever the host says, and so does deleting a node; either way no MIDI callback runs once
// the call has returned. The kit's part releases MIDI again when it is destroyed, but a
// derived process is gone by then: it must itself make sure, before it frees what its
// callback touches, that no callback can still arrive.
#include <vector>

#include "platform/rtas/CEffectProcess.h"
#include "platform/rtas/CMIDIWorld.h"

class CEffectProcessMIDI : public virtual CEffectProcess {
public:
    CEffectProcessMIDI();
    ~CEffectProcessMIDI() override;

    // Logs the process in to the host's MIDI; kRTASErrMIDIUnavailable when the host has none.
    virtual ComponentResult MIDILogIn();
    // Logs out and detaches every node; kRTASErrMIDIUnavailable when the host refuses (the
    // nodes then stay attached).
    virtual ComponentResult MIDILogOut();
    // Detaches every node of the process's world; returns once no callback runs.
    virtual void ReleaseMIDI();
    // Rebuilds the 'midi' chunk's payload from the nodes of the world.
    virtual void BuildMidiChunkData();

    CMIDIWorld* GetMIDIWorld() { return &mWorld; }
    bool IsMIDILoggedIn() const { return mLoggedIn; }

    ComponentResult GetChunkSize(unsigned long chunkID, long* size) override;
    ComponentResult GetChunk(unsigned long chunkID, SFicPlugInChunk* chunk) override;
    ComponentResult SetChunk(unsigned long chunkID, SFicPlugInChunk* chunk) override;

    // Answers how many nodes the message reached; 0 for a length outside 1..3.
    int HostDeliverMIDI(char kind, const unsigned char* bytes, int length) override;

private:
    CMIDIWorld mWorld;
    bool mLoggedIn = false;
    std::vector<unsigned char> mMidiChunkData;
};
