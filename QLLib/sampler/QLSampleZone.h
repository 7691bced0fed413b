#pragma once
// QLSampleZone: one zone of a multisample instrument: key and velocity ranges (both
// ends included), root key, tune, a stored user value, a selection mark and the
// embedded sample. Allocated on 32-byte boundaries (QLAligned).
//
// Zone record: low key, high key, low velocity, high velocity, root key, user value
// (ints), tune (float), then the sample-data record of its sample. The selection mark
// is not stored. UI thread only.
#include "QLLib/foundation/QLAligned.h"
#include "QLLib/foundation/QLChunkableClass.h"
#include "QLLib/sampler/QLSampleData.h"

class QLSampleZone : public QLAligned, public QLChunkableClass {
public:
    // A zone read from a chunk starts as QLSampleZone(): every field 0 but the high
    // velocity, 127.
    QLSampleZone(int low = 0, int high = 0, int root = 0);
    ~QLSampleZone() override = default;

    // The sample's result: 1, or 0 when its record names a file that does not load.
    int read(QLChunk& chunk, bool skip) override;
    void write(QLChunk& chunk) override;

    QLSampleData sample;
    int lowKey;
    int highKey;
    int lowVelocity = 0;
    int highVelocity = 127;
    int rootKey;
    int userValue = 0;
    float tune = 0.0f;
    int selected = 0;
};
