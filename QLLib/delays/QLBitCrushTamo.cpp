#include "QLLib/delays/QLBitCrushTamo.h"

#include <cmath>
#include <cstring>

#include "QLLib/delays/QLCrushLaws.h"
#include "QLLib/delays/QLDelayGuard.h"
#include "QLLib/delays/QLHostValue.h"
#include "QLLib/foundation/QLSystemInfo.h"

QLBitCrushTamo::QLBitCrushTamo(int idIn, QLSystemInfo& info) : QLEffect(idIn, 2, info, nullptr)
{
    setEffectName("bitchcrush_c");
    rateRatio = qlCrushRateRatio(info.sampleRate);
    setParamName(0, "bit");
    values[0] = 0.0f;
    quantStep = (double)1e-6f;
    quantInverse = 1.0 / quantStep;
    setParamName(1, "srate");
    values[1] = 0.22f;
    phaseStep = rateRatio * 0.2125f;
}

QLBitCrushTamo::~QLBitCrushTamo() = default;

void QLBitCrushTamo::setParameter(unsigned int index, float value)
{
    // Both laws limit every number themselves ("bit" 9 gives a step of 1.0); not a number
    // would stop the hold phase for good.
    value = qlNumberOr(value, getDefaultValue((int)index));
    if (!storeValue(index, value))
        return;
    if (index == 0) {
        const float x = qlCrushStep(value);
        quantStep = (double)x;
        quantInverse = 1.0 / (double)x;
    } else if (index == 1) {
        phaseStep = rateRatio * qlCrushRateFactor(value);
    }
}

void QLBitCrushTamo::update(bool)
{
    rateRatio = qlCrushRateRatio(systemInfo->sampleRate);
}

void QLBitCrushTamo::setdrywet(float f)
{
    // Any share within reach is kept as given (2 overshoots the crushed signal); not a
    // number gives the starting share. The share scales the difference of the held and the
    // present sample, up to 2 at full scale, so a share near the float limit would
    // overflow: the common reach of 1e30 keeps the output a number.
    mix = qlHostValue(f, 1.0f);
}

void QLBitCrushTamo::getParameterValueString(unsigned int, float, char* text)
{
    std::strcpy(text, "todo");
}

void QLBitCrushTamo::blockprocess(float* left, float* right, int frames)
{
    qlEffectTakeInput(left, right, frames);
    float phase = holdPhase;
    float index = holdIndex;
    float qL = quantLeft;
    float qR = quantRight;
    const float step = phaseStep;
    const float m = mix;
    for (int k = 0; k < frames; ++k) {
        phase = phase + step;
        if (phase >= 32.0f)
            phase = 0.0f;
        const float i = truncf(phase);
        if (i != index) {
            index = i;
            // Truncation toward zero in double precision: 1e6 x a held value can pass
            // the range of an int.
            qL = (float)(std::trunc((double)left[k] * quantInverse) * quantStep);
            qR = (float)(std::trunc((double)right[k] * quantInverse) * quantStep);
        }
        left[k] = (qL - left[k]) * m + left[k];
        right[k] = (qR - right[k]) * m + right[k];
    }
    holdPhase = phase;
    holdIndex = index;
    quantLeft = qL;
    quantRight = qR;
    // A share far outside 0..1 times an input near the float limit can overflow: such
    // samples become silence and the held ones start again.
    if (!qlEffectHandOut(left, right, frames) || !qlAllFinite(qL, qR))
        quantLeft = quantRight = 0.0f;
}
