/*
 * Loops the audio that follows a gate and blends the end of a forward pass into the bar heard just
 * before that gate. blockprocess first hands the input to blockcontinuescall, which fills the
 * rings and a running recording, and then, while active, overwrites the block with the filtered
 * loop plus the dry input. A new size waits in syncedSize until a pass ends or a fresh start takes
 * it up through boundedLoop. update resizes the buffers for a new tempo and moves status away from
 * ready meanwhile, which makes the audio methods return early.
 */
#include "QLLib/loopers/QLLooperX.h"

#include <cmath>
#include <cstring>

#include "QLLib/foundation/DefSyncListCreator.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/loopers/QLLooperSupport.h"

QLLooperX::QLLooperX(int idIn, QLSystemInfo& info, QLPowerSyncList* list)
    : QLEffect(idIn, 5, info, list ? list : getDefaultPowerSyncListOneBeatNoP())
{
    setEffectName("Looper");
    const char* names[] = {"Size", "Direction", "XFade", "Decay", "Gate"};
    for (unsigned int i = 0; i < 5; ++i)
        setParamName(i, names[i]);
    const long long n = qlloop::beatsToSamples(info, 4.0f);
    barLength = n > 0 ? (int)n : 0;
    const uint64_t bar = (uint64_t)barLength;
    QLDSPBuffer* order[] = {&bufferLeft, &bufferRight, &preGateLeft, &preGateRight, &ringLeft, &ringRight};
    // These sizes exceed what update asks for (2 bars for the recording, 1 for the others), so the
    // bar can become about half as long again before a buffer has to grow.
    const uint64_t sizes[] = {3 * bar, 3 * bar, (uint64_t)qlTruncUnsigned((float)barLength * 1.5f),
                              (uint64_t)qlTruncUnsigned((float)barLength * 1.5f), 3 * bar, 3 * bar};
    // Each buffer gets its create call even after an earlier one failed to grow, so that update
    // can try all six again later.
    for (int i = 0; i < 6; ++i) {
        order[i]->create(info.memoryManager, 0, 1, 1);
        if (status == kStatusReady && !qlloop::growClear(*order[i], sizes[i]))
            status = kStatusAllocFailed;
    }
    // A failed allocation keeps its own status, because update retries an unchanged bar only when
    // it finds that one.
    if (status == kStatusReady && barLength == 0)
        status = kStatusNoBuffer;
    addTempoListener(this);
    nullbuffer();
    const float defs[] = {0.6f, 1.0f, 0.2f};
    // "Decay" gets no start value here, so decayStep stays 0. loopLength is still 0 at this point,
    // which lets applySize accept a length above 32 samples.
    for (unsigned int i = 0; i < 3; ++i) {
        defaults[i] = defs[i];
        setParameter(i, defs[i]);
    }
}

QLLooperX::~QLLooperX()
{
    // The listener goes first, so that no tempo change can call update on released buffers.
    removeTempoListener(this);
    preGateRight.release();
    preGateLeft.release();
    ringRight.release();
    ringLeft.release();
    bufferRight.release();
    bufferLeft.release();
}

void QLLooperX::nullbuffer()
{
    bufferLeft.clear();
    bufferRight.clear();
    preGateLeft.clear();
    preGateRight.clear();
    ringLeft.clear();
    ringRight.clear();
}

// Leaves active, recording and loopLength alone, so a running loop carries on over the cleared
// buffers.
void QLLooperX::reset()
{
    nullbuffer();
    heldLeft = heldRight = 0.0f;
    writeIndex = 0;
    recordPosition = 0;
    readPosition = 0.0f;
    xfadeLength = 0.0f;
    hpLeft = bpLeft = lpLeft = hpRight = bpRight = lpRight = 0.0f;
    wetLevel = 0.0f;
    wetStep = 0.0f;
    declickCount = 1.0f;
}

