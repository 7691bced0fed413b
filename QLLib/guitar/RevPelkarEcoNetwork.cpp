#include "QLLib/guitar/RevPelkarEcoNetwork.h"

#include "QLLib/effects/QLEffectGuard.h"

#include <cfloat>
#include <cmath>

#include "QLLib/effects/QLDSPWindow.h"
#include "QLLib/foundation/QLConvert.h"
#include "QLLib/foundation/QLSystemInfo.h"

namespace {

constexpr float kNoLength = -1234.1234f;  // a value no length takes
constexpr float kSmallestRoom = -2.32f;
constexpr float kLargestRoom = 1.0075f;

// The note table's frequency at a fractional note.
inline float noteFrequency(const QLSystemInfo& info, float note)
{
    const float x = note + 36.0f;
    const int i = (int)x;
    const QLSystemInfo::NoteFrequency& e = info.noteFrequencies[i];
    return e.frequency + (x - (float)i) * e.delta;
}

inline QLEcoLanes noteFrequencies(const QLSystemInfo& info, QLEcoLanes notes)
{
    QLEcoLanes f;
    for (int k = 0; k < 4; ++k)
        f[k] = noteFrequency(info, notes[k]);
    return f;
}

// A frequency's note number against 8.1758 Hz, 39.88409351 per decade.
inline float noteOf(float frequency)
{
    return (float)(std::log10((double)(frequency + 1e-8f) / 8.1758) * 39.88409351);
}

inline QLEcoLanes lanes(float a, float b, float c, float d) { return QLEcoLanes{a, b, c, d}; }

// Lanes 0 and 2 of the upper set, then of the lower one (left); 1 and 3 (right).
inline QLEcoLanes leftOf(QLEcoLanes upper, QLEcoLanes lower) { return lanes(upper[0], upper[2], lower[0], lower[2]); }
inline QLEcoLanes rightOf(QLEcoLanes upper, QLEcoLanes lower) { return lanes(upper[1], upper[3], lower[1], lower[3]); }

// A length's per-sample ramp over one control period, snapped below 1e-8.
inline void rampLane(float target, float& length, float& step, float inv)
{
    step = (target - length) * inv;
    if (step > -1e-8f && step < 1e-8f) {
        length = target;
        step = 0.0f;
    }
}

inline void ramp(QLEcoLanes target, QLEcoLanes& length, QLEcoLanes& step, float inv)
{
    for (int k = 0; k < 4; ++k) {
        float l = length[k], s;
        rampLane(target[k], l, s, inv);
        length[k] = l;
        step[k] = s;
    }
}

}  // namespace

RevPelkarEcoNetwork::RevPelkarEcoNetwork(QLSystemInfo& info, QLMemoryManager* manager)
{
    primeIndexTable = getPrime44100();
    primeTable = getPrime4590();
    const QLEcoLanes none = {kNoLength, kNoLength, kNoLength, kNoLength};
    lastLongLengthUpper = lastPrimeUpper = lastLongLengthUpperAp = lastPrimeUpperAp = none;
    lastLongLengthLower = lastPrimeLower = lastLongLengthLowerAp = lastPrimeLowerAp = none;

    readSteps.reset(new qlEco::ReadAccount::Step[qlEco::ReadAccount::kStepGroups]);
    reads.steps = readSteps.get();
    const int allpassLength = qlTruncInt(info.sampleRateRatio * 3500.0f);
    const int delayLength = qlTruncInt(info.sampleRateRatio * 8900.0f);
    allpassLengthL = allpassLengthR = allpassLength;
    delayLengthL = delayLengthR = delayLength;
    const unsigned int ap = allpassLength > 0 ? (unsigned int)allpassLength : 0u;
    const unsigned int dl = delayLength > 0 ? (unsigned int)delayLength : 0u;
    for (QLResetBuffer& b : allpassLinesL)
        b.allocate(manager, ap);
    for (QLResetBuffer& b : delayLinesL)
        b.allocate(manager, dl);
    for (QLResetBuffer& b : allpassLinesR)
        b.allocate(manager, ap);
    for (QLResetBuffer& b : delayLinesR)
        b.allocate(manager, dl);
}

