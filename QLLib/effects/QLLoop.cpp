#include "QLLib/effects/QLLoop.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "QLLib/effects/QLEffectGuard.h"
#include "QLLib/effects/QLSyncLadders.h"
#include "QLLib/foundation/QLMemoryManager.h"
#include "QLLib/foundation/QLScales.h"
#include "QLLib/foundation/QLSyncTexts.h"
#include "QLLib/foundation/QLSystemInfo.h"

QLLoop::QLLoop(int idIn, QLSystemInfo& info) : QLEffect(idIn, 3, info, nullptr)
{
    construct();
}

QLLoop::QLLoop(int idIn, float* table, QLSystemInfo& info) : QLEffect(idIn, 3, info, nullptr), noteTable(table)
{
    construct();
}

void QLLoop::construct()
{
    setEffectName("Looper");
    setParamName(0, "Size");
    setParamName(1, "Direction");
    setParamName(2, "XFade");
    loopSize = 0;
    jumpFade = 0.0f;
    barLength = tempoUsable() ? qlTruncInt(lengthSamplesPerBeat() * 4.0f) : 0;
    if (barLength < 0)
        barLength = 0;
    capturing = 0;
    alloc();
    nullbuffer();
    if (status == kStatusReady && barLength == 0)
        status = kStatusNoBuffer;
    clearPlayState();
}

void QLLoop::clearPlayState()
{
    barWritePos = twoBarWritePos = captureIndex = 0;
    captureDir = 1;
    syncAttribute = 0;
    xfadeLength = speed = readPos = direction = lastOutL = lastOutR = jumpFade = 0.0f;
}

QLLoop::~QLLoop()
{
    dealloc();
}

bool QLLoop::buffersReady() const
{
    return barLength > 0 && loopL && loopR && twoBarRingL && twoBarRingR && leadInL && leadInR && barRingL &&
           barRingR;
}

void QLLoop::alloc()
{
    float** twoBar[] = {&loopL, &loopR, &twoBarRingL, &twoBarRingR};
    float** oneBar[] = {&leadInL, &leadInR, &barRingL, &barRingR};
    const size_t b = (size_t)barLength;
    try {
        for (float** p : twoBar)
            *p = new float[2 * b];
        for (float** p : oneBar)
            *p = new float[b];
        if (memoryManager) {
            for (float** p : twoBar)
                memoryManager->entries.push_back(QLMemoryManager::QLMemoryEntry{*p, (int)(b * 8)});
            for (float** p : oneBar)
                memoryManager->entries.push_back(QLMemoryManager::QLMemoryEntry{*p, (int)(b * 4)});
        }
    } catch (...) {
        status = kStatusAllocFailed;
        // Arrays that never came stay null; registrations made so far are taken back by
        // nullbuffer(), which looks each one up.
    }
}

void QLLoop::dealloc()
{
    float** all[] = {&loopL, &loopR, &twoBarRingL, &twoBarRingR, &leadInL, &leadInR, &barRingL, &barRingR};
    for (float** p : all) {
        delete[] *p;
        *p = nullptr;
    }
}

void QLLoop::nullbuffer()
{
    float* twoBar[] = {loopL, loopR, twoBarRingL, twoBarRingR};
    float* oneBar[] = {leadInL, leadInR, barRingL, barRingR};
    if (memoryManager) {
        for (float* p : twoBar)
            if (p)
                memoryManager->removeResetMemory(p);
        for (float* p : oneBar)
            if (p)
                memoryManager->removeResetMemory(p);
    }
    const size_t b = (size_t)barLength;
    for (float* p : twoBar)
        if (p)
            std::memset(p, 0, 2 * b * sizeof(float));
    for (float* p : oneBar)
        if (p)
            std::memset(p, 0, b * sizeof(float));
}

void QLLoop::setParameter(unsigned int index, float v)
{
    storeValue(index, v);
    // The laws take any finite value; not a number is the default, an infinity the reach.
    v = qlEffectValue(v, getDefaultValue((int)index));
    switch (index) {
    case 0: {
        int len;
        if (syncAttribute == 1) {
            if (!tempoUsable())
                break;
            len = qlTruncInt(bufSyncBeats(bufSyncStep(v)) * systemInfo->samplesPerBeat);
        } else if (syncAttribute == 2 && noteTable) {
            int note = qlTruncInt(127.0f * v + 1.0f);
            note = note < 1 ? 1 : note > 128 ? 128 : note;
            len = qlTruncInt(systemInfo->sampleRate / noteTable[note]);
            if (len < 1)
                len = 1;
        } else {
            // A far Size truncates to the top of the int range, which the bar's limit
            // below brings down; the one added must not pass it.
            const int t = qlTruncInt(v * v * (float)(barLength - 2));
            len = t < INT_MAX ? t + 1 : INT_MAX;
            if (len <= 127)
                len = 128;
        }
        // Every mode stays below the bar, so the playback and its crossfades read
        // inside the arrays.
        if (len >= barLength)
            len = barLength - 1;
        if (len < 0)
            len = 0;
        const int diff = len - loopSize;
        if (diff > 32 || diff < -32) {
            loopSize = len;
            if (syncAttribute == 1)
                jumpFade = 1.0f;
        } else if (syncAttribute == 2) {
            loopSize = len;
        }
        if (readPos >= (float)loopSize)
            readPos = 0.0f;
        break;
    }
    case 1:
        direction = v;
        speed = 2.0f * (v - 0.5f) * (float)captureDir;
        break;
    case 2:
        xfadeLength = v * (float)(loopSize - 1);
        // Values outside 0..1 would reach past the arrays in the backward crossfade.
        if (!(xfadeLength < (float)barLength))
            xfadeLength = (float)(barLength - 1);
        if (xfadeLength < 0.0f)
            xfadeLength = 0.0f;
        break;
    default:
        break;
    }
}

