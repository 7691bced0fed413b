#include "QLLib/delays/QLChorusTamo.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "QLLib/delays/QLDelayGlide.h"
#include "QLLib/delays/QLDelayGuard.h"
#include "QLLib/delays/QLDelayRead.h"
#include "QLLib/delays/QLHostValue.h"
#include "QLLib/delays/QLTamoLfo.h"
#include "QLLib/foundation/QLMemoryManager.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/foundation/QLWaveTables.h"

QLChorusTamo::QLChorusTamo(int idIn, QLSystemInfo& info) : QLEffect(idIn, 4, info, nullptr)
{
    setEffectName("chorus");
    clockCounter = (unsigned int)info.controlPeriodInt;
    const unsigned int n = qlTruncUnsigned(info.sampleRateRatio * 2000.0f);
    QLDSPBuffer* lines[] = {&lineL1, &lineL2, &lineR1, &lineR2};
    float* taps[] = {&tapL1, &tapL2, &tapR1, &tapR2};
    for (int i = 0; i < 4; ++i) {
        lines[i]->create(info.memoryManager, n, 1, 1);
        registerBlock(taps[i], 4);
    }
    lineLengthL1 = lineLengthL2 = lineLengthR1 = lineLengthR2 = (int)n;
    wetR = 0.0f;
    update(false);
    const char* names[] = {"rat", "dpth", "feed", "wide"};
    const float start[] = {0.0f, 1.0f, 0.16f, 1.0f};
    for (unsigned int i = 0; i < 4; ++i) {
        setParamName(i, names[i]);
        setParameter(i, start[i]);
    }
    addTempoListener(this);
}

QLChorusTamo::~QLChorusTamo()
{
    removeTempoListener(this);
    unregisterBlock(&tapR1);
    unregisterBlock(&tapR2);
    unregisterBlock(&tapL2);
    unregisterBlock(&tapL1);
    lineR2.release();
    lineR1.release();
    lineL2.release();
    lineL1.release();
}

void QLChorusTamo::setParameter(unsigned int index, float value)
{
    const float given = value;
    // Every law takes any value within reach: the wet sum is held to +-3, so even a "feed"
    // far past 1 stays finite.
    value = qlHostValue(value, getDefaultValue((int)index));
    if (!storeValue(index, qlStoredValue(given, value)))
        return;
    switch (index) {
    case 0: {
        rateParam = value;
        lfoHz = rateTable[qlRateStep(value)] * rateScale;
        break;
    }
    case 1:
        depthParam = value;
        secondTapOffset = value * 128.0f;
        break;
    case 2:
        feedbackParam = value;
        feedbackGain = value * 0.45f;
        break;
    case 3:
        widthParam = value;
        widthSamples = value * 0.5f * samplesPerMs;
        break;
    default:
        break;
    }
}

void QLChorusTamo::update(bool)
{
    const QLSystemInfo& si = *systemInfo;
    // A tempo that gives no beat leaves the rate scale as it was.
    if (tempoUsable()) {
        msPerBeat = si.samplesPerBeat / (si.sampleRate * 0.001f);
        rateScale = msPerBeat * 0.0005f;
    }
    samplesPerMs = si.sampleRate * 0.001f;
    const float w = 100.0f * 3.14159f / si.sampleRate;
    const float w3 = w * w * w;
    const float w5 = w3 * w * w;
    const float t = w + 0.333333f * w3 + 1.333333f * w5;
    lowCutA = (1.0f - t) / (1.0f + t);
    lowCutB = t / (1.0f + t);
    const unsigned int n = qlTruncUnsigned(si.sampleRateRatio * 2000.0f);
    QLDSPBuffer* lines[] = {&lineL1, &lineL2, &lineR1, &lineR2};
    int* lengths[] = {&lineLengthL1, &lineLengthL2, &lineLengthR1, &lineLengthR2};
    int* positions[] = {&writePosL1, &writePosL2, &writePosR1, &writePosR2};
    for (int i = 0; i < 4; ++i) {
        lines[i]->setSize(n);
        *lengths[i] = (int)n;
        if (*positions[i] >= (int)n)
            *positions[i] = 0;
    }
}

void QLChorusTamo::onBPMChange()
{
    update(true);
    setParameter(0, values[0]);
}

void QLChorusTamo::setdrywet(float value)
{
    // The share is the square of the value, so its reach is the square root of the others'.
    value = qlHostValue(value, 0.0f, kQLSquaredValueReach);
    mixTarget = value * value;
}

void QLChorusTamo::getParameterValueString(unsigned int, float, char* text)
{
    std::strcpy(text, "todo");
}

void QLChorusTamo::settleFarGlide(float& value, float& step, float& goal, float& ticks, float target) const
{
    if (value >= 0.0f && value <= (float)lineLengthL1)
        return;
    value = goal = target;
    step = ticks = 0.0f;
}

