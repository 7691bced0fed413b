#pragma once
// The host transport as a MIDI process reads it: tempo, play state, meter, the sample
// location of the current block and the tick position (960000 ticks per quarter note) at a
// location. Lock-free; meant for the real-time thread. Without a group it reports 120 beats
// per minute in 4/4, stopped at 0.
#include <cstdint>

#include "platform/rtas/RTASHostInterface.h"

class CMIDIWorld;

class CEffectMIDITransport {
public:
    explicit CEffectMIDITransport(CMIDIWorld* world) : mWorld(world) {}
    virtual ~CEffectMIDITransport() = default;

    enum : int64_t { kTicksPerQuarter = 960000 };

    // Each answers kRTASErrParam for a null pointer and leaves it alone, else 0.
    ComponentResult GetCurrentTempo(double* beatsPerMinute) const;
    ComponentResult IsTransportPlaying(bool* playing) const;
    ComponentResult GetCurrentMeter(int32_t* numerator, int32_t* denominator) const;
    // Location of the current block while playing.
    ComponentResult GetCurrentRTASSampleLocation(int64_t* location) const;
    // Location of the transport (where it stands when stopped).
    ComponentResult GetCurrentTDMSampleLocation(int64_t* location) const;
    // Ticks at `location` for the current tempo (constant tempo from the session start),
    // rounded down; 0 when the sample rate is unknown.
    ComponentResult GetCustomTickPosition(int64_t* ticks, int64_t location) const;

private:
    bool Snapshot(RTASTransportState* state, long* rate) const;

    CMIDIWorld* mWorld;
};