bool RevPelkarEcoNetwork::linesReady() const
{
    if (allpassLengthL <= 0 || delayLengthL <= 0)
        return false;
    for (int k = 0; k < 4; ++k)
        if (!allpassLinesL[k].data || !delayLinesL[k].data || !allpassLinesR[k].data || !delayLinesR[k].data)
            return false;
    return true;
}

void RevPelkarEcoNetwork::sizeLines(const QLSystemInfo& info)
{
    const int allpassLength = qlTruncInt(info.sampleRateRatio * 3500.0f);
    const int delayLength = qlTruncInt(info.sampleRateRatio * 8900.0f);
    const unsigned int ap = allpassLength > 0 ? (unsigned int)allpassLength : 0u;
    const unsigned int dl = delayLength > 0 ? (unsigned int)delayLength : 0u;
    allpassLengthL = allpassLengthR = allpassLength;
    for (QLResetBuffer& b : allpassLinesL)
        b.setSize(ap);
    if (allpassWritePosL >= allpassLengthL)
        allpassWritePosL = 0;
    delayLengthL = delayLengthR = delayLength;
    for (QLResetBuffer& b : delayLinesL)
        b.setSize(dl);
    if (delayWritePosL >= delayLengthL)
        delayWritePosL = 0;
    for (QLResetBuffer& b : allpassLinesR)
        b.setSize(ap);
    if (allpassWritePosR >= allpassLengthR)
        allpassWritePosR = 0;
    for (QLResetBuffer& b : delayLinesR)
        b.setSize(dl);
    if (delayWritePosR >= delayLengthR)
        delayWritePosR = 0;
}

bool RevPelkarEcoNetwork::update(const QLSystemInfo& info)
{
    baseTimeScale = 0.002994012f;
    const QLSystemInfo::NoteFrequency& zero = info.noteFrequencies[36];
    noteZeroFrequency = zero.frequency + 0.0f * zero.delta;
    noteZeroPeriod = 1.0f / noteZeroFrequency;
    upperLineNumbers = lanes(4.0f, 5.0f, 6.0f, 7.0f);
    sampleTime = 1.0f / info.sampleRate;
    const double ratio = (double)0.9229f;
    for (int k = 0; k < 4; ++k) {
        spreadUpperAp[k] = 0.381966f * (float)std::pow(ratio, (double)(3 - k));
        spreadLowerAp[k] = 0.381966f * (float)std::pow(ratio, (double)(7 - k));
    }
    lowerLineNumbers = lanes(0.0f, 1.0f, 2.0f, 3.0f);
    allpassCoeff = -0.667f;
    sizeLines(info);
    crossGain = 0.70710677f;
    readsPaid = false;

    if (tuned) {
        retune(info);
        delayReadOffsetL = delayReadTargetL;
        allpassReadOffsetL = allpassReadTargetL;
        delayReadOffsetR = delayReadTargetR;
        allpassReadOffsetR = allpassReadTargetR;
        delayReadStepL = allpassReadStepL = delayReadStepR = allpassReadStepR = QLEcoLanes{};
    }
    return linesReady();
}

void RevPelkarEcoNetwork::computeDecayTime()
{
    reverbTimeScaled = reverbTimeRatio * baseTime;
    decayTimeRaw = reverbTimeScaled * 40.0f;
    if (decayTimeRaw > 60.0f)
        decayTime = 60.0f;
    else if (decayTimeRaw < sampleTime)
        decayTime = sampleTime;
    else
        decayTime = decayTimeRaw;
}