void QLLooperX::update(bool)
{
    const long long n64 = qlloop::beatsToSamples(*systemInfo, 4.0f);
    if (n64 < 0)
        return;  // no usable tempo: sizes stay as they are
    const int n = (int)n64;
    const int before = status;
    // Until the end of this method blockprocess passes audio through and internalprepare skips its
    // copy, so neither relies on a new bar length that the buffers may not hold yet.
    status = kStatusRebuilding;
    // An unchanged bar needs no work, except after a failed growth, which is tried again.
    if (n == barLength && before != kStatusAllocFailed) {
        status = barLength == 0 ? kStatusNoBuffer : kStatusReady;
        return;
    }
    barLength = n;
    // When the pending size does not fit below the new bar, the sounding loop is cut at once
    // instead of at the end of its pass.
    if (n <= syncedSize)
        loopLength = n - 1;
    // writeIndex has to stay below barLength: internalprepare uses their difference as an unsigned
    // copy length, which would wrap to a huge count.
    if (writeIndex >= n)
        writeIndex = 0;
    const uint64_t bar = (uint64_t)n;
    QLDSPBuffer* order[] = {&bufferLeft, &bufferRight, &preGateLeft, &preGateRight, &ringLeft, &ringRight};
    const uint64_t sizes[] = {2 * bar, 2 * bar, bar, bar, bar, bar};
    for (int i = 0; i < 6; ++i) {
        if (!qlloop::growKeep(*order[i], sizes[i])) {
            status = kStatusAllocFailed;
            return;
        }
    }
    status = barLength == 0 ? kStatusNoBuffer : kStatusReady;
}

void QLLooperX::onBPMChange()
{
    // The same list entry has another length at the new tempo, so Size is resolved again. update
    // comes first because applySize compares with the loopLength it may have cut.
    update(true);
    applySize(values[0]);
}

void QLLooperX::applySize(float v)
{
    const QLSyncList* list = qlloop::syncList(*this);
    uint32_t len = 0;
    if (!qlloop::entrySamples(*this, list, qlloop::entryDown(list, v), len))
        return;
    const long long length = len > (uint32_t)INT_MAX ? INT_MAX : (long long)len;
    // The comparison is with the sounding loop, not the pending size. Against a loop of 22050, a
    // length of 22080 (30 more) is dropped and 22100 (50 more) is stored.
    const long long diff = length - (long long)loopLength;
    if (diff > 32 || diff < -32)
        syncedSize = (int)length;
}

int QLLooperX::boundedLoop() const
{
    // The floor of 1 is applied last, so that even a bar of 0 yields a length by which the
    // backward wrap in blockprocess can advance.
    int len = syncedSize > barLength ? barLength : syncedSize;
    return len < 1 ? 1 : len;
}

float QLLooperX::xfadeFor(int length) const
{
    // An infinite share would weigh the pre-roll by inf / inf; on a loop of one sample
    // (nothing to cross-fade) it would make the length inf x 0.
    const float x = xfadeAmount * (float)(length - 1);
    return x != x ? 0.0f : qlloop::bounded(x);
}

float QLLooperX::decayStepFor(float amount) const
{
    if (amount >= 0.99f)
        return 0.0f;
    // The gain falls from 1 to 0 in amount x 1.5 seconds. "Decay" at 0.5 gives an amount of 0.515,
    // so 772.5 ms, or about 34067 steps at 44.1 samples per ms.
    return -1.0f / (amount * systemInfo->samplesPerMs * 1500.0f);
}

void QLLooperX::setParameter(unsigned int index, float v)
{
    if (index >= 5 || (index == 4 && v != v))
        return;
    if (index != 4)
        v = qlloop::givenOrDefault(*this, index, v);
    values[index] = v;
    switch (index) {
    case 0:
        applySize(v);
        break;
    case 1:
        // Beyond kMaxRate either way the loop's low-pass would grow without bound.
        readStep = v > kMaxRate ? kMaxRate : (v < -kMaxRate ? -kMaxRate : v);
        break;
    case 2:
        // The current pass keeps its xfadeLength; the new share counts from the next wrap or fresh
        // start.
        xfadeAmount = v;
        break;
    case 3:
        decayAmount = v * 0.97f + 0.03f;
        decayStep = decayStepFor(decayAmount);
        break;
    case 4:
        // Only a change of value acts. Going from one non-zero value to another, such as 0.5 to 1,
        // prepares again and so re-triggers.
        if (v != lastGate) {
            if (v == 0.0f)
                unprepare();
            else
                internalprepare();
            lastGate = v;
        }
        break;
    }
}

