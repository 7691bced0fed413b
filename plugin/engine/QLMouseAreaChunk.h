#pragma once
// A small serialisable record that stores six floats of its owner (the plug-in
// object) in a chunk and reads them back. It owns none of the values: it holds six
// pointers into the owner, set when the owner wires its parameters. The plug-in object
// uses two of them as the owners of the parameters "Seq_Direction" and "MouseArea";
// the third float is the parameter's value.
#include "QLLib/foundation/QLChunkableClass.h"

class QLMouseAreaChunk : public QLChunkableClass {
public:
    static constexpr int kVersion = 10;
    static constexpr int kSlots = 6;

    QLMouseAreaChunk();
    ~QLMouseAreaChunk() override = default;

    // Reads the version word (any value accepted) and the count n, then n floats: the
    // first six go through `values` (or are dropped with skip), any further ones are
    // consumed and dropped. A count of 0 or less reads nothing more. Returns 1.
    int read(QLChunk& chunk, bool skip) override;
    // The int 10, the int 6 and the six floats in slot order.
    void write(QLChunk& chunk) override;

    int slotCount = kSlots;
    float* values[kSlots] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
};
