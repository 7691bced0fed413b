#pragma once
// A MIDI output of a process whose messages the kit buffers and sends after the render call.
// Only its type is in use here: no process of this bundle makes one.
class CEffectMIDIBufferedOutputNode {
public:
    CEffectMIDIBufferedOutputNode() = default;
    virtual ~CEffectMIDIBufferedOutputNode() = default;
    CEffectMIDIBufferedOutputNode(const CEffectMIDIBufferedOutputNode&) = delete;
    CEffectMIDIBufferedOutputNode& operator=(const CEffectMIDIBufferedOutputNode&) = delete;
};
