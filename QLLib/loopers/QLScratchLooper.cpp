/*
 * Swings a read position back and forth over a stretch of recent input and adds the result to the
 * dry signal. Each ready block is recorded into a ring; a trigger copies that ring into a
 * snapshot, and playback reads only the snapshot, so new input does not disturb it. One turn of
 * phase is one swing, half of it forwards and half backwards. Size, spin and slope changes wait in
 * the next... fields until a start or a later piece takes them over, the latter under a
 * 1024-sample fade.
 */
#include "QLLib/loopers/QLScratchLooper.h"

#include <cmath>
#include <cstring>

#include "QLLib/foundation/DefSyncListCreator.h"
#include "QLLib/foundation/QLMessageBox.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/loopers/QLLooperSupport.h"

namespace {
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kThreeHalfPi = 4.712389f;
constexpr float kTwoPi = 6.2831855f;

// A phase that a spin far outside 0..1 moved out of 0..2 pi (backwards, by more than one
// turn, or to infinity) brought back onto the turn.
float ontoTurn(float phase)
{
    float p = fmodf(phase, kTwoPi);
    if (p < 0.0f)
        p += kTwoPi;
    // A phase of 7 becomes about 0.717 and -1 about 5.283. Infinity leaves fmodf as NaN, and a
    // tiny negative rest plus a turn can round to a full turn; both end as 0.
    return p >= 0.0f && p < kTwoPi ? p : 0.0f;
}
}  // namespace

QLScratchLooper::QLScratchLooper(int idIn, QLSystemInfo& info, QLPowerSyncList* syncs)
    : QLEffect(idIn, 6, info, syncs ? syncs : getDefaultPowerSyncListOneQuarterNoP())
{
    const float spb = std::isfinite(info.samplesPerBeat) && info.samplesPerBeat > 0.0f ? info.samplesPerBeat : 0.0f;
    // Room for three beats while the ring uses two: from 24000 samples per beat the tempo can fall
    // until a beat has 36000 before alloc needs more.
    const uint64_t c = (uint64_t)qlTruncUnsigned(spb * 3.0f) + 2u;
    bufferLeft.create(info.memoryManager, 0, 1, 1);
    bufferRight.create(info.memoryManager, 0, 1, 1);
    snapshotLeft.create(info.memoryManager, 0, 0, 1);
    snapshotRight.create(info.memoryManager, 0, 0, 1);
    if (!qlloop::growClear(bufferLeft, c) || !qlloop::growClear(bufferRight, c) ||
        !qlloop::growClear(snapshotLeft, c) || !qlloop::growClear(snapshotRight, c))
        status = kStatusAllocFailed;
    ringLength = qlTruncInt(spb + spb);
    setEffectName("ScratchLooper");
    const char* names[] = {"Size", "Fwd Spin", "Fwd Slope", "Bwd Spin", "Bwd Slope", "Gate"};
    for (unsigned int i = 0; i < 6; ++i)
        setParamName(i, names[i]);
    // The floor keeps the ring longer than the 800 samples that internalprepare fades at its end.
    if (ringLength < 1024)
        ringLength = 1024;
    if (status == kStatusReady)
        alloc();
    const float defs[] = {1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f};
    for (unsigned int i = 0; i < 6; ++i) {
        defaults[i] = defs[i];
        setParameter(i, defs[i]);
    }
    addTempoListener(this);
}

QLScratchLooper::~QLScratchLooper()
{
    removeTempoListener(this);
    snapshotRight.release();
    snapshotLeft.release();
    bufferRight.release();
    bufferLeft.release();
}

void QLScratchLooper::alloc()
{
    // The two extra samples are for the snapshot: a read at the newest end interpolates between
    // s[N] and s[N + 1].
    const uint64_t s = (uint64_t)ringLength + 2u;
    QLDSPBuffer* order[] = {&snapshotLeft, &snapshotRight, &bufferLeft, &bufferRight};
    for (QLDSPBuffer* b : order) {
        // The first failure ends the loop with buffers of possibly different sizes; the status
        // then keeps blockprocess and internalprepare away from them.
        if (!qlloop::growKeep(*b, s)) {
            status = kStatusAllocFailed;
            return;
        }
    }
    if (writeIndex >= ringLength)
        writeIndex = 0;
    status = kStatusReady;
}

