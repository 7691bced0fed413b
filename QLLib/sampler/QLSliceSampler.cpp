/*
 * Cuts one loaded sample into slices and mixes the voices that play them. trigger takes two
 * neighbouring boundaries of the current slot and starts an idle reader on the span between them;
 * process runs the started readers and drops those that end. activeReaders with activeCount lists
 * the playing voices in starting order and must agree with each reader's active flag. The
 * boundaries belong to the slots, not to the sample, so a load that keeps the slices leaves them
 * as they were.
 */
#include "QLLib/sampler/QLSliceSampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "QLLib/foundation/QLAligned.h"
#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLFileio.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/sampler/QLSampleSearch.h"
#include "QLLib/sampler/QLSamplerPlusData.h"

QLSliceSampler::QLSliceSampler(QLSystemInfo& info) : systemInfo(&info)
{
    // The blocks are sized once, from the period at construction; process cuts a longer period
    // down to outLength.
    outLength = info.controlPeriodInt > 0 ? info.controlPeriodInt : 1;
    outLeft = QLAlocAlignedQLFloat(outLength);
    outRight = QLAlocAlignedQLFloat(outLength);
    // With outLength 0, process returns before it touches a block that could not be allocated.
    if (!outLeft || !outRight)
        outLength = 0;
    for (QLSliceSampleReader& r : readers)
        r.active = 0;
}

QLSliceSampler::~QLSliceSampler()
{
    releaseChannels();
    QLDeAlocAligned(outLeft);
    QLDeAlocAligned(outRight);
}

void QLSliceSampler::releaseChannels()
{
    QLDeAlocAligned(sampleLeft);
    QLDeAlocAligned(sampleRight);
    sampleLeft = nullptr;
    sampleRight = nullptr;
}

void QLSliceSampler::clear()
{
    // Only while no voice or block can read the channels; a clear that cannot start
    // leaves the sample playing.
    const int wasReady = ready.exchange(0);
    if (!waitForAudioSide(inUse)) {
        ready.store(wasReady);
        return;
    }
    // Count and flags are reset together. If the flags alone were cleared, later triggers would
    // append behind the old entries and run past the end of activeReaders.
    activeCount = 0;
    for (QLSliceSampleReader& r : readers)
        r.active = 0;
    // ready stays 0 from here on, so trigger and process play nothing until a load succeeds.
    releaseChannels();
    frames = 0;
}

void QLSliceSampler::Float32_To_Int16(short** dst, float** src, unsigned int count)
{
    QLSamplerPlusData::Float32_To_Int16(dst, src, count);
}

// ---- loading ----

int QLSliceSampler::failLoad()
{
    releaseChannels();
    frames = 0;
    rangeStart = 0;
    rangeEnd = 0;
    return 0;
}

int QLSliceSampler::loadFile(char* filePath, bool keepSlices)
{
    if (!filePath || !*filePath)
        return 0;
    // A load that cannot start (the audio side holds on) leaves the old sample playing.
    const int wasReady = ready.exchange(0);
    if (!waitForAudioSide(inUse)) {
        ready.store(wasReady);
        return 0;
    }
    path = filePath;
    name = getFileNameWithoutExtension(path);
    // Voices end before their channels go.
    activeCount = 0;
    for (QLSliceSampleReader& r : readers)
        r.active = 0;
    releaseChannels();
    // Counted as soon as the old sample is gone, so it also goes up when the new file is then
    // refused.
    ++changeCount;
    uint32_t rate = 0;
    const unsigned int count = readSampleFile(filePath, sampleLeft, sampleRight, rate);
    if (count == 0)
        return failLoad();
    frames = (int)count;
    rangeEnd = count;
    rangeStart = 0;
    sampleRate = rate > 0x7FFFFFFFu ? -1 : (int)rate;
    const int minimumBlocks = sampleRate > 0 ? sampleRate / 14700 : 0;
    if (count <= (uint64_t)minimumBlocks * 1216u)
        return failLoad();
    // Raised before the cut because doMathSlice returns at once while ready is 0.
    ready.store(1);
    if (!keepSlices)
        doMathSlice();
    return 1;
}

