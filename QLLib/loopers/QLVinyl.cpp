/*
 * Bends the pitch by reading two rings through a swept delay and mixing the result with the input.
 * The mix, depth and exponent pass through three stages: setParameter and setdrywet store targets,
 * clock turns them into per-frame steps, and blockprocess applies the steps. A new target is
 * therefore heard only after the next clock, while speed and gate act on the next processed frame.
 * Both channels share one write index, oscillator phase and delay, which keeps them aligned.
 */
#include "QLLib/loopers/QLVinyl.h"

#include <cmath>
#include <cstring>

#include "QLLib/foundation/DefSyncListCreator.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/foundation/QLWaveTables.h"
#include "QLLib/loopers/QLLooperSupport.h"

namespace {

// One control-rate glide towards a target: a changed target is latched and reached in
// equal steps over 15 ms of control ticks (at least one tick).
void glide(float target, float& latch, float& ramp, float& tickStep, int& ticksLeft, float ticksPerMs)
{
    // The step is stored with its sign turned because it is subtracted below: going from 0 to 1 at
    // one tick per ms takes 15 ticks with a step of -1/15. A target that changes midway starts a
    // full new run from where the ramp stands.
    if (target != latch) {
        latch = target;
        ticksLeft = qlTruncInt(ticksPerMs * 15.0f);
        if (ticksLeft < 1)
            ticksLeft = 1;
        tickStep = -(target - ramp) / (float)ticksLeft;
    }
    // A glide that left the floats (from an infinite target) arrives at its target.
    if (!std::isfinite(ramp) || !std::isfinite(tickStep)) {
        ramp = latch;
        tickStep = 0.0f;
        ticksLeft = 0;
    }
    if (ramp != latch) {
        ramp -= tickStep;
        // The last tick assigns the latch itself, so rounding in the summed steps cannot leave the
        // ramp beside its target.
        if (--ticksLeft < 1) {
            ramp = latch;
            tickStep = 0.0f;
        }
    }
}

}  // namespace

QLVinyl::QLVinyl(int idIn, QLSystemInfo& info, QLPowerSyncList* list)
    : QLEffect(idIn, 4, info, list ? list : getDefaultPowerSyncListOneBeatNoP())
{
    setEffectName("vinyl");
    bufferLeft.create(info.memoryManager, 0, 1, 1);
    bufferRight.create(info.memoryManager, 0, 1, 1);
    if (!qlloop::growClear(bufferLeft, 8000) || !qlloop::growClear(bufferRight, 8000))
        status = kStatusAllocFailed;
    // The rings are sized before the parameters are set because "size" multiplies by maxDepth,
    // which is 0 until then.
    sizeRings(false);
    const char* names[] = {"speed", "size", "slope", "g"};
    const float defs[] = {0.8499f, 1.0f, 0.9799f, 1.0f};
    for (unsigned int i = 0; i < 4; ++i) {
        setParamName(i, names[i]);
        defaults[i] = defs[i];
        setParameter(i, defs[i]);
    }
    wetGain = 0.0f;
    addTempoListener(this);
}

QLVinyl::~QLVinyl()
{
    removeTempoListener(this);
    bufferRight.release();
    bufferLeft.release();
}

void QLVinyl::sizeRings(bool keep)
{
    maxDepth = systemInfo->sampleRate * 0.175f;
    ringLength = qlTruncUnsigned(systemInfo->sampleRateRatio * 8000.0f);
    if (!qlloop::growClear(bufferLeft, ringLength) || !qlloop::growClear(bufferRight, ringLength)) {
        status = kStatusAllocFailed;
        return;
    }
    if (!keep) {
        bufferLeft.clear();
        bufferRight.clear();
    }
    status = kStatusReady;
}

void QLVinyl::update(bool keep)
{
    sizeRings(keep);
    // The largest delay follows the new rate, so it never outgrows the ring.
    depthTarget = sizeValue * maxDepth;
}

void QLVinyl::onBPMChange()
{
    update(true);
    setParameter(0, values[0]);
}

void QLVinyl::setParameter(unsigned int index, float v)
{
    if (index >= 4 || (index == 3 && v != v))
        return;
    if (index != 3)
        v = qlloop::givenOrDefault(*this, index, v);
    values[index] = v;
    switch (index) {
    case 0: {
        speedValue = v;
        const QLSyncList* list = qlloop::syncList(*this);
        const int e = qlloop::entryUp(list, v);
        const float spb = systemInfo->samplesPerBeat;
        // Without a usable entry or tempo the oscillator keeps its former rate. The new value is
        // already stored, so onBPMChange can apply it later.
        if (e < 0 || !std::isfinite(spb) || !(spb > 0.0f))
            break;
        // At 44100 Hz and 22050 samples per beat, an entry of 4 gives a cycle of 88200 samples and
        // a rate of 0.5 Hz.
        const float cycle = (float)((double)spb * list->entries[e].value);
        // A zero-length entry stands the oscillator still instead of dividing by zero.
        lfoRate = cycle > 0.0f ? systemInfo->sampleRate / cycle : 0.0f;
        break;
    }
    case 1:
        sizeValue = v;
        depthTarget = v * maxDepth;
        break;
    case 2: {
        slopeValue = v;
        const float c = v <= 0.5f ? v * 0.284f : v * 0.858f + 0.142f;
        // The exponent is 0.5 at a slope of 0, 0.997 at 0.5 and 4 at 1.
        exponentTarget = c * 3.5f + 0.5f;
        break;
    }
    case 3:
        gateValue = v;
        // Phase 0.25 is the top of the sine, where the delay equals the full depth. The restart
        // needs a closed state before it, so sending an open value again lets the oscillator run
        // on.
        if (gateState < 0.0f && v > 0.0f)
            lfoPhase = 0.25f;
        gateState = v < 0.9f ? -1.0f : v;
        break;
    }
}

