#include "QLLib/springreverb/QLSpringTime.h"

#include "QLLib/effects/QLEffectGuard.h"
#include "QLLib/effects/QLSwitchEnergy.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "QLLib/effects/QLDSPWindow.h"
#include "QLLib/foundation/QLConvert.h"
#include "QLLib/foundation/QLSystemInfo.h"

namespace {

constexpr float kAllpass = -0.61803f;  // the negative of the lattice gain: an exact all-pass
constexpr float kEpsilon = 1e-18f;      // keeps silence off subnormal numbers

inline float powf64(float base, float exponent) { return (float)std::pow((double)base, (double)exponent); }

// One all-pass stage's read: the line has just been written at pos; the value delay
// samples back, weighted between the two samples around it.
inline float fractionalRead(const float* buffer, int pos, int length, float delay)
{
    const int di = (int)delay;
    const float f = delay - (float)di;
    int p = pos - di;
    const float newer = buffer[p < 0 ? p + length : p];
    --p;
    const float older = buffer[p < 0 ? p + length : p];
    return older + (newer - older) * (1.0f - f);
}

inline int advance(int pos, int length) { return ++pos == length ? 0 : pos; }

// Whether the count entries of a ring written from `from` on (wrapping at length) are finite.
inline bool writtenFinite(const float* ring, int from, int count, int length)
{
    if (count >= length)
        return qlEffectFinite(ring, length);
    const int first = length - from < count ? length - from : count;
    return qlEffectFinite(ring + from, first) && qlEffectFinite(ring, count - first);
}

// Clears the slots of a ring written `youngest` to `oldest` samples before the slot at
// writePos (the next to be written), both included: at most two runs of the ring.
inline void clearAges(float* ring, int length, int writePos, int youngest, int oldest)
{
    if (oldest > length)
        oldest = length;
    if (youngest > oldest)
        return;
    if (youngest < 0) {
        for (int age = youngest; age <= oldest; ++age) {
            const int k = writePos - age;
            ring[k < 0 ? k + length : k] = 0.0f;
        }
        return;
    }
    const auto clear = [ring](int first, int last) {
        std::memset(ring + first, 0, sizeof(float) * (size_t)(last - first + 1));
    };
    const int newest = writePos - youngest, eldest = writePos - oldest;
    if (newest < 0)
        clear(eldest + length, newest + length);
    else if (eldest >= 0)
        clear(eldest, newest);
    else {
        clear(0, newest);
        clear(eldest + length, length - 1);
    }
}

// A lattice stage whose distance grows from `before` to `after` reads again the slots it has
// already read: the newest it read was written before + 1 samples ago, the first read at the
// new distance takes those written after and after + 1 samples ago. Once, that is the
// spring's own repeat; distances switched to and fro within one trip round the loop hand the
// same energy on again at every switch and pump the loop up without end, so there the slots
// are cleared first: a gap instead of a repeat.
inline void forgetReread(float* line, int length, int writePos, float before, float after)
{
    const int was = (int)before, now = (int)after;
    if (now > was)
        clearAges(line, length, writePos, was + 1, now + 1);
}

// The same for the plain delay, which reads the one slot (int)(position - distance).
inline void forgetRereadPlain(float* line, int length, int writePos, float before, float after)
{
    if (!(after > before))
        return;
    const int last = writePos == 0 ? length - 1 : writePos - 1;
    int lastRead = (int)((float)last - before), nextRead = (int)((float)writePos - after);
    lastRead += lastRead < 0 ? length : 0;
    nextRead += nextRead < 0 ? length : 0;
    int lastAge = writePos - lastRead, nextAge = writePos - nextRead;
    lastAge += lastAge <= 0 ? length : 0;
    nextAge += nextAge <= 0 ? length : 0;
    clearAges(line, length, writePos, lastAge, nextAge);
}

}  // namespace

