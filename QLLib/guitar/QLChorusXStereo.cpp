#include "QLLib/guitar/QLChorusXStereo.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "QLLib/foundation/QLAligned.h"
#include "QLLib/foundation/QLConvert.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/guitar/QLChorusTaps.h"
#include "QLLib/guitar/QLGuitarMath.h"

QLChorusXStereo::QLChorusXStereo(long idIn, QLSystemInfo& info, QLPowerSyncList* lists)
    : QLEffect((int)idIn, 2, info, lists)
{
    setEffectName("QLChorusXStereo");
    tapLengths = QLAlocAlignedQLFloat(4);
    tapSteps = QLAlocAlignedQLFloat(4);
    for (float* block : {tapLengths, tapSteps})
        if (block)
            std::memset(block, 0, 4 * sizeof(float));
    ringLength = qlguitar::chorusRingLength(info);
    try {
        for (QLResetBuffer& ring : rings)
            ring.allocate(info.memoryManager, (unsigned int)ringLength);
    } catch (...) {
        releaseBlocks();
        throw;
    }
    update(false);
    static const char* const names[2] = {"F", "depth"};
    for (unsigned int i = 0; i < 2; ++i) {
        setParamName(i, names[i]);
        defaults[i] = 1.0f;
        setParameter(i, 1.0f);
    }
}

QLChorusXStereo::~QLChorusXStereo()
{
    releaseBlocks();
}

void QLChorusXStereo::releaseBlocks()
{
    QLDeAlocAligned(tapLengths);
    QLDeAlocAligned(tapSteps);
    tapLengths = tapSteps = nullptr;
    for (int k = 3; k >= 0; --k)
        rings[k].release();
}

void QLChorusXStereo::updateStatus()
{
    bool ready = tapLengths && tapSteps && ringLength > 0;
    for (const QLResetBuffer& ring : rings)
        ready = ready && ring.getData() && (unsigned int)ringLength <= ring.getCapacity();
    status = ready ? kStatusReady : kStatusAllocFailed;
}

void QLChorusXStereo::update(bool)
{
    inputGain = (float)std::pow(10.0, -(10.0 * std::log10(3.0)) / 20.0);
    samplesPerMs = systemInfo->sampleRate * 0.001f;
    ringLength = qlguitar::chorusRingLength(*systemInfo);
    for (QLResetBuffer& ring : rings)
        ring.setSize((unsigned int)ringLength);
    if (writeIndex >= ringLength)
        writeIndex = 0;
    updateStatus();
}

void QLChorusXStereo::setParameter(unsigned int index, float v)
{
    // Every value keeps its law: clock() holds the tap goals inside the rings and a
    // phase that a negative rate runs below 0 within a cycle of it. An infinity counts
    // as the largest value of its sign.
    // The value itself is stored as given (not a number: the default).
    if (index < (unsigned int)numParams && v != v)
        v = defaults[index];
    if (!storeValue(index, v))
        return;
    v = qlClampParam(v, -FLT_MAX, FLT_MAX, v);
    if (index == 0)
        qlguitar::chorusRate(*this, v);
    else
        qlguitar::chorusDepth(*this, v);
}

void QLChorusXStereo::setdrywet(float f)
{
    // Not a number: the starting mix, fully wet.
    dryWetTarget = qlguitar::mixValue(f, 1.0f);
}

void QLChorusXStereo::clock()
{
    const float r = systemInfo->invControlPeriod;
    rampTo(dryWetLevel, dryWetStep, dryWetTarget, r);
    rampFramesLeft = systemInfo->controlPeriodInt;
    if (status != kStatusReady)
        return;
    qlguitar::chorusLfos(*this);
    tapTargets[0] = lfoOffset + centerDelay;
    tapTargets[1] = centerDelay - lfoOffset;
    tapTargets[2] = lfo2Offset + centerDelay2;
    tapTargets[3] = centerDelay2 - lfo2Offset;
    // A goal below 0 is raised to 0; one past the rings (or not a number), from a depth
    // far outside its range, is held to them as the reads are.
    for (int k = 0; k < 4; ++k) {
        tapTargets[k] = qlguitar::ringDelay(tapTargets[k], ringLength);
        rampTo(tapLengths[k], tapSteps[k], tapTargets[k], r);
    }
}

namespace {

// The four taps of a frame side by side: each lane takes the steps of the scalar tap read
// (qlguitar::readTap) in IEEE single precision, so a lane gives the bits a tap read alone
// would give.
typedef float TapLanes __attribute__((vector_size(16)));
typedef int TapLaneInts __attribute__((vector_size(16)));

inline TapLanes tapSplat(float v) { return TapLanes{v, v, v, v}; }
inline TapLaneInts tapSplat(int v) { return TapLaneInts{v, v, v, v}; }

// a < b ? a : b and a > b ? a : b, lane by lane (not a number in either lane gives b),
// one instruction each where the processor has them.
#if defined(__SSE__)
inline TapLanes tapMin(TapLanes a, TapLanes b) { return __builtin_ia32_minps(a, b); }
inline TapLanes tapMax(TapLanes a, TapLanes b) { return __builtin_ia32_maxps(a, b); }
#else
inline TapLanes tapSelect(TapLaneInts take, TapLanes a, TapLanes b)
{
    return (TapLanes)(((TapLaneInts)a & take) | ((TapLaneInts)b & ~take));
}
inline TapLanes tapMin(TapLanes a, TapLanes b) { return tapSelect(a < b, a, b); }
inline TapLanes tapMax(TapLanes a, TapLanes b) { return tapSelect(a > b, a, b); }
#endif

// The four taps at delays p behind the write index, as readTap reads each: the delay held
// to the ring (a longer one, from a fall of the sample rate, reads its end; one below 0
// or not a number reads 0), linear between the newer and the older neighbour. A delay of
// -0 reads as +0 here, which gives the same tap.
inline TapLanes readTaps(float* const (&ring)[4], int write, TapLanes p, TapLanes longest, TapLaneInts length)
{
    p = tapMax(tapMin(longest, p), tapSplat(0.0f));
    const TapLaneInts d = __builtin_convertvector(p, TapLaneInts);
    const TapLanes f = p - __builtin_convertvector(d, TapLanes);
    // An index below 0 wraps to the ring's end (a comparison's lanes are all ones).
    const TapLaneInts i = tapSplat(write) - d, j = i - 1;
    const TapLaneInts newer = i + ((i < tapSplat(0)) & length);
    const TapLaneInts older = j + ((j < tapSplat(0)) & length);
    const TapLanes a = {ring[0][newer[0]], ring[1][newer[1]], ring[2][newer[2]], ring[3][newer[3]]};
    const TapLanes b = {ring[0][older[0]], ring[1][older[1]], ring[2][older[2]], ring[3][older[3]]};
    return b + (a - b) * (tapSplat(1.0f) - f);
}

}  // namespace

