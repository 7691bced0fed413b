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

void QLChorusXStereo::blockprocess(float* __restrict left, float* __restrict right, int frames)
{
    // A sample that is not finite is silence before it reaches a ring, or the output of a
    // mix at rest at 0, which leaves every finite sample and every state as they are.
    qlEffectTakeInput(left, right, frames);
    if (dryWetLevel == 0.0f && dryWetStep == 0.0f)
        return;
    if (frames <= 0 || status != kStatusReady)
        return;
    float* const data[4] = {rings[0].getData(), rings[1].getData(), rings[2].getData(), rings[3].getData()};
    const int length = ringLength;
    const float gain = inputGain;
    const int ramped = rampFrames(rampFramesLeft, frames);
    // The states live in locals for the block, so that no store to the output can be
    // taken to change them.
    float lengths[4] = {tapLengths[0], tapLengths[1], tapLengths[2], tapLengths[3]};
    float steps[4] = {tapSteps[0], tapSteps[1], tapSteps[2], tapSteps[3]};
    float taps[4] = {tapValues[0], tapValues[1], tapValues[2], tapValues[3]};
    float mix = dryWetLevel, mixStep = dryWetStep;
    float emphasisLeft = preEmphasisLeft, emphasisRight = preEmphasisRight;
    int write = writeIndex;
    int n = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const int end = pass == 0 ? ramped : frames;
        for (; n < end; ++n) {
            const float l = left[n], r = right[n];
            mix += mixStep;
            for (int k = 0; k < 4; ++k)
                lengths[k] += steps[k];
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
            for (int k = 0; k < 4; ++k) {
                if (lengths[k] < 0.0f)
                    lengths[k] = 0.0f;
                taps[k] = qlguitar::readTap(data[k], write, length, lengths[k]);
            }
            if (++write >= length)
                write = 0;
            left[n] = l + mix * (dryLeft + taps[0] + taps[1] - l);
            right[n] = r + mix * (dryRight + taps[2] + taps[3] - r);
        }
        mixStep = 0.0f;
        steps[0] = steps[1] = steps[2] = steps[3] = 0.0f;
    }
    for (int k = 0; k < 4; ++k) {
        tapLengths[k] = lengths[k];
        tapValues[k] = taps[k];
    }
    dryWetLevel = mix;
    preEmphasisLeft = emphasisLeft;
    preEmphasisRight = emphasisRight;
    writeIndex = write;
    // No sample that is not finite is handed out; the block that held one (sums near the
    // float limit, a far mix) or left a pre-emphasis that overflowed clears the
    // pre-emphasis and the rings, and a mix glide that lost its number arrives at its
    // target. One check of what the loop wrote and of the two states.
    if (!qlEffectWrittenPairFinite(left, right, frames) || !qlEffectScalarsFinite(emphasisLeft, emphasisRight)) {
        qlEffectHandOut(left, right, frames);
        preEmphasisLeft = preEmphasisRight = 0.0f;
        for (QLResetBuffer& ring : rings)
            ring.clear();
    }
    qlSettleGlide(dryWetLevel, dryWetStep, dryWetTarget);
}

void QLChorusXStereo::getParameterValueString(unsigned int, float, char* text)
{
    std::memcpy(text, "todo", 5);
}