bool QLLooperX::internalprepare()
{
    recording = 1;
    readPosition = 0.0f;
    recordPosition = 0;
    if (status == kStatusReady) {
        // The bar before the gate, oldest sample first.
        const size_t tail = (size_t)(barLength - writeIndex);
        const size_t head = (size_t)writeIndex;
        // writeIndex points at the oldest ring sample. With a bar of 8 and writeIndex 3, samples
        // 3..7 are copied first and 0..2 after them, so the last pre-roll sample directly precedes
        // the first recorded one.
        std::memcpy(preGateLeft.getData(), ringLeft.getData() + writeIndex, tail * sizeof(float));
        std::memcpy(preGateLeft.getData() + tail, ringLeft.getData(), head * sizeof(float));
        std::memcpy(preGateRight.getData(), ringRight.getData() + writeIndex, tail * sizeof(float));
        std::memcpy(preGateRight.getData() + tail, ringRight.getData(), head * sizeof(float));
    }
    // A fresh start has no earlier loop to blend from, so it clears the filter and skips the
    // declick. A re-trigger keeps filter, loopLength and decayGain, and blockprocess raises the
    // gain back to 1 by 1/64 per frame.
    if (!active) {
        hpLeft = bpLeft = lpLeft = hpRight = bpRight = lpRight = 0.0f;
        decayGain = 1.0f;
        declickCount = 0.0f;
        loopLength = boundedLoop();
        xfadeLength = xfadeFor(loopLength);
        decayStep = decayStepFor(decayAmount);
    } else {
        declickCount = 64.0f;
    }
    active = 1;
    return true;
}

void QLLooperX::setdrywet(float f)
{
    wetGain = qlloop::mixOr(f, qlloop::kBaseMix);
}

void QLLooperX::clock()
{
    rampTo(wetLevel, wetStep, wetGain, systemInfo->invControlPeriod, -1e-7f, 1e-8f);
}

void QLLooperX::blockcontinuescall(float* left, float* right, int frames)
{
    if (status != kStatusReady || frames <= 0)
        return;
    if (recording) {
        float* bl = bufferLeft.getData();
        float* br = bufferRight.getData();
        // The loop reads within the first bar, so this limit lies beyond what it needs for a bar
        // of two samples or more.
        const int end = 2 * barLength - 2;
        for (int i = 0; i < frames; ++i) {
            // Tested before the write as well, since the limit can already be passed: a bar of 1
            // gives 0, and a tempo change can shorten the bar during a recording.
            if (recordPosition >= end) {
                recording = 0;
                break;
            }
            bl[recordPosition] = left[i];
            br[recordPosition] = right[i];
            if (++recordPosition >= end) {
                recording = 0;
                break;
            }
        }
    }
    float* rl = ringLeft.getData();
    float* rr = ringRight.getData();
    for (int i = 0; i < frames; ++i) {
        rl[writeIndex] = left[i];
        rr[writeIndex] = right[i];
        if (++writeIndex >= barLength)
            writeIndex = 0;
    }
}

