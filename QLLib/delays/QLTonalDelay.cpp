#include "QLLib/delays/QLTonalDelay.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "QLLib/delays/QLDelayGlide.h"
#include "QLLib/delays/QLDelayGuard.h"
#include "QLLib/delays/QLDelaySetup.h"
#include "QLLib/delays/QLHostValue.h"
#include "QLLib/effects/QLEffectGuard.h"
#include "QLLib/effects/QLSvfStage.h"
#include "QLLib/foundation/QLAligned.h"
#include "QLLib/foundation/QLScales.h"
#include "QLLib/foundation/QLSystemInfo.h"

QLTonalDelay::QLTonalDelay(int idIn, QLSystemInfo& info) : QLEffect(idIn, 5, info, nullptr)
{
    setEffectName("Delay");
    const char* names[] = {"Delay", "Feedback", "Width", "Cutoff", "Level"};
    for (unsigned int i = 0; i < 5; ++i)
        setParamName(i, names[i]);
    glideMode = 1;
    bufferLength = 21576;
    // The wet level waits for setdrywet: the comb starts silent and blocks pass untouched.
    wetGain = 0.0f;
    try {
        filterL = new QLSvfStage(info, QLSvfStage::kHigh, (double)0.89f);
        filterR = new QLSvfStage(info, QLSvfStage::kHigh, (double)0.89f);
        bufferL = QLAlocAlignedQLFloat(bufferLength);
        bufferR = QLAlocAlignedQLFloat(bufferLength);
        if (!bufferL || !bufferR) {
            status = kStatusAllocFailed;
        } else {
            registerBlock(bufferL, 4 * bufferLength);
            registerBlock(bufferR, 4 * bufferLength);
        }
    } catch (const std::bad_alloc&) {
        status = kStatusAllocFailed;
    }
    if (filterL)
        filterL->clearStates();
    if (filterR)
        filterR->clearStates();
    clearBuffers();
}

QLTonalDelay::~QLTonalDelay()
{
    unregisterBlock(bufferL);
    unregisterBlock(bufferR);
    QLDeAlocAligned(bufferL);
    QLDeAlocAligned(bufferR);
    delete filterL;
    delete filterR;
}

void QLTonalDelay::clearBuffers()
{
    if (bufferL)
        std::memset(bufferL, 0, sizeof(float) * (size_t)bufferLength);
    if (bufferR)
        std::memset(bufferR, 0, sizeof(float) * (size_t)bufferLength);
}

void QLTonalDelay::setParameter(unsigned int index, float value)
{
    const float given = value;
    // "Cutoff" changes nothing for a fourth power past 1, infinities included; the other
    // laws take any value within reach, and the comb's loop gain is held where it is run.
    const float fallback = getDefaultValue((int)index);
    value = index == 3 ? qlNumberOr(value, fallback) : qlHostValue(value, fallback);
    if (!storeValue(index, qlStoredValue(given, value)))
        return;
    switch (index) {
    case 0: {
        float note = truncf(value * 126.0f + 0.5f);
        // Values outside 0..1 keep to the notes the table holds.
        if (!(note >= 0.0f))
            note = 0.0f;
        if (note > 126.0f)
            note = 126.0f;
        const float hz = systemInfo->noteFrequencies[(int)note + 36].frequency;
        int length = qlTruncInt(systemInfo->sampleRate / hz);
        // The period stays below the buffer (the lowest notes above about 176 kHz).
        if (length >= bufferLength)
            length = bufferLength - 1;
        delayLength = length < 0 ? 0 : length;
        if (glideMode == 0) {
            readPos = (float)(writePos - delayLength);
            if (readPos < 0.0f)
                readPos += (float)bufferLength;
            readRate = 1.0f;
        } else {
            float d = (float)writePos - readPos;
            while (d < 0.0f)
                d += (float)bufferLength;
            readRate = (d + systemInfo->controlPeriod) / (float)(delayLength + systemInfo->controlPeriodInt);
        }
        break;
    }
    case 1:
        feedbackGain = value * 0.97f;
        break;
    case 2:
        crossShare = value;
        ownShare = 1.0f - value;
        break;
    case 3: {
        const float c = value * (value * (value * value));
        if (c <= 1.0f && filterL && filterR) {
            // A stage closed to 0 Hz passes nothing of what it held: at a coefficient of 0
            // its states would stay where the last cutoff left them, an offset for good.
            const bool closing = c == 0.0f && filterL->frequency != 0.0;
            filterL->frequency = filterR->frequency = (double)c;
            if (closing) {
                filterL->clearStates();
                filterR->clearStates();
            }
        }
        break;
    }
    case 4:
        dryLevelTarget = value;
        break;
    default:
        break;
    }
}

