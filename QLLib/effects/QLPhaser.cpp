#include "QLLib/effects/QLPhaser.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "QLLib/effects/QLControlRamp.h"
#include "QLLib/effects/QLEffectGuard.h"
#include "QLLib/effects/QLSwitchEnergy.h"
#include "QLLib/foundation/DefSyncListCreator.h"
#include "QLLib/foundation/QLSystemInfo.h"

namespace {

const float kPi = 3.1415927f;
const float kTwoPi = 6.2831855f;

inline float polySine(float x)
{
    const float y = 1.2732395f * x + (-0.4052847f) * x * fabsf(x);
    return y + 0.225f * (y * fabsf(y) - y);
}

inline int stageCount(float v)
{
    const int n = qlTruncInt(6.0f * v + 1.5f);
    // Values outside 0..1 would leave the eight slots.
    return n < 1 ? 1 : n > 7 ? 7 : n;
}

// The sweep wraps once at pi, which is all a rate or width in 0..1 needs; a phase that a
// far value took past either end comes back into -pi..pi in one step (so that the stage
// coefficients stay those of the sweep), and one that is not finite restarts at 0.
inline float intoCycle(float p)
{
    if (p >= -kPi && p <= kPi)
        return p;
    return std::isfinite(p) ? remainderf(p, kTwoPi) : 0.0f;
}

}  // namespace

QLPhaser::QLPhaser(int idIn, QLSystemInfo& info, QLPowerSyncList* lists)
    : QLEffect(idIn, 5, info, lists ? lists : getDefaultPowerSyncList())
{
    setEffectName("Phaser");
    const char* names[] = {"Rate", "Feedback", "Depth", "Stages", "Width"};
    for (unsigned int i = 0; i < 5; ++i)
        setParamName(i, names[i]);
    syncAttribute = 0;
    std::memset(coefL, 0, sizeof coefL);
    std::memset(stateL, 0, sizeof stateL);
    std::memset(coefR, 0, sizeof coefR);
    std::memset(stateR, 0, sizeof stateR);
    QLPhaser::setParameter(0, 0.2f);
    QLPhaser::setParameter(1, 0.7f);
    QLPhaser::setParameter(2, 0.7f);
    QLPhaser::setParameter(3, 0.7f);
    QLPhaser::setParameter(4, 0.5f);
    phaseInc = phase = width = wetStep = wetLevel = lastOutR = lastOutL = 0.0f;
    std::memset(coefL, 0, sizeof coefL);
    std::memset(stateL, 0, sizeof stateL);
    std::memset(coefR, 0, sizeof coefR);
    std::memset(stateR, 0, sizeof stateR);
    update(false);
    wetGain = 0.0f;
    framesSinceClock = systemInfo->controlPeriodInt;
    registerBlock(coefL, (int)sizeof coefL);
    registerBlock(stateL, (int)sizeof stateL);
    registerBlock(coefR, (int)sizeof coefR);
    registerBlock(stateR, (int)sizeof stateR);
    registerBlock(&lastOutL, 4);
    registerBlock(&lastOutR, 4);
    addTempoListener(this);
}

QLPhaser::~QLPhaser()
{
    unregisterBlock(coefL);
    unregisterBlock(stateL);
    unregisterBlock(coefR);
    unregisterBlock(stateR);
    unregisterBlock(&lastOutR);
    unregisterBlock(&lastOutL);
    removeTempoListener(this);
}

unsigned int QLPhaser::syncEntry(const QLSyncList& list, float v)
{
    const unsigned int entry = qlTruncUnsigned(v * (list.countF - 1.0f) + 0.5f);
    // Values outside 0..1 pick no entry of their own: the nearest end of the list.
    return entry >= (unsigned int)list.count ? (unsigned int)list.count - 1 : entry;
}

const QLSyncList* QLPhaser::currentList() const
{
    if (!powerSyncList || (unsigned int)syncMode > 3u)
        return nullptr;
    return powerSyncList->lists[syncMode];
}

void QLPhaser::setdrywet(float f)
{
    // Not a number is the starting wet level (0); an infinity acts as the values' reach.
    wetGain = qlEffectValue(f, 0.0f);
}