void QLChorusTamo::internalclock()
{
    const QLSystemInfo& si = *systemInfo;
    const float r = si.invControlPeriod;
    qlRampTo(mixTarget, mixCurrent, mixStep, r, 1e-7f);
    const float a = depthParam * 12.0f + 1.0f;
    lfoAmplitude = a;
    lfoPhase += lfoHz * si.controlPeriodSeconds;
    lfoPhase = qlWrapPhase(lfoPhase);
    lfoValue = qlWaveAt(getTriTable(), getTriStep(), lfoPhase) * a;
    const float count = si.controlTicksPerMs * 240.0f;
    // Every value in 0..1 keeps the tap glides inside the lines; one that a far value took
    // past them (reads there fold back into the line) goes to its target at once instead of
    // gliding back over seconds.
    settleFarGlide(glideL, glideLStep, glideLGoal, glideLCount, (a + lfoValue + a) * samplesPerMs);
    settleFarGlide(glideR, glideRStep, glideRGoal, glideRCount, (a + (a - lfoValue)) * samplesPerMs + widthSamples);
    qlGlideTick((a + lfoValue + a) * samplesPerMs, glideL, glideLStep, glideLGoal, glideLCount, count);
    qlRampTo(glideL, delayL, delayLStep, r, 1e-7f);
    qlGlideTick((a + (a - lfoValue)) * samplesPerMs + widthSamples, glideR, glideRStep, glideRGoal, glideRCount,
                count);
    qlRampTo(glideR, delayR, delayRStep, r, 1e-7f);
}

namespace {

// One tap of a chorus line: write, then read d samples back, then advance.
inline float tapLine(float* line, int& p, int length, float v, float d)
{
    line[p] = v + 1e-18f;
    const float y = qlReadWrapped(line, (float)p - d, (unsigned int)length);
    if (++p >= length)
        p = 0;
    return y;
}

inline float clamp3(float x)
{
    return x > 3.0f ? 3.0f : x < -3.0f ? -3.0f : x;
}

}  // namespace

void QLChorusTamo::blockprocess(float* left, float* right, int frames)
{
    if (wetGain == 0.0f || frames <= 0) {
        // Bypassed, the input passes as it came, but for samples that are no number.
        qlEffectTakeInput(left, right, frames);
        return;
    }
    float* l1 = lineL1.getData();
    float* l2 = lineL2.getData();
    float* r1 = lineR1.getData();
    float* r2 = lineR2.getData();
    if (!l1 || !l2 || !r1 || !r2 || lineLengthL1 <= 0) {
        // Without its lines the input passes as it came, but for samples that are no number.
        qlEffectTakeInput(left, right, frames);
        return;
    }
    const unsigned int period = (unsigned int)systemInfo->controlPeriodInt;
    qlEffectTakeInput(left, right, frames);
    const unsigned int writtenL = (unsigned int)writePosL1, writtenR = (unsigned int)writePosR1;
    for (int i = 0; i < frames; ++i) {
        if (++clockCounter >= period) {
            clockCounter = 0;
            internalclock();
        }
        const float xl = left[i];
        const float xr = right[i];
        float y = lowCutB * xl + lowCutB * lowCutInL + lowCutA * lowCutOutL;
        float h = xl - y;
        lowCutInL = xl;
        lowCutOutL = y;
        mixCurrent += mixStep;
        delayL += delayLStep;
        float in = h + feedbackGain * wetL;
        tapL1 = tapLine(l1, writePosL1, lineLengthL1, in, delayL);
        tapL2 = tapLine(l2, writePosL2, lineLengthL2, in, delayL + secondTapOffset);
        wetL = clamp3(tapL1 + tapL2);
        left[i] = xl + (wetL - xl) * mixCurrent;

        y = lowCutB * xr + lowCutB * lowCutInR + lowCutA * lowCutOutR;
        h = xr - y;
        lowCutInR = xr;
        lowCutOutR = y;
        delayR += delayRStep;
        in = h + feedbackGain * wetR;
        tapR1 = tapLine(r1, writePosR1, lineLengthR1, in, delayR);
        tapR2 = tapLine(r2, writePosR2, lineLengthR2, in, delayR + secondTapOffset);
        wetR = clamp3(tapR1 + tapR2);
        right[i] = xr + (wetR - xr) * mixCurrent;
    }
    // A tail in silence leaves the low-cut's states subnormal, where every step costs
    // many times its usual time: they become 0 there.
    if (fabsf(lowCutOutL) < FLT_MIN)
        lowCutOutL = 0.0f;
    if (fabsf(lowCutOutR) < FLT_MIN)
        lowCutOutR = 0.0f;
    // The low-cut's difference carries an input near the float limit past it, into the
    // lines: only the slots this block wrote are checked (the two lines of a channel are
    // written the same samples at the same slots, so the first stands for both), and the
    // states that hold what was read back; where the slots lie alike in both channels and
    // do not wrap, in one pass with the block handed out.
    const bool statesKept = qlEffectScalarsFinite(wetL, wetR, lowCutInL, lowCutOutL, lowCutInR, lowCutOutR);
    if (statesKept && writtenL == writtenR && lineLengthL1 == lineLengthR1 &&
        qlBlockAndRingPairFinite(left, right, l1, r1, writtenL, (unsigned int)lineLengthL1, frames))
        return;
    const bool kept = statesKept && qlRingPairFinite(l1, writtenL, (unsigned int)lineLengthL1, r1, writtenR,
                                                     (unsigned int)lineLengthR1, frames);
    if (!qlEffectHandOut(left, right, frames) || !kept) {
        for (QLDSPBuffer* line : {&lineL1, &lineL2, &lineR1, &lineR2})
            line->clear();
        wetL = wetR = tapL1 = tapL2 = tapR1 = tapR2 = 0.0f;
        lowCutInL = lowCutOutL = lowCutInR = lowCutOutR = 0.0f;
    }
}