void QLLooperX::blockprocess(float* left, float* right, int frames)
{
    qlEffectTakeInput(left, right, frames);
    if (status != kStatusReady || frames <= 0)
        return;
    // Must come before the loop below, which overwrites left and right with the output. It also
    // runs while inactive, so that the next gate finds a filled ring.
    blockcontinuescall(left, right, frames);
    if (!active)
        return;
    // A filter state that overflowed would stay so; it starts again from silence.
    if (!qlAllFinite(bpLeft, lpLeft, bpRight, lpRight, heldLeft, heldRight, readPosition, decayGain))
        clearLoopState();
    qlloop::MixRamp mix = qlloop::mixRamp(wetLevel, wetStep, frames);
    // Slower reading closes the filter: a speed of 1 gives 1.0, 0.5 gives 0.325 and 0 gives 0.1.
    // The square makes both directions sound alike.
    const float f = readStep * readStep * 0.9f + 0.1f;
    const int N = barLength;
    const float fN = (float)N;
    const float* bl = bufferLeft.getData();
    const float* br = bufferRight.getData();
    const float* pl = preGateLeft.getData();
    const float* pr = preGateRight.getData();
    for (int i = 0; i < frames; ++i) {
        mix.wet += mix.wetStep;
        mix.dry += mix.dryStep;
        const int index = (readPosition >= 0.0f && readPosition <= fN) ? (int)readPosition : 0;
        const float xl = left[i];
        const float xr = right[i];
        float sl = bl[index];
        float sr = br[index];
        // Only forward reading cross-fades. The test for 0 also keeps the division by xfadeLength
        // below from running on it.
        if (!(readStep <= 0.0f || xfadeLength == 0.0f || (float)index < (float)loopLength - xfadeLength)) {
            // Distance to the loop end, kept on the pre-roll (1 .. N) whatever shortened the loop.
            int k = loopLength - index;
            k = k < 1 ? 1 : (k > N ? N : k);
            // A cross-fade shorter than this frame's distance to the end (under a frame,
            // or rounded into the compare above) does not reach it: its weight would leave
            // 0..1, towards -1/x, and lift the frame by as many times.
            float g = (xfadeLength - (float)k) / xfadeLength;
            g = g < 0.0f ? 0.0f : (g > 1.0f ? 1.0f : g);
            // With a loop of 1000 and a fade of 200, index 900 has k = 100 and g = 0.5; index 999
            // has k = 1, g = 0.995 and takes the newest pre-roll sample, which index 0 then
            // continues.
            sl = (1.0f - g) * sl + g * pl[N - k];
            sr = (1.0f - g) * sr + g * pr[N - k];
        }
        // The tiny offset keeps the low-pass state from sinking into slow subnormal numbers on
        // silence. The three filter lines depend on their order, each using the state updated just
        // before it.
        const float tl = sl + 1e-18f;
        hpLeft = tl - 0.73f * bpLeft - lpLeft;
        bpLeft = bpLeft + f * hpLeft;
        lpLeft = lpLeft + f * bpLeft;
        const float tr = sr + 1e-18f;
        hpRight = tr - 0.73f * bpRight - lpRight;
        bpRight = bpRight + f * hpRight;
        lpRight = lpRight + f * bpRight;
        float yl = lpLeft;
        float yr = lpRight;
        // held keeps the last loop sample from before the re-trigger, as it is only updated in the
        // other branch. Its weight runs from 63/64 down to 0.
        if (declickCount > 0.0f) {
            declickCount -= 1.0f;
            decayGain += 0.015625f;
            if (decayGain > 1.0f)
                decayGain = 1.0f;
            const float w = declickCount * 0.015625f;
            yl = w * heldLeft + (1.0f - w) * yl;
            yr = w * heldRight + (1.0f - w) * yr;
        } else {
            heldLeft = yl;
            heldRight = yr;
        }
        left[i] = yl * (mix.wet * decayGain) + mix.dry * xl;
        right[i] = yr * (mix.wet * decayGain) + mix.dry * xr;
        readPosition += readStep;
        // Subtracting instead of zeroing keeps the fraction: 999.6 + 1.2 in a loop of 1000 goes on
        // at 0.8. The old length is subtracted before the pending one is taken up.
        if (readPosition >= (float)loopLength) {
            readPosition -= (float)loopLength;
            loopLength = boundedLoop();
            xfadeLength = xfadeFor(loopLength);
        } else {
            // Read backwards, a pass ends at the loop's start and the next one begins at
            // the end of the loop it brings (twice at most: a step is at most kMaxRate and
            // a loop at least one sample long).
            while (readPosition < 0.0f) {
                // The new length is fetched before it is added: position -0.5 with a new loop of
                // 500 goes on at 499.5.
                loopLength = boundedLoop();
                xfadeLength = xfadeFor(loopLength);
                readPosition += (float)loopLength;
            }
        }
        decayGain += decayStep;
        if (decayGain < 0.0f)
            decayGain = 0.0f;
    }
    if (!qlEffectHandOut(left, right, frames))
        clearLoopState();
}

// A finite position and gain are kept, so the loop goes on in place and only its filter restarts.
void QLLooperX::clearLoopState()
{
    hpLeft = bpLeft = lpLeft = hpRight = bpRight = lpRight = 0.0f;
    heldLeft = heldRight = 0.0f;
    if (!std::isfinite(readPosition))
        readPosition = 0.0f;
    if (!std::isfinite(decayGain))
        decayGain = 1.0f;
}

void QLLooperX::getParameterValueString(unsigned int index, float v, char* text)
{
    // "Decay" and "Gate" leave the text untouched.
    if (index == 0) {
        qlloop::sizeText(*this, v, text);
    } else if (index == 1) {
        qlloop::bipolarText(v, text);
    } else if (index == 2) {
        qlloop::percentText(v, text);
    }
}

void QLLooperX::fillParamMenu(unsigned int index, std::vector<std::string>& items) const
{
    qlloop::sizeMenu(*this, index, items);
}

float QLLooperX::getNumSteps(unsigned int index) const
{
    return qlloop::sizeSteps(*this, index);
}