void RevPelkarEcoNetwork::applyDamping()
{
    for (int k = 0; k < 4; ++k) {
        dampRawL[k] = decayLogGainL[k] * reflectivityFactor;
        dampRawR[k] = decayLogGainR[k] * reflectivityFactor;
    }
    for (int k = 0; k < 4; ++k) {
        dampFbL[k] = dampRawL[k] > 1.0f ? 1.0f : (dampRawL[k] < 0.0f ? 0.0f : dampRawL[k]);
        dampFbR[k] = dampRawR[k] > 1.0f ? 1.0f : (dampRawR[k] < 0.0f ? 0.0f : dampRawR[k]);
    }
    dampFbComplementL = 1.0f - dampFbL;
    dampFbComplementR = 1.0f - dampFbR;
    dampInL = lineGainL * dampFbComplementL;
    dampInR = lineGainR * dampFbComplementR;
    setDecayFades();
    closeLanes(dampFbL);
    closeLanes(dampFbR);
    setDampingEarnings();
}

// A lane loses what its line's gain takes off its input (all of it where the lane is
// closed) and what the damping's decay takes out of its state; its credit fades as the
// room's energy does, 60 dB over the decay time.
void RevPelkarEcoNetwork::setDampingEarnings()
{
    // Lane by lane, four at a time: a lane that is closed has a gain of 0, and one whose
    // gain reaches 1 loses nothing through it. A mask leaves +0 where the lane earns nothing.
    const float share = qlswitch::kOnePoleGiveBack;
    const auto where = [](QLEcoLaneInts mask, QLEcoLanes v) { return (QLEcoLanes)(mask & (QLEcoLaneInts)v); };
    const QLEcoLaneInts magnitude = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
    const QLEcoLanes gl = where(dampFbComplementL > 0.0f, lineGainL), gr = where(dampFbComplementR > 0.0f, lineGainR);
    const QLEcoLanes gl2 = gl * gl, gr2 = gr * gr;
    dampEarnInL = where(gl2 < 1.0f, share * (1.0f - gl2));
    dampEarnInR = where(gr2 < 1.0f, share * (1.0f - gr2));
    dampEarnStateL = share * where(magnitude, dampFbL);
    dampEarnStateR = share * where(magnitude, dampFbR);
    // A share of the nats the loops' free decay takes out each frame.
    const double nats = 6.0 * 2.302585092994046 * (double)sampleTime / (double)decayTime;
    reads.earn = nats > 0.0 && nats < HUGE_VAL ? qlswitch::kEchoReadGiveBack * nats : 0.0;
}

// The fades that follow the decay time alone, worked out again only when it or the sample
// period moved (a Reflectivity move leaves them as they are): the credit's, 60 dB over the
// decay time in energy, and the slowest pole a lane may ring with, 60 dB in amplitude.
//
// The credit's fade is also all that caps it, and it lends no more than one lone move asks.
// Measured after two seconds of half-scale noise, a lane's whole credit against the sum of
// what every switch of one move then asks (the move's glide and the frames after it
// included, both reverbs, 22.05 to 96 kHz): 2,400 moves to values drawn anywhere in 0..1 ask
// at most 0.02 of it, but a move of Reflectivity from 0.55 to 0.003 at a Reverb Time of 0.04
// (next to where lanes close, their poles near the slowest) asks 2.3 to 25 times it, and one
// to 0.01 at most 0.1: between them lies a lone move that asks all of it at every rate. A
// smaller credit would scale such moves of a player; a stay followed by flips between any
// two sets (1,500 pairs next to the closing lanes, 1,000 anywhere, calls of 1 to 64 frames)
// peaks at most 1.21 times the louder set held. (Over a move the credit can fall by up to
// 0.36 of itself, but that is its own faster fade after a move to a shorter decay time.)
void RevPelkarEcoNetwork::setDecayFades()
{
    if (decayTime == fadesDecayTime && sampleTime == fadesSampleTime)
        return;
    fadesDecayTime = decayTime;
    fadesSampleTime = sampleTime;
    const double frames = (double)sampleTime / (double)decayTime;
    // 10^x for x from -30 to 0 lies within 0..1 (pow's too, as 1 is a double).
    const double exponent = -6.0 * frames;
    if (exponent >= -30.0 && exponent <= 0.0) {
        creditFade = qlguitar::powTenToFloat(exponent);
    } else {
        const double fade = std::pow(10.0, exponent);
        creditFade = fade >= 0.0 && fade <= 1.0 ? (float)fade : 0.0f;
    }
    // The slowest pole, 10^(-3 frames) = e^(-3 ln 10 frames), lies above 1 - 3 ln 10 frames:
    // a damping at or below that, less a margin far beyond any rounding, rings no slower,
    // and the pole itself is worked out only once a damping passes it (see slowestPoleNow).
    const double below = 1.0 - 6.907755278982137 * frames - 1e-6;
    slowestPoleAbove = below > 0.0 ? (float)below : 0.0f;
}