QLSpringTime::QLSpringTime(int idIn, QLSystemInfo& info, QLPowerSyncList* syncList)
    : QLEffect(idIn, 4, info, syncList)
{
    setEffectName("springtime");
    std::memcpy(primeIndexTable, getPrime44100(), sizeof(primeIndexTable));
    std::memcpy(primeTable, getPrime4590(), sizeof(primeTable));
    const int length = qlTruncInt(info.sampleRateRatio * 44100.0f);
    const unsigned int count = length > 0 ? (unsigned int)length : 0u;
    delay1Length = delay2Length = delay3Length = delay4Length = length;
    delay1Buffer.allocate(info.memoryManager, count);
    delay2Buffer.allocate(info.memoryManager, count);
    delay3Buffer.allocate(info.memoryManager, count);
    delay4Buffer.allocate(info.memoryManager, count);
    QLSpringTime::update(false);
    const char* names[] = {"decay", "Len", "LoCut", "HiCut"};
    const float defs[] = {0.8499f, 0.0f, 0.8999f, 0.9099f};
    for (unsigned int i = 0; i < 4; ++i) {
        setParamName(i, names[i]);
        defaults[i] = defs[i];
        setParameter(i, defs[i]);
    }
    framesSinceRise = framesSinceFall = kLongAgo;
    fallReversedRise = false;
    loCutCredit = loCutCreditCap;
}

// The buffers are members declared line 1 first, so line 4 is released first.
QLSpringTime::~QLSpringTime() = default;

bool QLSpringTime::linesReady() const
{
    return delay1Length > 0 && delay1Buffer.data && delay2Buffer.data && delay3Buffer.data && delay4Buffer.data;
}

float QLSpringTime::longestDelay() const
{
    const int longest = delay1Length - 1 < 44099 ? delay1Length - 1 : 44099;
    return (float)(longest > 0 ? longest : 0);
}

float QLSpringTime::primeAtMost(float x, float& index) const
{
    uint32_t i = qlTruncUnsigned(x);
    if (i >= 44100u)
        i = 44099u;
    index = primeIndexTable[i];
    return primeTable[(int)index];
}

float QLSpringTime::noteFrequency(float note) const
{
    // A cut far outside its range asks for a note beyond the table: it reads the
    // table's end instead (entries -36 .. 128, the last with its step to 129).
    float x = note + 36.0f;
    const float end = (float)QLSystemInfo::kNumNoteFrequencies;
    if (!(x >= 0.0f))
        x = 0.0f;
    if (x >= end)
        x = std::nextafter(end, 0.0f);
    const int k = (int)x;
    const QLSystemInfo::NoteFrequency& e = systemInfo->noteFrequencies[k];
    return e.frequency + (x - (float)k) * e.delta;
}

float QLSpringTime::cutCoefficient(float frequency, float (&t)[8]) const
{
    t[0] = frequency * angularStep;
    t[1] = cosf(t[0]);
    t[2] = 2.0f - t[1];
    t[3] = t[2] * t[2];
    t[4] = t[3] - 1.0f;
    t[5] = sqrtf(t[4]);
    t[6] = t[2] - t[5];
    t[7] = t[6] > 1.0f ? 1.0f : (t[6] < 0.0f ? 0.0f : t[6]);
    return 1.0f - t[7];
}

