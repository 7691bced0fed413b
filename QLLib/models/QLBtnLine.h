#pragma once
// QLBtnLine: a row of step buttons held in several layers.
//
// Each layer holds `steps` values, 0 (off) and 1 (on), or whole numbers up to
// `maximum` for buttons with more states. Layers, edit and play layer, layered
// init, copy, paste, shift and the chunk are those of every QLLayeredLine; the
// button line resets to its default (or alternating on and off), draws whole
// numbers up to `maximum`, keeps its own clipboards and takes the stored maximum.
//
// Threads: no lock of its own. The editor edits the values in place and the
// plug-in's parameter handler copies the play layer out. init, deInit, read and
// createClone allocate or free; the other operations allocate nothing.
#include "QLLib/models/QLLayeredLine.h"

class QLBtnLine : public QLLayeredLine {
public:
    explicit QLBtnLine(QLSystemInfo& system, bool noRegister = false);

    void defaultize() override;
    void randomize() override;

    float maximum = 1.0f;
    int alternate = 0;
    // Set by an owner that relies on the line keeping its steps and layers (the
    // plug-in's 16 step buttons): a stored line of other dimensions is then
    // read over and not applied.
    int fixedDimensions = 0;

protected:
    QLLayeredLine* newClone() override;
    QLCopyHelper& copyClipboard() const override;
    QLCopyHelper& dimensionalClipboard() const override;
    float valueRange() const override { return maximum; }
    void applyStoredRange(int storedMaximum) override { maximum = (float)storedMaximum; }
    bool keepsOwnDimensions(unsigned storedLayers, unsigned storedSteps) const override;
};
