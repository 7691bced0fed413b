/*
 * Renders one voice of overlapping grains from shared sample data into a stereo output. init()
 * must bind the data and make the work buffers before process() can produce anything. process()
 * claims the data, cuts the call into pieces and passes each to processBlock(), which starts
 * grains as the voice's countdown runs out and mixes the active ones through renderGrain(). The
 * countdown and the grain slots live in the data object and carry the grain stream from one call
 * to the next.
 */
#include "QLLib/sampler/QLSamplerPlus.h"

#include <cmath>
#include <cstring>

#include "QLLib/foundation/QLAligned.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/sampler/QLSamplerPlusData.h"

namespace {

void releaseBuffer(QLGrainWorkBuffer& b)
{
    if (!b.data)
        return;
    if (b.aligned)
        QLDeAlocAligned(b.data);
    else
        delete[] b.data;
    b.data = nullptr;
    b.size = 0;
    b.capacity = 0;
}

// Renders one grain into target over frames samples. Guarded: the end test after
// every sample; the rest of the block is silent once the grain has ended.
template <bool Guarded>
void renderGrain(QLSamplerPlusGrain& g, float* targetL, float* targetR, int frames)
{
    const float* table = g.window.table;
    const double windowScale = g.window.scale * 255.0;
    const double windowStart = (double)g.window.start;
    const float* sL = g.sourceL;
    const float* sR = g.sourceR;
    double offset = g.offset;
    const double rate = g.rate;
    const double length = (double)g.length;
    for (int n = 0; n < frames; ++n) {
        // The position is split into whole frame and fraction: 100.25 gives three quarters of
        // frame 100 plus one quarter of frame 101, so frame k + 1 must be readable.
        const double r = g.startFrame + offset;
        const int k = (int)r;
        const double f = r - (double)k;
        const float left = sL[k] + (float)((double)(sL[k + 1] - sL[k]) * f);
        const float right = sR[k] + (float)((double)(sR[k + 1] - sR[k]) * f);
        const double u = (offset - windowStart) * windowScale;
        const int j = (int)u;
        const float w = (float)((double)table[j] + (double)(table[j + 1] - table[j]) * (u - (double)j));
        offset += rate;
        targetL[n] = left * w;
        targetR[n] = right * w;
        // Clearing begins at n itself, so the sample whose step reaches the end is silenced as
        // well.
        if (Guarded && (offset >= length || offset < 0.0)) {
            std::memset(targetL + n, 0, sizeof(float) * (size_t)(frames - n));
            std::memset(targetR + n, 0, sizeof(float) * (size_t)(frames - n));
            g.active = 0;
            break;
        }
    }
    g.offset = offset;
}

}  // namespace

QLSamplerPlus::~QLSamplerPlus()
{
    releaseBuffer(scratchR);
    releaseBuffer(scratchL);
}

void QLSamplerPlus::init(int voiceIndex, QLSystemInfo* info, QLSamplerPlusData* sampleData)
{
    voice = voiceIndex;
    // Each voice owns a separate run of slots; a numGrains above kSlotsPerVoice would reach into
    // the next voice's run.
    firstSlot = voiceIndex * QLSamplerPlusData::kSlotsPerVoice;
    nextSlot = firstSlot;
    systemInfo = info;
    data = sampleData;
    const int period = info && info->controlPeriodInt > 0 ? info->controlPeriodInt : 1;
    for (QLGrainWorkBuffer* b : {&scratchL, &scratchR}) {
        b->aligned = 1;
        b->registered = 0;
        b->registry = nullptr;
        // A repeated init() frees the earlier buffer first. If the new allocation fails, capacity
        // stays 0 and process() renders nothing.
        releaseBuffer(*b);
        b->data = QLAlocAlignedQLFloat(period);
        if (b->data) {
            b->size = b->capacity = period;
            std::memset(b->data, 0, sizeof(float) * (size_t)period);
        }
    }
}

void QLSamplerPlus::setNumGrains(int n) { numGrains = n < 0 ? 0 : n > 16 ? 16 : n; }

void QLSamplerPlus::setGrainSize(int n) { grainSize = n <= 0 ? 1 : n; }

void QLSamplerPlus::setGrainDistance(float d) { grainDistance = d > 0.0f ? d : 1.0f; }

void QLSamplerPlus::setPitch(double p)
{
    const double minimum = (double)0.1f;
    pitch = p > minimum ? p : minimum;  // NaN too
    // Scaling starts from the p just given, so repeated calls do not compound. A 48000 Hz sample
    // on a 44100 Hz system advances about 1.088 frames per output sample at p = 1.
    if (data && systemInfo && data->sampleRate > 0 && data->sampleRate != (int)systemInfo->sampleRate)
        pitch *= (double)((float)data->sampleRate * systemInfo->invSampleRate);
}