void QLChorusXStereo::blockprocess(float* left, float* right, int frames)
{
    // A sample that is not finite is silence before it reaches a ring, or the output of a
    // mix at rest at 0, which leaves every finite sample and every state as they are.
    qlEffectTakeInput(left, right, frames);
    if (dryWetLevel == 0.0f && dryWetStep == 0.0f)
        return;
    if (frames <= 0 || status != kStatusReady)
        return;
    // One buffer handed over as both channels (a mono insert) is both inputs of every
    // frame, and takes the right output: the block and every state come out as the right
    // channel and the states of the same call given two copies of the buffer.
    const bool leftFinite =
        left == right ? playFrames<true>(nullptr, right, frames) : playFrames<false>(left, right, frames);
    // No sample that is not finite is handed out; the block that held one (sums near the
    // float limit, a far mix) or left a pre-emphasis that overflowed clears the
    // pre-emphasis and the rings, and a mix glide that lost its number arrives at its
    // target. One check of what the loop wrote and of the two states.
    if (!leftFinite || !qlEffectWrittenPairFinite(left, right, frames) ||
        !qlEffectScalarsFinite(preEmphasisLeft, preEmphasisRight)) {
        qlEffectHandOut(left, right, frames);
        preEmphasisLeft = preEmphasisRight = 0.0f;
        for (QLResetBuffer& ring : rings)
            ring.clear();
    }
    qlSettleGlide(dryWetLevel, dryWetStep, dryWetTarget);
}

template <bool kOneBuffer>
bool QLChorusXStereo::playFrames(float* left, float* right, int frames)
{
    float* const data[4] = {rings[0].getData(), rings[1].getData(), rings[2].getData(), rings[3].getData()};
    const int length = ringLength;
    const TapLanes longest = tapSplat((float)(length - 1));
    const TapLaneInts lengthLanes = tapSplat(length);
    const float gain = inputGain;
    const int ramped = rampFrames(rampFramesLeft, frames);
    // The states live in locals for the block, so that no store to the output can be
    // taken to change them.
    TapLanes lengths, steps;
    std::memcpy(&lengths, tapLengths, sizeof lengths);
    std::memcpy(&steps, tapSteps, sizeof steps);
    TapLanes taps;
    std::memcpy(&taps, tapValues, sizeof taps);
    float mix = dryWetLevel, mixStep = dryWetStep;
    float emphasisLeft = preEmphasisLeft, emphasisRight = preEmphasisRight;
    float leftCheck = 0.0f;  // one buffer: x - x of every left output, 0 while all are finite
    int write = writeIndex;
    int n = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const int end = pass == 0 ? ramped : frames;
        for (; n < end; ++n) {
            const float l = kOneBuffer ? right[n] : left[n], r = right[n];
            mix += mixStep;
            lengths += steps;
            // A delay below 0 is raised to +0 (-0 and not a number stay as they are).
            lengths = (TapLanes)((TapLaneInts)lengths & ~(lengths < tapSplat(0.0f)));
            const float dryLeft = gain * l;
            const float dryRight = gain * r;
            const float yl = 1.53846f * dryLeft - 0.35f * (emphasisLeft + 1e-18f);
            emphasisLeft = yl;
            const float yr = 1.53846f * dryRight - 0.35f * (emphasisRight + 1e-18f);
            emphasisRight = yr;
            data[0][write] = yl;
            data[1][write] = yl;
            data[2][write] = yr;
            data[3][write] = yr;
            taps = readTaps(data, write, lengths, longest, lengthLanes);
            if (++write >= length)
                write = 0;
            const float outLeft = l + mix * (dryLeft + taps[0] + taps[1] - l);
            if (kOneBuffer)
                leftCheck += outLeft - outLeft;
            else
                left[n] = outLeft;
            right[n] = r + mix * (dryRight + taps[2] + taps[3] - r);
        }
        mixStep = 0.0f;
        steps = tapSplat(0.0f);
    }
    std::memcpy(tapLengths, &lengths, sizeof lengths);
    std::memcpy(tapValues, &taps, sizeof taps);
    dryWetLevel = mix;
    preEmphasisLeft = emphasisLeft;
    preEmphasisRight = emphasisRight;
    writeIndex = write;
    return leftCheck == 0.0f;
}

void QLChorusXStereo::getParameterValueString(unsigned int, float, char* text)
{
    std::memcpy(text, "todo", 5);
}
