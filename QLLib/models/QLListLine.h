#pragma once
// QLListLine: the list-choice sibling of QLBtnLine.
//
// Each step of each layer holds the index of an entry of a list of `entryCount`
// entries (0..entryCount-1, as floats); stepping a value wraps around the list.
// Layers, edit and play layer, layered init, copy, paste, shift and the chunk
// layout are those of every QLLayeredLine; the list line keeps its own
// clipboards and never applies a stored entry count: the owner keeps the
// list's length.
//
// Threads: no lock of its own; views edit the values in place. init, deInit,
// read and createClone allocate or free; the other operations allocate nothing.
#include "QLLib/models/QLLayeredLine.h"

class QLListLine : public QLLayeredLine {
public:
    explicit QLListLine(QLSystemInfo& system, bool noRegister = false);

    void defaultize() override;
    // randomZeroChance -1.0: a random step is never 0.
    void randomize() override;

    void incValue(unsigned i);
    void deIncValue(unsigned i);
    void downShift(unsigned from, unsigned to);
    void upShift(unsigned from, unsigned to);
    void getYData(float* dst);
    float* getYDataRaw();

    float entryCount = 1.0f;

protected:
    QLLayeredLine* newClone() override;
    QLCopyHelper& copyClipboard() const override;
    QLCopyHelper& dimensionalClipboard() const override;
    float valueRange() const override { return entryCount; }
};
