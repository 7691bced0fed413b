#include "QLLib/loopers/QLTapeFingerX.h"

#include <cmath>
#include <cstring>

#include "QLLib/foundation/DefSyncListCreator.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/loopers/QLLooperSupport.h"

QLTapeFingerX::QLTapeFingerX(int idIn, QLSystemInfo& info, QLPowerSyncList* list)
    : QLEffect(idIn, 3, info, list ? list : getDefaultPowerSyncListOneBeatNoP())
{
    setEffectName("Tapefinger");
    if (!qlloop::growClear(bufferLeft, ringSize()) || !qlloop::growClear(bufferRight, ringSize()))
        status = kStatusAllocFailed;
    bufferLeft.clear();
    bufferRight.clear();
    setParamName(0, "Time");
    defaults[0] = 0.0f;
    setParameter(0, 0.0f);
    setParamName(1, "Slope");
    defaults[1] = 0.5f;
    setParameter(1, 0.5f);
    start();
    primed = 1;
    dryGain = 1.0f;
    wetGain = 0.0f;
    stopLevel = 1.0f;
    addTempoListener(this);
}

QLTapeFingerX::~QLTapeFingerX()
{
    removeTempoListener(this);
    bufferRight.release();
    bufferLeft.release();
}

uint64_t QLTapeFingerX::ringSize() const
{
    // About 21.3 seconds at any rate.
    return 16ull * qlTruncUnsigned((double)systemInfo->sampleRate / 0.75) + 1ull;
}

void QLTapeFingerX::update(bool keep)
{
    if (!qlloop::growClear(bufferLeft, ringSize()) || !qlloop::growClear(bufferRight, ringSize())) {
        status = kStatusAllocFailed;
        return;
    }
    if (!keep) {
        bufferLeft.clear();
        bufferRight.clear();
    }
    status = kStatusReady;
}

void QLTapeFingerX::onBPMChange()
{
    update(true);
    setParameter(0, values[0]);
}

void QLTapeFingerX::start()
{
    readPosition = 0.0f;
    tickCount = 0;
    writeIndex = 0;
    progress = 0.0f;
    hpLeft = bpLeft = lpLeft = hpRight = bpRight = lpRight = 0.0f;
    if (primed) {
        // A held sample formed at a mix outside 0..1 belongs to that mix: once the mix is
        // back inside, the start blends from what a mix of 1 would have left (a mix of
        // 1e30 leaves one of about 1e27, which comes back near 1e-3), so that it still
        // fades where the last output was instead of clicking.
        // Once divided, they are what a mix of 1 leaves: a start that follows before any
        // frame has played again (the mix at 0 plays none) must not divide them again, or
        // starts every few thousand frames at a mix that came to rest a rounding below 0
        // (-7e-9) multiplied the held sample by 1e8 each time, up to 1e14.
        if (!(heldMix >= 0.0f && heldMix <= 1.0f) && wetGain >= 0.0f && wetGain <= 1.0f) {
            heldLeft = heldLeft / heldMix;
            heldRight = heldRight / heldMix;
            heldMix = 1.0f;
            if (!qlAllFinite(heldLeft, heldRight))
                heldLeft = heldRight = 0.0f;
        }
        holdFade = 1.0f;
        holdFadeStep = -0.25f * systemInfo->invControlPeriod;
    } else {
        heldLeft = heldRight = 0.0f;
        holdFade = 0.0f;
    }
    primed = 1;
    stopped = 0;
    stopLevel = 1.0f;
}

bool QLTapeFingerX::internalprepare()
{
    start();
    return true;
}

void QLTapeFingerX::setParameter(unsigned int index, float v)
{
    if (index >= 3 || (index == 2 && v != v))
        return;
    if (index != 2)
        v = qlloop::givenOrDefault(*this, index, v);
    values[index] = v;
    if (index == 0) {
        const QLSyncList* list = qlloop::syncList(*this);
        const int e = qlloop::entryDown(list, v);
        const float spb = systemInfo->samplesPerBeat;
        if (e < 0 || !std::isfinite(spb) || !(spb > 0.0f))
            return;
        const float samples = (float)((double)spb * list->entries[e].value);
        const float ms = samples / (systemInfo->sampleRate * 0.001f);
        stopTicks = ms * systemInfo->controlTicksPerMs + 1e-18f;
    } else if (index == 1) {
        const float s = v <= 0.5f ? (float)((double)v * 0.636) : v * 0.682f + 0.318f;
        const float e = s * 2.2f + 0.3f;
        slopeExponent = e >= 0.0f ? e : 0.0f;
    } else if (v != lastGate) {
        lastGate = v;
        if (v == 0.0f)
            unprepare();
        else
            start();
    }
}

void QLTapeFingerX::setdrywet(float f)
{
    f = qlloop::bounded(qlloop::mixOr(f, 0.0f));
    wetGain = f;
    dryGain = 1.0f - f;
}

void QLTapeFingerX::setAttribute(int attribute, int value)
{
    if (attribute == 0)
        passAfterStop = (float)value;
}

int QLTapeFingerX::getAttribute(int attribute) const
{
    if (attribute == 0)
        return passAfterStop != 0.0f ? 1 : 0;
    return -1;
}

