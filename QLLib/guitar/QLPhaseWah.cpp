#include "QLLib/guitar/QLPhaseWah.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "QLLib/foundation/QLConvert.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/guitar/QLGuitarMath.h"
#include "QLLib/effects/QLEffectGuard.h"
#include "QLLib/effects/QLInstructionSets.h"
#include "QLLib/effects/QLSwitchEnergy.h"
#include "QLLib/guitar/QLWahEnvelope.h"

QLPhaseWah::QLPhaseWah(int idIn, QLSystemInfo& info, QLPowerSyncList* lists) : QLEffect(idIn, 3, info, lists)
{
    setEffectName("QLPhaseWah");
    update(false);
    static const char* const names[3] = {"attack", "color", "depth"};
    static const float defaultValues[3] = {0.1299f, 1.0f, 0.3f};
    for (unsigned int i = 0; i < 3; ++i) {
        setParamName(i, names[i]);
        defaults[i] = defaultValues[i];
        setParameter(i, defaultValues[i]);
    }
}

QLPhaseWah::~QLPhaseWah() = default;

void QLPhaseWah::update(bool)
{
    const float sr = systemInfo->sampleRate;
    qlguitar::wahEnvelopeRates(*this, *systemInfo);
    svfGrid.setRow(0.1f);
    smootherInputGain = 25.0f / 51.0f;
    feedbackGain = 0.70710677f;
    const float w = 6.2831855f / sr;
    lowCutGain = qlguitar::onePoleGain(w, 160.0f);
    highCutGain = qlguitar::onePoleGain(w, 4500.0f);
    maxFrequency = sr * 0.5f;
    piOverRate = 3.141593f / sr;
}

void QLPhaseWah::setParameter(unsigned int index, float v)
{
    // Every value keeps its law: the grid holds the attack to its columns, and clock()
    // holds the note that colour and depth give to 4..127 (a sum of infinities, not a
    // number, to 4). An infinity counts as the largest value of its sign.
    // The value itself is stored as given (not a number: the default).
    if (index < (unsigned int)numParams && v != v)
        v = defaults[index];
    if (!storeValue(index, v))
        return;
    v = qlClampParam(v, -FLT_MAX, FLT_MAX, v);
    if (index == 0) {
        qlguitar::wahAttack(*this, v);
    } else if (index == 1) {
        colorNote = v * 36.0f + 46.0f;
    } else {
        depthGain = qlguitar::wahDepthGain(v);
    }
}

void QLPhaseWah::clock()
{
    // A control value that is not a number (a non-finite input reaches it through the
    // envelope) tunes to note 4 like any note below the range.
    const float note = qlguitar::clampNote((depthGain * 36.0f) * controlSignal + colorNote);
    float f = qlguitar::noteFrequency(*systemInfo, note);
    if (f > maxFrequency)
        f = maxFrequency;
    if (f < 1.0f)
        f = 1.0f;
    const float w = f * piOverRate;
    const float w2 = w * w;
    const float w3 = w2 * w;
    const float t = (w + w3 * 0.333333f) + (w2 * 0.133333f) * w3;
    const float a = -((1.0f - t) / (1.0f + t));
    if (a != allpassCoefficient) {
        // The coefficient follows the envelope and may move on every clock: each move spends
        // what the loop has earned by its feedback's losses since, so that no timing of
        // moves pumps it (a player's moves have earned far more than they ask).
        // A full allowance earns nothing more: its loop's decay is not worked out.
        if (allpassAllowance.nats < allpassAllowance.cap)
            allpassAllowance.earn(qlswitch::allpassLoopDecayPerFrame(feedbackGain, &allpassCoefficient, 1, 4,
                                                                           loopLoss.of(feedbackGain)),
                                  allpassCredit.frames);
        allpassCredit.settle(feedbackGain, systemInfo->sampleRate, creditFades);
        const qlswitch::AllpassChainMove chain = {allpassMemories, allpassCoefficient, a};
        qlswitch::keepAllpassLoopOnAllowance(&chain, 1, 4, allpassCredit.credit, allpassAllowance);
    }
    allpassCoefficient = a;
}

