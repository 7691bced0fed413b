/*
 * Stores a zone as seven words followed by its sample's own record, and reads both back in that
 * order.
 */
#include "QLLib/sampler/QLSampleZone.h"

#include "QLLib/foundation/QLChunk.h"

QLSampleZone::QLSampleZone(int low, int high, int root) : lowKey(low), highKey(high), rootKey(root) { classTag = 2; }

void QLSampleZone::write(QLChunk& chunk)
{
    chunk.addInt(lowKey);
    chunk.addInt(highKey);
    chunk.addInt(lowVelocity);
    chunk.addInt(highVelocity);
    chunk.addInt(rootKey);
    chunk.addInt(userValue);
    chunk.addFloat(tune);
    sample.write(chunk);
}

int QLSampleZone::read(QLChunk& chunk, bool skip)
{
    // All seven words are consumed before skip is tested, so the chunk stands at the sample record
    // either way.
    int v[6];
    for (int& x : v)
        x = chunk.getInt();
    const float t = chunk.getFloat();
    if (!skip) {
        lowKey = v[0];
        highKey = v[1];
        lowVelocity = v[2];
        highVelocity = v[3];
        rootKey = v[4];
        userValue = v[5];
        tune = t;
    }
    return sample.read(chunk, skip);
}
