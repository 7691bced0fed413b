/*
 * Slows a passage down by replaying a live recording in cross-faded grains, switched by a gate
 * parameter. blockprocess cuts a block into pieces; each piece first feeds the history ring and a
 * running recording, and only then, while active is set, takes its dry gain and the grain output.
 * setParameter stores settings that latch() copies at grain boundaries, and a changed gate calls
 * internalprepare or unprepare. update() follows the tempo, and after it grows the buffers
 * pointReader must renew the raw pointers that the reader holds.
 */
#include "QLLib/loopers/QLBeatStretcher.h"

#include <cmath>
#include <cstring>

#include "QLLib/foundation/DefSyncListCreator.h"
#include "QLLib/foundation/QLMessageBox.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/loopers/QLLooperSupport.h"

QLBeatStretcher::QLBeatStretcher(int idIn, QLSystemInfo& info, QLPowerSyncList* syncs)
    : QLEffect(idIn, 4, info, syncs ? syncs : getDefaultPowerSyncList())
{
    setEffectName("Stretcher");
    const char* names[] = {"Amount", "Grainsize", "XFade", "Gate"};
    for (unsigned int i = 0; i < 4; ++i)
        setParamName(i, names[i]);
    const long long eight = qlloop::beatsToSamples(info, 8.0f);
    eightBeats = eight > 0 ? (int)eight : 0;
    // Must be known before the loop below, because setParameter turns "Grainsize" into samples
    // with it.
    grainMax = grainMaxNow();
    const float defs[] = {0.6f, 1.0f, 0.2f};
    for (unsigned int i = 0; i < 3; ++i) {
        defaults[i] = defs[i];
        setParameter(i, defs[i]);
    }
    // Four beats more than the eight that are recorded, so that tempo changes rarely allocate.
    const float spb = std::isfinite(info.samplesPerBeat) && info.samplesPerBeat > 0.0f ? info.samplesPerBeat : 0.0f;
    // At 22050 samples per beat and a grainMax of 5512 this is 270112 samples, where eight beats
    // need 181912. The tempo can fall to two thirds before update() has to grow the recording.
    const uint64_t recordSize = (uint64_t)qlTruncUnsigned(fmaf(12.0f, spb, (float)grainMax));
    // At least one element: blockprocess cuts its pieces to this capacity, and a piece of 0 frames
    // would never advance its loop.
    const uint64_t wetSize = info.controlPeriodInt > 0 ? (uint64_t)info.controlPeriodInt : 1u;
    frozenLeft.create(info.memoryManager, 0, 1, 1);
    frozenRight.create(info.memoryManager, 0, 1, 1);
    historyLeft.create(info.memoryManager, 0, 1, 1);
    historyRight.create(info.memoryManager, 0, 1, 1);
    wetLeft.create(nullptr, 0, 0, 1);
    wetRight.create(nullptr, 0, 0, 1);
    if (!qlloop::growClear(frozenLeft, recordSize) || !qlloop::growClear(frozenRight, recordSize) ||
        !qlloop::growClear(historyLeft, grainMax) || !qlloop::growClear(historyRight, grainMax) ||
        !qlloop::growClear(wetLeft, wetSize) || !qlloop::growClear(wetRight, wetSize))
        status = kStatusAllocFailed;
    else if (eightBeats == 0)
        status = kStatusNoBuffer;
    pointReader();
    // Registered last, since a tempo change runs update(), which works on the buffers created
    // above.
    addTempoListener(this);
}

QLBeatStretcher::~QLBeatStretcher()
{
    // Unregistered before the releases, so that no tempo change reaches update() while the buffers
    // go away.
    removeTempoListener(this);
    wetRight.release();
    wetLeft.release();
    historyRight.release();
    historyLeft.release();
    frozenRight.release();
    frozenLeft.release();
}

unsigned int QLBeatStretcher::grainMaxNow() const
{
    return qlTruncUnsigned(systemInfo->sampleRateRatio * 5512.0f);
}

// The reader caches raw data pointers, so this has to follow each growth. The material starts at
// grainMax because the history lies in front of it.
void QLBeatStretcher::pointReader()
{
    GrainReader& g = readers[0];
    g.sourceRight = frozenRight.getData();
    g.restartPosition = grainMax;
    g.sourceLeft = frozenLeft.getData();
    g.materialLength = eightBeats;
}

