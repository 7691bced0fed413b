// The filter section's vowel front end, the per-tick steps of the selected type and the
// wiring of the output taps. The per-sample bank step is inline in the header.
//
// Real time: audio thread; no allocation, no lock, no I/O.
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "plugin/dsp/QLZarFilterBank.h"

namespace {

// Output-switch parameter ids of the oversampled types 1, 3, 6, 9, 12, 14.
int normalSwitchId(int type)
{
    switch (type) {
    case 1: return 385;
    case 3: return 383;
    case 6: return 386;
    case 9: return 384;
    case 12: return 387;
    case 14: return 382;
    default: return -1;
    }
}

int vowelSwitchId(int type)
{
    switch (type) {
    case 1: return 376;
    case 3: return 374;
    case 6: return 377;
    case 9: return 375;
    case 12: return 378;
    case 14: return 379;
    default: return -1;
    }
}

QLZarResampler* resamplerOf(QLZarBankTypes& t, int type)
{
    switch (type) {
    case 1: return &t.t1.rs;
    case 3: return &t.t3.rs;
    case 6: return &t.t6.rs;
    case 9: return &t.t9.rs;
    case 12: return &t.t12.rs;
    case 14: return &t.t14.rs;
    default: return nullptr;
    }
}

// The output switch follows oversampleOn: when the type's synced copy differs, take the
// new value and have the switch's parameter set (which selects the tap).
int syncSwitch(QLZarResampler* rs, float oversampleOn, int id)
{
    if (!rs || rs->oversampleSynced == oversampleOn)
        return -1;
    rs->oversampleSynced = oversampleOn;
    return id;
}

// What attach() wires into a type, held while the type is built anew.
struct TypeWiring {
    QLLaneVector* direct = nullptr;
    QLLaneVector* decimated = nullptr;
    float* const* select = nullptr;
    const int* outSwitch = nullptr;
    float oversampleSynced = 0.0f;
    QLRegisteredBuffer* lines = nullptr;
    const int* length = nullptr;
};

// Exchanges a type's wiring with w: once to take it out, once to put it back.
template <class T>
auto swapWiring(T& t, TypeWiring& w, int) -> decltype(t.rs, void())
{
    std::swap(t.rs.direct, w.direct);
    std::swap(t.rs.decimated, w.decimated);
    std::swap(t.rs.select, w.select);
    std::swap(t.rs.outSwitch, w.outSwitch);
    std::swap(t.rs.oversampleSynced, w.oversampleSynced);
}
void swapWiring(QLZarType21& t, TypeWiring& w, int)
{
    std::swap(t.lines, w.lines);
    std::swap(t.length, w.length);
}
template <class T>
void swapWiring(T&, TypeWiring&, long)
{
}

}  // namespace

void QLZarFilterBank::clearType(int bank, int type)
{
    QLZarBankTypes& types = bank == 1 ? vowelTypes : normalTypes;
    qlZarDispatchType(types, type, [&](auto& t) {
        using T = std::remove_reference_t<decltype(t)>;
        static_assert(std::is_trivially_destructible<T>::value, "a type is rebuilt in place");
        TypeWiring w;
        swapWiring(t, w, 0);
        new (&t) T();
        swapWiring(t, w, 0);
        if (bank == 1) {
            prepareVowel(type);
            t.tickVowel(vowel, formantF1, formantF2, env);
        } else {
            t.loadNormal(normal, env);
        }
    });
    if (type == 21 && env.state) {
        QLRegisteredBuffer* lines = bank == 1 ? env.state->combLinesB : env.state->combLinesA;
        for (int i = 0; i < QLZarFilterState::kCombLines; ++i)
            if (lines[i].data)
                std::memset(lines[i].data, 0, (size_t)lines[i].capacity * sizeof(float));
    }
}