void QLSpringTime::setParameter(unsigned int index, float v)
{
    // Each value is stored as given and mapped by its law, outside 0..1 too; where the
    // law would leave a table or a line, the lookup stops at its end (Len at the longest
    // delay that the prime table and the lines hold, the cuts at the note table's
    // ends). One that is not a number takes the default, an infinity counts as the
    // largest value of its sign.
    if (index <= 3) {
        if (v != v)
            v = defaults[index];
        storeValue(index, v);
        v = qlClampParam(v, -FLT_MAX, FLT_MAX, v);
    }
    switch (index) {
    case 0:
        decayValue = v;
        decayLevelDb = v * 19.5f - 10.0f;
        decayTime = powf64(10.0f, decayLevelDb / 20.0f);
        inverseDecayTime = 1.0f / decayTime;
        decayExponent = decayExponentBase * inverseDecayTime;
        loopGain = powf64(2.718f, decayExponent);
        break;
    case 1: {
        const float was1 = delay1Offset, was2 = delay2Offset, was3 = delay3Offset, was4 = delay4Offset;
        lenValue = v;
        lenLevelDb = v * 8.0f - 32.0f;
        lenFactor = powf64(10.0f, lenLevelDb / 20.0f);
        lenSamples = lenFactor * systemInfo->sampleRate;
        delay1Offset = primeAtMost(lenSamples < longestDelay() ? lenSamples : longestDelay(), lenPrimeIndex);
        loopSeconds = delay1Offset * sampleTime;
        decayExponentBase = loopSeconds * -6.91f;
        decayExponent = decayExponentBase * inverseDecayTime;
        loopGain = powf64(2.718f, decayExponent);
        shortDelay1 = delay1Offset * 0.723607f;
        shortDelay2 = shortDelay1 * 0.723607f;
        shortDelay3 = shortDelay2 * 0.723607f;
        delay3Offset = primeAtMost(shortDelay3, delay3PrimeIndex);
        delay2Offset = primeAtMost(shortDelay2, delay2PrimeIndex);
        delay4Offset = delay1Offset * 0.623607f;
        // A rise reads again what the lines have passed on, a fall skips some of it. Len to
        // and fro within a trip round the loop (the longer of the two) hands the same stretch
        // on at every rise: a rise within a trip of a fall that came within a trip of a rise
        // clears it first, where the lines have come back from that fall faster than the
        // fall's whole swing in a trip. A ramp, a slow sweep, a sawtooth's snap back and the
        // ramp after it, or a change now and then play by the law, and so does a move that
        // only amends the one before (no frame ran between them).
        const float was = was1 + was2 + was3 + was4, now = delay1Offset + delay2Offset + delay3Offset + delay4Offset;
        const float trip = was > now ? was : now;
        const auto within = [trip](int frames) { return frames > 0 && (float)frames < trip; };
        if (now > was) {
            const bool fast = (now - lenTrough) * trip > (lenCrest - lenTrough) * (float)framesSinceFall;
            if (fallReversedRise && within(framesSinceFall) && fast && linesReady()) {
                forgetReread(delay1Buffer.data, delay1Length, delay1WritePos, was1, delay1Offset);
                forgetReread(delay2Buffer.data, delay2Length, delay2WritePos, was2, delay2Offset);
                forgetReread(delay3Buffer.data, delay3Length, delay3WritePos, was3, delay3Offset);
                forgetRereadPlain(delay4Buffer.data, delay4Length, delay4WritePos, was4, delay4Offset);
            }
            framesSinceRise = 0;
        } else if (now < was) {
            fallReversedRise = within(framesSinceRise);
            framesSinceFall = 0;
            lenCrest = was;
            lenTrough = now;
        }
        break;
    }
    case 2: {
        const float was = loCutCoefficient;
        loCutValue = v;
        loCutNote = v * (kLoCutTopNote - kLoCutBottomNote) + kLoCutBottomNote;
        loCutFrequency = noteFrequency(loCutNote);
        loCutCoefficient = cutCoefficient(loCutFrequency, loCutTerms);
        loCutCreditPerFrame = qlswitch::cutCreditPerFrame(loCutCoefficient);
        qlswitch::keepCutEnergy(loCutLowpass, was, loCutCoefficient, loCutCredit);
        break;
    }
    case 3:
        hiCutValue = v;
        hiCutNote = v * 15.0f + 100.0f;
        hiCutFrequency = noteFrequency(hiCutNote);
        hiCutCoefficient = cutCoefficient(hiCutFrequency, hiCutTerms);
        break;
    case 4:
        setdrywet(v);
        break;
    default:
        break;
    }
}

void QLSpringTime::setdrywet(float mix)
{
    // The sine law takes any mix; one that is not a number takes the starting mix, an
    // infinity the end of the reach it points to.
    mix = qlClampParam(mix, -kWidestMix, kWidestMix, kStartingMix);
    mixValue = mix;
    mixDryShare = 1.0f - mix;
    mixDryAngle = mixDryShare * 1.570796f;
    dryGain = sinf(mixDryAngle);
    mixWetAngle = mix * 1.570796f;
    wetGain = sinf(mixWetAngle);
}

