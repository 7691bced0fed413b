/*
 * Answers a process's transport questions by copying the group's transport state and sample rate,
 * reached through the world, into locals. Each getter checks its output pointer, takes a fresh
 * Snapshot and hands out part of it, so values from two calls may belong to different moments.
 * Snapshot stores defaults before it looks for a group, which is why the getters can ignore its
 * result.
 */
#include "platform/rtas/CEffectMIDITransport.h"

#include <cmath>

#include "platform/rtas/CMIDIWorld.h"
#include "platform/rtas/CProcessGroup.h"

bool CEffectMIDITransport::Snapshot(RTASTransportState* state, long* rate) const
{
    *state = RTASTransportState();
    *rate = 0;
    CProcessGroup* group = mWorld ? mWorld->GetProcessGroup() : nullptr;
    if (!group) return false;
    group->GetTransport(state);
    *rate = group->GetSampleRate();
    return true;
}

ComponentResult CEffectMIDITransport::GetCurrentTempo(double* beatsPerMinute) const
{
    if (!beatsPerMinute) return kRTASErrParam;
    RTASTransportState s;
    long rate;
    Snapshot(&s, &rate);
    *beatsPerMinute = s.tempo;
    return kRTASNoError;
}

ComponentResult CEffectMIDITransport::IsTransportPlaying(bool* playing) const
{
    if (!playing) return kRTASErrParam;
    RTASTransportState s;
    long rate;
    Snapshot(&s, &rate);
    *playing = s.playing;
    return kRTASNoError;
}

ComponentResult CEffectMIDITransport::GetCurrentMeter(int32_t* numerator,
                                                      int32_t* denominator) const
{
    if (!numerator || !denominator) return kRTASErrParam;
    RTASTransportState s;
    long rate;
    Snapshot(&s, &rate);
    *numerator = s.numerator;
    *denominator = s.denominator;
    return kRTASNoError;
}

ComponentResult CEffectMIDITransport::GetCurrentRTASSampleLocation(int64_t* location) const
{
    if (!location) return kRTASErrParam;
    RTASTransportState s;
    long rate;
    Snapshot(&s, &rate);
    *location = s.sampleLocation;
    return kRTASNoError;
}

ComponentResult CEffectMIDITransport::GetCurrentTDMSampleLocation(int64_t* location) const
{
    return GetCurrentRTASSampleLocation(location);
}

ComponentResult CEffectMIDITransport::GetCustomTickPosition(int64_t* ticks,
                                                            int64_t location) const
{
    if (!ticks) return kRTASErrParam;
    RTASTransportState s;
    long rate;
    Snapshot(&s, &rate);
    // The negated comparison also catches a NaN tempo, which a test for tempo <= 0.0 would let
    // through.
    if (rate <= 0 || !(s.tempo > 0.0)) {
        *ticks = 0;
        return kRTASNoError;
    }
    // Samples become seconds, then quarters: at 48000 Hz and 120 beats per minute, location 36000
    // is 0.75 s, or 1.5 quarters, which gives 1440000 ticks. The floor matters for negative
    // locations, where the cast alone would round towards zero.
    double quarters = static_cast<double>(location) / static_cast<double>(rate) * (s.tempo / 60.0);
    *ticks = static_cast<int64_t>(std::floor(quarters * static_cast<double>(kTicksPerQuarter)));
    return kRTASNoError;
}