float RevPelkarEcoNetwork::slowestPoleNow()
{
    if (decayTime != poleDecayTime || sampleTime != poleSampleTime) {
        poleDecayTime = decayTime;
        poleSampleTime = sampleTime;
        slowestPole = qlguitar::powTenToFloat(-3.0 * (double)sampleTime / (double)decayTime);
    }
    return slowestPole;
}

// A step too small to change its offset (below half the offset's last place, as the ramps
// that settle on a target leave it) moves no read.
bool RevPelkarEcoNetwork::readsMove() const
{
    const QLEcoLaneInts moving = (delayReadOffsetL + delayReadStepL != delayReadOffsetL) |
                                 (allpassReadOffsetL + allpassReadStepL != allpassReadOffsetL) |
                                 (delayReadOffsetR + delayReadStepR != delayReadOffsetR) |
                                 (allpassReadOffsetR + allpassReadStepR != allpassReadOffsetR);
    return moving[0] | moving[1] | moving[2] | moving[3];
}

void RevPelkarEcoNetwork::startPayingReads()
{
    struct Group {
        QLResetBuffer* lines;
        int pos, length;
        QLEcoLanes offset;
        QLEcoLaneInts& at;
    } groups[] = {
        {allpassLinesL, allpassWritePosL, allpassLengthL, allpassReadOffsetL, allpassReadAtL},
        {delayLinesL, delayWritePosL, delayLengthL, delayReadOffsetL, delayReadAtL},
        {allpassLinesR, allpassWritePosR, allpassLengthR, allpassReadOffsetR, allpassReadAtR},
        {delayLinesR, delayWritePosR, delayLengthR, delayReadOffsetR, delayReadAtR},
    };
    qlEco::ReadAccount::Window windows[4];
    for (int i = 0; i < 4; ++i) {
        Group& g = groups[i];
        const int last = g.pos > 0 ? g.pos - 1 : g.length - 1;
        g.at = qlEco::readIndices(last, g.length, g.offset);
        windows[i] = {{g.lines[0].data, g.lines[1].data, g.lines[2].data, g.lines[3].data}, g.pos, g.length, g.at,
                      i % 2 == 0 ? qlEco::ReadAccount::kAllpassWeight : 1.0};
    }
    reads.begin(windows);
    readsPaid = true;
}

// A lane whose damping reaches 1 (a short decay with a low reflectivity) takes nothing in:
// its input gain is 0. With a feedback of 1 its state would hand back its last value with
// the sign flipped on every sample, a tone at half the sample rate that never ends; a
// feedback a hair below 1 takes almost nothing in and rings there all the same, falling
// 60 dB only after 6.9 / (1 - feedback) frames, long after the room. So no lane's state
// rings longer than the room: its pole is held to the one that falls 60 dB over the room's
// decay time (the closed lanes take that pole, and the pole follows the values without a
// step). Every lane whose damping falls at least that fast plays as before.
void RevPelkarEcoNetwork::closeLanes(QLEcoLanes& feedback)
{
    const QLEcoLaneInts near = feedback > slowestPoleAbove;
    if (!(near[0] | near[1] | near[2] | near[3]))
        return;
    const float fade = slowestPoleNow();
    const QLEcoLaneInts slow = feedback > fade;
    if (!(slow[0] | slow[1] | slow[2] | slow[3]))
        return;
    for (int k = 0; k < 4; ++k)
        if (slow[k])
            feedback[k] = fade;
}

