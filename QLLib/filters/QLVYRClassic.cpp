#include "QLLib/filters/QLVYRClassic.h"

#include <cmath>
#include <cstring>

#include "QLLib/foundation/QLSystemInfo.h"

namespace {

inline float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// band + g * high is the same sum as high * g + band: the classic stage is the library's.
inline void classicTick(QLVYRClassic::ClassicSvfStage& s, float x, float g, float q) { s.tick(x, g, q); }

// A selector at position p over sources s: p just below a whole number already reads
// the next source with a fraction of nearly 1. p is kept within 0..last first (only the
// accumulated error of the ramps passes it), so the indices stay on the list.
inline float select(const float* s, float p, float last)
{
    if (!(p > 0.0f))
        p = 0.0f;
    if (p > last)
        p = last;
    const int i0 = (int)(p + 0.0000001f);
    const int i1 = (int)(p + 0.999999f);
    const float fraction = p - (float)(int)p;
    return s[i0] + (s[i1] - s[i0]) * fraction;
}

inline void ramp(float& value, float& step, float target, float inv)
{
    step = (target - value) * inv;
    if (step > -1e-10f && step < 1e-10f) {
        value = target;
        step = 0.0f;
    }
}

}  // namespace

QLVYRClassic::QLVYRClassic(int idIn, QLSystemInfo& info, QLPowerSyncList* syncList)
    : QLEffect(idIn, 3, info, syncList)
{
    setEffectName("vyrclassic");
    for (int n = 0; n < kFilterTableEntries; ++n) {
        frequencyTable[n] = _ftable88table[n];
        dampingTable[n] = _ftable222table[n];
    }

    wetSelectorL.sources[0] = &lowStageL2.lowOut;
    wetSelectorL.sources[1] = &bandStageL2.bandOut;
    wetSelectorL.sources[2] = &highStageL2.high;
    wetSelectorL.sources[3] = &highStageL2.high;
    outSelectorL.sources[0] = &inputL;
    outSelectorL.sources[1] = &wetSelectorL.output;
    outSelectorL.sources[2] = &wetSelectorL.output;
    wetSelectorR.sources[0] = &lowStageR2.lowOut;
    wetSelectorR.sources[1] = &bandStageR2.bandOut;
    wetSelectorR.sources[2] = &highStageR2.high;
    wetSelectorR.sources[3] = &highStageR2.high;
    outSelectorR.sources[0] = &inputR;
    outSelectorR.sources[1] = &wetSelectorR.output;
    outSelectorR.sources[2] = &wetSelectorR.output;

    columnScale = (2.0f / info.sampleRate) * 10.0f;

    static const char* const kNames[3] = {"f", "typ10", "res"};
    for (unsigned int i = 0; i < 3; ++i) {
        setParamName(i, kNames[i]);
        defaults[i] = 1.0f;
        setParameter(i, 1.0f);
    }
}

void QLVYRClassic::update(bool)
{
    const float twoOverRate = 2.0f / systemInfo->sampleRate;
    columnScale = twoOverRate * 10.0f;
}

void QLVYRClassic::setParameter(unsigned int index, float value)
{
    if (index >= 3)
        return;
    values[index] = value;
    const float v = clamp01(value);
    if (index == 1) {
        typeParam = v;
        typeTarget = v + v;
        return;
    }
    if (index == 0) {
        cutoffParam = v;
        cutoffHz = v * (v * v) * 20000.0f;
        columnPosition = cutoffHz * columnScale;
        const FilterTableColumn c = filterTableColumn(columnPosition);
        columnFloor = c.floor;
        columnIndex = c.index;
        columnWeight = c.weight;
    } else {
        resonanceParam = v;
        resonanceCurve = (float)std::pow((double)v, (double)0.84f);
        resonanceAmount = resonanceCurve * 0.94f;
        rowPosition = resonanceAmount * 10.0f;
        const FilterTableRow r = filterTableRow(rowPosition);
        rowFloor = r.floor;
        rowWeight = r.weight;
        rowOffset = r.offset;
    }
    readLowerHalf();
}

