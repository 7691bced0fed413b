#include "QLLib/effects/QLDelay.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "QLLib/effects/QLEffectGuard.h"
#include "QLLib/effects/QLSvfStage.h"
#include "QLLib/effects/QLSyncLadders.h"
#include "QLLib/foundation/QLAligned.h"
#include "QLLib/foundation/QLScales.h"
#include "QLLib/foundation/QLSyncTexts.h"
#include "QLLib/foundation/QLSystemInfo.h"

namespace {

// i brought into 0..n-1 (n > 0). An index within a line of the range, as nearly every one
// is, is brought in without a division.
inline int wrapIndex(int i, int n)
{
    if (i >= 0) {
        if (i < n)
            return i;
    } else if (i >= -n) {
        return i + n;
    }
    i %= n;
    return i < 0 ? i + n : i;
}

// trunc(s) brought into 0..n-1, as wrapIndex(qlTruncInt(s), n): a position inside the
// line, as nearly every one is, takes the plain conversion.
inline int wrapPosition(float s, int n)
{
    if (s >= 0.0f && s < 2147483520.0f) {
        const int i = (int)s;
        return i < n ? i : wrapIndex(i, n);
    }
    return wrapIndex(qlTruncInt(s), n);
}

}  // namespace

QLDelay::QLDelay(int idIn, QLSystemInfo& info) : QLEffect(idIn, 4, info, nullptr)
{
    setEffectName("Delay");
    const char* names[] = {"Delay", "Feedback", "Width", "Cutoff"};
    for (unsigned int i = 0; i < 4; ++i)
        setParamName(i, names[i]);
    smoothChange = 1;
    bufferSize = tempoUsable() ? qlTruncInt(lengthSamplesPerBeat() * 4.0f) : 0;
    if (bufferSize < 0)
        bufferSize = 0;
    try {
        filterL = new QLSvfStage(info, QLSvfStage::kHigh, (double)0.89f);
        filterR = new QLSvfStage(info, QLSvfStage::kHigh, (double)0.89f);
        bufferL = QLAlocAlignedQLFloat(bufferSize);
        bufferR = QLAlocAlignedQLFloat(bufferSize);
        if (!bufferL || !bufferR)
            throw std::bad_alloc();
        registerBlock(bufferL, bufferSize * 4);
        registerBlock(bufferR, bufferSize * 4);
    } catch (...) {
        status = kStatusAllocFailed;
    }
    clearStages();
    crossGain = 0.0f;
    directGain = 1.0f;
    feedback = 0.5f;
    readPos = 0.0f;
    readStep = 1.0f;
    timeMode = 0;
    delaySamples = 0;
    writePos = 0;
    if (bufferL)
        std::memset(bufferL, 0, (size_t)bufferSize * sizeof(float));
    if (bufferR)
        std::memset(bufferR, 0, (size_t)bufferSize * sizeof(float));
    capacity = 0;
    addTempoListener(this);
}

QLDelay::~QLDelay()
{
    freeLines();
    delete filterL;
    delete filterR;
    removeTempoListener(this);
}

bool QLDelay::ready() const
{
    return bufferL && bufferR && filterL && filterR && bufferSize > 0;
}

void QLDelay::freeLines()
{
    unregisterBlock(bufferL);
    unregisterBlock(bufferR);
    QLDeAlocAligned(bufferL);
    QLDeAlocAligned(bufferR);
    bufferL = bufferR = nullptr;
}

void QLDelay::clearStages()
{
    for (QLSvfStage* s : {filterL, filterR}) {
        if (s) {
            s->clearStates();
            s->frequency = 0.0;
        }
    }
}

int QLDelay::targetDelay(float v)
{
    const int n = bufferSize;
    int d;
    if (timeMode == 1) {
        readStep = 1.0f;
        d = qlTruncInt(bufSyncBeats(bufSyncStep(v)) * systemInfo->samplesPerBeat);
    } else if (timeMode == 2) {
        int note = qlTruncInt(v * 126.0f + 0.5f);
        note = note < 0 ? 0 : note > 126 ? 126 : note;
        d = qlTruncInt(systemInfo->sampleRate / systemInfo->noteFrequencies[note + 36].frequency);
    } else {
        d = qlTruncInt(v * ((float)n - 1.0f));
        if (d <= 127)
            d = 128;
    }
    // Every mode stays inside the line.
    if (d >= n)
        d = n - 1;
    return d < 0 ? 0 : d;
}

void QLDelay::stretch(int oldDelay, int newDelay, float oldRead)
{
    const int n = bufferSize;
    const int w = writePos;
    const float r = (float)oldDelay / (float)newDelay;
    float* const left = bufferL;
    float* const right = bufferR;
    // Both lines move alike: each index is found once for the two of them. Source indices
    // wrap fully: after a tempo rise the old delay can exceed the line.
    if (newDelay < oldDelay) {
        float s = (float)w - 0.5f;
        for (int j = 1; j <= newDelay; ++j) {
            const int to = wrapIndex(w - j, n);
            const int from = wrapPosition(s, n);
            left[to] = left[from];
            right[to] = right[from];
            s -= r;
        }
    } else {
        float s = oldRead;
        for (int j = newDelay; j >= 1; --j) {
            const int to = wrapIndex(w - j, n);
            const int from = wrapPosition(s, n);
            left[to] = left[from];
            right[to] = right[from];
            s += r;
        }
    }
}

