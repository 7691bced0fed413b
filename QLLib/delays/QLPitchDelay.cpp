#include "QLLib/delays/QLPitchDelay.h"

#include <cmath>
#include <cstring>

#include "QLLib/delays/QLDelayGlide.h"
#include "QLLib/delays/QLDelayGuard.h"
#include "QLLib/delays/QLDelayRead.h"
#include "QLLib/delays/QLDelaySetup.h"
#include "QLLib/delays/QLHostValue.h"
#include "QLLib/effects/QLEffectGuard.h"
#include "QLLib/foundation/QLSystemInfo.h"

void QLOnePoleLowpass::tune(float hz)
{
    const float x = 2.0f - cosf(6.2831855f * hz / systemInfo->sampleRate);
    const float p = x - sqrtf(x * x - 1.0f);
    coefficient = p > 1.0f ? 0.0f : p < 0.0f ? 1.0f : 1.0f - p;
}

namespace {

// Grains shorter than two samples have no window to fade them.
unsigned int cycleOf(float samples)
{
    const unsigned int n = qlTruncUnsigned(samples);
    return n < 2 ? 2 : n;
}

}  // namespace

QLPitchDelay::QLPitchDelay(int idIn, QLSystemInfo& info, QLPowerSyncList* list) : QLEffect(idIn, 3, info, list)
{
    highCutL.systemInfo = lowCutL.systemInfo = highCutR.systemInfo = lowCutR.systemInfo = &info;
    mixTarget = 0.0f;
    setEffectName("Delay16");
    lineLength = cycleOf(tempoUsable() ? lengthSamplesPerBeat() * 0.25f : 0.0f);
    lineL.create(info.memoryManager, lineLength + 1, 1, 1);
    lineR.create(info.memoryManager, lineLength + 1, 1, 1);
    window.setSize(lineLength);
    window.setWindowType(kQLWindowTukey);
    headA = (float)(lineLength - 1);
    headB = (float)lineLength * 0.5f;
    doUpdate();
    const char* names[] = {"Delay_Left", "Delay_Right", "Feedback"};
    const float start[] = {0.5f, 0.5f, 0.78f};
    qlNameAndApply(*this, names, start, 3, true);
    addTempoListener(this);
}

QLPitchDelay::~QLPitchDelay()
{
    removeTempoListener(this);
    lineR.release();
    lineL.release();
}

void QLPitchDelay::setParameter(unsigned int index, float value)
{
    const float given = value;
    // The window choice leaves the table as it is for every number whose k is not 0..3,
    // infinities included; the other laws take any value within reach. Not a number leaves
    // the window and its stored value as they were, so that re-applying the values keeps it.
    if (index == 1 && given != given)
        return;
    const float fallback = getDefaultValue((int)index);
    value = index == 1 ? qlNumberOr(value, fallback) : qlHostValue(value, fallback);
    if (!storeValue(index, qlStoredValue(given, value)))
        return;
    switch (index) {
    case 0:
        pitchRate = (double)(value * -1.9f + 0.9f);
        break;
    case 1: {
        windowParam = 4.0f * value;
        const float k = truncf(windowParam);
        if (k == 0.0f)
            window.setWindowType(kQLWindowTukey);
        else if (k == 1.0f)
            window.setWindowType(kQLWindowSine);
        else if (k == 2.0f)
            window.setWindowType(kQLWindowHann);
        else if (k == 3.0f)
            window.setWindowType(kQLWindowTriangle);
        break;
    }
    case 2:
        // The line saturates (x (1 - |x| / 4)) and stays within +-1 while what is written
        // stays within +-4. The band-passed wet sum fed back reaches 2 x 2 x 0.77 = 3.08 (two
        // windowed heads, the band filter's overshoot), so with a full-scale input the gain
        // may reach 3 / 3.08.
        feedbackGain = qlLimitGain(0.97f * value, 3.0f / 3.08f);
        break;
    default:
        break;
    }
}