void QLPhaser::setParameter(unsigned int index, float v)
{
    storeValue(index, v);
    // The laws take any finite value; not a number is the default, an infinity the reach.
    v = qlEffectValue(v, getDefaultValue((int)index));
    switch (index) {
    case 0:
        if (syncAttribute == 1) {
            const QLSyncList* list = currentList();
            if (!list || list->count <= 0 || !tempoUsable())
                break;
            const unsigned int entry = syncEntry(*list, v);
            const unsigned int n = qlTruncUnsigned((double)systemInfo->samplesPerBeat * list->entries[entry].value);
            phaseInc = n == 0 ? 0.0f : kTwoPi / ((float)n / systemInfo->controlPeriod);
        } else {
            const float t = (1.0f - v) + 0.0001f;
            phaseInc = kTwoPi / (t * systemInfo->sampleRate / systemInfo->controlPeriod);
            if (phaseInc > kPi)
                phaseInc = kPi;
        }
        break;
    case 1:
        feedback = 0.85f * v;
        // The all-pass chain passes every frequency at a gain of 1: the loop holds a
        // feedback of 1 at most.
        if (std::fabs(feedback) > 1.0f)
            feedback = std::copysign(1.0f, feedback);
        break;
    case 2:
        depth = v;
        break;
    case 3: {
        const int n = stageCount(v);
        if (n != numStages) {
            numStages = n;
            reset();
        }
        break;
    }
    case 4:
        width = 0.5f * v;
        break;
    default:
        break;
    }
}

void QLPhaser::setAttribute(int attribute, int value)
{
    if (attribute == 0)
        syncAttribute = value;
}

void QLPhaser::update(bool)
{
    sweepLow = 440.0f / (systemInfo->sampleRate * 0.5f);
    sweepHigh = 1600.0f / (systemInfo->sampleRate * 0.5f);
}

bool QLPhaser::prepare()
{
    phase = 0.0f;
    phaseInc = 0.0f;
    reset();
    clock();
    // The owner's first clock moves the sweep by a whole step, as every one a period on.
    framesSinceClock = systemInfo->controlPeriodInt;
    return true;
}

void QLPhaser::reset()
{
    lastOutL = lastOutR = 0.0f;
    std::memset(coefL, 0, sizeof coefL);
    std::memset(stateL, 0, sizeof stateL);
    std::memset(coefR, 0, sizeof coefR);
    std::memset(stateR, 0, sizeof stateR);
}

void QLPhaser::onBPMChange()
{
    setParameter(0, values[0]);
}

void QLPhaser::clock()
{
    const int ran = framesSinceClock;
    framesSinceClock = 0;
    if (wetLevel == 0.0f && wetGain == 0.0f && wetStep == 0.0f)
        return;
    // The sweep moves by its step once a control period. Clocked sooner, it moves by the share
    // of the period that has passed: at the top rates a whole step is half a cycle, and a
    // clock on every few frames would flip the stages between two far coefficients that
    // fast, which pumps the loop through its feedback without bound.
    const int period = systemInfo->controlPeriodInt;
    phase += ran >= period ? phaseInc : phaseInc * ((float)ran / (float)period);
    if (phase >= kPi)
        phase -= kTwoPi;
    phase = intoCycle(phase);
    float pR = phase + width * kPi;
    if (pR >= kPi)
        pR -= kTwoPi;
    pR = intoCycle(pR);
    const float lL = (polySine(phase) + 1.0f) * 0.5f;
    const float lR = (polySine(pR) + 1.0f) * 0.5f;
    const float wL = sweepLow + (sweepHigh - sweepLow) * lL;
    const float wR = sweepLow + (sweepHigh - sweepLow) * lR;
    const float aL = (1.0f - wL) / (1.0f + wL);
    const float aR = (1.0f - wR) / (1.0f + wR);
    for (int k = 0; k < numStages; ++k) {
        coefL[k] = aL;
        coefR[k] = aR;
    }
    wetStep = (wetGain - wetLevel) * systemInfo->invControlPeriod;
    if (wetStep > -1e-7f && wetStep < 1e-8f) {
        wetLevel = wetGain;
        wetStep = 0.0f;
    }
    rampFramesLeft = systemInfo->controlPeriodInt;
}

namespace {

// One channel's chain; returns the wet signal and keeps the chain output in last.
inline float chain(float x, float& last, float* coef, float* state, int stages, float feedback, float depth)
{
    const float xo = x + 1e-10f;
    float u = xo + feedback * last;
    for (int k = 0; k < stages; ++k) {
        const float y = state[k] - coef[k] * u;
        state[k] = coef[k] * y + (u + 1e-10f);
        u = y;
    }
    last = u;
    return 0.75f * xo + depth * last;
}

}  // namespace