void QLScratchLooper::update(bool)
{
    const long long n = qlloop::beatsToSamples(*systemInfo, 2.0f);
    // A length below 1024 is refused and the present ring kept. An unchanged length is passed
    // over, unless the last growth failed and has to be tried again.
    if (n < 1024 || (n == ringLength && status != kStatusAllocFailed))
        return;
    ringLength = (int)n;
    alloc();
}

void QLScratchLooper::onBPMChange()
{
    // The ring is renewed first, because setParameter limits the window to ringLength.
    update(true);
    setParameter(0, values[0]);
}

void QLScratchLooper::setParameter(unsigned int index, float v)
{
    if (index >= 6) {
        MBREAKT("unknown parameter called in QLScratchLooper::setParameter");
        return;
    }
    if (index == 5 && v != v)
        return;
    if (index != 5)
        v = qlloop::givenOrDefault(*this, index, v);
    values[index] = v;
    // Slot 0 stays null because index 0 is handled apart. The others are compared with the waiting
    // values, not those in force, so repeating a value asks for no new fade.
    float* next[] = {nullptr, &nextFwdSpin, &nextFwdSlope, &nextBwdSpin, &nextBwdSlope};
    if (index == 0) {
        const QLSyncList* list = qlloop::syncList(*this);
        uint32_t len = 0;
        if (!qlloop::entrySamples(*this, list, qlloop::entryDown(list, v), len))
            return;
        // The window lies inside the ring and spans at least two samples.
        if (len > (uint32_t)ringLength)
            len = (uint32_t)ringLength;
        if (len < 2u)
            len = 2u;
        nextSliceLength = (int)len;
        if ((unsigned int)nextSliceLength != sliceLength)
            retriggerPending = 1;
    } else if (index < 5) {
        if (v != *next[index]) {
            *next[index] = v;
            retriggerPending = 1;
        }
    } else if (v != lastGate) {
        if (v == 0.0f)
            unprepare();
        else
            internalprepare();
        lastGate = v;
    }
}

void QLScratchLooper::takeOver(float spinFactor)
{
    // A window from a failed or missing tempo still spans two samples of the ring.
    sliceLength = nextSliceLength < 2 ? 2u : (unsigned int)nextSliceLength;
    if (sliceLength > (unsigned int)ringLength)
        sliceLength = (unsigned int)ringLength;
    fwdSpin = nextFwdSpin;
    fwdSlope = nextFwdSlope;
    bwdSpin = nextBwdSpin;
    bwdSlope = nextBwdSlope;
    // At a step of q and an even length, half a turn takes sliceLength samples, so the window
    // passes at its recorded speed on average. A length below 2 would divide by zero here.
    const float q = kHalfPi / (float)(sliceLength / 2u);
    // Spin 0 gives 0.5 q and spin 0.5 gives q. Above 0.5 the factor applies: spin 1 gives 4.25 q
    // with 3.75 and 3.5 q with 3.
    fwdIncrement = q * 0.5f + (fwdSpin > 0.5f ? q * fwdSpin * spinFactor : q * fwdSpin);
    bwdIncrement = (bwdSpin > 0.5f ? q * bwdSpin * spinFactor : q * bwdSpin) + q * 0.5f;
}