void QLVinyl::setdrywet(float f)
{
    wetGain = qlloop::bounded(qlloop::mixOr(f, 0.0f)) * 0.99f;
}

void QLVinyl::clock()
{
    rampFramesLeft = systemInfo->controlPeriodInt;
    // While the mix rests on 0 the glides stand still too, so a depth or slope changed meanwhile
    // starts its glide once the mix is raised.
    if (wetLevel == 0.0f && wetGain == 0.0f && wetStep == 0.0f)
        return;
    // A level that is not finite would stay so (an infinite "size" or "slope" leaves one
    // behind it): it starts again where its ramp stands.
    if (!std::isfinite(wetLevel))
        wetLevel = wetGain;
    if (!std::isfinite(exponent))
        exponent = exponentRamp;
    if (!std::isfinite(depth))
        depth = depthRamp;
    const float inv = systemInfo->invControlPeriod;
    rampTo(wetLevel, wetStep, wetGain, inv);
    const float ticksPerMs = systemInfo->controlTicksPerMs;
    glide(exponentTarget, exponentLatch, exponentRamp, exponentTickStep, exponentTicksLeft, ticksPerMs);
    exponentStep = (exponentRamp - exponent) * inv;
    if (exponentStep > -1e-7f && exponentStep < 0.0f) {
        exponentStep = 0.0f;
        exponent = exponentTarget;
    }
    glide(depthTarget, depthLatch, depthRamp, depthTickStep, depthTicksLeft, ticksPerMs);
    depthStep = (depthRamp - depth) * inv;
    // A step this small counts as arrived, and the depth lands exactly on its target.
    if (depthStep > -1e-7f && depthStep < 1e-7f) {
        depth = depthTarget;
        depthStep = 0.0f;
    }
}

void QLVinyl::blockprocess(float* left, float* right, int frames)
{
    qlEffectTakeInput(left, right, frames);
    if (frames <= 0 || status != kStatusReady)
        return;
    float* bl = bufferLeft.getData();
    float* br = bufferRight.getData();
    const unsigned int L = ringLength;
    // A dry effect still records, so the delay finds recent input once the mix rises.
    if (wetLevel == 0.0f && wetStep == 0.0f) {
        for (int k = 0; k < frames; ++k) {
            bl[writeIndex] = left[k];
            br[writeIndex] = right[k];
            if (++writeIndex >= L)
                writeIndex = 0;
        }
        return;
    }
    const float* sine = getSineTable();
    const float* sineStep = getSineStep();
    const float invRate = systemInfo->invSampleRate;
    const float fL = (float)L;
    // The read never reaches the sample being written nor passes the ring.
    const float longest = (float)(L > 2 ? L - 2 : 1);
    const int ramped = rampFrames(rampFramesLeft, frames);
    float mixStep = wetStep, expStep = exponentStep, dStep = depthStep;
    for (int k = 0; k < frames; ++k) {
        if (k == ramped)
            mixStep = expStep = dStep = 0.0f;
        inputLeft = left[k];
        inputRight = right[k];
        lfoPhase += lfoRate * invRate;
        // One subtraction covers an ordinary wrap, and floorf a rate that passes several cycles in
        // one frame. The test after it turns a negative or NaN phase into 0 before it becomes a
        // table index.
        if (lfoPhase > 1.0f) {
            lfoPhase -= 1.0f;
            if (lfoPhase > 1.0f)
                lfoPhase -= floorf(lfoPhase);
        }
        if (!(lfoPhase >= 0.0f))
            lfoPhase = 0.0f;
        // A phase of exactly 1 gives x = 1024, which the mask folds to entry 0 with a fraction of
        // 0.
        const float x = lfoPhase * 1024.0f;
        const int i = (int)x;
        const int j = i & 1023;
        const float s = sine[j] + (x - (float)i) * sineStep[j];
        exponent += expStep;
        depth += dStep;
        // The sine is shifted to 0..1 first, since a negative base with a fractional exponent
        // gives NaN. At s = 0, an exponent of 3.94 and a depth of 7717.5 give about 503 samples.
        float delay = (float)pow((double)((s + 1.0f) * 0.5f), (double)exponent) * depth;
        if (!(delay >= 1.0f))
            delay = 1.0f;
        else if (delay > longest)
            delay = longest;
        float p = (float)writeIndex - delay;
        // Write index 10 with a delay of 503 in a ring of 8000 gives -493, which wraps to 7507.
        // Exactly -1 becomes 7999, whose neighbour wraps to 0.
        if (p <= -1.0f)
            p += fL;
        const unsigned int i0 = (unsigned int)(int)p;
        unsigned int i1 = i0 + 1;
        if (i1 >= L)
            i1 -= L;
        const float f = p - (float)(int)i0;
        bl[writeIndex] = inputLeft;
        delayedLeft = bl[i0] + (bl[i1] - bl[i0]) * f;
        br[writeIndex] = inputRight;
        delayedRight = br[i0] + (br[i1] - br[i0]) * f;
        if (++writeIndex >= L)
            writeIndex = 0;
        wetLevel += mixStep;
        left[k] = wetLevel * delayedLeft + (1.0f - wetLevel) * left[k];
        right[k] = delayedRight * wetLevel + (1.0f - wetLevel) * right[k];
    }
    qlEffectHandOut(left, right, frames);
}

void QLVinyl::getParameterValueString(unsigned int, float, char* text)
{
    std::strcpy(text, "todo");
}
