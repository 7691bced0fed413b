/*
 * Builds a parameter's record and answers reads of its current value. Without an owner the bound
 * float is read directly; otherwise the owner's class tag selects the cast, so the tag must match
 * the object's real type.
 */
#include "plugin/engine/QLParameterObject.h"

#include "QLLib/foundation/QLChunkableClass.h"
#include "QLLib/models/QLBtnLine.h"
#include "QLLib/models/QLListLine.h"
#include "QLLib/models/QLTable.h"
#include "plugin/engine/QLMouseAreaChunk.h"

QLParameterObject::QLParameterObject(int saveIdIn, int parameterIdIn, int countIn, float* valueIn,
                                     QLChunkableClass* ownerIn, const char* nameIn, const char*,
                                     unsigned int flagsIn, float randomAmountIn)
    : saveId(saveIdIn),
      parameterId(parameterIdIn),
      count(countIn),
      value(valueIn),
      randomAmount(randomAmountIn),
      auxValue(0.0f),
      owner(ownerIn),
      name(nameIn ? nameIn : "empty"),
      label(),
      flags(flagsIn),
      layer(0),
      regEntry(-1),
      preferenceStored(0),
      preferenceText(0),
      propertyMarker(0)
{
}

namespace {

// Entry `offset` of the play layer of a button or list line; 0 outside its steps.
template <class Line>
float lineEntry(const Line* line, int offset)
{
    // Negative offsets are rejected before the unsigned comparison; with 16 steps, offset 15 reads
    // the last entry and 16 gives 0.
    if (!line->layers || offset < 0 || (unsigned)offset >= line->steps || line->playLayer >= line->layerCount)
        return 0.0f;
    const float* row = line->layers[line->playLayer];
    return row ? row[offset] : 0.0f;
}

}  // namespace

float QLParameterObject::readValue(int requestedId) const
{
    if (!owner)
        return value ? *value : 0.0f;
    // An owner can serve several consecutive ids: with parameterId 40, a request for 43 reads
    // entry 3.
    const int offset = requestedId - parameterId;
    switch (owner->classTag) {
    case 4:
    case 5:
        return static_cast<const QLTable*>(owner)->getValueRelative((float)offset);
    case 6: {
        // The offset plays no part here: whatever id is requested, slot 2 answers, or 0 while its
        // pointer is null.
        const float* third = static_cast<const QLMouseAreaChunk*>(owner)->values[2];
        return third ? *third : 0.0f;
    }
    case 8:
        return lineEntry(static_cast<const QLBtnLine*>(owner), offset);
    case 9:
        return lineEntry(static_cast<const QLListLine*>(owner), offset);
    default:
        return 0.0f;
    }
}