void RevPelkarEcoNetwork::applyDecayRule()
{
    decayLogGainL = decayExponentL / decayTime;
    decayLogGainR = decayExponentR / decayTime;
    for (int k = 0; k < 4; ++k) {
        lineGainL[k] = qlguitar::powTenToFloat((double)decayLogGainL[k]);
        lineGainR[k] = qlguitar::powTenToFloat((double)decayLogGainR[k]);
    }
    applyDamping();
}

// The length of a line in samples: its longer candidate (unrounded, above 44099) or
// the largest prime not above the shorter one, whichever changed last.
void RevPelkarEcoNetwork::PrimeRounding::round(const float* indexTable, const float* primes, QLEcoLanes length)
{
    for (int k = 0; k < 4; ++k) {
        if (length[k] > 44099.0f)
            longLength[k] = length[k];
        else
            shortLength[k] = length[k];
    }
    for (int k = 0; k < 4; ++k) {
        primeIndex[k] = indexTable[qlTruncInt(shortLength[k])];
        prime[k] = primes[(int)primeIndex[k]];
    }
    for (int k = 0; k < 4; ++k)
        if (longLength[k] != lastLong[k])
            chosen[k] = lastLong[k] = longLength[k];
    for (int k = 0; k < 4; ++k)
        if (prime[k] != lastPrime[k])
            chosen[k] = lastPrime[k] = prime[k];
}

// The main lines of one set: lane k lies numbers[k] eighths of the span above the room.
void RevPelkarEcoNetwork::tuneSet(const QLSystemInfo& info, QLEcoLanes numbers, QLEcoLanes& noteOffset,
                                  QLEcoLanes& note, QLEcoLanes& frequency, QLEcoLanes& period, QLEcoLanes& length,
                                  PrimeRounding rounding, QLEcoLanes& seconds, QLEcoLanes& target)
{
    noteOffset = numbers * noteStep;
    note = lowNote + noteOffset;
    frequency = noteFrequencies(info, note);
    period = 1.0f / frequency;
    length = period * info.sampleRate;
    rounding.round(primeIndexTable, primeTable, length);
    seconds = rounding.chosen * sampleTime;
    target = rounding.chosen - sampleTime;
}

// The all-pass lines of one set: fixed fractions of the unrounded main periods.
void RevPelkarEcoNetwork::tuneAllpassSet(const QLSystemInfo& info, QLEcoLanes mainPeriod, QLEcoLanes spread,
                                         QLEcoLanes& period, QLEcoLanes& length, PrimeRounding rounding,
                                         QLEcoLanes& target)
{
    period = mainPeriod * spread;
    length = period * info.sampleRate;
    rounding.round(primeIndexTable, primeTable, length);
    target = rounding.chosen - sampleTime;
}