void QLBeatStretcher::nullbuffer()
{
    frozenLeft.clear();
    frozenRight.clear();
    historyLeft.clear();
    historyRight.clear();
}

// Leaves the buffers, the reader and the active flag as they are; the wet share starts again from
// 0.
void QLBeatStretcher::reset()
{
    lastWetLeft = lastWetRight = 0.0f;
    declickCount = 0;
    recordPosition = 0;
    capturePosition = 0;
    wetLevel = 0.0f;
    wetStep = 0.0f;
}

void QLBeatStretcher::update(bool)
{
    const long long n64 = qlloop::beatsToSamples(*systemInfo, 8.0f);
    if (n64 < 0)
        return;  // no usable tempo: sizes stay as they are
    const int n = (int)n64;
    // An unchanged length needs no work, except after a failed allocation, which is tried again
    // here.
    if (n == eightBeats && status != kStatusAllocFailed)
        return;
    eightBeats = n;
    grainMax = grainMaxNow();
    if (++capturePosition >= grainMax)
        capturePosition = 0;
    // A grain never outgrows the history that precedes the material.
    if (grainSize > grainMax)
        grainSize = grainMax;
    // The contents are kept, so a passage that is playing survives the growth. The sum is taken in
    // 64 bits so that it cannot wrap.
    if (!qlloop::growKeep(frozenLeft, (uint64_t)grainMax + (uint64_t)eightBeats) ||
        !qlloop::growKeep(frozenRight, (uint64_t)grainMax + (uint64_t)eightBeats) ||
        !qlloop::growKeep(historyLeft, grainMax) || !qlloop::growKeep(historyRight, grainMax)) {
        status = kStatusAllocFailed;
        // The reader still holds its old pointers here; the status just set keeps blockprocess
        // from reading through them.
        return;
    }
    pointReader();
    status = eightBeats == 0 ? kStatusNoBuffer : kStatusReady;
}

void QLBeatStretcher::setParameter(unsigned int index, float value)
{
    if (index >= 4) {
        MBREAKT("unknown parameter called in QLBeatStretcher");
        return;
    }
    // NaN differs from every number, so it would pass as a gate change and open the gate. It is
    // dropped before it is stored.
    if (index == 3 && value != value)
        return;
    if (index != 3)
        value = qlloop::givenOrDefault(*this, index, value);
    values[index] = value;
    switch (index) {
    case 0:
        amount = value;
        break;
    case 1:
        // Below about 14.08 kHz the history is shorter than the shortest grain: the grain
        // then takes the whole history.
        if (grainMax > 1760u) {
            // A grain never outgrows the history that precedes the material (the sum
            // would otherwise wrap round for a huge value).
            const uint32_t extra = qlTruncUnsigned(value * (float)(grainMax - 1760u));
            // With a grainMax of 5512, a value of 0.5 gives 1876 extra samples and a grain of
            // 3636.
            grainSize = extra > grainMax - 1760u ? grainMax : 1760u + extra;
        } else {
            grainSize = grainMax;
        }
        break;
    case 2:
        // Maps 0..1 to 0.1..1 of the grain; the default 0.2 becomes 0.28.
        crossfade = value * 0.9f + 0.1f;
        break;
    case 3:
        // Only a change acts, and any value but 0 opens the gate: going from 1 to 0.5 triggers
        // again without closing first.
        if (value != lastGate) {
            if (value != 0.0f)
                internalprepare();
            else
                unprepare();
            lastGate = value;
        }
        break;
    }
}

void QLBeatStretcher::setdrywet(float f)
{
    // Only the target is stored; clock() aims the ramp at it.
    wetGain = qlloop::mixOr(f, qlloop::kBaseMix);
}

// Freezes the settings for one grain, so a parameter moved in mid-grain cannot shift its length or
// its fade.
void QLBeatStretcher::latch(GrainReader& g) const
{
    g.grainSamples = *g.grainSizeSource;
    g.grainAmount = *g.amountSource;
    // A grain of 5512 at 0.28 fades over 1545 samples; at 1 the fade is 5511, one less than the
    // grain.
    g.crossfadeSamples = qlTruncUnsigned((float)(g.grainSamples - 4u) * *g.crossfadeSource + 3.0f);
}

