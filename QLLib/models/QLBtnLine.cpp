#include "QLLib/models/QLBtnLine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "QLLib/foundation/QLAligned.h"
#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLCopyHelper.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/models/QLStepRange.h"

QLBtnLine::QLBtnLine(QLSystemInfo& systemIn, bool noRegisterIn) : QLInitInterface(0, noRegisterIn), system(&systemIn)
{
    classTag = 8;
    if (!noRegister)
        system->initInterfaces.push_back(static_cast<QLInitInterface*>(this));
}

QLBtnLine::~QLBtnLine()
{
    freeLayers();
    if (!noRegister) {
        auto& list = system->initInterfaces;
        auto it = std::find(list.begin(), list.end(), static_cast<QLInitInterface*>(this));
        if (it != list.end())
            list.erase(it);
    }
}

void QLBtnLine::freeLayers()
{
    if (!layers)
        return;
    for (uint32_t l = 0; l < layerCount; ++l)
        QLDeAlocAligned(layers[l]);
    delete[] layers;
    layers = nullptr;
}

void QLBtnLine::init(unsigned stepsIn, unsigned layersIn)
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

void QLBtnLine::deInit() { freeLayers(); }

float* QLBtnLine::getEditValues() const
{
    if (!layers || editLayer >= layerCount)
        return nullptr;
    return layers[editLayer];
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
    for (uint32_t i = 0; i < steps; ++i) {
        if (randomZeroChance != 0.0f) {
            const float u = QLLIB::getRandValue(0);
            if (u <= randomZeroChance) {
                v[i] = 0.0f;
                continue;
            }
            v[i] = std::trunc(QLLIB::getRandValue(0) * maximum + 0.5f);
        } else {
            v[i] = std::trunc(QLLIB::getRandValue(0) * maximum + 0.5f);
        }
    }
}

void QLBtnLine::mutate()
{
    float* v = getEditValues();
    if (!v)
        return;
    for (uint32_t i = 0; i < steps; ++i) {
        if (v[i] == 0.0f)
            continue;
        const float x = v[i] + 0.5f * QLLIB::getRandValue(0) * (maximum - 1.0f);
        if (x >= maximum)
            v[i] = 1.0f;
        else if (x <= 0.0f)
            v[i] = maximum - 1.0f;
        else
            v[i] = x;
    }
}

void QLBtnLine::leftShift(unsigned from, unsigned to) { QLStepRange::rotateLeft(getEditValues(), steps, from, to); }

void QLBtnLine::rightShift(unsigned from, unsigned to) { QLStepRange::rotateRight(getEditValues(), steps, from, to); }

QLInitInterface* QLBtnLine::createClone()
{
    QLBtnLine* clone = new QLBtnLine(*system, true);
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

void QLBtnLine::copy(unsigned from, unsigned to)
{
    if (copyGroupId == -1)
        return;
    QLInitInterface* clone = createClone();
    clone->copyRangeFrom = from;
    clone->copyRangeTo = to;
    s_btnlinetableCopyHelper.put(clone);
}

void QLBtnLine::doDimensionalCopy(unsigned from, unsigned to)
{
    if (dimensionalCopyId == -1)
        return;
    QLInitInterface* clone = createClone();
    clone->copyRangeFrom = from;
    clone->copyRangeTo = to;
    s_btnlineDimensionalCopyHelper.put(clone);
}

void QLBtnLine::pasteFrom(QLBtnLine* clip, unsigned from, unsigned to)
{
    if (!clip)
        return;
    QLStepRange::pasteCyclic(getEditValues(), steps, from, to, clip->getEditValues(), clip->steps, clip->copyRangeFrom,
                             clip->copyRangeTo);
}

void QLBtnLine::paste(unsigned from, unsigned to)
{
    pasteFrom(dynamic_cast<QLBtnLine*>(s_btnlinetableCopyHelper.find(copyGroupId)), from, to);
}

void QLBtnLine::doDimensionalPaste(unsigned from, unsigned to)
{
    pasteFrom(dynamic_cast<QLBtnLine*>(s_btnlineDimensionalCopyHelper.find(dimensionalCopyId)), from, to);
}

void QLBtnLine::write(QLChunk& c)
{
    c.addVal(kChunkMarker);
    c.addInt(kChunkVersion);
    c.addVal(layerCount);
    c.addVal(steps);
    c.addVal(editLayer);
    c.addInt((int)maximum);
    for (uint32_t l = 0; l < layerCount; ++l) {
        const float* v = layers ? layers[l] : nullptr;
        for (uint32_t i = 0; i < steps; ++i)
            c.addFloat(v ? v[i] : defaultValue);
    }
}

int QLBtnLine::read(QLChunk& c, bool skip)
{
    const int failedBefore = c.failed;
    c.getInt();  // marker and version are not tested
    c.getInt();
    unsigned storedLayers = 0, storedSteps = 0, storedEditLayer = 0;
    c.getVal(storedLayers);
    c.getVal(storedSteps);
    c.getVal(storedEditLayer);  // the edit layer stays the one the line has
    const int storedMaximum = c.getInt();

    // Dimensions the chunk cannot hold are damage: nothing is sized by them.
    const uint64_t need = (uint64_t)std::max(storedLayers, 1u) * std::max(storedSteps, 1u);
    if ((c.failed && !failedBefore) || need > c.wordsLeft()) {
        c.position += c.wordsLeft();
        c.failed = 1;
        return 1;
    }

    bool apply = !skip;
    if (apply && fixedDimensions && (storedLayers != layerCount || storedSteps != steps || !layers))
        apply = false;
    if (apply) {
        init(storedSteps, storedLayers);
        maximum = (float)storedMaximum;
    }
    for (uint32_t l = 0; l < storedLayers; ++l)
        for (uint32_t i = 0; i < storedSteps; ++i) {
            const float v = c.getFloat();
            if (apply && layers[l])
                layers[l][i] = v;
        }
    return 1;
}