void QLDelay::applyDelay(int newDelay)
{
    const int oldDelay = delaySamples;
    const int n = bufferSize;
    delaySamples = newDelay;
    if (!ready())
        return;
    const int w = writePos;
    if (timeMode == 1) {
        if (newDelay != oldDelay && smoothChange && newDelay > 0) {
            stretch(oldDelay, newDelay, readPos);
        }
        readPos = (float)(w - newDelay < 0 ? w - newDelay + n : w - newDelay);
    } else if (!smoothChange) {
        readPos = (float)(w - newDelay < 0 ? w - newDelay + n : w - newDelay);
        readStep = 1.0f;
    } else {
        float d = (float)w - readPos;
        // A read less than a frame past the write is at the write, as the clock reads it,
        // not a whole line behind (which would race it round the line).
        if (d < 0.0f && d > -1.0f)
            d = 0.0f;
        while (d < 0.0f)
            d += (float)n;
        const float p = systemInfo->controlPeriod;
        readStep = (d + p) / ((float)newDelay + p);
    }
}

void QLDelay::setParameter(unsigned int index, float v)
{
    storeValue(index, v);
    // The laws take any finite value; not a number is the default, an infinity the reach.
    v = qlEffectValue(v, getDefaultValue((int)index));
    switch (index) {
    case 0:
        // A tempo that gives no finite length keeps the delay as it is.
        if (timeMode == 1 && !tempoUsable())
            break;
        applyDelay(targetDelay(v));
        break;
    case 1:
        feedback = v * 0.98f;
        // The echo loop (a line read between two samples) holds a gain of 1 at most.
        if (std::fabs(feedback) > 1.0f)
            feedback = std::copysign(1.0f, feedback);
        break;
    case 2:
        crossGain = v;
        directGain = 1.0f - v;
        break;
    case 3: {
        const float c = v * v * v * v;
        if (c <= 1.0f) {
            if (filterL)
                filterL->frequency = (double)c;
            if (filterR)
                filterR->frequency = (double)c;
        }
        break;
    }
    default:
        break;
    }
}

void QLDelay::setAttribute(int attribute, int value)
{
    if (attribute == 0)
        timeMode = value;
    if (timeMode == 1)
        readStep = 1.0f;
    if (attribute == -1)
        smoothChange = value;
}

void QLDelay::clock()
{
    const int n = bufferSize;
    if (n <= 0)
        return;
    int d = qlTruncInt((float)writePos - readPos);
    while (d < 0)
        d += n;
    const float p = systemInfo->controlPeriod;
    if (d == delaySamples) {
        // At its distance the read keeps the step that brought it there. From a far
        // distance to a short one (a high note) that step carries it past the write within
        // the period: it would then read the line a whole line behind and race round it
        // at hundreds of samples a frame. Where it would pass the write by half a frame or
        // more it keeps pace with the write instead (less than a frame past it, the next
        // clock reads it as at the write, and it falls back behind).
        if (readStep > 1.0f) {
            float ahead = (float)writePos - readPos;
            while (ahead < 0.0f)
                ahead += (float)n;
            if (ahead + p * (1.0f - readStep) <= -0.5f)
                readStep = 1.0f;
        }
        return;
    }
    readStep = ((float)d + p) / ((float)delaySamples + p);
    if ((float)(delaySamples - d) > p)
        readStep = readStep * readStep;
}

void QLDelay::wrapPositions()
{
    const int n = bufferSize;
    if (n <= 0) {
        writePos = 0;
        readPos = 0.0f;
        return;
    }
    while (writePos >= n)
        writePos -= n;
    while (qlTruncInt(readPos) >= n)
        readPos -= (float)n;
}

void QLDelay::update(bool keepState)
{
    if (!tempoUsable())
        return;
    const int n = qlTruncInt(lengthSamplesPerBeat() * 4.0f);
    if (n == bufferSize || n < 0)
        return;
    bufferSize = n;
    if (n > capacity || !bufferL || !bufferR) {
        freeLines();
        capacity = 0;
        try {
            bufferL = QLAlocAlignedQLFloat(n);
            bufferR = QLAlocAlignedQLFloat(n);
            if (!bufferL || !bufferR)
                throw std::bad_alloc();
            registerBlock(bufferL, n * 4);
            registerBlock(bufferR, n * 4);
            std::memset(bufferL, 0, (size_t)n * sizeof(float));
            std::memset(bufferR, 0, (size_t)n * sizeof(float));
            capacity = n;
        } catch (...) {
            // Retried at the next change of length; nothing plays until then.
            freeLines();
            status = kStatusAllocFailed;
            return;
        }
        if (filterL && filterR)
            status = kStatusReady;
    }
    if (!keepState) {
        reset();
    } else {
        wrapPositions();
        setParameter(0, values[0]);
    }
    wrapPositions();
}