bool QLBeatStretcher::internalprepare()
{
    recording = 1;
    recordPosition = grainMax;
    GrainReader& g = readers[0];
    g.amountSource = &amount;
    g.grainSizeSource = &grainSize;
    g.crossfadeSource = &crossfade;
    g.grainPosition = 0;
    latch(g);
    g.grainStart = g.restartPosition;
    // With 5512 samples and an amount of 0.6 the next grain starts at 8819, 3307 samples on,
    // although 5512 are played: the passage runs at 0.6 of its speed.
    g.nextGrainStart = qlTruncUnsigned((float)g.grainSamples * g.grainAmount + (float)g.restartPosition);
    if (status == kStatusReady) {
        // The oldest sample sits at the write position, so the part from there to the ring's end
        // is copied first. With cap at 1000 of 5512, 4512 samples go first and then the 1000 from
        // the start.
        const unsigned int cap = capturePosition < grainMax ? capturePosition : grainMax;
        const size_t tail = grainMax - cap;
        std::memcpy(frozenLeft.getData(), historyLeft.getData() + cap, tail * sizeof(float));
        std::memcpy(frozenLeft.getData() + tail, historyLeft.getData(), cap * sizeof(float));
        std::memcpy(frozenRight.getData(), historyRight.getData() + cap, tail * sizeof(float));
        std::memcpy(frozenRight.getData() + tail, historyRight.getData(), cap * sizeof(float));
    }
    // Only a trigger during playback has a last wet sample to fade from.
    declickCount = active ? 100 : 0;
    active = 1;
    return true;
}

void QLBeatStretcher::clock()
{
    rampTo(wetLevel, wetStep, wetGain, systemInfo->invControlPeriod);
}

void QLBeatStretcher::blockcontinuescall(float* left, float* right, int frames)
{
    if (frames <= 0 || status != kStatusReady)
        return;
    if (recording) {
        float* fl = frozenLeft.getData();
        float* fr = frozenRight.getData();
        const unsigned long long end = (unsigned long long)grainMax + (unsigned int)eightBeats - 1ull;
        for (int i = 0; i < frames; ++i) {
            // Tested before the write too, because a faster tempo can move the end below the
            // position already reached.
            if (recordPosition >= end) {
                recording = 0;
                break;
            }
            fl[recordPosition] = left[i];
            fr[recordPosition] = right[i];
            if (++recordPosition >= end) {
                recording = 0;
                break;
            }
        }
    }
    // The history ring, wrapping at the grain maximum (frames never exceed it here).
    const unsigned int count = (unsigned int)frames;
    // A position equal to grainMax is valid: room is then 0 and the whole piece goes to the start
    // of the ring.
    if (capturePosition > grainMax)
        capturePosition = 0;
    const unsigned int room = grainMax - capturePosition;
    const unsigned int first = count < room ? count : room;
    std::memcpy(historyLeft.getData() + capturePosition, left, first * sizeof(float));
    std::memcpy(historyRight.getData() + capturePosition, right, first * sizeof(float));
    capturePosition += first;
    // From position 5500 of 5512, 64 frames put 12 at the end and 52 at the start.
    if (count > first) {
        std::memcpy(historyLeft.getData(), left + first, (count - first) * sizeof(float));
        std::memcpy(historyRight.getData(), right + first, (count - first) * sizeof(float));
        capturePosition = count - first;
    }
}

void QLBeatStretcher::blockprocess(float* left, float* right, int frames)
{
    qlEffectTakeInput(left, right, frames);
    if (frames <= 0 || status != kStatusReady || grainMax == 0)
        return;
    unsigned int limit = wetLeft.getCapacity() < grainMax ? wetLeft.getCapacity() : grainMax;
    int done = 0;
    while (done < frames) {
        const int piece = (unsigned int)(frames - done) > limit ? (int)limit : frames - done;
        processPiece(left + done, right + done, piece);
        done += piece;
    }
}