void QLPhaseWah::setdrywet(float f)
{
    f = qlguitar::mixValue(f, qlguitar::kDefaultMix);
    const float h = f * 0.5f;
    dryGain = sinf((1.0f - h) * 1.570796f);
    wetGain = sinf(h * 1.570796f);
}

// A call's frames.
__attribute__((always_inline)) inline void QLPhaseWah::runBody(float* left, float* right, int frames)
{
    // Input within half the float's reach (every input a player gives) lets the squares heard
    // tell that the output is finite; other input is taken as ever.
    const bool withinReach = qlswitch::withinHalfReach(left, frames);
    if (!withinReach)
        qlguitar::takeLeftInput(left, frames);
    const float d = 1e-18f;
    const float a = allpassCoefficient;
    qlswitch::countFrames(allpassCredit.frames, frames);
    double heard = 0.0;
    float* m = allpassMemories;
    for (int i = 0; i < frames; ++i) {
        const float x = left[i];
        const float difference = qlguitar::wahEnvelope(*this, x);
        if (difference > controlPeak) {
            // The hold starts at half the capture and empties in 90 ms.
            controlPeak = 0.5f * difference;
            controlStep = difference * controlRelease;
        }
        controlSignal = difference + controlPeak;

        const float fb = feedbackGain * m[7];
        const float h = lowCutState + d;
        lowCutState = h + lowCutGain * (fb - h);
        const float hp = fb - lowCutState;
        const float l = highCutState + d;
        highCutState = l + highCutGain * (hp - l);
        float in = x + highCutState;
        for (int s = 0; s < 8; s += 2) {
            const float o = m[s] + a * (in - m[s + 1]) + d;
            m[s] = in;
            m[s + 1] = o;
            in = o;
        }
        heard += (double)in * in;
        const float out = dryGain * x + wetGain * in;
        left[i] = out;
        right[i] = out;
    }
    allpassCredit.heard += heard;
    // Once per block: a state that is no longer finite starts again from silence, and so
    // does every other when the block held a sample that was not. The output is finite where
    // the input and the squares heard stay within reach (qlswitch::withinHalfReach); x - x
    // is 0 for a finite x and not a number otherwise, so one sum over the states tells for
    // them, and the full guard runs only where that does not tell.
    const float states =
        (((envelopePeak - envelopePeak) + (envelopeStep - envelopeStep)) +
         ((previousEnvelope - previousEnvelope) + (smootherBand - smootherBand))) +
        (((smootherLow - smootherLow) + (smootherHigh - smootherHigh)) +
         ((trackerOlder - trackerOlder) + (trackerOutput - trackerOutput))) +
        ((((trackerDifference - trackerDifference) + (controlPeak - controlPeak)) +
          ((controlStep - controlStep) + (controlSignal - controlSignal))) +
         ((lowCutState - lowCutState) + (highCutState - highCutState)));
    if (!(withinReach && heard < qlswitch::kHeardWithinReach && states == 0.0f && qlEffectFinite(allpassMemories, 8)))
        qlguitar::keepFinite(left, right, frames,
                         {{&envelopePeak, 1}, {&envelopeStep, 1}, {&previousEnvelope, 1}, {&smootherBand, 1}, {&smootherLow, 1},
                          {&smootherHigh, 1}, {&trackerOlder, 1}, {&trackerOutput, 1}, {&trackerDifference, 1},
                          {&controlPeak, 1}, {&controlStep, 1}, {&controlSignal, 1}, {&lowCutState, 1}, {&highCutState, 1}, {allpassMemories, 8}});
}

void QLPhaseWah::blockprocess(float* left, float* right, int frames)
{
    // The frames in the build the processor runs best (the same bits in either).
    qlRunFastest([&] { runBody(left, right, frames); });
}

void QLPhaseWah::getParameterValueString(unsigned int, float, char* text)
{
    std::memcpy(text, "todo", 5);
}