void QLLoop::setAttribute(int attribute, int value)
{
    if (attribute == 0)
        syncAttribute = value;
}

void QLLoop::blockcontinuescall(float* left, float* right, int n)
{
    if (status == kStatusRebuilding || n <= 0 || !buffersReady())
        return;
    // A sample that is not finite is recorded as silence: a loop or lead-in that kept it
    // would silence its frame on every pass. The caller's buffers stay as they are.
    if (qlEffectPairFinite(left, right, n))
        record<false>(left, right, n);
    else
        record<true>(left, right, n);
}

template <bool kSilenceNonFinite>
void QLLoop::record(const float* left, const float* right, int n)
{
    const int b = barLength;
    for (int i = 0; i < n; ++i) {
        float xL = left[i], xR = right[i];
        if (kSilenceNonFinite) {
            xL = std::isfinite(xL) ? xL : 0.0f;
            xR = std::isfinite(xR) ? xR : 0.0f;
        }
        if (capturing == 1) {
            if (captureDir == 1) {
                loopL[captureIndex] = xL;
                loopR[captureIndex] = xR;
                captureIndex += 1;
                if (captureIndex >= 2 * b - 2)
                    capturing = 0;
            } else {
                leadInL[captureIndex] = xL;
                leadInR[captureIndex] = xR;
                captureIndex -= 1;
                if (captureIndex <= 0)
                    capturing = 0;
            }
        }
        twoBarRingL[twoBarWritePos] = xL;
        barRingL[barWritePos] = xL;
        twoBarRingR[twoBarWritePos] = xR;
        barRingR[barWritePos] = xR;
        twoBarWritePos -= 1;
        if (twoBarWritePos < 0)
            twoBarWritePos = 2 * b - 1;
        barWritePos += 1;
        if (barWritePos >= b)
            barWritePos = 0;
    }
}

bool QLLoop::prepare()
{
    jumpFade = 0.0f;
    readPos = 0.0f;
    if (!buffersReady())
        return true;
    capturing = 1;
    const int b = barLength;
    if (direction > 0.5f) {
        captureDir = 1;
        captureIndex = 0;
        speed = 2.0f * (direction - 0.5f);
        for (int m = 0; m < b; ++m) {
            const int src = (barWritePos + m) % b;
            leadInL[m] = barRingL[src];
            leadInR[m] = barRingR[src];
        }
    } else {
        captureDir = -1;
        captureIndex = b - 1;
        speed = 2.0f * (0.5f - direction);
        for (int m = 0; m < 2 * b; ++m) {
            const int src = (twoBarWritePos + m) % (2 * b);
            loopL[m] = twoBarRingL[src];
            loopR[m] = twoBarRingR[src];
        }
    }
    lastOutL = loopL[0];
    lastOutR = loopR[0];
    return true;
}