void QLSpringTime::update(bool)
{
    allpassGain = 0.61803f;
    const float sr = systemInfo->sampleRate;
    sampleTime = 1.0f / sr;
    const int length = qlTruncInt(systemInfo->sampleRateRatio * 44100.0f);
    const unsigned int count = length > 0 ? (unsigned int)length : 0u;
    struct Line {
        int& length;
        QLResetBuffer& buffer;
        int& pos;
    } lines[] = {{delay1Length, delay1Buffer, delay1WritePos},
                 {delay2Length, delay2Buffer, delay2WritePos},
                 {delay3Length, delay3Buffer, delay3WritePos},
                 {delay4Length, delay4Buffer, delay4WritePos}};
    for (Line& l : lines) {
        l.length = length;
        l.buffer.setSize(count);
        if (l.pos >= length)
            l.pos = 0;
    }
    // Until the owner applies the parameters again the distances are in samples of the
    // old rate: after a fall they must still lie inside the shortened lines.
    const float longest = (float)(length > 1 ? length - 1 : 0);
    for (float* d : {&delay1Offset, &delay2Offset, &delay3Offset, &delay4Offset})
        if (*d > longest)
            *d = longest;
    status = linesReady() ? kStatusReady : kStatusAllocFailed;

    halfRate = sr * 0.5f;
    dispersionFrequency = halfRate < 2150.0f ? halfRate : 2150.0f;
    piPerRate = 3.141593f / sr;
    dispersionX = piPerRate * dispersionFrequency;
    dispersionX2 = dispersionX * dispersionX;
    dispersionX3 = dispersionX2 * dispersionX;
    dispersionX5 = dispersionX3 * dispersionX2;
    dispersionCubic = dispersionX3 * 0.333333f;
    dispersionSeries = dispersionX5 * 0.133333f + dispersionCubic;
    dispersionT = dispersionSeries + dispersionX;
    dispersionOneMinusT = 1.0f - dispersionT;
    dispersionOnePlusT = 1.0f + dispersionT;
    dispersionA = dispersionOneMinusT / dispersionOnePlusT;
    dispersionCoefficient = -dispersionA;
    twoPi = 6.283186f;
    angularStep = 6.283186f / sr;
    // The most a lone move of LoCut within 0..1 asks of the low cut's credit: the fall from
    // the top to the bottom, which raises what the state reads by the most, as keepCutEnergy
    // reckons it (its figures at the four rates stand beside qlswitch::kCutCredit). The
    // credit holds no more, so that a long stay lends a burst of moves no more than that one
    // move asks.
    float terms[8];
    const double top = cutCoefficient(noteFrequency(kLoCutTopNote), terms);
    const double bottom = cutCoefficient(noteFrequency(kLoCutBottomNote), terms);
    const double growth = std::log((1.0 - bottom) / bottom * top / (1.0 - top));
    loCutCreditCap = bottom > 0.0 && bottom < top && top < 1.0 && growth < qlswitch::kCutCredit ? growth : 0.0;
    loCutCredit = std::fmin(loCutCredit, loCutCreditCap);
}

void QLSpringTime::getParameterValueString(unsigned int, float, char* text)
{
    std::memcpy(text, "todo", 5);
}

namespace {

// One lattice all-pass stage: its node value from the input and the read-out of two
// samples back, the line written with gain x node + input and read at its delay,
// the read-outs shifted. Returns the node value.
inline float allpassStage(float in, float gain, float* line, int& pos, int length, float delay, float& out,
                          float& lag2, float& lag1)
{
    const float node = kAllpass * in + lag2;
    line[pos] = gain * node + in;
    out = fractionalRead(line, pos, length, delay);
    pos = advance(pos, length);
    lag2 = lag1;
    lag1 = out;
    return node;
}

}  // namespace

// Stages 1 to 3 of one sample: the feedback through stage 1, the input joining it
// into stage 2, stage 3; leaves in allpass3Out the value that enters the plain delay.
inline void QLSpringTime::stages(float x)
{
    allpass1Out = allpassStage(feedbackLowpass, allpassGain, delay1Buffer.data, delay1WritePos, delay1Length,
                               delay1Offset, delay1Out, delay1Lag2, delay1Lag1);
    allpass2Out = allpassStage(loopGain * allpass1Out + x, allpassGain, delay2Buffer.data, delay2WritePos,
                               delay2Length, delay2Offset, delay2Out, delay2Lag2, delay2Lag1);
    allpass3Out = allpassStage(allpass2Out, allpassGain, delay3Buffer.data, delay3WritePos, delay3Length,
                               delay3Offset, delay3Out, delay3Lag2, delay3Lag1);
}

