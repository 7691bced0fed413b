#include "QLLib/guitar/QLTone.h"

#include <cmath>
#include <cstring>

#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/guitar/QLGuitarMath.h"

QLTone::QLTone(int idIn, QLSystemInfo& info, QLPowerSyncList* lists)
    : QLEffect(idIn, 1, info, lists), parts{&low, &high, &high}, firstPart(&low), secondPart(&low)
{
    setEffectName("QLTone");
    update(false);
    setParamName(0, "tone");
    defaults[0] = 1.0f;
    setParameter(0, 1.0f);
}

QLTone::~QLTone() = default;

void QLTone::update(bool)
{
    lowCoefficient = qlguitar::onePoleGain(6.283186f / systemInfo->sampleRate, 1160.0f);
}

namespace {

// Index into the three parts for a sum whose whole part picks the part. Values from
// just above -1 to just below 3 select as truncation does; anything else, a value that
// is not a number included, takes the nearest end of the table.
unsigned int partIndex(double sum)
{
    if (sum >= 3.0)
        return 2u;
    if (!(sum > -1.0))
        return 0u;
    return (unsigned int)sum;
}

}  // namespace

void QLTone::setParameter(unsigned int index, float v)
{
    // A tone that is not a number takes the default; every other value finds its parts.
    if (index < (unsigned int)numParams && v != v)
        v = defaults[index];
    if (!storeValue(index, v))
        return;
    toneValue = v;
    firstPart = parts[partIndex((double)v + 0.000001)];
    secondPart = parts[partIndex((double)(v + 0.999999f))];
    // Past either end of the table the parts are that end's and nothing lies between
    // them: no fraction, which an infinite tone would otherwise turn into NaN output.
    const double whole = (double)v;
    fraction = (whole >= 3.0 || !(whole > -1.0)) ? 0.0f : v - (float)partIndex(whole);
}

void QLTone::blockprocess(float* left, float* right, int frames)
{
    if (frames <= 0)
        return;
    qlguitar::takeLeftInput(left, frames);
    // The parts are read through the pointers chosen when the block starts.
    const bool firstIsLow = firstPart == &low, secondIsLow = secondPart == &low;
    const float a = lowCoefficient, frac = fraction;
    float lp = low, hp = high, out = output;
    for (int i = 0; i < frames; ++i) {
        const float x = left[i];
        const float s = lp + 1e-18f;
        lp = s + a * (x - s);
        hp = x - lp;
        const float f = firstIsLow ? lp : hp;
        const float g = secondIsLow ? lp : hp;
        out = ((g - f) * frac + f) * 1.6f;
        left[i] = out;
        right[i] = out;
    }
    low = lp;
    high = hp;
    output = out;
    // Once per block: a block that overflowed (an input near the float limit) hands out
    // silence in place of a sample that is not finite and starts the filter again from
    // silence. The right channel holds the
    // left's samples, and a state that is not finite shows in the output of its frame
    // (each output reads the low-pass or the input minus it), so the left one tells all.
    if (!qlEffectFinite(left, frames)) {
        qlEffectSilenceNonFinite(left, frames);
        qlEffectSilenceNonFinite(right, frames);
        low = high = output = 0.0f;
    }
}

void QLTone::getParameterValueString(unsigned int, float, char* text)
{
    std::memcpy(text, "todo", 5);
}