void QLPitchDelay::clock()
{
    const float r = systemInfo->invControlPeriod;
    mixStep = ((double)mixTarget - mix) * (double)r;
    if (mixStep > -1e-8 && mixStep < 1e-8) {
        mix = (double)mixTarget;
        mixStep = 0.0;
    }
    rateRampStep = (pitchRate - rateRamp) * (double)r;
    if (rateRampStep > -1e-8 && rateRampStep < 1e-8) {
        rateRamp = pitchRate;
        rateRampStep = 0.0;
    }
    qlSettleGlide(windowRamp, windowRampStep, windowParam);
    windowRampStep = (windowParam - windowRamp) * r;
    if (windowRampStep > -1e-8f && windowRampStep < 1e-8f) {
        windowRamp = windowParam;
        windowRampStep = 0.0f;
    }
    rampFramesLeft = systemInfo->controlPeriodInt;
}

void QLPitchDelay::update(bool)
{
    doUpdate();
}

void QLPitchDelay::doUpdate()
{
    // A tempo that gives no length leaves the cycle, the lines and the heads as they were.
    if (!tempoUsable())
        return;
    lineLength = cycleOf(lengthSamplesPerBeat() * 0.125f);
    window.setSize(lineLength);
    lineL.setSize(lineLength);
    lineR.setSize(lineLength);
    setParameter(0, values[0]);
    setParameter(1, values[1]);
    highCutL.tune(5000.0f);
    lowCutL.tune(70.0f);
    highCutR.tune(5000.0f);
    lowCutR.tune(70.0f);
    headA = (float)(lineLength - 1);
    headB = (float)lineLength * 0.5f;
}

void QLPitchDelay::setdrywet(float value)
{
    // Any share within reach is used as given (the mix is linear); not a number gives the
    // starting share.
    mixTarget = qlHostValue(value, 0.0f);
}

void QLPitchDelay::getParameterValueString(unsigned int, float, char* text)
{
    std::strcpy(text, "todo");
}

void QLPitchDelay::blockprocess(float* left, float* right, int frames)
{
    float* dl = lineL.getData();
    float* dr = lineR.getData();
    // The write index may stand past a shrunken cycle for one sample; the block holds it.
    if (frames <= 0 || !dl || !dr || writePos >= lineL.getCapacity() || writePos >= lineR.getCapacity()) {
        // Without its lines the input passes as it came, but for samples that are no number.
        qlEffectTakeInput(left, right, frames);
        return;
    }
    // The lines saturate whatever is written to them (an input that is no number is written
    // as silence) and the band filters hear only the wet sum read from them, so only the
    // output is checked, once as it leaves.
    const float rate = (float)pitchRate;
    const unsigned int n = lineLength;
    const float nf = (float)n;
    const QLDSPWindow win = window;
    float a = headA, b = headB;
    unsigned int w = writePos;
    // The steps apply for the frames the last tick armed; the rest of a longer call holds.
    const int ramped = rampFrames(rampFramesLeft, frames);
    for (int i = 0; i < frames; ++i) {
        if (i == ramped)
            mixStep = 0.0;
        mix += mixStep;
        const float gA = win.read(a) * 0.77f;
        const float gB = win.read(b) * 0.77f;
        const float wetMix = (float)mix;
        const float dryMix = (float)(1.0 - mix);

        float band = highCutL.step(lastWetL);
        band = band - lowCutL.step(band);
        dl[w] = qlSaturateLineInput(band * feedbackGain + left[i]);
        float ra = (float)w - a;
        if (ra < 0.0f)
            ra += nf;
        float rb = (float)w - b;
        if (rb < 0.0f)
            rb += nf;
        ra = qlIntoLine(ra, nf);
        rb = qlIntoLine(rb, nf);
        float wet = gA * qlReadLaterWeighted(dl, ra, n) + gB * qlReadLaterWeighted(dl, rb, n);
        lastWetL = wet;
        left[i] = dryMix * left[i] + wetMix * wet;

        band = highCutR.step(lastWetR);
        band = band - lowCutR.step(band);
        dr[w] = qlSaturateLineInput(band * feedbackGain + right[i]);
        wet = gA * qlReadLaterWeighted(dr, ra, n) + gB * qlReadLaterWeighted(dr, rb, n);
        lastWetR = wet;
        right[i] = dryMix * right[i] + wetMix * wet;

        a += rate;
        if (a >= nf)
            a = 0.0f;
        else if (a < 0.0f)
            a = nf - 1.0f;
        b += rate;
        if (b >= nf)
            b = 0.0f;
        else if (b < 0.0f)
            b = nf - 1.0f;
        if (++w >= n)
            w = 0;
    }
    headA = a;
    headB = b;
    writePos = w;
    qlEffectHandOut(left, right, frames);
}
