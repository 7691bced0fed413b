/*
 * Fills the edited row of step buttons with default or random values, and supplies the clone,
 * clipboards and dimension rule that its base class asks for.
 */
#include "QLLib/models/QLBtnLine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "QLLib/foundation/QLCopyHelper.h"
#include "QLLib/foundation/QLLIB.h"

QLBtnLine::QLBtnLine(QLSystemInfo& systemIn, bool noRegisterIn) : QLLayeredLine(systemIn, noRegisterIn, 8) {}

QLLayeredLine* QLBtnLine::newClone() { return new QLBtnLine(*system, true); }

QLCopyHelper& QLBtnLine::copyClipboard() const { return s_btnlinetableCopyHelper; }

QLCopyHelper& QLBtnLine::dimensionalClipboard() const { return s_btnlineDimensionalCopyHelper; }

bool QLBtnLine::keepsOwnDimensions(unsigned storedLayers, unsigned storedSteps) const
{
    return fixedDimensions && (storedLayers != layerCount || storedSteps != steps || !layers);
}

void QLBtnLine::defaultize()
{
    float* v = getEditValues();
    if (!v)
        return;
    if (!alternate) {
        std::fill(v, v + steps, defaultValue);
        return;
    }
    // Each step inverts the one before it, beginning with the inverse of the default: a default of
    // 0 gives 1, 0, 1, 0.
    float previous = defaultValue;
    for (uint32_t i = 0; i < steps; ++i) {
        v[i] = 1.0f - previous;
        previous = v[i];
    }
}

void QLBtnLine::randomize()
{
    float* v = getEditValues();
    if (steps == 0 || !v)
        return;
    // Adding 0.5 before trunc rounds to the nearest whole number: a draw of 0.4 with a maximum of
    // 3 gives 1.7, which becomes 1.
    for (uint32_t i = 0; i < steps; ++i) {
        // With a rest chance the first draw decides on a rest, a second one the value.
        if (randomZeroChance != 0.0f && QLLIB::getRandValue(0) <= randomZeroChance)
            v[i] = 0.0f;
        else
            v[i] = std::trunc(QLLIB::getRandValue(0) * maximum + 0.5f);
    }
}
