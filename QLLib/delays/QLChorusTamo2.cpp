/*
 * Stereo chorus in which each channel runs through two delay lines in series: the first takes the
 * high-passed input, the second takes the first one's tap, and the sum of both taps is cross-faded
 * with the input. The setters only store targets. blockprocess calls internalclock once per
 * control period, which moves the sine LFO and turns the targets into per-sample steps that
 * blockprocess then adds up. All four lines share one length and one write position, so they must
 * be resized and advanced together.
 */
#include "QLLib/delays/QLChorusTamo2.h"

#include <cmath>
#include <cstring>

#include "QLLib/delays/QLDelayGlide.h"
#include "QLLib/delays/QLDelayGuard.h"
#include "QLLib/delays/QLDelayRead.h"
#include "QLLib/delays/QLTamoLfo.h"
#include "QLLib/delays/QLDelaySetup.h"
#include "QLLib/delays/QLHostValue.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/foundation/QLWaveTables.h"

QLChorusTamo2::QLChorusTamo2(int idIn, QLSystemInfo& info, QLPowerSyncList* syncList)
    : QLEffect(idIn, 4, info, syncList)
{
    setEffectName("ql_cr2");
    // A counter that starts at the full period makes the first processed sample run a control
    // tick, so delays and steps are set before the first read.
    clockCounter = (unsigned int)info.controlPeriodInt;
    lineLengthF = 2200.0f * info.sampleRate / 44100.0f;
    lineLength = qlTruncUnsigned(lineLengthF);
    for (QLDSPBuffer* line : {&lineL1, &lineL2, &lineR1, &lineR2})
        line->create(info.memoryManager, lineLength, 1, 1);
    lineLengthR1F = lineLengthR2F = lineLengthF;
    // This has to come before the start values are applied: "depth" multiplies by srScale, which
    // is set here.
    update(false);
    const char* names[] = {"rate", "depth", "feed", "width"};
    const float start[] = {0.2899f, 0.0499f, 0.0f, 0.07f};
    qlNameAndApply(*this, names, start, 4, true);
    mixTarget = 0.0f;
    addTempoListener(this);
}

QLChorusTamo2::~QLChorusTamo2()
{
    // Leaving the tempo list comes first, so that no tempo change can resize lines that are
    // already released.
    removeTempoListener(this);
    lineR2.release();
    lineR1.release();
    lineL2.release();
    lineL1.release();
}

void QLChorusTamo2::setParameter(unsigned int index, float value)
{
    const float given = value;
    // "depth" squares its value, so its reach is the square root of the others'.
    value = qlHostValue(value, getDefaultValue((int)index), index == 1 ? kQLSquaredValueReach : kQLValueReach);
    if (!storeValue(index, qlStoredValue(given, value)))
        return;
    switch (index) {
    case 0: {
        // Values outside 0..1 keep to the table's ends; a tempo that gives no beat
        // leaves the rate as it was.
        float k = truncf(fmaf(value, 26.0f, 0.5f));
        if (!(k >= 0.0f))
            k = 0.0f;
        if (k > 26.0f)
            k = 26.0f;
        if (tempoUsable())
            lfoHz = systemInfo->sampleRate / (rateBeats[(int)k] * systemInfo->samplesPerBeat);
        break;
    }
    case 1:
        // At 44.1 kHz a value of 1 gives 544 samples. The longest tap reaches four times the
        // center, 2176, which still fits the 2200 samples of a line, so a larger factor needs
        // longer lines.
        centerTarget = ((value * value) * 512.0f) * srScale + 32.0f;
        break;
    case 2:
        // Both lines feed back unsaturated: a gain past 0.99 (a value past about 1.24) would
        // ring up without end.
        feedTarget = qlLimitGain(value * 0.8f);
        break;
    case 3:
        width = value;
        break;
    default:
        break;
    }
}

void QLChorusTamo2::update(bool)
{
    const QLSystemInfo& si = *systemInfo;
    srScale = si.sampleRate * (1.0f / 44100.0f);
    lineLengthF = si.sampleRateRatio * 2200.0f;
    lineLength = qlTruncUnsigned(lineLengthF);
    lineL1.setSizeKeep(lineLength);
    // A shorter line can leave the shared position past its end; writing then goes on from slot 0.
    if (writePos >= lineLength)
        writePos = 0;
    lineL2.setSizeKeep(lineLength);
    lineR1.setSizeKeep(lineLength);
    lineR2.setSizeKeep(lineLength);
    lineLengthR1F = lineLengthR2F = lineLengthF;
}

