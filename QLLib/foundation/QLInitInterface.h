#pragma once
// Layered editing of the data models (step tables, button and list lines, glide
// tables, zone handlers, data matrices): a second base class of those models.
// Every operation has an empty default that a model overrides where it takes part.
//
// The deriving constructor fills the fields (layer and noRegister from its own
// arguments) and, unless noRegister is set, adds itself to the initInterfaces
// list of its QLSystemInfo; its destructor removes it again. Clipboard clones are
// built with noRegister set so they never join that list.

class QLInitInterface {
public:
    QLInitInterface() = default;
    QLInitInterface(unsigned layer, bool noRegisterFlag) : initLayer(layer), noRegister(noRegisterFlag) {}
    virtual ~QLInitInterface() {}

    virtual void doFullInit() {}
    virtual void doDimensionalInit() {}
    virtual void doDimensionalCopy(unsigned, unsigned) {}
    virtual void doDimensionalPaste(unsigned, unsigned) {}
    virtual void doDimensionalRandomize() {}
    virtual void doDimensionalLeftShift(unsigned, unsigned) {}
    virtual void doDimensionalRightShift(unsigned, unsigned) {}
    virtual void doDimensionalMutate() {}
    virtual void setInitLayer(unsigned layer) { initLayer = layer; }
    // A new object of the same kind holding the same data; null when the class has no clone.
    virtual QLInitInterface* createClone() { return nullptr; }

    unsigned initLayer = 0;      // the layer the dimensional operations work on
    int copyGroupId = -1;        // clipboard key of the copy clipboard, -1 = none
    int dimensionalCopyId = -1;  // clipboard key of the layer clipboard, -1 = none
    unsigned copyRangeFrom = 0;  // on a clipboard clone: the copied step range
    unsigned copyRangeTo = 0;
    bool noRegister = false;     // not listed in the time base's initInterfaces
};