void QLBeatStretcher::processPiece(float* left, float* right, int frames)
{
    // Runs before the active test so that the history is current when the gate opens, and before
    // applyDry, which overwrites the input. The grains can also read samples recorded in this same
    // piece.
    blockcontinuescall(left, right, frames);
    if (!active)
        return;
    qlloop::MixRamp mix = qlloop::mixRamp(wetLevel, wetStep, frames);
    qlloop::applyDry(mix, left, right, frames);
    // The de-click's source is the last wet sample: one that is not finite is let go.
    if (!qlAllFinite(lastWetLeft, lastWetRight))
        lastWetLeft = lastWetRight = 0.0f;

    GrainReader& g = readers[0];
    float* wl = wetLeft.getData();
    float* wr = wetRight.getData();
    const float* srcL = g.sourceLeft;
    const float* srcR = g.sourceRight;
    const unsigned long long materialEnd = (unsigned long long)g.restartPosition + (unsigned int)g.materialLength;
    // Bounds the cross-fade read, since the next start may lie beyond the material: it is checked
    // only once its grain begins.
    const long long lastIndex = (long long)frozenLeft.getCapacity() - 1;
    for (int i = 0; i < frames; ++i) {
        // Past the material, playback loops to the start of the recording with fresh settings. The
        // 64-bit sum also catches a saturated start that would wrap in 32 bits.
        if ((unsigned long long)g.grainStart + g.grainPosition >= materialEnd) {
            g.grainPosition = 0;
            latch(g);
            g.grainStart = g.restartPosition;
            g.nextGrainStart = qlTruncUnsigned((float)g.grainSamples * g.grainAmount + (float)g.restartPosition);
        }
        const unsigned int at = g.grainStart + g.grainPosition;
        float l = srcL[at];
        float r = srcR[at];
        // A fade longer than the grain wraps this unsigned difference to a huge number, so the
        // branch is never taken. A fade of 0 never gets here either, which rules out a division by
        // zero.
        if (g.grainPosition >= g.grainSamples - g.crossfadeSamples) {
            const unsigned int k = g.grainSamples - g.grainPosition;
            // For a fade of 1545, f runs from 0 to 1544/1545 while j climbs to the sample just
            // before the next start, so the next grain continues without a jump.
            const float f = (float)(g.crossfadeSamples - k) / (float)g.crossfadeSamples;
            // A grain latched before a sample-rate change may reach before the recording.
            long long j = (long long)g.nextGrainStart - (long long)k;
            j = j < 0 ? 0 : (j > lastIndex ? lastIndex : j);
            l = l * (1.0f - f) + f * srcL[j];
            r = r * (1.0f - f) + f * srcR[j];
        }
        wl[i] = l;
        wr[i] = r;
        if (++g.grainPosition >= g.grainSamples) {
            g.grainPosition = 0;
            g.grainStart = g.nextGrainStart;
            latch(g);
            g.nextGrainStart = qlTruncUnsigned((float)g.grainSamples * g.grainAmount + (float)g.grainStart);
        }
    }
    // The held sample is renewed only while no de-click runs, so a fade spread over several pieces
    // keeps one fixed source.
    if (declickCount <= 0) {
        lastWetLeft = wl[frames - 1];
        lastWetRight = wr[frames - 1];
    } else {
        for (int i = 0; i < frames && declickCount > 0; ++i) {
            --declickCount;
            // Falls from 0.99 on the first frame to 0 on the hundredth.
            const float d = (float)declickCount / 100.0f;
            wl[i] = d * lastWetLeft + (1.0f - d) * wl[i];
            wr[i] = d * lastWetRight + (1.0f - d) * wr[i];
        }
    }
    if (!(wetLevel == 1.0f && wetStep == 0.0f)) {
        for (int i = 0; i < frames; ++i) {
            // Steps before use, as applyDry does, which keeps both gains in line.
            mix.wet += mix.wetStep;
            wl[i] *= mix.wet;
            wr[i] *= mix.wet;
        }
    }
    for (int i = 0; i < frames; ++i) {
        left[i] += wl[i];
        right[i] += wr[i];
    }
    if (!qlEffectHandOut(left, right, frames))
        lastWetLeft = lastWetRight = 0.0f;
}

// The gate has no text: index 3 leaves the buffer untouched.
void QLBeatStretcher::getParameterValueString(unsigned int index, float value, char* text)
{
    if (index == 0 || index == 2)
        qlloop::percentText(value, text);
    else if (index == 1)
        qlloop::bipolarText(value, text);
}
