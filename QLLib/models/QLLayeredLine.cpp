/*
 * Keeps the layers of a step line in memory and in chunks, and does the edits that need no
 * knowledge of what a value means. Edits fetch their array through getEditValues and do nothing
 * when it gives null, as it does before init and after deInit. Copying puts a full clone with a
 * step range on a clipboard; pasting finds that clone by key, checks its class tag and repeats its
 * range over the target. Reading checks the stored dimensions before it resizes anything.
 */
#include "QLLib/models/QLLayeredLine.h"

#include <algorithm>
#include <cstdint>

#include "QLLib/foundation/QLAligned.h"
#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLCopyHelper.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLSharedValue.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/models/QLModelSupport.h"
#include "QLLib/models/QLStepRange.h"

QLLayeredLine::QLLayeredLine(QLSystemInfo& systemIn, bool noRegisterIn, int classTagIn)
    : QLInitInterface(0, noRegisterIn), system(&systemIn)
{
    classTag = classTagIn;
    // The list holds the pointer to the QLInitInterface part, the same one the destructor passes
    // to take the entry out again.
    QLModelSupport::joinInitList(system, static_cast<QLInitInterface*>(this));
}

QLLayeredLine::~QLLayeredLine()
{
    freeLayers();
    QLModelSupport::leaveInitList(system, static_cast<QLInitInterface*>(this));
}

// The counts stay as they are: a null layers is what marks missing storage, and write then still
// emits a default value for each step.
void QLLayeredLine::freeLayers()
{
    if (!layers)
        return;
    for (uint32_t l = 0; l < layerCount; ++l)
        QLDeAlocAligned(layers[l]);
    delete[] layers;
    layers = nullptr;
}

void QLLayeredLine::init(unsigned stepsIn, unsigned layersIn)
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
        // After a shrink from 8 layers to 4 an editLayer of 6 becomes 3, while one of 2 stays.
        editLayer = std::min(editLayer, layerCount - 1);
        playLayer = std::min(playLayer, layerCount - 1);
    }
}

void QLLayeredLine::deInit() { freeLayers(); }

float* QLLayeredLine::getEditValues() const
{
    if (!layers || editLayer >= layerCount)
        return nullptr;
    return layers[editLayer];
}

void QLLayeredLine::mutate()
{
    float* v = getEditValues();
    if (!v)
        return;
    const float n = valueRange();
    for (uint32_t i = 0; i < steps; ++i) {
        if (v[i] == 0.0f)
            continue;
        // With a range of 9 and a draw of 0.5 the move is 0.5 * 0.5 * 8 = 2: a 3 becomes 5, and an
        // 8 reaches 10 and restarts at 1, not at 0, which later calls would skip as a rest.
        const float x = v[i] + 0.5f * QLLIB::getRandValue(0) * (n - 1.0f);
        if (x >= n)
            v[i] = 1.0f;
        else if (x <= 0.0f)
            v[i] = n - 1.0f;
        else
            v[i] = x;
    }
}

void QLLayeredLine::leftShift(unsigned from, unsigned to)
{
    QLStepRange::rotateLeft(getEditValues(), steps, from, to);
}

void QLLayeredLine::rightShift(unsigned from, unsigned to)
{
    QLStepRange::rotateRight(getEditValues(), steps, from, to);
}

QLInitInterface* QLLayeredLine::createClone()
{
    QLLayeredLine* clone = newClone();
    clone->init(steps, layerCount);
    if (layers && clone->layers)
        for (uint32_t l = 0; l < layerCount; ++l)
            if (layers[l] && clone->layers[l])
                std::copy(layers[l], layers[l] + steps, clone->layers[l]);
    // pasteFrom reads the clip's edit layer, so the clone must name the same one.
    clone->editLayer = editLayer;
    QLModelSupport::copyCloneKeys(*this, *clone);
    return static_cast<QLInitInterface*>(clone);
}

void QLLayeredLine::copy(unsigned from, unsigned to)
{
    QLModelSupport::putClone(*this, copyClipboard(), copyGroupId, from, to);
}

void QLLayeredLine::doDimensionalCopy(unsigned from, unsigned to)
{
    QLModelSupport::putClone(*this, dimensionalClipboard(), dimensionalCopyId, from, to);
}

// A clip of the other kind of line (another class tag) is not pasted.
QLLayeredLine* QLLayeredLine::sameKind(QLInitInterface* clip) const
{
    QLLayeredLine* line = dynamic_cast<QLLayeredLine*>(clip);
    return line && line->classTag == classTag ? line : nullptr;
}

void QLLayeredLine::pasteFrom(QLLayeredLine* clip, unsigned from, unsigned to)
{
    if (!clip)
        return;
    // With copyRangeFrom 2 and copyRangeTo 5, pasting from 0 to 8 takes the source steps 2, 3, 4,
    // 2, 3, 4, 2, 3.
    QLStepRange::pasteCyclic(getEditValues(), steps, from, to, clip->getEditValues(), clip->steps, clip->copyRangeFrom,
                             clip->copyRangeTo);
}

void QLLayeredLine::paste(unsigned from, unsigned to)
{
    pasteFrom(sameKind(copyClipboard().find(copyGroupId)), from, to);
}

void QLLayeredLine::doDimensionalPaste(unsigned from, unsigned to)
{
    pasteFrom(sameKind(dimensionalClipboard().find(dimensionalCopyId)), from, to);
}

void QLLayeredLine::write(QLChunk& c)
{
    c.addVal(kChunkMarker);
    c.addInt(kChunkVersion);
    c.addVal(layerCount);
    c.addVal(steps);
    c.addVal(editLayer);
    c.addInt((int)valueRange());
    for (uint32_t l = 0; l < layerCount; ++l) {
        const float* v = layers ? layers[l] : nullptr;
        for (uint32_t i = 0; i < steps; ++i)
            c.addFloat(v ? v[i] : defaultValue);
    }
}

int QLLayeredLine::read(QLChunk& c, bool skip)
{
    const int failedBefore = c.failed;
    c.getInt();  // marker and version are not tested
    c.getInt();
    unsigned storedLayers = 0, storedSteps = 0, storedEditLayer = 0;
    c.getVal(storedLayers);
    c.getVal(storedSteps);
    c.getVal(storedEditLayer);  // the edit layer stays the one the line has
    const int storedRange = c.getInt();

    // Dimensions the chunk cannot hold are damage: nothing is sized by them.
    const uint64_t need = (uint64_t)std::max(storedLayers, 1u) * std::max(storedSteps, 1u);
    // The product is formed in 64 bits, since 65536 layers of 65536 steps would wrap to 0 in 32,
    // and a zero dimension counts as 1 so that it cannot hide a huge other one. A failure flagged
    // before this call does not count against the line.
    if ((c.failed && !failedBefore) || need > c.wordsLeft()) {
        // Moving to the end keeps later reads from taking damaged words as data. The result is 1
        // here too, so failed is what tells the caller.
        c.position += c.wordsLeft();
        c.failed = 1;
        return 1;
    }

    const bool apply = !skip && !keepsOwnDimensions(storedLayers, storedSteps);
    if (apply) {
        init(storedSteps, storedLayers);
        applyStoredRange(storedRange);
    }
    // The words are consumed even when they are not applied, which leaves the chunk at whatever
    // follows this line.
    for (uint32_t l = 0; l < storedLayers; ++l)
        for (uint32_t i = 0; i < storedSteps; ++i) {
            const float v = c.getFloat();
            // A program loads on its own thread while an editor may be drawing the line.
            if (apply && layers[l])
                qlStoreShared(layers[l][i], v);
        }
    return 1;
}