// The low cut and the two high-cut poles after the dispersion output u; the wet
// signal leaves after the first pole, the feedback after the second.
inline float QLSpringTime::cuts(float u, float x)
{
    float p = loCutLowpass + kEpsilon;
    p = p + loCutCoefficient * (u - p);
    loCutLowpassIn = p;
    loCutLowpass = p;
    loCutOut = u - p;
    float q = wetLowpass + kEpsilon;
    q = q + hiCutCoefficient * (loCutOut - q);
    wetLowpassIn = q;
    wetLowpass = q;
    float w = feedbackLowpass + kEpsilon;
    w = w + hiCutCoefficient * (q - w);
    feedbackLowpassIn = w;
    feedbackLowpass = w;
    lastOutput = dryGain * x + wetGain * wetLowpass;
    return lastOutput;
}

void QLSpringTime::processScalar(float* left, float* right, int frames)
{
    float* const line4 = delay4Buffer.data;
    const float a = dispersionCoefficient;
    for (int i = 0; i < frames; ++i) {
        const float x = left[i];
        lastInputLeft = x;
        lastInputRight = right[i];
        stages(x);
        line4[delay4WritePos] = allpass3Out;
        int r = (int)((float)delay4WritePos - delay4Offset);
        if (r < 0)
            r += delay4Length;
        delay4Out = line4[r];
        delay4WritePos = advance(delay4WritePos, delay4Length);

        float u = delay4Out + kEpsilon;
        const int bank = dispersionRow;
        for (int j = 0; j < kSections; ++j) {
            const float s = dispersionStates[j][bank];
            const float t = u + a * s;
            u = s - a * t;
            dispersionStates[j][bank] = t;
        }
        dispersionRow = bank + 1 > 3 ? 0 : bank + 1;
        left[i] = cuts(u, x);
        right[i] = 0.0f;
    }
}

namespace {

// Four samples' dispersion chains in the lanes of one vector (one bank each), G such
// groups in a wavefront: group g+1 takes each section's state right after group g has
// left it, as the samples in turn would. The lanes' arithmetic is the scalar chain's.
template <int G>
inline void disperse(QLSpringLanes* states, QLSpringLanes (&u)[G], float a)
{
    for (int j = 0; j < QLSpringTime::kSections; ++j) {
        QLSpringLanes s = states[j];
        for (int g = 0; g < G; ++g) {
            const QLSpringLanes t = u[g] + a * s;
            u[g] = s - a * t;
            s = t;
        }
        states[j] = s;
    }
}

}  // namespace

void QLSpringTime::processLanes(float* left, float* right, int frames)
{
    // The plain delay's read lies at least delay4Offset - 1 samples back, so for a run of
    // frames whose count is below that, every tap the run reads was written before it.
    float* const line4 = delay4Buffer.data;
    const float a = dispersionCoefficient;
    constexpr int kRun = 16;
    alignas(16) float chain[kRun];
    int at = 0;
    while (at < frames) {
        const int n = frames - at >= kRun ? kRun : 4;
        int pos = delay4WritePos;
        for (int k = 0; k < n; ++k) {
            int r = (int)((float)pos - delay4Offset);
            if (r < 0)
                r += delay4Length;
            delay4Out = line4[r];
            chain[k] = delay4Out + kEpsilon;
            pos = advance(pos, delay4Length);
        }
        if (n == kRun) {
            QLSpringLanes u[4];
            std::memcpy(u, chain, sizeof(u));
            disperse<4>(dispersionStates, u, a);
            std::memcpy(chain, u, sizeof(u));
        } else {
            QLSpringLanes u[1];
            std::memcpy(u, chain, sizeof(u));
            disperse<1>(dispersionStates, u, a);
            std::memcpy(chain, u, sizeof(u));
        }
        for (int k = 0; k < n; ++k) {
            const int i = at + k;
            const float x = left[i];
            lastInputLeft = x;
            lastInputRight = right[i];
            stages(x);
            line4[delay4WritePos] = allpass3Out;
            delay4WritePos = advance(delay4WritePos, delay4Length);
            left[i] = cuts(chain[k], x);
            right[i] = 0.0f;
        }
        at += n;
    }
}