void QLScratchLooper::internalprepare()
{
    // An idle looper takes the waiting settings at once; a running one leaves them to
    // processPiece, which fades over the change.
    if (!active) {
        retriggerPending = 0;
        active = 1;
        takeOver(3.75f);
    } else {
        retriggerPending = 1;
    }
    if (status == kStatusReady) {
        // The ring in time order, oldest first, two silent guards, and the newest 800
        // samples faded out so that the swing starts from silence.
        const int N = ringLength;
        const size_t tail = (size_t)(N - writeIndex);
        QLDSPBuffer* rings[] = {&bufferLeft, &bufferRight};
        QLDSPBuffer* snaps[] = {&snapshotLeft, &snapshotRight};
        for (int c = 0; c < 2; ++c) {
            float* s = snaps[c]->getData();
            const float* r = rings[c]->getData();
            // writeIndex marks the oldest sample, so the part from there on goes first: with N =
            // 48000 and writeIndex 10000, 38000 samples are copied, then 10000.
            std::memcpy(s, r + writeIndex, tail * sizeof(float));
            std::memcpy(s + tail, r, (size_t)writeIndex * sizeof(float));
            s[N] = 0.0f;
            s[N + 1] = 0.0f;
            // The weight is 0 at s[N], 0.5 at s[N - 400] and almost 1 at s[N - 799].
            for (int i = 0; i < 800; ++i)
                s[N - i] *= (float)i / 800.0f;
        }
    }
    // A quarter turn is the newest end of the window, so each trigger begins with a backward move.
    phase = kHalfPi;
}

void QLScratchLooper::setdrywet(float f)
{
    f = qlloop::mixOr(f, qlloop::kBaseMix);
    // The mix is linear: a wet value of 0.3 leaves 0.7 dry.
    wetGain = f;
    dryGain = 1.0f - f;
}

void QLScratchLooper::clock()
{
    rampTo(wetLevel, wetStep, wetGain, systemInfo->invControlPeriod);
}

void QLScratchLooper::recordAlwaysBuffer(float* left, float* right, int frames)
{
    if (frames <= 0)
        return;
    // Only one wrap is handled, so frames must not exceed ringLength; blockprocess cuts longer
    // blocks to that size.
    const int first = frames < ringLength - writeIndex ? frames : ringLength - writeIndex;
    std::memcpy(bufferLeft.getData() + writeIndex, left, (size_t)first * sizeof(float));
    std::memcpy(bufferRight.getData() + writeIndex, right, (size_t)first * sizeof(float));
    writeIndex += first;
    if (frames > first) {
        std::memcpy(bufferLeft.getData(), left + first, (size_t)(frames - first) * sizeof(float));
        std::memcpy(bufferRight.getData(), right + first, (size_t)(frames - first) * sizeof(float));
        writeIndex = frames - first;
    }
}

void QLScratchLooper::blockprocess(float* left, float* right, int frames)
{
    qlEffectTakeInput(left, right, frames);
    if (frames <= 0 || status != kStatusReady)
        return;
    int done = 0;
    while (done < frames) {
        const int piece = frames - done > ringLength ? ringLength : frames - done;
        processPiece(left + done, right + done, piece);
        done += piece;
    }
}