void QLTapeFingerX::clock()
{
    const float inv = systemInfo->invControlPeriod;
    rampFramesLeft = systemInfo->controlPeriodInt;
    // A level that is not finite would stay so: it starts again where it rests (the mix
    // on its target, no de-click, the full level of a start).
    if (!std::isfinite(wetLevel))
        wetLevel = wetGain;
    if (!std::isfinite(holdFade))
        holdFade = 0.0f;
    if (!std::isfinite(stopLevel))
        stopLevel = 1.0f;
    rampTo(wetLevel, wetStep, wetGain, inv);
    if (holdFade <= 1e-7f) {
        holdFade = 0.0f;
        holdFadeStep = 0.0f;
    }
    if (stopped)
        return;
    ++tickCount;
    const float t = (float)tickCount;
    if (t < stopTicks)
        progress = (float)pow((double)(t / stopTicks), (double)slopeExponent);
    else
        stopped = 1;
    const float target = (1.0f - progress) * 3.0f;
    if (target >= 1.0f) {
        stopLevel = 1.0f;
        stopLevelStep = 0.0f;
    } else {
        rampTo(stopLevel, stopLevelStep, target, inv);
    }
}

void QLTapeFingerX::blockprocess(float* left, float* right, int frames)
{
    qlEffectTakeInput(left, right, frames);
    if (wetGain == 0.0f && wetStep == 0.0f)
        return;
    const float rate = 1.0f - progress;
    const float c = rate * rate * 0.9f + 0.1f;
    if (frames <= 0 || status != kStatusReady)
        return;
    float* bl = bufferLeft.getData();
    float* br = bufferRight.getData();
    const unsigned int cap = bufferLeft.getCapacity() < bufferRight.getCapacity() ? bufferLeft.getCapacity()
                                                                                 : bufferRight.getCapacity();
    const float fcap = (float)cap;
    // A filter state or held sample that overflowed would stay so: it starts from silence.
    if (!qlAllFinite(bpLeft, lpLeft, bpRight, lpRight, heldLeft, heldRight, readPosition))
        clearPlayState();
    const int ramped = rampFrames(rampFramesLeft, frames);
    float mixStep = wetStep, fadeStep = holdFadeStep, levelStep = stopLevelStep;
    for (int k = 0; k < frames; ++k) {
        if (k == ramped)
            mixStep = fadeStep = levelStep = 0.0f;
        const float inL = left[k];
        const float inR = right[k];
        wetLevel += mixStep;
        holdFade += fadeStep;
        stopLevel += levelStep;
        const float dry = 1.0f - wetLevel;
        if (!stopped) {
            bl[writeIndex] = inL;
            br[writeIndex] = inR;
            if (++writeIndex >= cap)
                writeIndex = 0;
            // The read wraps like the write, so a stop longer than the rings stays inside.
            if (!(readPosition >= 0.0f && readPosition < fcap)) {
                readPosition = readPosition >= fcap ? readPosition - fcap : 0.0f;
                if (!(readPosition < fcap))
                    readPosition = 0.0f;  // a speed from parameters far outside their range
            }
            unsigned int i = (unsigned int)readPosition;
            if (i >= cap)
                i = cap - 1;
            const float frac = readPosition - (float)i;
            const unsigned int i1 = i + 1 >= cap ? 0 : i + 1;
            const float xl = bl[i] + (bl[i1] - bl[i]) * frac + 1e-18f;
            const float xr = br[i] + (br[i1] - br[i]) * frac + 1e-18f;
            hpLeft = xl - 0.73f * bpLeft - lpLeft;
            bpLeft = bpLeft + c * hpLeft;
            lpLeft = lpLeft + c * bpLeft;
            hpRight = xr - 0.73f * bpRight - lpRight;
            bpRight = bpRight + c * hpRight;
            lpRight = lpRight + c * bpRight;
            float wl = lpLeft * (stopLevel * wetLevel);
            float wr = lpRight * (stopLevel * wetLevel);
            wl = (1.0f - holdFade) * wl + holdFade * heldLeft;
            wr = (1.0f - holdFade) * wr + holdFade * heldRight;
            heldLeft = wl;
            heldRight = wr;
            left[k] = inL * dry + wl;
            right[k] = inR * dry + wr;
            readPosition += rate;
        } else if (passAfterStop == 0.0f) {
            left[k] = inL * dry;
            right[k] = inR * dry;
        }
    }
    // The mix the held samples were formed at: a ramp that has run its period rests on its
    // target up to a rounding that the next clock puts right (a ramp to 0 can end at -7e-9),
    // and the samples belong to that target, not to the rounding.
    if (!stopped) {
        const bool resting = rampFramesLeft == 0 && rampSettles(wetLevel, wetGain, systemInfo->invControlPeriod);
        heldMix = resting ? wetGain : wetLevel;
    }
    if (!qlEffectHandOut(left, right, frames))
        clearPlayState();
}

void QLTapeFingerX::clearPlayState()
{
    hpLeft = bpLeft = lpLeft = hpRight = bpRight = lpRight = 0.0f;
    heldLeft = heldRight = 0.0f;
    if (!std::isfinite(readPosition))
        readPosition = 0.0f;
}

void QLTapeFingerX::getParameterValueString(unsigned int index, float v, char* text)
{
    if (index == 0) {
        qlloop::sizeText(*this, v, text);
    } else if (index == 1) {
        qlloop::bipolarText(v, text);
    }
}

void QLTapeFingerX::fillParamMenu(unsigned int index, std::vector<std::string>& items) const
{
    qlloop::sizeMenu(*this, index, items);
}

float QLTapeFingerX::getNumSteps(unsigned int index) const
{
    return qlloop::sizeSteps(*this, index);
}