int QLSliceSampler::findAndLoadFile(std::string folder, std::string fileName)
{
    return findAndLoadSample(folder, fileName, [this](const std::string& p) { return loadSampleFrom(*this, p); });
}

// ---- slicing ----

void QLSliceSampler::doMathSlice()
{
    if (ready.load() == 0)
        return;
    const int32_t d = (int32_t)(rangeEnd - rangeStart);
    // The step keeps its fraction and only the stored boundary is truncated, so rounding errors do
    // not add up: a range of 0 to 1000 gives 62.5 and the boundaries 0, 62, 125, 187 and so on.
    const double step = (double)d / 16.0;
    double p = (double)rangeStart;
    uint32_t* row = slices[currentSlot & 15];
    for (int k = 0; k < 16; ++k) {
        row[k] = p <= 0.0 ? 0u : p >= 4294967295.0 ? 0xFFFFFFFFu : (uint32_t)p;
        p += step;
    }
    // The last boundary is the range's last frame, not its end, so that the one frame the reader
    // needs after a slice still lies inside the range.
    row[16] = rangeEnd - 1;
}

void QLSliceSampler::doSensSlice(float s)
{
    if (ready.load() == 0)
        return;
    uint32_t* row = slices[currentSlot & 15];
    const uint32_t start = rangeStart, end = rangeEnd <= (uint32_t)frames ? rangeEnd : (uint32_t)frames;
    const uint32_t L = rangeEnd - rangeStart;
    // A higher s finds fewer cuts: the gap grows, the envelope falls more slowly, the threshold
    // rises and the rearm level drops. For 64000 frames and s = 0.5 the gap is 1000 * 0.85 = 850
    // frames, the decay 0.0013 a frame, the threshold 0.25 and the rearm level 0.075.
    const float gap = (float)(L / 64u) * (0.75f + 0.2f * s);
    const int minimumGap = gap >= 2147483647.0f ? 2147483647 : gap <= -2147483648.0f ? -2147483647 : (int)gap;
    const float decay = (1.0f - s) * 0.002f + 0.0003f;
    const float threshold = 0.1f + 0.3f * s;
    const double rearmLevel = 0.035 + 0.08 * (1.0 - (double)s);
    float envelope = 0.0f;
    bool armed = true;
    int count = 0;
    int hold = 0;
    for (uint32_t i = start; i < end && count < 17; ++i) {
        envelope -= decay;
        const float peak = std::max(std::fabs(sampleLeft[i]), std::fabs(sampleRight[i]));
        bool fire = false;
        if (peak > envelope) {
            envelope = peak;
            if (armed && peak > threshold) {
                armed = false;
                fire = true;
            }
        }
        // After a cut the detector is armed again only when the gap has run out and the envelope
        // has fallen below the rearm level, so one long loud passage gives one cut.
        if ((double)envelope < rearmLevel)
            armed = hold < 0;
        if (hold >= 0) {
            --hold;
            continue;
        }
        if (!fire) {
            --hold;
            continue;
        }
        const float* ch = std::fabs(sampleLeft[i]) >= std::fabs(sampleRight[i]) ? sampleLeft : sampleRight;
        uint32_t boundary = 0;
        // Walks back from the hit to the nearest sign change in the louder channel, so that the
        // slice starts close to zero level. k is the frame just before the change; if none is
        // found down to frame 1, the boundary is 0.
        for (uint32_t k = i > 0 ? i - 1 : 0; k >= 1; --k)
            if (ch[k] * ch[k + 1] < 0.0f) {
                boundary = k;
                break;
            }
        row[count++] = boundary;
        envelope = 0.0f;
        hold = minimumGap;
        armed = false;
    }
    if (count == 0) {
        // Nothing found: one slice over the whole range.
        for (int k = 0; k < 16; ++k)
            row[k] = start;
        // Slices 0 to 14 are empty and slice 15 carries the whole range.
        row[16] = end > 0 ? end - 1 : 0;
    } else if (count < 16) {
        // Repeating the last cut makes the remaining slices empty, and trigger skips those. With 3
        // cuts, slices 0 and 1 can play.
        for (int k = count; k <= 16; ++k)
            row[k] = row[count - 1];
    }
}

