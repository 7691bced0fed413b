#include "QLLib/guitar/QLChorusX.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "QLLib/foundation/QLAligned.h"
#include "QLLib/foundation/QLConvert.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/guitar/QLChorusTaps.h"
#include "QLLib/guitar/QLGuitarMath.h"

namespace {

float* zeroedQuad()
{
    float* block = QLAlocAlignedQLFloat(4);
    if (block)
        std::memset(block, 0, 4 * sizeof(float));
    return block;
}

}  // namespace

QLChorusX::QLChorusX(int idIn, QLSystemInfo& info, QLPowerSyncList* lists) : QLEffect(idIn, 3, info, lists)
{
    setEffectName("QLChorusX");
    tapTargets = zeroedQuad();
    tapLengths = zeroedQuad();
    tapSteps = zeroedQuad();
    tapValues = zeroedQuad();
    ringLength = qlguitar::chorusRingLength(info);
    // The ring stays registered with the time base's registry, whatever setMemReset says later.
    try {
        ring.allocate(info.memoryManager, (unsigned int)ringLength);
    } catch (...) {
        ring.release();
        QLDeAlocAligned(tapTargets);
        QLDeAlocAligned(tapLengths);
        QLDeAlocAligned(tapSteps);
        QLDeAlocAligned(tapValues);
        throw;
    }
    update(false);
    static const char* const names[3] = {"F", "depth", "ster"};
    for (unsigned int i = 0; i < 3; ++i) {
        setParamName(i, names[i]);
        defaults[i] = 1.0f;
        setParameter(i, 1.0f);
    }
}

QLChorusX::~QLChorusX()
{
    QLDeAlocAligned(tapTargets);
    QLDeAlocAligned(tapLengths);
    QLDeAlocAligned(tapSteps);
    QLDeAlocAligned(tapValues);
    ring.release();
}

void QLChorusX::updateStatus()
{
    const bool ready = tapTargets && tapLengths && tapSteps && tapValues && ring.getData() && ringLength > 0 &&
                       (unsigned int)ringLength <= ring.getCapacity();
    status = ready ? kStatusReady : kStatusAllocFailed;
}

void QLChorusX::update(bool)
{
    samplesPerMs = systemInfo->sampleRate * 0.001f;
    // 1/sqrt(3): each side sums three voices.
    inputGain = (float)std::pow(10.0, -(10.0 * std::log10(3.0)) / 20.0);
    ringLength = qlguitar::chorusRingLength(*systemInfo);
    ring.setSize((unsigned int)ringLength);
    if (writeIndex >= ringLength)
        writeIndex = 0;
    updateStatus();
}

void QLChorusX::setParameter(unsigned int index, float v)
{
    // Every value keeps its law: clock() holds the tap goals inside the ring and a phase
    // that a negative rate runs below 0 within a cycle of it. The width is a cross-fade
    // like the mix. An infinity counts as the end of the range it points to.
    // The value itself is stored as given (not a number: the default).
    static const float widest[3] = {FLT_MAX, FLT_MAX, qlguitar::kMaxMix};
    if (index < (unsigned int)numParams && v != v)
        v = defaults[index];
    if (!storeValue(index, v))
        return;
    v = qlClampParam(v, -widest[index], widest[index], v);
    if (index == 0)
        qlguitar::chorusRate(*this, v);
    else if (index == 1)
        qlguitar::chorusDepth(*this, v);
    else
        stereoTarget = v;
}

void QLChorusX::setdrywet(float f)
{
    // Not a number: the starting mix, fully wet.
    dryWetTarget = qlguitar::mixValue(f, 1.0f);
}