void QLScratchLooper::processPiece(float* left, float* right, int frames)
{
    recordAlwaysBuffer(left, right, frames);
    if (!active)
        return;
    qlloop::MixRamp mix = qlloop::mixRamp(wetLevel, wetStep, frames);
    qlloop::applyDry(mix, left, right, frames);
    // The de-click's source is the last wet sample: one that is not finite is let go.
    if (!qlAllFinite(heldLeft, heldRight))
        heldLeft = heldRight = 0.0f;
    // A running fade is finished first; requests made meanwhile wait and are taken over together
    // at the start of a later piece.
    if (retriggerPending && declickCount == 0) {
        declickCount = 1024;
        retriggerPending = 0;
        takeOver(3.0f);
    }
    const float* sl = snapshotLeft.getData();
    const float* sr = snapshotRight.getData();
    const float window = (float)sliceLength;
    const float oldest = (float)(ringLength - (int)sliceLength);
    const float newest = (float)ringLength;
    for (int i = 0; i < frames; ++i) {
        mix.wet += mix.wetStep;
        const float ph = phase;
        float t;
        // t is a triangle over the turn: 0 at the start, 1 at a quarter, 0 at half and -1 at three
        // quarters.
        if (ph < kHalfPi)
            t = ph / kHalfPi;
        else if (ph < kPi)
            t = 1.0f - (ph - kHalfPi) / kHalfPi;
        else if (ph < kThreeHalfPi)
            t = -(ph - kPi) / kHalfPi;
        else
            t = (ph - kThreeHalfPi) / kHalfPi - 1.0f;
        const float x = kPi - ph;
        // A parabola with one refining step approximates sin(phase): at pi / 4 it gives about
        // 0.708 instead of 0.707.
        const float s0 = 1.2732395f * x - 0.4052847f * x * fabsf(x);
        const float s = 0.225f * (fabsf(s0) * s0 - s0) + s0;
        const bool forward = ph < kHalfPi || ph >= kThreeHalfPi;
        const float slope = forward ? fwdSlope : bwdSlope;
        // Slope 0 follows the sine, 0.5 the straight triangle and 1 the opposite curve: at pi / 4
        // about 0.71, 0.5 and 0.29. All of them meet at 1 and -1, so the slope does not move the
        // turning points.
        const float y = slope * (2.0f * t - s) + (1.0f - slope) * s;
        phase += forward ? fwdIncrement : bwdIncrement;
        if (phase >= kTwoPi)
            phase -= kTwoPi;
        if (!(phase >= 0.0f && phase < kTwoPi))
            phase = ontoTurn(phase);
        // Maps -1..1 onto the window: with a ring of 48000 and a slice of 12000, y = -1 reads at
        // 36000, 0 at 42000 and 1 at 48000.
        float p = window * (0.5f * y + 0.5f) + oldest;
        // Reads stop at the window's ends, whatever the shape: below its oldest sample the
        // fade-in weight would turn negative and grow (an inverted, amplified copy of the
        // snapshot's past), and past the newest lie the two silent guards.
        if (!(p >= oldest))
            p = oldest;
        else if (p > newest)
            p = newest;
        const float fromOldest = p - oldest;
        // Fades the oldest 512 samples of the window, half level at 256, so the turn at that end
        // passes through silence; the snapshot's own faded tail does this at the other end.
        const float e = fromOldest < 512.0f ? fromOldest * (1.0f / 512.0f) : 1.0f;
        const unsigned int k = (unsigned int)p;
        const float f = p - (float)k;
        const float g = mix.wet * e;
        const float vl = ((sl[k + 1] - sl[k]) * f + sl[k]) * g;
        const float vr = ((sr[k + 1] - sr[k]) * f + sr[k]) * g;
        if (declickCount <= 0) {
            left[i] += vl;
            right[i] += vr;
            // Outside a fade the held pair follows the output, ready to be the starting level of
            // the next one.
            heldLeft = vl;
            heldRight = vr;
        } else {
            --declickCount;
            // The held pair stays fixed during the fade while its weight falls from 1023/1024 to
            // 0; the last step is therefore the new signal alone and becomes the new held pair.
            const float c = (float)declickCount * (1.0f / 1024.0f);
            const float ol = vl * (1.0f - c) + c * heldLeft;
            const float orr = vr * (1.0f - c) + c * heldRight;
            left[i] += ol;
            right[i] += orr;
            if (declickCount == 0) {
                heldLeft = ol;
                heldRight = orr;
            }
        }
    }
    // When the hand-out returns false, the held pair is dropped and the next fade starts from
    // silence.
    if (!qlEffectHandOut(left, right, frames))
        heldLeft = heldRight = 0.0f;
}

void QLScratchLooper::getParameterValueString(unsigned int index, float v, char* text)
{
    if (index == 0) {
        qlloop::sizeText(*this, v, text);
    } else if (index == 1 || index == 3) {
        qlloop::bipolarText(v, text);
    } else if (index == 2 || index == 4) {
        qlloop::percentText(v, text);
    } else if (index == 5) {
        std::strcpy(text, "TODO");
    }
}

void QLScratchLooper::fillParamMenu(unsigned int index, std::vector<std::string>& items) const
{
    qlloop::sizeMenu(*this, index, items);
}

float QLScratchLooper::getNumSteps(unsigned int index) const
{
    return qlloop::sizeSteps(*this, index);
}
