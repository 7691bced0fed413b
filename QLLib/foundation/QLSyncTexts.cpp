#include "QLLib/foundation/QLSyncTexts.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "QLLib/foundation/DefSyncListCreator.h"
#include "QLLib/foundation/QLConvert.h"
#include "QLLib/foundation/QLSystemInfo.h"

namespace {

const char* const kSpeedTexts[16] = {"OFF", "4/1", "3/1", "2/1", "3/2", "1/1", "1/1 T", "1/2",
                                     "1/2 T", "1/4", "1/4 T", "1/8", "1/8 T", "1/16", "1/16 T", "1/32"};

// Positions 13 and 14 are both the whole note.
const char* const kBufferTexts[15] = {"1/128", "1/64 T", "1/64", "1/32 T", "1/32", "1/16 T", "1/16", "1/8 T",
                                      "1/8", "1/4 T", "1/4", "1/2 T", "1/2", "1/1", "1/1"};

// The text of the step v falls on; a value past the ladder's ends, or one that is no
// number, leaves the text as it was.
void ladderText(float v, float steps, const char* const* texts, unsigned count, char* out)
{
    if (v != v)
        return;
    const unsigned i = (unsigned)qlTruncInt(std::fmaf(v, steps, 0.5f));
    if (i < count)
        std::strcpy(out, texts[i]);
}

QLSyncList* turnelList(unsigned int mode)
{
    if (mode == 0)
        return getSyncListSmallHalfTo128Straight();
    if (mode == 1)
        return getSyncListHalfTo128StraightWithTP();
    return nullptr;
}

// The entry for v. A value outside 0..1 is held at the nearest end of the list
// rather than read past it.
const QLSyncEntry& turnelEntry(const QLSyncList& list, float v)
{
    int i = qlTruncInt(std::fmaf(v, list.countF - 1.0f, 0.5f));
    if (i < 0)
        i = 0;
    if (i > list.count - 1)
        i = list.count - 1;
    return list.entries[i];
}

}  // namespace

void converttospeedsync(float v, char* out)
{
    ladderText(v, 15.0f, kSpeedTexts, 16, out);
}

void converttobufsync(float v, char* out)
{
    ladderText(v, 14.0f, kBufferTexts, 15, out);
}

const char* getTextForSyncModeTurnel(unsigned int mode, float v)
{
    if (QLSyncList* list = turnelList(mode))
        return turnelEntry(*list, v).name;
    if (mode == 2) {
        static char text[64];
        const float ms = (1.0f - v) * 1000.0f;
        if (ms < 1000.0f)
            std::snprintf(text, sizeof(text), "%2.0f ms", ms);
        else
            std::snprintf(text, sizeof(text), "%2.2f s", ms / 1000.0f);
        return text;
    }
    return ".";
}

unsigned getSamplesForSyncModeTurnel(unsigned int mode, const QLSystemInfo& info, float v)
{
    if (QLSyncList* list = turnelList(mode))
        return (unsigned)(info.samplesPerBeat * turnelEntry(*list, v).value);
    if (mode == 2) {
        const float samples = (1.0f - v) * info.sampleRate;
        return samples > 0.0f ? (unsigned)samples : 0u;
    }
    return 0;
}
