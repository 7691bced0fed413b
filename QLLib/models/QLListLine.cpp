/*
 * Draws, steps and hands out list indices, on top of the storage and clipboard logic of
 * QLLayeredLine. Edits change the edit layer and wrap at entryCount, while getYData copies the
 * play layer. The owner must call init first; until then edits and reads find no layer and do
 * nothing.
 */
#include "QLLib/models/QLListLine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "QLLib/foundation/QLCopyHelper.h"
#include "QLLib/foundation/QLLIB.h"

QLListLine::QLListLine(QLSystemInfo& systemIn, bool noRegisterIn) : QLLayeredLine(systemIn, noRegisterIn, 9) {}

// The clone's entryCount stays at 1, which is enough because a paste reads just its values, step
// count and copy range.
QLLayeredLine* QLListLine::newClone() { return new QLListLine(*system, true); }

QLCopyHelper& QLListLine::copyClipboard() const { return s_listlinetableCopyHelper; }

QLCopyHelper& QLListLine::dimensionalClipboard() const { return s_listlineDimensionalCopyHelper; }

void QLListLine::defaultize()
{
    float* v = getEditValues();
    if (v)
        std::fill(v, v + steps, defaultValue);
}

// The products stay below n - 1 (n - 2 when a step is never 0), so the last
// entry of the list is never drawn; stored patterns depend on this sequence.
void QLListLine::randomize()
{
    float* v = getEditValues();
    if (steps == 0 || !v)
        return;
    const float n = entryCount;
    for (uint32_t i = 0; i < steps; ++i) {
        if (randomZeroChance == 0.0f) {
            v[i] = std::trunc(QLLIB::getRandValue(0) * (n - 1.0f));
        } else if (randomZeroChance == -1.0f) {
            // This draw is thrown away but advances the shared generator, so dropping it would
            // change the patterns that follow.
            QLLIB::getRandValue(0);
            v[i] = std::trunc(QLLIB::getRandValue(0) * (n - 2.0f)) + 1.0f;
        } else {
            const float u = QLLIB::getRandValue(0);
            if (u <= randomZeroChance)
                v[i] = 0.0f;
            else
                v[i] = std::trunc(QLLIB::getRandValue(0) * (n - 1.0f));
        }
    }
}

void QLListLine::incValue(unsigned i)
{
    float* v = getEditValues();
    if (!v || i >= steps)
        return;
    v[i] += 1.0f;
    if (v[i] >= entryCount)
        v[i] = 0.0f;
}

void QLListLine::deIncValue(unsigned i)
{
    float* v = getEditValues();
    if (!v || i >= steps)
        return;
    if (v[i] <= 0.0f)
        v[i] = entryCount - 1.0f;
    else
        v[i] -= 1.0f;
}

// Moving down the list raises the index. Unlike in leftShift, a `to` of 0 selects no step.
void QLListLine::downShift(unsigned from, unsigned to)
{
    for (unsigned i = from; i < to && i < steps; ++i)
        incValue(i);
}

void QLListLine::upShift(unsigned from, unsigned to)
{
    for (unsigned i = from; i < to && i < steps; ++i)
        deIncValue(i);
}

// The pointer leads into the line's own storage and is dead after deInit or a resize.
float* QLListLine::getYDataRaw()
{
    if (!layers || playLayer >= layerCount)
        return nullptr;
    return layers[playLayer];
}

void QLListLine::getYData(float* dst)
{
    const float* v = getYDataRaw();
    if (v && dst)
        std::copy(v, v + steps, dst);
}