void QLLoop::blockprocess(float* left, float* right, int n)
{
    // Bypassed (or without its arrays), the input goes out as it came, but for samples
    // that are not finite.
    if (wetGain == 0.0f || !buffersReady()) {
        qlEffectTakeInput(left, right, n);
        return;
    }
    if (n <= 0)
        return;
    const int s = loopSize;
    const float fs = (float)s;
    const int b = barLength;
    // A speed in 0..1's range moves less than a loop per sample, so one wrap at either
    // end keeps the read position inside the loop. A far speed moves as its remainder
    // after whole loops (the same positions), and a position that left the loop is
    // brought back, so that the loop plays at once when the speed is set back.
    float step = speed;
    if (s > 0 && !(std::fabs(step) <= fs))
        step = std::isfinite(step) ? fmodf(step, fs) : 0.0f;
    if (s > 0 && !(readPos >= 0.0f && readPos <= fs))
        readPos = std::isfinite(readPos) ? fmodf(fmodf(readPos, fs) + fs, fs) : 0.0f;
    for (int i = 0; i < n; ++i) {
        const float xL = left[i], xR = right[i];
        const float x = xfadeLength;
        const int idx = (readPos < 0.0f || readPos > (float)b) ? 0 : qlTruncInt(readPos);
        float oL, oR;
        // A crossfade of no length applies nowhere (and would divide by zero).
        if (speed > 0.0f && x > 0.0f && (float)idx >= fs - x) {
            int r = s - idx;
            // Only a read position at or past the loop end (a loop not sized yet) gives
            // r below 1; the lead-in's last sample is then the one that adjoins.
            if (r < 1)
                r = 1;
            // A crossfade shorter than the frame's distance to the end (under a frame,
            // or rounded into the compare above) does not reach this frame: its weight
            // would fall below 0, towards -1/x, and lift the frame by as many times.
            float t = (x - (float)r) / x;
            if (t < 0.0f)
                t = 0.0f;
            oL = (1.0f - t) * loopL[idx] + t * leadInL[b - r];
            oR = (1.0f - t) * loopR[idx] + t * leadInR[b - r];
        } else if (readPos < x && speed < 0.0f) {
            const float t = (x - readPos) / x;
            oL = (1.0f - t) * loopL[idx] + t * loopL[idx + s];
            oR = (1.0f - t) * loopR[idx] + t * loopR[idx + s];
        } else {
            oL = loopL[idx];
            oR = loopR[idx];
        }
        if (jumpFade > 0.0f) {
            // In single precision the 101st step leaves the weight at -0.01: that frame
            // takes the new output alone instead of 1.01 times it less a share of the old.
            jumpFade -= 0.01f;
            const float w = jumpFade > 0.0f ? jumpFade : 0.0f;
            oL = w * lastOutL + (1.0f - w) * oL;
            oR = w * lastOutR + (1.0f - w) * oR;
        }
        lastOutL = oL;
        lastOutR = oR;
        left[i] = wetGain * oL + dryGain * xL;
        right[i] = wetGain * oR + dryGain * xR;
        readPos += step;
        if (readPos >= fs)
            readPos -= fs;
        if (readPos < 0.0f)
            readPos += fs;
    }
    // Far mixes can overflow the output: it is not handed out, and what the jump fade
    // reads back starts over.
    if (!qlEffectHandOut(left, right, n) || !qlEffectScalarsFinite(lastOutL, lastOutR))
        lastOutL = lastOutR = 0.0f;
}

void QLLoop::update(bool)
{
    // A tempo that gives no finite bar leaves the looper as it is.
    if (!tempoUsable())
        return;
    status = kStatusRebuilding;
    int nb = qlTruncInt(lengthSamplesPerBeat() * 4.0f);
    if (nb < 0)
        nb = 0;
    if (nb == barLength) {
        if (barLength == 0)
            status = kStatusNoBuffer;
        else
            status = buffersReady() ? kStatusReady : kStatusAllocFailed;
        return;
    }
    barLength = nb;
    if (nb <= loopSize)
        loopSize = nb - 1;
    if (loopSize < 0)
        loopSize = 0;
    if (xfadeLength >= (float)nb)
        xfadeLength = (float)(nb - 1);
    if (twoBarWritePos > 2 * nb - 1)
        twoBarWritePos = 0;
    if (barWritePos >= nb)
        barWritePos = 0;
    // A running capture and the read position come inside the new lengths.
    if (captureDir == 1) {
        if (captureIndex > 2 * nb - 3)
            captureIndex = 2 * nb - 3 > 0 ? 2 * nb - 3 : 0;
    } else if (captureIndex > nb - 1) {
        captureIndex = nb - 1 > 0 ? nb - 1 : 0;
    }
    if (readPos >= (float)loopSize || readPos < 0.0f || !(readPos == readPos))
        readPos = 0.0f;
    dealloc();
    status = kStatusRebuilding;
    alloc();
    nullbuffer();
    if (status == kStatusAllocFailed)
        return;
    status = barLength == 0 ? kStatusNoBuffer : kStatusReady;
}

void QLLoop::reset()
{
    nullbuffer();
    clearPlayState();
}

void QLLoop::getParameterValueString(unsigned int index, float v, char* text)
{
    switch (index) {
    case 0:
        if (syncAttribute == 1)
            converttobufsync(v, text);
        else if (syncAttribute == 2)
            converttonotes(127.0f * v + 1.0f, text);
        else
            std::snprintf(text, kQLEffectTextSize, "%3.2f", (double)(v * 100.0f));
        break;
    case 1:
        std::snprintf(text, kQLEffectTextSize, "%8.2f", (double)((2.0f * v - 1.0f) * 100.0f));
        break;
    case 2:
        std::snprintf(text, kQLEffectTextSize, "%3.2f", (double)(v * 100.0f));
        break;
    default:
        break;
    }
}