template <bool kMix, int kStages>
void QLPhaser::runStages(float* left, float* right, int n)
{
    // The chain's state is held locally for the block: the output stores could alias the
    // float members and force reloads every frame.
    const float fb = feedback, dep = depth, step = wetStep;
    float level = wetLevel;
    // The wet level moves for what is left of the control period its tick began, then holds.
    const int ramped = kMix ? rampFrames(rampFramesLeft, n) : 0;
    float lastL = lastOutL, lastR = lastOutR;
    float cL[8], sL[8], cR[8], sR[8];
    for (int k = 0; k < 8; ++k) {
        cL[k] = coefL[k];
        sL[k] = stateL[k];
        cR[k] = coefR[k];
        sR[k] = stateR[k];
    }
    for (int i = 0; i < n; ++i) {
        const float xL = left[i], xR = right[i];
        const float mL = chain(xL, lastL, cL, sL, kStages, fb, dep);
        const float mR = chain(xR, lastR, cR, sR, kStages, fb, dep);
        if (kMix) {
            level += i < ramped ? step : 0.0f;
            left[i] = xL * (1.0f - level) + level * mL;
            right[i] = xR * (1.0f - level) + level * mR;
        } else {
            left[i] = mL;
            right[i] = mR;
        }
    }
    for (int k = 0; k < 8; ++k) {
        stateL[k] = sL[k];
        stateR[k] = sR[k];
    }
    lastOutL = lastL;
    lastOutR = lastR;
    if (kMix)
        wetLevel = level;
    // Far values can overflow the output: it is not handed out, and the chains start over.
    if (!qlEffectHandOut(left, right, n) || !qlEffectScalarsFinite(lastL, lastR, wetLevel) ||
        !qlEffectPairFinite(sL, sR, 8)) {
        lastOutL = lastOutR = 0.0f;
        std::memset(stateL, 0, sizeof stateL);
        std::memset(stateR, 0, sizeof stateR);
        if (!std::isfinite(wetLevel)) {
            wetLevel = wetGain;
            wetStep = 0.0f;
        }
    }
}

// The stage count as a constant, so the chain unrolls and its states stay in registers.
template <bool kMix>
void QLPhaser::run(float* left, float* right, int n)
{
    switch (numStages) {
    case 1: runStages<kMix, 1>(left, right, n); break;
    case 2: runStages<kMix, 2>(left, right, n); break;
    case 3: runStages<kMix, 3>(left, right, n); break;
    case 4: runStages<kMix, 4>(left, right, n); break;
    case 5: runStages<kMix, 5>(left, right, n); break;
    case 6: runStages<kMix, 6>(left, right, n); break;
    default: runStages<kMix, 7>(left, right, n); break;
    }
}

void QLPhaser::blockprocess(float* left, float* right, int n)
{
    // A sample that is no number enters as silence, also where the block passes untouched.
    qlEffectTakeInput(left, right, n);
    qlswitch::countFrames(framesSinceClock, n);
    if (wetLevel == 0.0f) {
        if (wetStep == 0.0f)
            return;
        std::memset(stateL, 0, sizeof stateL);
        std::memset(stateR, 0, sizeof stateR);
        phase = 0.0f;
        lastOutL = lastOutR = 0.0f;
    }
    run<true>(left, right, n);
}

void QLPhaser::blockprocessWet(float* left, float* right, int n)
{
    qlEffectTakeInput(left, right, n);
    qlswitch::countFrames(framesSinceClock, n);
    run<false>(left, right, n);
}

float QLPhaser::getNumSteps(unsigned int index) const
{
    if (index == 0) {
        const QLSyncList* list = currentList();
        return list ? list->countF : 0.0f;
    }
    return index == 3 ? 8.0f : 0.0f;
}

void QLPhaser::fillParamMenu(unsigned int index, std::vector<std::string>& list) const
{
    if (index == 0) {
        const QLSyncList* sync = currentList();
        if (!sync)
            return;
        list.reserve(list.size() + (size_t)sync->count);
        for (int i = 0; i < sync->count; ++i)
            list.push_back(sync->entries[i].name);
    } else if (index == 3) {
        for (int i = 1; i <= 8; ++i)
            list.push_back(std::to_string(i) + " Stage");
    }
}

void QLPhaser::getParameterValueString(unsigned int index, float v, char* text)
{
    switch (index) {
    case 0:
        if (syncAttribute == 1) {
            const QLSyncList* list = currentList();
            if (!list || list->count <= 0)
                break;
            const unsigned int entry = syncEntry(*list, v);
            std::strcpy(text, list->entries[entry].name);
        } else {
            std::snprintf(text, kQLEffectTextSize, "%3.2f", (double)(v * 100.0f));
        }
        break;
    case 1:
    case 2:
    case 4:
        std::snprintf(text, kQLEffectTextSize, "%3.2f %%", (double)(v * 100.0f));
        break;
    case 3:
        std::snprintf(text, kQLEffectTextSize, "%d Stages", stageCount(v));
        break;
    default:
        break;
    }
}