void QLZarFilterBank::attach(QLZarFilterState* state, QLZarFilterSelection* selection, const QLSystemInfo* timeBase)
{
    env.state = state;
    env.selection = selection;
    env.timeBase = timeBase;
    if (!state || !selection)
        return;
    QLZarFilterState& s = *state;
    QLZarFilterSelection& d = *selection;
    struct Tap {
        QLZarResampler& rs;
        QLLaneVector& direct;
        QLLaneVector& decimated;
        float*& select;
        int& outSwitch;
    };
    const Tap taps[12] = {
        {normalTypes.t1.rs, s.outDirectC1, s.outDecimatedC1, s.outSelect1, d.outSwitchC1},
        {normalTypes.t3.rs, s.outDirectC3, s.outDecimatedC3, s.outSelect3, d.outSwitchC3},
        {normalTypes.t6.rs, s.outDirectC6, s.outDecimatedC6, s.outSelect6, d.outSwitchC6},
        {normalTypes.t9.rs, s.outDirectC9, s.outDecimatedC9, s.outSelect9, d.outSwitchC9},
        {normalTypes.t12.rs, s.outDirectC12, s.outDecimatedC12, s.outSelect12, d.outSwitchC12},
        {normalTypes.t14.rs, s.outDirectC14, s.outDecimatedC14, s.outSelect14, d.outSwitchC14},
        {vowelTypes.t1.rs, s.outDirectD1, s.outDecimatedD1, s.vowelOutSelect1, d.outSwitchD1},
        {vowelTypes.t3.rs, s.outDirectD3, s.outDecimatedD3, s.vowelOutSelect3, d.outSwitchD3},
        {vowelTypes.t6.rs, s.outDirectD6, s.outDecimatedD6, s.vowelOutSelect6, d.outSwitchD6},
        {vowelTypes.t9.rs, s.outDirectD9, s.outDecimatedD9, s.vowelOutSelect9, d.outSwitchD9},
        {vowelTypes.t12.rs, s.outDirectD12, s.outDecimatedD12, s.vowelOutSelect12, d.outSwitchD12},
        {vowelTypes.t14.rs, s.outDirectD14, s.outDecimatedD14, s.vowelOutSelect14, d.outSwitchD14}};
    for (const Tap& t : taps) {
        t.rs.direct = &t.direct;
        t.rs.decimated = &t.decimated;
        t.rs.select = &t.select;
        t.rs.outSwitch = &t.outSwitch;
    }
    normalTypes.t21.lines = s.combLinesA;
    normalTypes.t21.length = &s.combLengthA;
    vowelTypes.t21.lines = s.combLinesB;
    vowelTypes.t21.length = &s.combLengthB;
}

int QLZarFilterBank::normalTick(int type)
{
    prepareNormal(type);
    if (type == 21)
        normalTypes.t21.glideNormal(normal, env);
    return syncSwitch(resamplerOf(normalTypes, type), env.state->oversampleOn, normalSwitchId(type));
}

void QLZarFilterBank::vowelFrontEnd()
{
    QLZarFilterState& s = *env.state;
    // The morph follows the cutoff position with a 24 ms glide, restarted on every change.
    const float p = s.cutoffPos;
    if (p != s.vowelMorphTarget) {
        s.vowelMorphTarget = p;
        s.vowelMorphTicks = env.timeBase->controlTicksPerMs * 24.0f;
        s.vowelMorphStep = (s.vowelMorph - p) / s.vowelMorphTicks;
    }
    if (s.vowelMorph != s.vowelMorphTarget) {
        s.vowelMorphTicks -= 1.0f;
        s.vowelMorph -= s.vowelMorphStep;
        if (!(s.vowelMorphTicks > 0.0f)) {
            s.vowelMorph = s.vowelMorphTarget;
            s.vowelMorphStep = 0.0f;
        }
    }
    // Nearest of the nine vowels; the positions are clamped to 0..1 by the glide stage,
    // the index is kept inside the tables all the same.
    int iA = (int)(s.vowelAPos * 8.0f + 0.5f);
    int iB = (int)(s.vowelBPos * 8.0f + 0.5f);
    iA = iA < 0 ? 0 : (iA > 9 ? 9 : iA);
    iB = iB < 0 ? 0 : (iB > 9 ? 9 : iB);
    const float a1 = *s.vowelTableA1[iA], b1 = *s.vowelTableB1[iB];
    const float a2 = *s.vowelTableA2[iA], b2 = *s.vowelTableB2[iB];
    formantF1 = a1 + (b1 - a1) * s.vowelMorph;
    formantF2 = a2 + (b2 - a2) * s.vowelMorph;
}

int QLZarFilterBank::vowelTick(int type)
{
    vowelFrontEnd();
    prepareVowel(type);
    const float f1 = formantF1, f2 = formantF2;
    qlZarDispatchType(vowelTypes, type, [&](auto& t) { t.tickVowel(vowel, f1, f2, env); });
    return syncSwitch(resamplerOf(vowelTypes, type), env.state->oversampleOn, vowelSwitchId(type));
}