// The reading's common tail: cells, weights, f and the lower row's damping.
void QLVYRClassic::readLowerHalf()
{
    cell00 = (int)(columnIndex + rowOffset);
    columnWeightComplement = 1.0f - columnWeight;
    rowWeightComplement = 1.0f - rowWeight;
    weight00 = columnWeightComplement * rowWeightComplement;
    weight01 = columnWeight * rowWeightComplement;
    weight10 = columnWeightComplement * rowWeight;
    weight11 = columnWeight * rowWeight;
    cell10 = clampFilterTableIndex(cell00 + 11);
    cell11 = clampFilterTableIndex(cell00 + 12);
    frequencySumTop = weight00 * frequencyTable[cell00].value + weight01 * frequencyTable[cell00 + 1].value;
    frequencySumBottom = weight10 * frequencyTable[cell10].value + weight11 * frequencyTable[cell11].value;
    frequencyCoeff = frequencySumTop + frequencySumBottom;
    dampingSumTop = weight00 * dampingTable[cell00].value + weight01 * dampingTable[cell00 + 1].value;
}

void QLVYRClassic::clock()
{
    const float inv = systemInfo->invControlPeriod;
    ramp(mix, mixStep, mixTarget, inv);
    ramp(typePosition, typeStep, typeTarget, inv);
    rampFramesLeft = systemInfo->controlPeriodInt;
    readUpperHalf();
}

// The clock's half of the reading: the dampings and the high-pass f of the values set.
void QLVYRClassic::readUpperHalf()
{
    const float d10 = dampingTable[cell10].value, d11 = dampingTable[cell11].value;
    lowpassDamping = dampingSumTop + (d10 * weight10 + d11 * weight11);
    bandpassDamping = dampingSumTop + (d10 * weight10 + d11 * weight11);
    highpassFrequency = frequencySumTop + (frequencyTable[cell10].value * weight10 + frequencyTable[cell11].value * weight11);
    highpassDamping = dampingSumTop + (d10 * weight10 + d11 * weight11);
}

// Values set once per control period at most play as they always did. A change within a
// control period of the one before (values flipped on every short call) is made unable to
// add energy to the stages, which the switches alone would otherwise pump up without bound.
// An f set between clocks meets the dampings of the values the last clock read; where that
// pair would make the low-pass and band-pass stages unstable (the high f of full
// resonance with the damping of none), the reading is completed at once, so that they run
// the pair the next clock would give them instead of growing until it comes.
void QLVYRClassic::switchStages()
{
    if (!qlStagePairStable(frequencyCoeff, lowpassDamping) || !qlStagePairStable(frequencyCoeff, bandpassDamping))
        readUpperHalf();
    const float f = frequencyCoeff;
    const float lq = lowpassDamping, bq = bandpassDamping, hf = highpassFrequency, hq = highpassDamping;
    if (switchPace.switched(systemInfo->controlPeriodInt)) {
        const float f1 = f < kFirstLowPassMaxF ? f : kFirstLowPassMaxF;
        const float ranF1 = ranFrequency < kFirstLowPassMaxF ? ranFrequency : kFirstLowPassMaxF;
        const auto keep = [](ClassicSvfStage& s, float oldF, float oldQ, float newF, float newQ) {
            qlKeepStageEnergy(s.band, s.low, s.high, oldF, oldQ, newF, newQ);
        };
        for (ClassicSvfStage* s : {&lowStageL1, &lowStageR1})
            keep(*s, ranF1, 0.45f, f1, 0.45f);
        for (ClassicSvfStage* s : {&lowStageL2, &lowStageR2})
            keep(*s, ranFrequency, ranLowpassDamping, f, lq);
        for (ClassicSvfStage* s : {&bandStageL1, &bandStageL2, &bandStageR1, &bandStageR2})
            keep(*s, ranFrequency, ranBandpassDamping, f, bq);
        for (ClassicSvfStage* s : {&highStageL1, &highStageL2, &highStageR1, &highStageR2})
            keep(*s, ranHighpassFrequency, ranHighpassDamping, hf, hq);
    }
    ranFrequency = f;
    ranLowpassDamping = lq;
    ranBandpassDamping = bq;
    ranHighpassFrequency = hf;
    ranHighpassDamping = hq;
}

namespace {

// Every stage and response selector of one call at once: their values are all finite when
// the sum of each minus itself is 0.
bool classicFinite(const QLVYRClassic::ClassicSvfStage* const (&stages)[12], float a, float b)
{
    bool ok = (a - a) + (b - b) == 0.0f;
    for (const QLVYRClassic::ClassicSvfStage* s : stages)
        ok = s->finite() && ok;
    return ok;
}

}  // namespace

