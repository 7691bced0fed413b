/*
 * Holds the sync length and name tables and computes everything else from them. Control values
 * become indices by scaling and truncating, the small enumerations are mapped onto positions in
 * the big table, and lengths become samples through samplesPerBeat. The functions for the next
 * boundary take the fractional part of a position and scale what remains of the step. They differ
 * at an exact boundary: those reading songPosition return a full step, those given a position
 * return 0. The sample figures in the examples below assume 24000 samples per beat.
 */
#include "QLLib/foundation/QLSyncTypes.h"

#include <cmath>

#include "QLLib/foundation/QLSystemInfo.h"

// The triplet lengths are deliberately the truncated decimals: stored files,
// sync lists and sample lengths all depend on these exact doubles.
const double QLSyncValues[kQLNumSyncTypes] = {
    0.25,
    1.0, 0.5, 0.25, 0.125, 0.0625, 0.03125, 0.015625, 0.0078125,
    0.666666, 0.33333333, 0.16666666, 0.08333333333, 0.04166666666, 0.020833333, 0.01041666, 0.00520833333,
    1.5, 0.75, 0.375, 0.1875, 0.09375, 0.046875, 0.0234375, 0.01171875,
};

// Rows must stay in the order of QLSyncTypes and of QLSyncValues, since one index serves all
// three.
const char QLSyncStrings[kQLNumSyncTypes][8] = {
    "OFF",
    "1\\1", "1\\2", "1\\4", "1\\8", "1\\16", "1\\32", "1\\64", "1\\128",
    "1\\1T", "1\\2T", "1\\4T", "1\\8T", "1\\16T", "1\\32T", "1\\64T", "1\\128T",
    "1\\1P", "1\\2P", "1\\4P", "1\\8P", "1\\16P", "1\\32P", "1\\64P", "1\\128P",
};

// The factor 0.99 keeps v = 1.0 inside the last index.
QLSyncTypes getCompleteWithOff(float v)
{
    // v = 1 gives 24.75 and so index 24; v = 0.5 gives 12.375 and so index 12, the eighth triplet.
    return (QLSyncTypes)(int)(v * 0.99f * 25.0f);
}

float getGenericCompleteWithOff(QLSyncTypes t)
{
    return (float)t / 25.0f;
}

SyncStraight4to32 getSyncStraight4to32(float v)
{
    return (SyncStraight4to32)(int)(v * 0.99f * 4.0f);
}

float getGenericSyncStraight4to32(SyncStraight4to32 s)
{
    return (float)s * 0.25f;
}

Sync4to32withTriplets getSync4to32withTriplets(float v)
{
    return (Sync4to32withTriplets)(int)(v * 0.99f * 8.0f);
}

float getGenericSync4to32withTriplets(Sync4to32withTriplets s)
{
    return (float)s * 0.125f;
}

float getGenericSyncValue(SyncModi m, int i)
{
    switch (m) {
    case kSyncModiStraight4to32: return (float)i * 0.25f;
    case kSyncModi4to32withTriplets: return (float)i * 0.125f;
    case kSyncModiComplete: return (float)i / 25.0f;
    default: return 0.0f;
    }
}

double getSyncValue(QLSyncTypes t)
{
    return QLSyncValues[t];
}

const char* getSyncName(QLSyncTypes t)
{
    return QLSyncStrings[t];
}

const double* getSyncValues()
{
    return QLSyncValues;
}

const char* getSyncName(SyncModi, int i)
{
    return QLSyncStrings[i];
}

QLSyncTypes getGlobalSync(SyncStraight4to32 s)
{
    // Skips "OFF", "1\1" and "1\2", so index 0 lands on the quarter note at 3.
    return (QLSyncTypes)(s + 3);
}

QLSyncTypes getGlobalSync(Sync4to32withTriplets s)
{
    // Even indices are the straight lengths: 4 becomes 5, the sixteenth. Odd ones are triplets and
    // are mapped one by one.
    if (s % 2 == 0)
        return (QLSyncTypes)(s / 2 + 3);
    switch (s) {
    case 1: return kQLSync1_4T;
    case 3: return kQLSync1_8T;
    case 5: return kQLSync1_16T;
    case 7: return kQLSync1_32T;
    default: return kQLSyncOff;
    }
}

double getSamplesForSync(QLSyncTypes t, const QLSystemInfo& info)
{
    // The table counts in bars, hence the factor of four beats: an eighth is 0.125 * 96000 = 12000
    // samples.
    const float samplesPerBar = info.samplesPerBeat * 4.0f;
    return samplesPerBar * QLSyncValues[t];
}

