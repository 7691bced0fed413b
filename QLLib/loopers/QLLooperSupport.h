#pragma once
// Small helpers that the gate-triggered loopers and speed effects share: picking a
// tempo-synchronised entry and its length, the value texts and menus of such an
// entry, the equal-power dry/wet ramp of one block, the control-rate ramp towards a
// target, and growing a buffer with its failure made visible. All inline, none
// allocates except the two growth helpers (called from constructors and update()).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "QLLib/effects/QLControlRamp.h"
#include "QLLib/effects/QLDSPBuffer.h"
#include "QLLib/effects/QLEffect.h"
#include "QLLib/effects/QLEffectGuard.h"
#include "QLLib/foundation/QLConvert.h"
#include "QLLib/foundation/QLSyncList.h"
#include "QLLib/foundation/QLSystemInfo.h"

namespace qlloop {

// The largest buffer any of these effects asks for: beyond it a growth counts as a
// failed allocation (the aligned allocator refuses the same sizes), so a tempo near
// zero never reserves gigabytes.
constexpr uint64_t kMaxElements = 0x1FFFFFFFu;

// The list of the effect's sync mode, or null when there is none or it is empty.
inline const QLSyncList* syncList(const QLEffect& fx)
{
    if (!fx.powerSyncList)
        return nullptr;
    const int mode = (int)fx.syncMode;
    const QLSyncList* list = fx.powerSyncList->lists[(mode >= 0 && mode < 4) ? mode : 0];
    return (list && list->count > 0) ? list : nullptr;
}

// Keeps an index inside the list (a value outside 0..1 or NaN picks an end entry).
inline int clampEntry(const QLSyncList* list, int e)
{
    if (!list)
        return -1;
    return e < 0 ? 0 : (e >= list->count ? list->count - 1 : e);
}

// Entry trunc((1 - v) x (count - 1) + 0.5): v = 1 the first (longest) entry.
inline int entryDown(const QLSyncList* list, float v)
{
    if (!list)
        return -1;
    return clampEntry(list, qlTruncInt((1.0f - v) * (list->countF - 1.0f) + 0.5f));
}

// Entry trunc(v x (count - 1) + 0.5): v = 0 the first entry.
inline int entryUp(const QLSyncList* list, float v)
{
    if (!list)
        return -1;
    return clampEntry(list, qlTruncInt(v * (list->countF - 1.0f) + 0.5f));
}

// trunc(samples per beat x the entry's beats), the product in double precision,
// saturating. False (length untouched) when there is no entry or the tempo gives no
// finite, positive samples per beat.
inline bool entrySamples(const QLEffect& fx, const QLSyncList* list, int e, uint32_t& length)
{
    const float spb = fx.systemInfo->samplesPerBeat;
    if (!list || e < 0 || !std::isfinite(spb) || !(spb > 0.0f))
        return false;
    length = qlTruncUnsigned((double)spb * list->entries[e].value);
    return true;
}

inline void entryName(const QLSyncList* list, int e, char* text)
{
    if (list && e >= 0)
        std::strcpy(text, list->entries[e].name);
}

// The list's names from the last entry to the first: menu item k stands for k / (count - 1).
inline void menuDown(const QLSyncList* list, std::vector<std::string>& items)
{
    if (!list)
        return;
    items.reserve(items.size() + (size_t)list->count);
    for (int i = list->count - 1; i >= 0; --i)
        items.push_back(list->entries[i].name);
}

inline float stepCount(const QLSyncList* list) { return list ? list->countF : 0.0f; }

// The tempo-synchronised first parameter of most of these effects: its text (the name
// of entry trunc((1 - v) x (count - 1) + 0.5)), its menu and its step count.
inline void sizeText(const QLEffect& fx, float v, char* text)
{
    const QLSyncList* list = syncList(fx);
    entryName(list, entryDown(list, v), text);
}

inline void sizeMenu(const QLEffect& fx, unsigned int index, std::vector<std::string>& items)
{
    if (index == 0)
        menuDown(syncList(fx), items);
}

inline float sizeSteps(const QLEffect& fx, unsigned int index)
{
    return index == 0 ? stepCount(syncList(fx)) : 0.0f;
}

// A parameter value as given: the laws of these effects take values outside 0..1 as
// they stand (each effect limits only a result that would leave it non-finite or read
// outside a buffer). NaN means nothing to any law and takes the parameter's default.
inline float givenOrDefault(const QLEffect& fx, unsigned int index, float v)
{
    return v != v ? fx.getDefaultValue((int)index) : v;
}

// The largest magnitude a result of these laws is carried to.
constexpr float kHuge = kQLValueReach;

// v limited to +-kHuge (an infinity becomes the nearer limit); values within come back
// bit for bit.
inline float bounded(float v) { return v > kHuge ? kHuge : (v < -kHuge ? -kHuge : v); }

// The mix target the effect base starts with, which the effects that keep it also take
// for a mix that is not a number.
constexpr float kBaseMix = 0.70710677f;

inline float mixOr(float f, float start) { return f != f ? start : f; }

// "100 %" above 0.99999, else "%3.2f %%" of v x 100.
inline void percentText(float v, char* text)
{
    if (v > 0.99999f)
        std::strcpy(text, "100 %");
    else
        std::snprintf(text, kQLEffectTextSize, "%3.2f %%", (double)(v * 100.0f));
}

// "-100 %" below 0.0001, "100 %" above 0.99999, else "%3.2f %%" of v x 200 - 100.
inline void bipolarText(float v, char* text)
{
    if (v < 0.0001f)
        std::strcpy(text, "-100 %");
    else if (v > 0.99999f)
        std::strcpy(text, "100 %");
    else
        std::snprintf(text, kQLEffectTextSize, "%3.2f %%", (double)(v * 200.0f - 100.0f));
}

// The equal-power mix of one block of n frames: gains from the share in force to the
// share it reaches at the block's end (clamped to 0..1), in n + 1 equal steps; a frame
// takes one step before it is used. The share in force moves to the end share.
struct MixRamp {
    float wet, dry, wetStep, dryStep;
};

inline MixRamp mixRamp(float& wetLevel, float wetStep, int n)
{
    // A mix target just outside 0..1 is where the clock puts the share once its step is
    // too small to matter; the gains take the nearer end so that their roots stay real.
    float m0 = wetLevel;
    if (!(m0 >= 0.0f))
        m0 = 0.0f;
    else if (m0 > 1.0f)
        m0 = 1.0f;
    MixRamp r{sqrtf(m0), sqrtf(1.0f - m0), 0.0f, 0.0f};
    float m1 = (float)n * wetStep + m0;
    if (m1 != m0) {
        m1 = m1 < 0.0f ? 0.0f : (m1 > 1.0f ? 1.0f : m1);
        r.wetStep = (sqrtf(m1) - r.wet) / (float)(n + 1);
        r.dryStep = (sqrtf(1.0f - m1) - r.dry) / (float)(n + 1);
    }
    wetLevel = m1;
    return r;
}

// Multiplies both channels by the ramp's dry gain, one step per frame; the ramp's dry
// gain ends where the block ended.
inline void applyDry(MixRamp& r, float* left, float* right, int n)
{
    for (int i = 0; i < n; ++i) {
        r.dry += r.dryStep;
        left[i] *= r.dry;
        right[i] *= r.dry;
    }
}

// setSizeKeep with a visible failure: false when n is beyond reach or no block came.
inline bool growKeep(QLDSPBuffer& b, uint64_t n)
{
    if (n > kMaxElements)
        return false;
    b.setSizeKeep((unsigned int)n);
    return b.getCapacity() >= n && (n == 0 || b.getData());
}

// setSize with a visible failure; a failed growth leaves the record without a block.
inline bool growClear(QLDSPBuffer& b, uint64_t n)
{
    if (n > kMaxElements) {
        b.release();
        return false;
    }
    b.setSize((unsigned int)n);
    return b.getCapacity() >= n && (n == 0 || b.getData());
}

// Zeros over a buffer's whole block.
inline void zero(QLDSPBuffer& b) { b.clear(); }

// Zeros over the first n elements, never past the block.
inline void zeroHead(QLDSPBuffer& b, uint64_t n)
{
    if (b.getData())
        std::memset(b.getData(), 0, (size_t)(n < b.getCapacity() ? n : b.getCapacity()) * sizeof(float));
}

// trunc(samples per beat x factor) in single precision as a saturated int, or -1 when
// the tempo gives no finite, positive samples per beat.
inline int64_t beatsToSamples(const QLSystemInfo& info, float factor)
{
    const float spb = info.samplesPerBeat;
    if (!std::isfinite(spb) || !(spb > 0.0f))
        return -1;
    return qlTruncInt(spb * factor);
}

}  // namespace qlloop