void QLTonalDelay::setAttribute(int attribute, int value)
{
    if (attribute == -1)
        glideMode = value;
}

float QLTonalDelay::getNumSteps(unsigned int index) const
{
    return index == 0 ? 127.0f : 0.0f;
}

void QLTonalDelay::setdrywet(float value)
{
    // The wet level scales what enters the comb and what leaves it, so the signal meets its
    // square: its reach is the square root of the others'. Not a number gives the starting
    // level.
    wetGain = qlHostValue(value, 0.0f, kQLSquaredValueReach);
}

void QLTonalDelay::getParameterValueString(unsigned int index, float value, char* text)
{
    if (index == 0)
        converttonotes(value * 126.0f + 0.5f, text);
    else if (index <= 4)
        std::snprintf(text, kQLEffectTextSize, "%3.2f %%", (double)(value * 100.0f));
}

void QLTonalDelay::reset()
{
    dryLevelStep = readPos = crossShare = wetLevelStep = wetLevel = 0.0f;
    writePos = delayLength = 0;
    feedbackGain = 0.5f;
    dryLevel = ownShare = readRate = 1.0f;
    if (filterL) {
        filterL->clearStates();
        filterL->frequency = 0.0;
    }
    if (filterR) {
        filterR->clearStates();
        filterR->frequency = 0.0;
    }
    clearBuffers();
}

void QLTonalDelay::update(bool keepState)
{
    if (!keepState)
        reset();
}

bool QLTonalDelay::prepare()
{
    clearBuffers();
    readRate = 1.0f;
    readPos = 0.0f;
    writePos = delayLength;
    return true;
}

void QLTonalDelay::clock()
{
    const float r = systemInfo->invControlPeriod;
    wetLevelStep = (wetGain - wetLevel) * r;
    if (wetLevelStep > -1e-7f && wetLevelStep < 1e-7f) {
        wetLevel = wetGain;
        wetLevelStep = 0.0f;
    }
    dryLevelStep = (dryLevelTarget - dryLevel) * r;
    if (dryLevelStep > -1e-7f && dryLevelStep < 1e-7f) {
        dryLevel = dryLevelTarget;
        dryLevelStep = 0.0f;
    }
    rampFramesLeft = systemInfo->controlPeriodInt;
    int d = qlTruncInt((float)writePos - readPos);
    while (d < 0)
        d += bufferLength;
    if (d == delayLength)
        return;
    const int p = systemInfo->controlPeriodInt;
    readRate = (float)(d + p) / (float)(delayLength + p);
    if ((float)(delayLength - d) > systemInfo->controlPeriod)
        readRate = readRate * readRate;
}

namespace {

// The larger of two numbers, inline (the library's fmaxf is a call).
inline float larger(float a, float b) { return a > b ? a : b; }

}  // namespace