void QLVYRClassic::blockprocess(float* left, float* right, int frames)
{
    if (frames < 1)
        return;
    // A sample that is no number (or an infinity) is taken as silence before any stage
    // sees it, so the filter rings on as it would have after a silent sample.
    qlEffectTakeInput(left, right, frames);
    if (frequencyCoeff != ranFrequency || lowpassDamping != ranLowpassDamping || bandpassDamping != ranBandpassDamping ||
        highpassFrequency != ranHighpassFrequency || highpassDamping != ranHighpassDamping)
        switchStages();
    switchPace.ran(frames);
    const float f = frequencyCoeff;
    const float f1 = f < kFirstLowPassMaxF ? f : kFirstLowPassMaxF;
    const float lq = lowpassDamping, bq = bandpassDamping, hf = highpassFrequency, hq = highpassDamping;
    float m = mix, tp = typePosition;
    ClassicSvfStage l1 = lowStageL1, l2 = lowStageL2, l3 = lowStageR1, l4 = lowStageR2;
    ClassicSvfStage b1 = bandStageL1, b2 = bandStageL2, b3 = bandStageR1, b4 = bandStageR2;
    ClassicSvfStage h1 = highStageL1, h2 = highStageL2, h3 = highStageR1, h4 = highStageR2;
    float wetL = wetSelectorL.output, wetR = wetSelectorR.output;
    float outL = outSelectorL.output, outR = outSelectorR.output;
    float lastL = inputL, lastR = inputR;
    // The ramps move for what is left of the control period, then hold: the frames run in
    // two stretches, the second with steps of 0.
    const int ramped = frames < rampFramesLeft ? frames : (rampFramesLeft > 0 ? rampFramesLeft : 0);
    rampFramesLeft -= ramped;
    int n = 0;
    for (int stretch = 0; stretch < 2; ++stretch) {
        const int end = stretch == 0 ? ramped : frames;
        const float ms = stretch == 0 ? mixStep : 0.0f, ts = stretch == 0 ? typeStep : 0.0f;
        for (; n < end; ++n) {
            const float xL = left[n];
            const float xR = right[n];
            m += ms;
            tp += ts;
            classicTick(l1, xL, f1, 0.45f);
            classicTick(l2, l1.lowOut, f, lq);
            classicTick(l3, xR, f1, 0.45f);
            classicTick(l4, l3.lowOut, f, lq);
            classicTick(b1, xL, f, bq);
            classicTick(b2, b1.bandOut, f, bq);
            classicTick(b3, xR, f, bq);
            classicTick(b4, b3.bandOut, f, bq);
            classicTick(h1, xL, hf, hq);
            classicTick(h2, h1.high, hf, hq);
            classicTick(h3, xR, hf, hq);
            classicTick(h4, h3.high, hf, hq);
            // The selectors' sources, as wired in the constructor.
            const float respL[4] = {l2.lowOut, b2.bandOut, h2.high, h2.high};
            const float respR[4] = {l4.lowOut, b4.bandOut, h4.high, h4.high};
            wetL = select(respL, tp, 2.0f);
            const float mixL[3] = {xL, wetL, wetL};
            outL = select(mixL, m, 1.0f);
            wetR = select(respR, tp, 2.0f);
            const float mixR[3] = {xR, wetR, wetR};
            outR = select(mixR, m, 1.0f);
            lastL = xL;
            lastR = xR;
            left[n] = outL;
            right[n] = outR;
        }
    }
    mix = m;
    typePosition = tp;
    // A sample that is not finite from a state that overflowed starts the stages again from
    // silence; the output keeps only its finite samples.
    const ClassicSvfStage* const all[12] = {&l1, &l2, &l3, &l4, &b1, &b2, &b3, &b4, &h1, &h2, &h3, &h4};
    if (!qlEffectHandOut(left, right, frames) || !classicFinite(all, wetL, wetR)) {
        for (ClassicSvfStage* s : {&l1, &l2, &l3, &l4, &b1, &b2, &b3, &b4, &h1, &h2, &h3, &h4})
            *s = ClassicSvfStage();
        wetL = wetR = outL = outR = lastL = lastR = 0.0f;
    }
    lowStageL1 = l1, lowStageL2 = l2, lowStageR1 = l3, lowStageR2 = l4;
    bandStageL1 = b1, bandStageL2 = b2, bandStageR1 = b3, bandStageR2 = b4;
    highStageL1 = h1, highStageL2 = h2, highStageR1 = h3, highStageR2 = h4;
    inputL = lastL;
    inputR = lastR;
    wetSelectorL.output = wetL;
    wetSelectorR.output = wetR;
    outSelectorL.output = outL;
    outSelectorR.output = outR;
}