bool QLDelay::prepare()
{
    if (ready()) {
        std::memset(bufferL, 0, (size_t)delaySamples * sizeof(float));
        std::memset(bufferR, 0, (size_t)delaySamples * sizeof(float));
    }
    readPos = 0.0f;
    readStep = 1.0f;
    writePos = delaySamples;
    return true;
}

void QLDelay::reset()
{
    crossGain = 0.0f;
    directGain = 1.0f;
    feedback = 0.5f;
    readPos = 0.0f;
    readStep = 1.0f;
    writePos = 0;
    delaySamples = 0;
    clearStages();
    if (ready()) {
        std::memset(bufferL, 0, (size_t)bufferSize * sizeof(float));
        std::memset(bufferR, 0, (size_t)bufferSize * sizeof(float));
    }
}

template <bool kWetOnly>
void QLDelay::run(float* left, float* right, int frames)
{
    // An input sample that is not finite is taken as silence before it reaches a line
    // (read back, it would wipe both lines and the echoes they hold); a delay without its
    // lines passes the input by, such a sample as silence too.
    qlEffectTakeInput(left, right, frames);
    if (frames <= 0 || !ready())
        return;
    const int n = bufferSize;
    const float fn = (float)n;
    const float g = kWetOnly ? 1e-18f : 1e-10f;
    // Everything the loop reads is held locally: the line stores could otherwise alias
    // the float members and force a reload every frame.
    float* const lineL = bufferL;
    float* const lineR = bufferR;
    const float fb = feedback, cross = crossGain, direct = directGain, step = readStep;
    const float wet = wetGain, dry = dryGain;
    const double freqL = filterL->frequency, dampL = filterL->damping;
    const double freqR = filterR->frequency, dampR = filterR->damping;
    QLSvfStage::States sl = filterL->states(), sr = filterR->states();
    float rp = readPos;
    int wp = writePos;
    for (int i = 0; i < frames; ++i) {
        const float xL = left[i], xR = right[i];
        while (rp >= fn)
            rp -= fn;
        while (wp >= n)
            wp -= n;
        // The position stays at or above 0 (the step is positive); a truncation above
        // the line by rounding is brought back.
        int j = qlTruncInt(rp);
        const float f = rp - (float)j;
        if (j >= n)
            j -= n;
        const int j1 = j + 1 >= n ? j + 1 - n : j + 1;
        const float yL = (1.0f - f) * lineL[j] + f * lineL[j1];
        const float yR = (1.0f - f) * lineR[j] + f * lineR[j1];
        lineL[wp] = yL * fb + xL + g;
        lineR[wp] = yR * fb + xR + g;
        if (kWetOnly) {
            left[i] = direct * yL + cross * yR;
            right[i] = direct * yR + cross * yL;
        } else {
            QLSvfStage::advance(sl, (double)yL, freqL, dampL);
            QLSvfStage::advance(sr, (double)yR, freqR, dampR);
            const float wL = (float)sl.high * wet;
            const float wR = (float)sr.high * wet;
            left[i] = dry * xL + (1.0f - cross) * wL + cross * wR;
            right[i] = dry * xR + (1.0f - cross) * wR + cross * wL;
        }
        rp += step;
        wp += 1;
    }
    if (!kWetOnly) {
        filterL->setStates(sl);
        filterR->setStates(sr);
    }
    readPos = rp;
    writePos = wp;
    // Far values can overflow the output: it is not handed out, and the lines and stages
    // start over (a line that held such a sample would give it back every repeat).
    if (!qlEffectHandOut(left, right, frames) || !filterL->finite() || !filterR->finite()) {
        std::memset(lineL, 0, (size_t)n * sizeof(float));
        std::memset(lineR, 0, (size_t)n * sizeof(float));
        filterL->clearStates();
        filterR->clearStates();
    }
}

void QLDelay::blockprocess(float* left, float* right, int frames)
{
    run<false>(left, right, frames);
}

void QLDelay::blockprocessWet(float* left, float* right, int frames)
{
    run<true>(left, right, frames);
}

float QLDelay::getNumSteps(unsigned int index) const
{
    return index == 0 && timeMode == 2 ? 127.0f : 0.0f;
}

void QLDelay::getParameterValueString(unsigned int index, float v, char* text)
{
    if (index == 0 && timeMode == 1)
        converttobufsync(v, text);
    else if (index == 0 && timeMode == 2)
        converttonotes(v * 126.0f + 0.5f, text);
    else if (index <= 3)
        std::snprintf(text, kQLEffectTextSize, "%3.2f %%", (double)(v * 100.0f));
}