// ---- playing ----

void QLSliceSampler::trigger(unsigned int slice, float pitch, float attack, float release, float gain, float hold,
                             bool reverse)
{
    // Like process(): in use before ready is tested, so a load cannot release the
    // channels a voice is being started on.
    inUse.store(1);
    if (ready.load() == 0 || slice > 15 || currentSlot < 0 || currentSlot > 15) {
        inUse.store(0);
        return;
    }
    const uint32_t b = slices[currentSlot][slice];
    const uint32_t e = slices[currentSlot][slice + 1];
    // Empty slices and slices past the sample are not played.
    if (e > b && e <= (uint32_t)frames)
        for (QLSliceSampleReader& r : readers) {
            if (r.active)
                continue;
            // A reader is listed only when it was idle and start accepted it, so the list holds no
            // reader twice and never more than kVoices.
            if (r.start(pitch, attack, release, gain, hold, reverse, sampleLeft + b, sampleRight + b, e - b,
                        *systemInfo))
                activeReaders[activeCount++] = &r;
            // One idle reader is enough to try: the others would get the same arguments and refuse
            // them too.
            break;
        }
    inUse.store(0);
}

void QLSliceSampler::process()
{
    int n = systemInfo->controlPeriodInt;
    if (n > outLength)
        n = outLength;
    if (n <= 0)
        return;
    // Cleared before ready is tested, so that a sampler without a sample gives silence instead of
    // repeating its last block.
    std::memset(outLeft, 0, sizeof(float) * (size_t)n);
    std::memset(outRight, 0, sizeof(float) * (size_t)n);
    inUse.store(1);
    if (ready.load() == 0) {
        inUse.store(0);
        return;
    }
    if (blockHook)
        blockHook(blockHookUser);
    uint32_t i = 0;
    while (i < activeCount) {
        if (activeReaders[i]->process(outLeft, outRight, (unsigned)n)) {
            ++i;
            continue;
        }
        // Closes the gap and keeps the order. i stays put because the next reader has moved into
        // its place; advancing would skip that reader for this block.
        for (uint32_t k = i + 1; k < activeCount; ++k)
            activeReaders[k - 1] = activeReaders[k];
        --activeCount;
    }
    inUse.store(0);
}

// ---- the chunk ----

void QLSliceSampler::write(QLChunk& chunk)
{
    chunk.addInt(kTag);
    chunk.addInt(kVersion);
    for (auto& row : slices)
        for (uint32_t v : row)
            chunk.addInt((int)v);
    addSamplePath(chunk, path);
}

int QLSliceSampler::read(QLChunk& chunk, bool)
{
    if (chunk.getInt() != kTag)
        return 3;
    const int version = chunk.getInt();
    if (version > kVersion)
        return 2;
    // Boundaries are taken as stored, without a check against any sample; trigger compares them
    // with frames when a slice is played.
    for (auto& row : slices)
        for (uint32_t& v : row)
            v = (uint32_t)chunk.getInt();
    char* text = chunk.getString();
    if (!text)
        return 3;
    const std::string stored = text;
    delete[] text;
    if (stored == "empty")
        return 1;
    if (loadSampleFrom(*this, stored))
        return 1;
    // If the stored path fails, the file is searched by its bare name under the content folder.
    if (version == 1)
        return findAndLoadFile(contentSamplesPrefix(), getFileNameWithExtension(stored));
    return 1;
}
