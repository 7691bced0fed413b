#pragma once
// The tempo-sync vocabulary shared by every tempo-synchronised part of the library:
// the 25 sync types with their names and lengths, the two small enumerations of the
// older effects, and the conversions between control values, sync types, sample
// lengths and the samples left to the next note boundary.
//
// Lengths in the tables are in bars of four beats (a whole note is 1.0); sample
// lengths are computed from the time base's samplesPerBeat. The triplet lengths are
// the truncated decimals of the table (0.666666, not 2/3), and every length derived
// from them inherits that. All functions are stateless; none allocates or locks.

class QLSystemInfo;

enum QLSyncTypes : int {
    kQLSyncOff = 0,  // has the length of a quarter note, not zero
    kQLSync1_1, kQLSync1_2, kQLSync1_4, kQLSync1_8, kQLSync1_16, kQLSync1_32, kQLSync1_64, kQLSync1_128,
    kQLSync1_1T, kQLSync1_2T, kQLSync1_4T, kQLSync1_8T, kQLSync1_16T, kQLSync1_32T, kQLSync1_64T, kQLSync1_128T,
    kQLSync1_1P, kQLSync1_2P, kQLSync1_4P, kQLSync1_8P, kQLSync1_16P, kQLSync1_32P, kQLSync1_64P, kQLSync1_128P,
    kQLNumSyncTypes
};

// 1/4, 1/8, 1/16, 1/32.
enum SyncStraight4to32 : int { kStraight1_4 = 0, kStraight1_8, kStraight1_16, kStraight1_32 };

// Straight and triplet alternating, 1/4 down to 1/32 triplet.
enum Sync4to32withTriplets : int {
    kWithTriplets1_4 = 0, kWithTriplets1_4T, kWithTriplets1_8, kWithTriplets1_8T,
    kWithTriplets1_16, kWithTriplets1_16T, kWithTriplets1_32, kWithTriplets1_32T
};

// Which enumeration an integer sync index belongs to.
enum SyncModi : int { kSyncModiStraight4to32 = 0, kSyncModi4to32withTriplets = 1, kSyncModiComplete = 2 };

// Length of each sync type in bars.
extern const double QLSyncValues[kQLNumSyncTypes];
// Name of each sync type, one zero-terminated 8-byte field each ("1\4T").
extern const char QLSyncStrings[kQLNumSyncTypes][8];

// Control value 0..1 to index: int(v * 0.99 * count) in float, no clamping, so v
// must stay in 0..1; v = 1 gives the last index.
QLSyncTypes getCompleteWithOff(float v);
float getGenericCompleteWithOff(QLSyncTypes t);
SyncStraight4to32 getSyncStraight4to32(float v);
float getGenericSyncStraight4to32(SyncStraight4to32 s);
Sync4to32withTriplets getSync4to32withTriplets(float v);
float getGenericSync4to32withTriplets(Sync4to32withTriplets s);
// Index to control value for mode m; 0.0 for an unknown mode.
float getGenericSyncValue(SyncModi m, int i);

// Table access; t must be a QLSyncTypes value.
double getSyncValue(QLSyncTypes t);
const char* getSyncName(QLSyncTypes t);
const double* getSyncValues();
// The mode is not consulted: i is always read as a QLSyncTypes value.
const char* getSyncName(SyncModi m, int i);
QLSyncTypes getGlobalSync(SyncStraight4to32 s);
QLSyncTypes getGlobalSync(Sync4to32withTriplets s);

// Lengths in samples.
double getSamplesForSync(QLSyncTypes t, const QLSystemInfo& info);
double getSamplesForSync(SyncStraight4to32 s, const QLSystemInfo& info);
double getSamplesForSync(Sync4to32withTriplets s, const QLSystemInfo& info);
// Mode 0 and 1 as the overloads above; any other mode gives 0.0.
double getGenericSamplesForSync(const QLSystemInfo& info, SyncModi m, int i);

// Samples from the time base's songPosition to the next boundary of t; a full
// length at an exact boundary, never 0.
int getSyncToNext(QLSyncTypes t, const QLSystemInfo& info);
// The bar-grid rule: to the next eighth ("1\8"), half note ("1\2"), bar ("1\1")
// or otherwise beat, a full step at an exact boundary.
int syncToNext(QLSyncTypes t, const QLSystemInfo& info);

// Samples from position pos (beats, given by the caller) to the next grid line;
// 0 exactly on a grid line.
unsigned getSamplesToNext32(const QLSystemInfo& info, double pos);
unsigned getSamplesToNext16(const QLSystemInfo& info, double pos);
unsigned getSamplesToNext8(const QLSystemInfo& info, double pos);
unsigned getSamplesToNext4(const QLSystemInfo& info, double pos);
unsigned getSamplesToNext2(const QLSystemInfo& info, double pos);
unsigned getSamplesToNext1(const QLSystemInfo& info, double pos);