void QLSamplerPlus::process(float* outL, float* outR, int frames)
{
    if (!data)
        return;
    // Raised before ready is tested, so a loader that sees it low may go ahead.
    data->inUse.store(1);
    // Every exit after the claim must lower inUse again, or a loader would wait in vain. The
    // outputs are left unwritten here.
    if (data->ready.load() == 0 || voice < 0 || voice >= data->numVoices || !outL || !outR) {
        data->inUse.store(0);
        return;
    }
    if (blockHook)
        blockHook(blockHookUser);
    // The work buffers hold one control period: longer calls go in pieces.
    const int piece = scratchL.capacity > 0 && scratchR.capacity > 0 ? scratchL.capacity : 0;
    // With a period of 64, 150 frames run as 64, 64 and 22. A call with 0 frames still makes one
    // pass, so a grain that is due can start.
    for (int done = 0; piece > 0 && (done < frames || (frames == 0 && done == 0));) {
        const int n = frames - done < piece ? frames - done : piece;
        processBlock(outL + done, outR + done, n);
        done += n;
        if (n == 0)
            break;
    }
    data->inUse.store(0);
}

void QLSamplerPlus::processBlock(float* outL, float* outR, int frames)
{
    QLSamplerPlusData& d = *data;
    if (numGrains == 0) {
        // Without grains the single frame at playPosition fills the whole piece; a position past
        // the end leaves the outputs as they were.
        if (playPosition < d.numFrames && frames > 0)
            for (int n = 0; n < frames; ++n) {
                outL[n] = d.bufferL[playPosition];
                outR[n] = d.bufferR[playPosition];
            }
        return;
    }

    const int lastSlot = firstSlot + numGrains;
    // The overshoot is kept so that the average spacing holds: 40 left minus 64 frames gives -24,
    // a grain starts, and a step of 883 sets the countdown to 859.
    int c = d.grainCountdown[voice] - frames;
    d.grainCountdown[voice] = c;
    if (c <= 0) {
        const uint32_t i = playPosition < d.numFrames ? playPosition : d.numFrames - 1;
        const int64_t m = d.periodMarks[i];
        const float stepF = grainDistance + 1.0f;
        while (c <= 0) {
            // nextSlot may lie outside the range after numGrains has been lowered.
            if (nextSlot < firstSlot || nextSlot >= lastSlot)
                nextSlot = firstSlot;
            QLSamplerPlusGrain& g = d.grainSlots[nextSlot];
            // A slot still sounding, or a grain that would reach the frame limit, skips this
            // start; slot and countdown advance regardless, which keeps the rhythm. Length counts
            // source frames, so 3528 at pitch 2 lasts 1764 output samples.
            if (!g.active && m + grainSize < g.frameLimit) {
                g.window.setSize((unsigned)grainSize);
                g.active = 1;
                g.length = grainSize;
                g.startFrame = (double)m;
                g.rate = (double)(float)pitch;
                g.offset = 0.0;
            }
            if (++nextSlot >= lastSlot)
                nextSlot = firstSlot;
            const float next = (float)c + stepF;
            // Converting a float beyond the int range is undefined, hence the clamp.
            c = next >= 2147483647.0f ? 2147483647 : (int)next;
        }
        d.grainCountdown[voice] = c;
    }

    bool first = true;
    for (int s = firstSlot; s < lastSlot; ++s) {
        QLSamplerPlusGrain& g = d.grainSlots[s];
        if (!g.active)
            continue;
        // The first active grain overwrites the output directly; later ones go through the work
        // buffers and are added.
        float* tl = first ? outL : scratchL.data;
        float* tr = first ? outR : scratchR.data;
        // The offset after this piece decides whether the end test is needed per sample. From 3500
        // at rate 1, 64 frames would reach 3564, past a length of 3528, so the guarded form runs
        // and leaves 27 samples followed by 37 zeros.
        const double e = std::fma((double)frames, g.rate, g.offset);
        if (e >= (double)g.length || e < 0.0)
            renderGrain<true>(g, tl, tr, frames);
        else
            renderGrain<false>(g, tl, tr, frames);
        if (!first)
            for (int n = 0; n < frames; ++n) {
                outL[n] += tl[n];
                outR[n] += tr[n];
            }
        first = false;
    }
    // With no active grain nothing has written the output yet, so it is cleared.
    if (first) {
        std::memset(outL, 0, sizeof(float) * (size_t)frames);
        std::memset(outR, 0, sizeof(float) * (size_t)frames);
    }
}