void QLTonalDelay::blockprocess(float* left, float* right, int frames)
{
    if ((wetLevel == 0.0f && wetLevelStep == 0.0f && dryLevel == 1.0f && dryLevelStep == 0.0f) || frames <= 0) {
        // Bypassed, the input passes as it came, but for samples that are no number.
        qlEffectTakeInput(left, right, frames);
        return;
    }
    // Without its buffers and stages the effect passes the input dry.
    if (!ready()) {
        // Without its lines the input passes as it came, but for samples that are no number.
        qlEffectTakeInput(left, right, frames);
        return;
    }
    // Every state leaves a block finite or cleared (the check is at its end); the read
    // position and rate, which the loop indexes the lines with, are looked at before it.
    if (!(readPos >= 0.0f) || !qlEffectScalarsFinite(readPos, readRate))
        clearBrokenStates();
    qlEffectTakeInput(left, right, frames);
    const int n = bufferLength;
    const float nf = (float)n;
    QLSvfStage::States sL = filterL->states(), sR = filterR->states();
    const double cL = filterL->frequency, cR = filterR->frequency;
    const double qL = filterL->damping, qR = filterR->damping;
    float own = ownShare, cross = crossShare;
    float rp = readPos;
    int w = writePos;
    const unsigned int written = (unsigned int)(w % n);
    // The steps apply for the frames the last tick armed; the rest of a longer call holds.
    const int ramped = rampFrames(rampFramesLeft, frames);
    // The comb's loop gain is the wet level times the feedback; a pair of values far
    // outside 0..1 (a mix of 2 with "Feedback" 1) would make it ring up without end, so for
    // such a call the feedback keeps the loop at the limit over the levels the call passes.
    float fb = feedbackGain;
    const float reach = larger(fabsf(wetLevel), fabsf(wetLevel + wetLevelStep * (float)ramped));
    if (fabsf(fb) * reach > kQLLoopGainLimit)
        fb = copysignf(kQLLoopGainLimit / reach, fb);
    // What leaves the comb meets the wet level twice (on the way in and on the way out) and
    // then the shares of "Width": a width and a mix both far outside 0..1 would multiply
    // past the float range. The shares keep together, in their ratio, to what the output
    // holds; within 0..1 they lie far below it.
    const float shareLimit = 1e32f / larger(1.0f, reach * reach);
    const float share = larger(fabsf(own), fabsf(cross));
    if (share > shareLimit) {
        own = own * (shareLimit / share);
        cross = cross * (shareLimit / share);
    }
    for (int k = 0; k < frames; ++k) {
        if (k == ramped)
            wetLevelStep = dryLevelStep = 0.0f;
        wetLevel += wetLevelStep;
        dryLevel += dryLevelStep;
        while (rp >= nf)
            rp -= nf;
        while (w >= n)
            w -= n;
        int i = (int)rp;
        if (i >= n)
            i = n - 1;
        const float f = rp - (float)i;
        const int j = i + 1 == n ? 0 : i + 1;
        const float dL = (1.0f - f) * bufferL[i] + f * bufferL[j];
        const float dR = (1.0f - f) * bufferR[i] + f * bufferR[j];
        QLSvfStage::advance(sL, (double)dL, cL, qL);
        const float xl = left[k], xr = right[k];
        bufferL[w] = wetLevel * (dL * fb + xl + 1e-18f);
        bufferR[w] = wetLevel * (dR * fb + xr + 1e-18f);
        QLSvfStage::advance(sR, (double)dR, cR, qR);
        ++w;
        const float hL = (float)sL.high * wetLevel;
        const float hR = (float)sR.high * wetLevel;
        left[k] = dryLevel * xl + own * hL + cross * hR;
        right[k] = dryLevel * xr + own * hR + cross * hL;
        rp += readRate;
    }
    filterL->setStates(sL);
    filterR->setStates(sR);
    readPos = rp;
    writePos = w;
    // The soft clip is the output's last pass, and it checks what it hands out on the way:
    // y - y is a zero for a finite y (-0 where the processor rounds down) and not a number
    // otherwise, gathered with an or without its sign.
    uint32_t unfinite = 0;
    for (float* ch : {left, right})
        for (int k = 0; k < frames; ++k) {
            const float x = ch[k];
            const float y = x > 2.0f ? 1.0f : x < -2.0f ? -1.0f : x * (1.0f - 0.25f * fabsf(x));
            ch[k] = y;
            const float d = y - y;
            uint32_t bits;
            std::memcpy(&bits, &d, 4);
            unfinite |= bits & 0x7fffffffu;
        }
    // The comb feeds back unsaturated: an input near the float limit can overflow what is
    // written. Only the slots this block wrote are checked.
    const bool kept = qlRingPairFinite(bufferL, bufferR, written, (unsigned int)n, frames);
    // The states are finite when their sum is (doubles hold any sum of these): one test in
    // a few additions, each state looked at alone only when it fails.
    const double states = ((sL.low + sL.high) + (sL.band + sR.low)) + ((sR.high + sR.band) + ((double)rp + (double)readRate)) +
                          (((double)wetLevel + (double)wetLevelStep) + ((double)dryLevel + (double)dryLevelStep));
    if (unfinite != 0u || !kept) {
        qlEffectSilenceNonFinite(left, frames);
        qlEffectSilenceNonFinite(right, frames);
        clearBrokenStates(true);
    } else if (!std::isfinite(states) || !(rp >= 0.0f)) {
        clearBrokenStates();
    }
}

void QLTonalDelay::clearBrokenStates(bool all)
{
    // One test without branches for the glides, the read and both stages; each is looked
    // at alone only when it fails.
    if (!all && readPos >= 0.0f &&
        qlEffectScalarsFinite(filterL->low, filterL->high, filterL->band, filterR->low, filterR->high, filterR->band,
                              wetLevel, wetLevelStep, dryLevel, dryLevelStep, readPos, readRate))
        return;
    qlSettleGlide(wetLevel, wetLevelStep, wetGain);
    qlSettleGlide(dryLevel, dryLevelStep, dryLevelTarget);
    if (!qlAllFinite(readPos, readRate) || readPos < 0.0f) {
        readPos = (float)(writePos - delayLength);
        if (readPos < 0.0f)
            readPos += (float)bufferLength;
        readRate = 1.0f;
    }
    // Each stage reads its line, so a line that lost its numbers shows in its stage.
    bool lines = all;
    for (QLSvfStage* stage : {filterL, filterR})
        lines = lines || !qlAllFinite(stage->low, stage->high, stage->band);
    if (lines) {
        filterL->clearStates();
        filterR->clearStates();
        clearBuffers();
    }
}