void QLChorusX::clock()
{
    const float r = systemInfo->invControlPeriod;
    // The width cross-fades what the mix has already scaled: far out, their product
    // would pass the reach a usual signal can be carried to, so the width keeps to what
    // the mix leaves of it (with both inside 0..1 that is always the whole of it).
    const float mixMagnitude = fabsf(dryWetTarget) > 1.0f ? fabsf(dryWetTarget) : 1.0f;
    const float widest = qlguitar::kMaxMix / mixMagnitude;
    const float width = stereoTarget > widest ? widest : (stereoTarget < -widest ? -widest : stereoTarget);
    rampTo(stereoLevel, stereoStep, width, r);
    rampTo(dryWetLevel, dryWetStep, dryWetTarget, r);
    rampFramesLeft = systemInfo->controlPeriodInt;
    if (status != kStatusReady)
        return;
    qlguitar::chorusLfos(*this);
    tapDown = centerDelay - lfoOffset;
    tapUp = lfoOffset + centerDelay;
    tapDown2 = centerDelay2 - lfo2Offset;
    tapUp2 = lfo2Offset + centerDelay2;
    tapTargets[0] = tapUp;
    tapTargets[1] = tapDown;
    tapTargets[2] = tapUp2;
    tapTargets[3] = tapDown2;
    // A depth far outside its range would send the goals out of the ring, or to
    // infinity; the reads hold any delay to the ring anyway, and so do the goals.
    for (int k = 0; k < 4; ++k) {
        tapTargets[k] = qlguitar::ringDelay(tapTargets[k], ringLength);
        rampTo(tapLengths[k], tapSteps[k], tapTargets[k], r);
    }
}

void QLChorusX::blockprocess(float* left, float* right, int frames)
{
    qlguitar::takeLeftInput(left, frames);
    if (frames <= 0 || status != kStatusReady)
        return;
    float* const buffer = ring.getData();
    const int length = ringLength;
    const float gain = inputGain;
    float* const lengths = tapLengths;
    const int ramped = rampFrames(rampFramesLeft, frames);
    float steps[4] = {tapSteps[0], tapSteps[1], tapSteps[2], tapSteps[3]};
    float widthStep = stereoStep, mixStep = dryWetStep;
    int n = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const int end = pass == 0 ? ramped : frames;
        for (; n < end; ++n) {
            stereoLevel += widthStep;
            dryWetLevel += mixStep;
            const float l = left[n];
            leftInput = l;
            for (int k = 0; k < 4; ++k)
                lengths[k] += steps[k];
            dryVoice = gain * l;
            const float y = 1.53846f * dryVoice - 0.35f * (preEmphasisState + 1e-18f);
            preEmphasisState = y;
            buffer[writeIndex] = y;
            for (int k = 0; k < 4; ++k)
                tapValues[k] = qlguitar::readTap(buffer, writeIndex, length, lengths[k]);
            if (++writeIndex >= length)
                writeIndex = 0;

            leftSum = tapValues[0] + dryVoice + tapValues[2];
            rightSum = dryVoice + tapValues[1] + tapValues[3];
            leftWet = l + dryWetLevel * (leftSum - l);
            rightWet = l + dryWetLevel * (rightSum - l);
            monoSum = (leftWet + rightWet) * 0.707107f;
            leftOut = monoSum + stereoLevel * (leftWet - monoSum);
            rightOut = monoSum + stereoLevel * (rightWet - monoSum);
            left[n] = leftOut;
            right[n] = rightOut;
        }
        widthStep = mixStep = 0.0f;
        steps[0] = steps[1] = steps[2] = steps[3] = 0.0f;
    }
    // While the width and the mix glide between far values their product can still
    // overflow for a period: such a sample is never handed out. A block that held one
    // starts the ring again from silence too, as a sum that overflowed (an input near
    // the float limit) would otherwise circle in it.
    if (!qlEffectHandOut(left, right, frames)) {
        preEmphasisState = 0.0f;
        ring.clear();
    }
    qlSettleGlide(stereoLevel, stereoStep, stereoTarget);
    qlSettleGlide(dryWetLevel, dryWetStep, dryWetTarget);
}

void QLChorusX::getParameterValueString(unsigned int, float, char* text)
{
    std::memcpy(text, "todo", 5);
}