void RevPelkarEcoNetwork::retune(const QLSystemInfo& info)
{
    tuned = 1;
    baseLevelDb = fmaf(roomSizeSmoothed, 20.0f, 14.0f);
    baseLevel = qlguitar::powTenToFloat((double)(baseLevelDb / 20.0f));
    baseTime = baseLevel * baseTimeScale;
    computeDecayTime();

    lowFrequency = 1.0f / baseTime;
    lowNote = noteOf(lowFrequency);
    highTime = baseTime * 1.375f;
    highFrequency = 1.0f / highTime;
    highNote = noteOf(highFrequency);
    noteSpan = highNote - lowNote;
    noteStep = noteSpan * 0.125f;

    tuneSet(info, upperLineNumbers, noteOffsetUpper, noteUpper, frequencyUpper, periodUpper, lengthUpper,
            PrimeRounding{longLengthUpper, shortLengthUpper, primeIndexUpper, primeUpper, chosenLengthUpper,
                          lastLongLengthUpper, lastPrimeUpper},
            secondsUpper, targetUpper);
    tuneAllpassSet(info, periodUpper, spreadUpperAp, periodUpperAp, lengthUpperAp,
                   PrimeRounding{longLengthUpperAp, shortLengthUpperAp, primeIndexUpperAp, primeUpperAp,
                                 chosenLengthUpperAp, lastLongLengthUpperAp, lastPrimeUpperAp},
                   targetUpperAp);
    tuneSet(info, lowerLineNumbers, noteOffsetLower, noteLower, frequencyLower, periodLower, lengthLower,
            PrimeRounding{longLengthLower, shortLengthLower, primeIndexLower, primeLower, chosenLengthLower,
                          lastLongLengthLower, lastPrimeLower},
            secondsLower, targetLower);
    tuneAllpassSet(info, periodLower, spreadLowerAp, periodLowerAp, lengthLowerAp,
                   PrimeRounding{longLengthLowerAp, shortLengthLowerAp, primeIndexLowerAp, primeLowerAp,
                                 chosenLengthLowerAp, lastLongLengthLowerAp, lastPrimeLowerAp},
                   targetLowerAp);

    delayReadTargetL = leftOf(targetUpper, targetLower);
    delayReadTargetR = rightOf(targetUpper, targetLower);
    allpassReadTargetL = leftOf(targetUpperAp, targetLowerAp);
    allpassReadTargetR = rightOf(targetUpperAp, targetLowerAp);
    delaySecondsL = leftOf(secondsUpper, secondsLower);
    delaySecondsR = rightOf(secondsUpper, secondsLower);

    decayExponentL = delaySecondsL * -3.0f;
    decayExponentR = delaySecondsR * -3.0f;
    applyDecayRule();
}

void RevPelkarEcoNetwork::tick(const QLSystemInfo& info)
{
    if (roomSize != roomSizeTarget) {
        roomSizeTarget = roomSize;
        roomSizeTicks = info.controlTicksPerMs * 35.0f;
        roomSizeStep = -(roomSize - roomSizeSmoothed) / roomSizeTicks;
    }
    if (roomSizeSmoothed != roomSizeTarget) {
        roomSizeTicks = roomSizeTicks - 1.0f;
        roomSizeSmoothed = roomSizeSmoothed - roomSizeStep;
        if (roomSizeTicks <= 0.0f) {
            roomSizeStep = 0.0f;
            roomSizeSmoothed = roomSizeTarget;
        }
        retune(info);
    } else if (!tuned) {
        // A room of 0 set before the first tick starts no glide: tune it here, or the
        // lines stay at length 0 with unity gains and the tail never decays.
        retune(info);
    }

    const float inv = info.invControlPeriod;
    rampFramesLeft = info.controlPeriodInt;
    ramp(delayReadTargetL, delayReadOffsetL, delayReadStepL, inv);
    ramp(allpassReadTargetL, allpassReadOffsetL, allpassReadStepL, inv);
    ramp(delayReadTargetR, delayReadOffsetR, delayReadStepR, inv);
    ramp(allpassReadTargetR, allpassReadOffsetR, allpassReadStepR, inv);
    // Reads at rest take one sample a frame and owe nothing: the account is kept again from
    // the next frame the offsets move.
    if (!readsMove())
        readsPaid = false;
}

float RevPelkarEcoNetwork::lawValue(unsigned int index, float v, float fallback, bool quantised)
{
    // Room: beyond the top the longest line outgrows its 8900 samples per 44.1 kHz;
    // beyond the bottom the shortest line's note passes the note table's last (128).
    // Reverb time: its note, 24 v - 12, within the table's notes -36 .. 129. The
    // damping's root is of 0.91 v + 0.09: the lowest reflectivity leaves 6.3e-9 under
    // it; a quantised one is cut towards 0 first, so the Shot's lowest value is the
    // lowest that cuts to -0.098.
    static const float lowest[3] = {kSmallestRoom, -1.0f, -0.098901093f};
    static const float highest[3] = {kLargestRoom, 5.8749995f, FLT_MAX};
    if (index > 2)
        return v;
    const float low = index == 2 && quantised ? -0.099f : lowest[index];
    return qlClampParam(v, low, highest[index], fallback);
}