void QLSpringTime::blockprocess(float* left, float* right, int frames)
{
    if (frames < 1)
        return;
    if (status == kStatusAllocFailed) {
        // Without its lines the block passes as it came, but for samples that are no number.
        qlEffectTakeInput(left, right, frames);
        return;
    }
    for (int* count : {&framesSinceRise, &framesSinceFall})
        qlswitch::countFrames(*count, frames);
    qlswitch::earnCutCredit(loCutCredit, loCutCreditPerFrame, frames);
    if (loCutCredit > loCutCreditCap)
        loCutCredit = loCutCreditCap;
    // An input sample that is not finite plays as silence: it would reach every line and
    // state, and the whole reverb would have to start again from silence.
    if (!qlEffectFinite(left, frames))
        qlEffectSilenceNonFinite(left, frames);
    const int writtenFrom[4] = {delay1WritePos, delay2WritePos, delay3WritePos, delay4WritePos};
    int at = 0;
    // Samples up to the first bank 0 one by one, then groups of four (one per bank).
    while (at < frames && dispersionRow != 0) {
        processScalar(left + at, right + at, 1);
        ++at;
    }
    const int grouped = (frames - at) & ~3;
    if (grouped > 0 && delay4Offset > 17.0f) {
        processLanes(left + at, right + at, grouped);
        at += grouped;
    }
    if (at < frames)
        processScalar(left + at, right + at, frames - at);
    keepFinite(left, frames, writtenFrom);
}

void QLSpringTime::keepFinite(float* left, int frames, const int (&writtenFrom)[4])
{
    // Once per block: a loop state that overflowed would circle in the lines for good,
    // and no sample that is not finite is handed out (the right channel is written
    // silence). Either starts the lines and every state again from silence. The lines are
    // finite up to this block, so only what it wrote is read. The dispersion sections are
    // not read: a section that is no longer finite makes the rest of its chain and so the
    // chain's output infinite or not a number, which the low cut's state keeps.
    const float states[] = {allpass1Out, allpass2Out, allpass3Out, delay1Out, delay2Out, delay3Out,
                            delay4Out,   delay1Lag1,  delay1Lag2,  delay2Lag1, delay2Lag2, delay3Lag1,
                            delay3Lag2,  loCutLowpass, wetLowpass, feedbackLowpass, lastOutput};
    const bool handedOut = qlEffectFinite(left, frames);
    if (handedOut && qlEffectFinite(states, (int)(sizeof(states) / sizeof(states[0]))) &&
        writtenFinite(delay1Buffer.data, writtenFrom[0], frames, delay1Length) &&
        writtenFinite(delay2Buffer.data, writtenFrom[1], frames, delay2Length) &&
        writtenFinite(delay3Buffer.data, writtenFrom[2], frames, delay3Length) &&
        writtenFinite(delay4Buffer.data, writtenFrom[3], frames, delay4Length))
        return;
    if (!handedOut)
        qlEffectSilenceNonFinite(left, frames);
    for (QLResetBuffer* b : {&delay1Buffer, &delay2Buffer, &delay3Buffer, &delay4Buffer})
        b->clear();
    allpass1Out = allpass2Out = allpass3Out = delay1Out = delay2Out = delay3Out = delay4Out = 0.0f;
    delay1Lag1 = delay1Lag2 = delay2Lag1 = delay2Lag2 = delay3Lag1 = delay3Lag2 = 0.0f;
    loCutLowpassIn = loCutLowpass = loCutOut = wetLowpassIn = wetLowpass = feedbackLowpassIn = feedbackLowpass = 0.0f;
    lastOutput = 0.0f;
    for (QLSpringLanes& s : dispersionStates)
        s = QLSpringLanes{};
}
