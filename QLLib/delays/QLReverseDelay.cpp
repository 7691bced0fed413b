#include "QLLib/delays/QLReverseDelay.h"

#include <cmath>

#include "QLLib/delays/QLDelayGuard.h"
#include "QLLib/delays/QLHostValue.h"
#include "QLLib/foundation/QLConvert.h"
#include "QLLib/foundation/QLMessageBox.h"
#include "QLLib/foundation/QLSystemInfo.h"

namespace {

// The interpolating selector over (a, b, b) at position s (1e-7 and 0.999999 pick
// the two sources); positions past 1 keep to b.
inline float select3(float a, float b, float s)
{
    const double lo = (double)s + 1e-07;
    const float hi = s + 0.999999f;
    const float first = lo >= 1.0 ? b : a;
    const float second = hi >= 1.0f ? b : a;
    const float f = std::isfinite(s) ? s - truncf(s) : 0.0f;
    return first + (second - first) * f;
}

// A tape write: positions at or beyond the tape's count are dropped, as a read
// there yields 0.
inline void record(QLTable& tape, float position, float v)
{
    const int i = qlTruncInt(position);
    if (i >= 0 && (unsigned)i < tape.count && tape.values && !tape.isBusy())
        tape.values[i] = v;
}

}  // namespace

QLReverseDelay::QLReverseDelay(int idIn, QLSystemInfo& info)
    : QLEffect(idIn, 1, info, nullptr),
      tapeL1(info, 192000),
      tapeL0(info, 192000),
      tapeR1(info, 192000),
      tapeR0(info, 192000)
{
    reset();
    update(false);
    addTempoListener(this);
}

QLReverseDelay::~QLReverseDelay()
{
    removeTempoListener(this);
}

void QLReverseDelay::setParameter(unsigned int index, float value)
{
    if (index > 4) {
        QLMSGBOX("unknown parameter called in %s", effectName);
        return;
    }
    if (index != 0)
        return;
    // The cycle limits every number, infinities included, to 0..1 of four beats, and the
    // value is kept as given; not a number would stay in the value for every re-application.
    value = qlNumberOr(value, getDefaultValue(0));
    values[0] = value;
    timeParam = value;
    float t = value > unity ? unity : value;
    if (!(t >= 0.0f))
        t = 0.0f;
    // A tempo that gives no length leaves the cycle as it was.
    if (!tempoUsable())
        return;
    cycleSamples = t * cycleBeatsUnit * systemInfo->samplesPerBeat;
    cycleLength = truncf(cycleSamples);
    declickStart = cycleLength - declickLength;
}

void QLReverseDelay::setdrywet(float f)
{
    // The equal-power gains (square roots of f and 1 - f) are numbers only within 0..1;
    // not a number gives the starting half.
    QLEffect::setdrywet(qlClampParam(f, 0.0f, 1.0f, 0.5f));
}

void QLReverseDelay::update(bool)
{
    const float sr = systemInfo->sampleRate;
    float f = smoothFreq;
    if (f > sr / maxFreqDivisor)
        f = sr / maxFreqDivisor;
    else if (sr / minFreqDivisor > f)
        f = sr / minFreqDivisor;
    const float w = (piApprox / sr) * f;
    const float w2 = w * w;
    const float w3 = w2 * w;
    const float w5 = w3 * w2;
    const float t = (w3 * seriesC3 + w5 * seriesC5) + w;
    selectPole = (unity - t) / (unity + t);
    selectGain = t / (unity + t);
    fadePole = (unity - t) / (unity + t);
    fadeGain = t / (unity + t);
    const unsigned int n = qlTruncUnsigned((sr / 44100.0f) * 192000.0f);
    for (QLTable* tape : {&tapeL1, &tapeL0, &tapeR1, &tapeR0})
        tape->setSize(n, kQLTableReset);
    setParameter(0, timeParam);
}

void QLReverseDelay::reset()
{
    timeParam = 1.0f;
    selectPole = selectGain = fadePole = fadeGain = 0.0f;
    selectState[0] = selectState[1] = selectPos = 0.0f;
    cycleSamples = cycleLength = counter = counterRestart = toggle = toggleRestart = 0.0f;
    for (float& s : fadeState)
        s = 0.0f;
    fade = routedPos0 = routedPos1 = reverseIndex0 = reverseIndex1 = 0.0f;
    routedInL0 = routedInL1 = routedInR0 = routedInR1 = writeEnable = 0.0f;
    tapeOutL1 = tapeOutL0 = tapeOutR1 = tapeOutR0 = fadedL = fadedR = 0.0f;
    declickStart = dipCounter = dipTrigger = dipValue = dipGain = 0.0f;
    duckedL = duckedR = selectedL = selectedR = 0.0f;
    for (int i = 0; i < 32; ++i)
        dipShape[i] = (float)(i <= 16 ? i : 32 - i);
    dipShapeCount = 32;
    for (QLTable* tape : {&tapeL1, &tapeL0, &tapeR1, &tapeR0}) {
        tape->minimum = -1.0f;
        tape->maximum = 1.0f;
        tape->setting1 = 10;
        tape->setting2 = 1;
        tape->flags.store(0x60088);
        tape->defaultize();
    }
}