// The bar lengths of "1\1" to "1\8" are read as beat factors here.
double getSamplesForSync(SyncStraight4to32 s, const QLSystemInfo& info)
{
    // Index 1, the eighth, reads entry 2, which is 0.5; half a beat is 12000 samples, the same as
    // through the bar length.
    return info.samplesPerBeat * QLSyncValues[s + 1];
}

double getSamplesForSync(Sync4to32withTriplets s, const QLSystemInfo& info)
{
    if (s % 2 == 0)
        return info.samplesPerBeat * QLSyncValues[s / 2 + 1];
    const float samplesPerBar = info.samplesPerBeat * 4.0f;
    switch (s) {
    case 1: return samplesPerBar * QLSyncValues[kQLSync1_4T];
    case 3: return samplesPerBar * QLSyncValues[kQLSync1_8T];
    case 5: return samplesPerBar * QLSyncValues[kQLSync1_16T];
    case 7: return samplesPerBar * QLSyncValues[kQLSync1_32T];
    default: return 0.0;
    }
}

double getGenericSamplesForSync(const QLSystemInfo& info, SyncModi m, int i)
{
    switch (m) {
    case kSyncModiStraight4to32: return getSamplesForSync((SyncStraight4to32)i, info);
    case kSyncModi4to32withTriplets: return getSamplesForSync((Sync4to32withTriplets)i, info);
    default: return 0.0;  // no caller asks for the complete list here
    }
}

int getSyncToNext(QLSyncTypes t, const QLSystemInfo& info)
{
    // Length in beats, to match songPosition. For a half note at position 5.5, length is 2, q is
    // 2.75 and f is 0.75, leaving 0.25 * 2 = 0.5 beat or 12000 samples.
    const double length = QLSyncValues[t] * 4.0;
    const double q = info.songPosition / length;
    const double f = q - (int)q;
    return (int)(info.samplesPerBeat * ((1.0 - f) * length));
}

int syncToNext(QLSyncTypes t, const QLSystemInfo& info)
{
    const float p = info.songPosition;
    const float spb = info.samplesPerBeat;
    const int b = (int)p;
    const int m = b % 4;                   // beat within the bar, with the sign of b
    // At position 6.25, b is 6, m is 2, s is 2.25 and r is 0.75.
    const float s = (float)m + (p - (float)b);
    float r = 1.0f - (s - (float)(int)s);  // rest of the current beat, in (0, 1]
    switch (t) {
    case kQLSync1_8:
        // More than half a beat left means the eighth in the middle of the beat comes first: r =
        // 0.75 becomes 0.25, or 6000 samples.
        if (r > 0.5f)
            r = r - 0.5f;
        return (int)(r * spb);
    case kQLSync1_2:
        if (b % 2 == 0)
            return (int)std::fmaf(r, spb, spb);  // the half-note boundary is one beat further
        return (int)(r * spb);
    case kQLSync1_1:
        // Adds the whole beats after the current one: at 6.25 that is 1 + 0.75 beats, reaching the
        // bar line at 8.
        return (int)std::fmaf(r, spb, (float)(3 - m) * spb);
    default:
        return (int)(r * spb);
    }
}

namespace {

// Counts the position in grid steps: pos 1.125 with 4 steps per beat is 4.5, so half a step
// remains, 0.5 * 24000 / 4 = 3000 samples.
unsigned samplesToNext(const QLSystemInfo& info, double pos, double gridStepsPerBeat)
{
    const double x = pos * gridStepsPerBeat;
    const double f = x - (int)x;
    // Without this test a position on a grid line would give a whole step instead of 0.
    if (f == 0.0)
        return 0;
    return (unsigned)((1.0 - f) * info.samplesPerBeat / gridStepsPerBeat);
}

}  // namespace

// The last argument is grid lines per beat: eight thirty-seconds fit in one, while a whole note
// spans four beats and gives 0.25.
unsigned getSamplesToNext32(const QLSystemInfo& info, double pos) { return samplesToNext(info, pos, 8.0); }
unsigned getSamplesToNext16(const QLSystemInfo& info, double pos) { return samplesToNext(info, pos, 4.0); }
unsigned getSamplesToNext8(const QLSystemInfo& info, double pos) { return samplesToNext(info, pos, 2.0); }
unsigned getSamplesToNext4(const QLSystemInfo& info, double pos) { return samplesToNext(info, pos, 1.0); }
unsigned getSamplesToNext2(const QLSystemInfo& info, double pos) { return samplesToNext(info, pos, 0.5); }
unsigned getSamplesToNext1(const QLSystemInfo& info, double pos) { return samplesToNext(info, pos, 0.25); }
