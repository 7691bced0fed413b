#include "QLLib/models/QLListLine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "QLLib/foundation/QLAligned.h"
#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLCopyHelper.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/models/QLStepRange.h"

QLListLine::QLListLine(QLSystemInfo& systemIn, bool noRegisterIn) : QLInitInterface(0, noRegisterIn), system(&systemIn)
{
    classTag = 9;
    if (!noRegister)
        system->initInterfaces.push_back(static_cast<QLInitInterface*>(this));
}

QLListLine::~QLListLine()
{
    freeLayers();
    if (!noRegister) {
        auto& list = system->initInterfaces;
        auto it = std::find(list.begin(), list.end(), static_cast<QLInitInterface*>(this));
        if (it != list.end())
            list.erase(it);
    }
}

void QLListLine::freeLayers()
{
    if (!layers)
        return;
    for (uint32_t l = 0; l < layerCount; ++l)
        QLDeAlocAligned(layers[l]);
    delete[] layers;
    layers = nullptr;
}

void QLListLine::init(unsigned stepsIn, unsigned layersIn)
{
    if (stepsIn == steps && layersIn == layerCount && layers)
        return;
    freeLayers();
    steps = stepsIn;
    layerCount = layersIn;
    layers = new float*[layersIn > 0 ? layersIn : 1];
    for (uint32_t l = 0; l < layersIn; ++l) {
        layers[l] = QLAlocAlignedQLFloat((int)stepsIn);
        if (layers[l])
            std::fill(layers[l], layers[l] + stepsIn, defaultValue);
    }
    // The edit and play layers always name a layer the line has.
    if (layerCount > 0) {
        editLayer = std::min(editLayer, layerCount - 1);
        playLayer = std::min(playLayer, layerCount - 1);
    }
}

void QLListLine::deInit() { freeLayers(); }

float* QLListLine::getEditValues() const
{
    if (!layers || editLayer >= layerCount)
        return nullptr;
    return layers[editLayer];
}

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

void QLListLine::mutate()
{
    float* v = getEditValues();
    if (!v)
        return;
    const float n = entryCount;
    for (uint32_t i = 0; i < steps; ++i) {
        if (v[i] == 0.0f)
            continue;
        const float x = v[i] + 0.5f * QLLIB::getRandValue(0) * (n - 1.0f);
        if (x >= n)
            v[i] = 1.0f;
        else if (x <= 0.0f)
            v[i] = n - 1.0f;
        else
            v[i] = x;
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

void QLListLine::leftShift(unsigned from, unsigned to) { QLStepRange::rotateLeft(getEditValues(), steps, from, to); }

void QLListLine::rightShift(unsigned from, unsigned to) { QLStepRange::rotateRight(getEditValues(), steps, from, to); }

QLInitInterface* QLListLine::createClone()
{
    QLListLine* clone = new QLListLine(*system, true);
    clone->init(steps, layerCount);
    if (layers && clone->layers)
        for (uint32_t l = 0; l < layerCount; ++l)
            if (layers[l] && clone->layers[l])
                std::copy(layers[l], layers[l] + steps, clone->layers[l]);
    clone->editLayer = editLayer;
    clone->setInitLayer(initLayer);
    clone->copyGroupId = copyGroupId;
    clone->dimensionalCopyId = dimensionalCopyId;
    return static_cast<QLInitInterface*>(clone);
}

void QLListLine::copy(unsigned from, unsigned to)
{
    if (copyGroupId == -1)
        return;
    QLInitInterface* clone = createClone();
    clone->copyRangeFrom = from;
    clone->copyRangeTo = to;
    s_listlinetableCopyHelper.put(clone);
}

void QLListLine::doDimensionalCopy(unsigned from, unsigned to)
{
    if (dimensionalCopyId == -1)
        return;
    QLInitInterface* clone = createClone();
    clone->copyRangeFrom = from;
    clone->copyRangeTo = to;
    s_listlineDimensionalCopyHelper.put(clone);
}

void QLListLine::pasteFrom(QLListLine* clip, unsigned from, unsigned to)
{
    if (!clip)
        return;
    QLStepRange::pasteCyclic(getEditValues(), steps, from, to, clip->getEditValues(), clip->steps, clip->copyRangeFrom,
                             clip->copyRangeTo);
}

void QLListLine::paste(unsigned from, unsigned to)
{
    pasteFrom(dynamic_cast<QLListLine*>(s_listlinetableCopyHelper.find(copyGroupId)), from, to);
}

void QLListLine::doDimensionalPaste(unsigned from, unsigned to)
{
    pasteFrom(dynamic_cast<QLListLine*>(s_listlineDimensionalCopyHelper.find(dimensionalCopyId)), from, to);
}

void QLListLine::write(QLChunk& c)
{
    c.addVal(kChunkMarker);
    c.addInt(kChunkVersion);
    c.addVal(layerCount);
    c.addVal(steps);
    c.addVal(editLayer);
    c.addInt((int)entryCount);
    for (uint32_t l = 0; l < layerCount; ++l) {
        const float* v = layers ? layers[l] : nullptr;
        for (uint32_t i = 0; i < steps; ++i)
            c.addFloat(v ? v[i] : defaultValue);
    }
}

int QLListLine::read(QLChunk& c, bool skip)
{
    const int failedBefore = c.failed;
    c.getInt();  // marker and version are not tested
    c.getInt();
    unsigned storedLayers = 0, storedSteps = 0, storedEditLayer = 0;
    c.getVal(storedLayers);
    c.getVal(storedSteps);
    c.getVal(storedEditLayer);  // the edit layer stays the one the line has
    c.getInt();  // the stored entry count: the owner keeps the list's length

    // Dimensions the chunk cannot hold are damage: nothing is sized by them.
    const uint64_t need = (uint64_t)std::max(storedLayers, 1u) * std::max(storedSteps, 1u);
    if ((c.failed && !failedBefore) || need > c.wordsLeft()) {
        c.position += c.wordsLeft();
        c.failed = 1;
        return 1;
    }

    const bool apply = !skip;
    if (apply)
        init(storedSteps, storedLayers);
    for (uint32_t l = 0; l < storedLayers; ++l)
        for (uint32_t i = 0; i < storedSteps; ++i) {
            const float v = c.getFloat();
            if (apply && layers[l])
                layers[l][i] = v;
        }
    return 1;
}