void QLChorusTamo2::onBPMChange()
{
    update(true);
    // The LFO rate is worked out from the beat length only in setParameter, so the stored value is
    // applied again.
    setParameter(0, values[0]);
}

void QLChorusTamo2::setdrywet(float value)
{
    // The share scales the input into the lines and the wet sum out of them, so the signal
    // meets its square: its reach is the square root of the others'.
    value = qlHostValue(value, 0.0f, kQLSquaredValueReach);
    // A value of 1 stops at 0.99, so the cross-fade stays just short of its wet end.
    mixTarget = value * 0.99f;
}

void QLChorusTamo2::getParameterValueString(unsigned int, float, char* text)
{
    std::strcpy(text, "todo");
}

void QLChorusTamo2::internalclock()
{
    const QLSystemInfo& si = *systemInfo;
    const float r = si.invControlPeriod;
    const float count = si.controlTicksPerMs * 36.0f;
    qlRampTo(mixTarget, mixCurrent, mixStep, r, 1e-7f);
    qlGlideTick(centerTarget, center, centerStep, centerGoal, centerCount, count);
    lfoPhase = fmaf(lfoHz, si.controlPeriodSeconds, lfoPhase);
    lfoPhase = qlWrapPhase(lfoPhase);
    lfoValue = qlWaveAt(getSineTable(), getSineStep(), lfoPhase);
    // With the sine in -1..1 the first tap sweeps between one and three times the center; the
    // second tap below adds one more center.
    delayL1Target = (lfoValue + 2.0f) * center;
    qlRampTo(delayL1Target, delayL1, delayL1Step, r, 1e-7f);
    qlRampTo(feedTarget, feedCurrent, feedStep, r, 1e-7f);
    delayL2Target = center + delayL1Target;
    qlRampTo(delayL2Target, delayL2, delayL2Step, r, 1e-7f);
    // Tested before the glide moves, so the tick on which it arrives still refreshes widthOffset.
    const bool widthMoves = width != widthGoal || widthCurrent != widthGoal;
    qlGlideTick(width, widthCurrent, widthStep, widthGoal, widthCount, count);
    if (widthMoves)
        widthOffset = widthCurrent * 16.0f;
    lfoInverted = -lfoValue;
    // Widths outside 0..1 keep to the three sources.
    int k0 = qlTruncInt(widthCurrent + 1e-7f), k1 = qlTruncInt(widthCurrent + 0.999999f);
    k0 = k0 < 0 ? 0 : k0 > 2 ? 2 : k0;
    k1 = k1 < 0 ? 0 : k1 > 2 ? 2 : k1;
    const float a = *lfoSources[k0];
    // Blends two neighbouring sources by the fraction of the width: 0.07 takes 7 percent of the
    // way from source 0 to source 1, and exactly 1 picks source 1 for both ends.
    lfoRight = (*lfoSources[k1] - a) * (widthCurrent - truncf(widthCurrent)) + a;
    rightBase = (lfoRight + 2.0f) * center;
    // Only the first right tap gets the width offset, up to 16 samples at width 1; the second is
    // built from rightBase without it.
    delayR1Target = rightBase + widthOffset;
    qlRampTo(delayR1Target, delayR1, delayR1Step, r, 1e-10f);
    delayR2Target = center + rightBase;
    qlRampTo(delayR2Target, delayR2, delayR2Step, r, 1e-10f);
}