void RevPelkarEcoNetwork::setParameter(const QLSystemInfo& info, unsigned int index, float v, bool quantised)
{
    switch (index) {
    case 0:
        roomSize = v;
        break;
    case 1:
        setReverbTime(info, v);
        break;
    case 2:
        if (quantised) {
            reflectivity = (float)qlTruncInt(v / 0.001f) * 0.001f;
        } else {
            reflectivityInput = v;
            reflectivity = v;
        }
        applyReflectivity();
        break;
    default:
        break;
    }
}

void RevPelkarEcoNetwork::setReverbTime(const QLSystemInfo& info, float v)
{
    reverbTime = v;
    reverbTimeSemitones = fmaf(reverbTime, 24.0f, -12.0f);
    reverbTimeFrequency = noteFrequency(info, reverbTimeSemitones);
    reverbTimeRatio = reverbTimeFrequency * noteZeroPeriod;
    computeDecayTime();
    applyDecayRule();
}

void RevPelkarEcoNetwork::applyReflectivity()
{
    reflectivityMapped = fmaf(reflectivity, 0.91f, 0.09f);
    reflectivityRoot = sqrtf(reflectivityMapped);
    reflectivityLevel = reflectivityRoot * reflectivityRoot;
    reflectivityInverse = 1.0f / reflectivityLevel;
    reflectivityComplement = 1.0f - reflectivityInverse;
    reflectivityFactor = reflectivityComplement * 0.575646f;
    applyDamping();
}

void RevPelkarEcoNetwork::keepFinite(bool handedOutFinite)
{
    // Every state times 0, summed lane by lane: 0 while all are finite, not a number as
    // soon as one is not (an infinity times 0 is not a number), so four lanes tell all.
    const auto zeros = [](auto... v) { return ((v * 0.0f) + ...); };
    const QLEcoLanes probe =
        zeros(QLEcoLanes{wetL, wetR, halfSumL, halfSumR}, allpassOutL, allpassTapL, allpassTapOlderL, allpassTapOldL,
              delayTapL, dampStateL, feedbackL, rotatedL, allpassOutR, allpassTapR, allpassTapOlderR, allpassTapOldR,
              delayTapR, dampStateR, feedbackR, rotatedR, dampCreditL, dampCreditR);
    if (handedOutFinite && qlEffectScalarsFinite(probe[0], probe[1], probe[2], probe[3]))
        return;
    unprepare();
    QLEcoLanes* const states[] = {&allpassOutL, &allpassTapL, &allpassTapOlderL, &allpassTapOldL, &delayTapL,
                                  &dampStateL,  &feedbackL,   &rotatedL,         &allpassOutR,    &allpassTapR,
                                  &allpassTapOlderR, &allpassTapOldR, &delayTapR, &dampStateR, &feedbackR,
                                  &rotatedR,    &dampCreditL, &dampCreditR};
    for (QLEcoLanes* s : states)
        *s = QLEcoLanes{};
    wetL = wetR = halfSumL = halfSumR = 0.0f;
}

void RevPelkarEcoNetwork::keepDampingEnergy()
{
    for (int k = 0; k < 4; ++k) {
        float l = dampStateL[k], r = dampStateR[k], cl = dampCreditL[k], cr = dampCreditR[k];
        qlswitch::keepOnePoleEnergyOnCredit(l, dampFbRanL[k], dampFbL[k], cl);
        qlswitch::keepOnePoleEnergyOnCredit(r, dampFbRanR[k], dampFbR[k], cr);
        dampStateL[k] = l;
        dampStateR[k] = r;
        dampCreditL[k] = cl;
        dampCreditR[k] = cr;
    }
    dampFbRanL = dampFbL;
    dampFbRanR = dampFbR;
}

void RevPelkarEcoNetwork::unprepare()
{
    readsPaid = false;
    for (int k = 0; k < 4; ++k) {
        allpassLinesL[k].clear();
        delayLinesL[k].clear();
        allpassLinesR[k].clear();
        delayLinesR[k].clear();
    }
    allpassTapOldL = QLEcoLanes{};
    allpassTapOldR = QLEcoLanes{};
}