void QLReverseDelay::onBPMChange()
{
    update(true);
    setParameter(0, values[0]);
}

void QLReverseDelay::blockprocessWet(float* left, float* right, int frames)
{
    qlEffectTakeInput(left, right, frames);
}

void QLReverseDelay::blockprocess(float* left, float* right, int frames)
{
    if (wetGain == 0.0f || frames <= 0) {
        // Bypassed, the input passes as it came, but for samples that are no number.
        qlEffectTakeInput(left, right, frames);
        return;
    }
    // The tapes keep what they record unchanged, so an input that is no number needs a
    // stand-in only; the output is checked once as it leaves (the two gains together can
    // carry an input near the float limit past it).
    qlEffectTakeInput(left, right, frames);
    // Nothing drives the selection but this constant: the reversed signal fades in.
    const float selectInput = 1.0f;
    for (int i = 0; i < frames; ++i) {
        inputL = left[i];
        inputR = right[i];
        const float u1 = selectGain * selectInput, u2 = selectGain * (selectInput + 1e-16f);
        selectPos = selectPole * (selectState[1] + 1e-16f) + u1 + u2;
        selectState[1] = selectState[0];
        selectState[0] = selectPos;

        counter = counter + unity;
        if (counter >= cycleLength)
            counter = 0.0f;
        float pulse;
        if (counterRestart != 0.0f) {
            counterRestart = 0.0f;
            counter = 0.0f;
            pulse = 1.0f;
        } else {
            pulse = counter == 0.0f ? 1.0f : 0.0f;
        }
        toggle = toggle + pulse;
        if (toggle >= toggleLimit)
            toggle = 0.0f;
        if (toggleRestart != 0.0f) {
            toggleRestart = 0.0f;
            toggle = 0.0f;
        }
        // fadeState: [0] the last output, [1] the one before, [2] the last input, [3] the one before.
        fade = fadePole * (fadeState[1] + 1e-16f) + fadeGain * toggle + fadeGain * (fadeState[2] + 1e-16f);
        fadeState[1] = fadeState[0];
        fadeState[0] = fade;
        fadeState[3] = fadeState[2];
        fadeState[2] = toggle;

        const bool second = toggle == 1.0f;
        routedPos1 = second ? counter : 0.0f;
        routedPos0 = second ? 0.0f : counter;
        reverseIndex0 = cycleSamples - routedPos0;
        routedInL1 = second ? inputL : 0.0f;
        routedInL0 = second ? 0.0f : inputL;
        writeEnable = counter + unity;

        tapeOutL1 = tapeL1.getValue(reverseIndex0);
        record(tapeL1, routedPos1, routedInL1);
        reverseIndex1 = cycleSamples - routedPos1;
        tapeOutL0 = tapeL0.getValue(reverseIndex1);
        record(tapeL0, routedPos0, routedInL0);
        fadedL = select3(tapeOutL1, tapeOutL0, fade);

        const float edge = counter == declickStart ? 1.0f : 0.0f;
        if (dipCounter == 0.0f) {
            if (edge != dipTrigger)
                dipCounter = 1.0f;
        } else {
            dipCounter += 1.0f;
            if (dipCounter >= declickLength) {
                dipTrigger = edge;
                dipCounter = 0.0f;
            }
        }
        dipValue = dipShape[(unsigned int)dipCounter % 32u];
        dipGain = 1.0f - dipValue / declickLength;
        duckedL = dipGain * fadedL;
        selectedL = select3(inputL, duckedL, selectPos);

        routedInR1 = second ? inputR : 0.0f;
        routedInR0 = second ? 0.0f : inputR;
        tapeOutR1 = tapeR1.getValue(reverseIndex0);
        record(tapeR1, routedPos1, routedInR1);
        tapeOutR0 = tapeR0.getValue(reverseIndex1);
        record(tapeR0, routedPos0, routedInR0);
        fadedR = select3(tapeOutR1, tapeOutR0, fade);
        duckedR = dipGain * fadedR;
        selectedR = select3(inputR, duckedR, selectPos);

        left[i] = selectedL * wetGain + inputL * dryGain;
        right[i] = selectedR * wetGain + inputR * dryGain;
    }
    qlEffectHandOut(left, right, frames);
}