void QLChorusTamo2::blockprocess(float* left, float* right, int frames)
{
    // Bypass needs the current share at exactly 0 as well as its target, so a fade-out is
    // processed to its end. Coming out of bypass, the filter states, taps and LFO phase restart
    // from 0, and the full counter forces a tick on the first sample.
    if (mixCurrent == 0.0f) {
        if (mixTarget == 0.0f) {
            // Bypassed, the input passes as it came, but for samples that are no number.
            qlEffectTakeInput(left, right, frames);
            return;
        }
        inHighL = inBandL = inLowL = inHighR = inBandR = inLowR = 0.0f;
        tapL1 = tapL2 = tapR1 = tapR2 = 0.0f;
        lfoPhase = 0.0f;
        clockCounter = (unsigned int)systemInfo->controlPeriodInt;
    }
    float* l1 = lineL1.getData();
    float* l2 = lineL2.getData();
    float* r1 = lineR1.getData();
    float* r2 = lineR2.getData();
    const unsigned int n = lineLength;
    if (frames <= 0 || !l1 || !l2 || !r1 || !r2 || n == 0)
        return;
    const unsigned int period = (unsigned int)systemInfo->controlPeriodInt;
    unsigned int w = writePos < n ? writePos : 0;
    qlEffectTakeInput(left, right, frames);
    const unsigned int written = w;
    for (int i = 0; i < frames; ++i) {
        if (++clockCounter >= period) {
            clockCounter = 0;
            internalclock();
        }
        mixCurrent += mixStep;
        feedCurrent += feedStep;
        inputL = left[i];
        inputR = right[i];

        delayL1 += delayL1Step;
        float v = mixCurrent * inputL + 1e-18f;
        // One step of a state-variable filter whose high output feeds the line. The order matters:
        // band uses the new high and low uses the new band. The fixed 0.03 puts the corner near
        // 210 Hz at 44.1 kHz, and it moves in proportion to the sample rate.
        inHighL = v - inBandL - inLowL;
        inBandL += 0.03f * inHighL;
        inLowL += 0.03f * inBandL;
        // tapL1 still holds the previous sample's tap here, so the feedback loop is one sample
        // longer than the delay. The tiny constant keeps a decaying tail out of the slow subnormal
        // range.
        l1[w] = tapL1 * feedCurrent + inHighL + 1e-18f;
        tapL1 = qlReadWrapped(l1, (float)w - delayL1, n);
        delayL2 += delayL2Step;
        // Here tapL1 is already the new tap, which puts the lines in series: the second tap lags
        // the input by both delays together.
        l2[w] = tapL2 * feedCurrent + tapL1 + 1e-18f;
        tapL2 = qlReadWrapped(l2, (float)w - delayL2, n);
        wetL = tapL1 + tapL2;
        left[i] = *mixDryL + (*mixWetL - *mixDryL) * mixCurrent;

        delayR1 += delayR1Step;
        v = mixCurrent * inputR + 1e-18f;
        inHighR = v - inBandR - inLowR;
        inBandR += 0.03f * inHighR;
        inLowR += 0.03f * inBandR;
        r1[w] = tapR1 * feedCurrent + inHighR + 1e-18f;
        tapR1 = qlReadWrapped(r1, (float)w - delayR1, n);
        delayR2 += delayR2Step;
        r2[w] = tapR2 * feedCurrent + tapR1 + 1e-18f;
        tapR2 = qlReadWrapped(r2, (float)w - delayR2, n);
        wetR = tapR1 + tapR2;
        right[i] = *mixDryR + (*mixWetR - *mixDryR) * mixCurrent;

        if (++w >= n)
            w = 0;
    }
    writePos = w;
    // The lines feed back unsaturated: an input near the float limit can overflow what is
    // written. Only the slots this block wrote are checked, and the states that carry it:
    // where they do not wrap, in one pass with the block handed out.
    const bool statesKept =
        qlEffectScalarsFinite(tapL1, tapL2, tapR1, tapR2, inHighL, inBandL, inLowL, inHighR, inBandR, inLowR);
    if (statesKept && written + (unsigned int)frames <= n &&
        qlEffectWrittenRunsFinite(frames, left, right, l1 + written, r1 + written, l2 + written, r2 + written))
        return;
    // Reached when a state failed, the run wrapped (slot 2100 plus 128 frames in a line of 2200)
    // or the single pass found a bad number.
    const bool kept = statesKept && qlRingPairFinite(l1, r1, written, n, frames) && qlRingPairFinite(l2, r2, written, n, frames);
    // The hand-out stands first in the condition so that it runs even when the lines have already
    // failed the check.
    if (!qlEffectHandOut(left, right, frames) || !kept) {
        for (QLDSPBuffer* line : {&lineL1, &lineL2, &lineR1, &lineR2})
            line->clear();
        inHighL = inBandL = inLowL = inHighR = inBandR = inLowR = 0.0f;
        tapL1 = tapL2 = tapR1 = tapR2 = wetL = wetR = 0.0f;
    }
}
