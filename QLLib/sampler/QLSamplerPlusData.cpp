/*
 * Loads one stereo sample for a grain sampler, derives the period marks and optional 16-bit copies
 * from it, and points every grain slot at the new channels. loadFile does this work;
 * findAndLoadFile and read lead to a load by file name or stored path, and write stores the path
 * that read takes back. init must come before the first load, since a load sets up only slots that
 * exist.
 */
#include "QLLib/sampler/QLSamplerPlusData.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "QLLib/foundation/QLAligned.h"
#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLFileio.h"
#include "QLLib/sampler/QLSampleAnalysis.h"
#include "QLLib/sampler/QLSampleSearch.h"

QLSamplerPlusData::~QLSamplerPlusData()
{
    // Nothing waits for inUse here, so the audio side must be done with the object before it is
    // destroyed.
    clear();
    delete[] grainSlots;
    delete[] grainCountdown;
}

void QLSamplerPlusData::init(int voices)
{
    if (grainSlots || voices < 1)
        return;
    numVoices = voices;
    grainSlots = new QLSamplerPlusGrain[(size_t)voices * kSlotsPerVoice];
    grainCountdown = new int[(size_t)voices]();
}

void QLSamplerPlusData::clear()
{
    QLDeAlocAligned(bufferL);
    QLDeAlocAligned(bufferR);
    delete[] bufferL16;
    delete[] bufferR16;
    delete[] periodMarks;
    bufferL = bufferR = nullptr;
    bufferL16 = bufferR16 = nullptr;
    periodMarks = nullptr;
}

void QLSamplerPlusData::Float32_To_Int16(short** dst, float** src, unsigned int count)
{
    for (int c = 0; c < 2; ++c)
        for (unsigned int i = 0; i < count; ++i) {
            const float v = src[c][i] * 32767.0f;
            // The limits come before the cast because converting a float beyond the integer's
            // range is undefined. 0.5 scales to 16383.5 and is cut to 16383; 1.5 scales to 49150.5
            // and is stored as 32767.
            dst[c][i] = v < -32768.0f ? (short)-32768 : v > 32767.0f ? (short)32767 : (short)(int)v;
        }
}

int QLSamplerPlusData::failLoad()
{
    // ready was lowered by loadFile and stays 0, so no voice starts on the released buffers. path
    // and name keep the refused file's values.
    clear();
    numFrames = 0;
    rangeStart = 0;
    rangeLength = 0;
    return 0;
}

int QLSamplerPlusData::loadFile(char* filePath, bool makeInt16)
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
    folder = getFolderName(path);
    clear();
    uint32_t rate = 0;
    const unsigned int count = readSampleFile(filePath, bufferL, bufferR, rate);
    if (count == 0)
        return failLoad();
    numFrames = count;
    rangeStart = 0;
    rangeLength = (int)count;
    // -1 stands for a rate that no int can hold and makes the next test refuse the file. At 44100
    // Hz the quotient there is 3, so 3648 frames are still too few and 3649 are enough.
    sampleRate = rate > 0x7FFFFFFFu ? -1 : (int)rate;
    // Too short, or a rate the analysis cannot work with.
    if (sampleRate < 0 || count <= (uint64_t)(sampleRate / 14700) * 1216u || analysisWindowFor((float)sampleRate) == 0)
        return failLoad();
    periodMarks = new (std::nothrow) int[(size_t)count + 1]();
    if (!periodMarks)
        return failLoad();
    // Mode 4 skips the analysis and makes each frame its own mark; the extra entry at the end
    // stays 0.
    if (analysisMode == 4)
        for (unsigned int i = 0; i < count; ++i)
            periodMarks[i] = (int)i;
    else
        doYinAnalyse(bufferL, periodMarks, count, (float)sampleRate, analysisMode);
    if (makeInt16) {
        bufferL16 = new (std::nothrow) short[(size_t)count + 1]();
        bufferR16 = new (std::nothrow) short[(size_t)count + 1]();
        if (!bufferL16 || !bufferR16)
            return failLoad();
        float* channels[2] = {bufferL, bufferR};
        short* dst[2] = {bufferL16, bufferR16};
        Float32_To_Int16(dst, channels, count);
    }
    for (int s = 0; grainSlots && s < numVoices * kSlotsPerVoice; ++s) {
        QLSamplerPlusGrain& g = grainSlots[s];
        g.active = 0;
        g.sourceL = bufferL;
        g.sourceR = bufferR;
        g.sampleFrames = (int)count;
        g.frameLimit = (int)count;
        g.window.setWindowType(kQLWindowSine);
        g.window.setSize(count);
    }
    for (int v = 0; grainCountdown && v < numVoices; ++v)
        grainCountdown[v] = 0;
    ready.store(1);
    return 1;
}

int QLSamplerPlusData::findAndLoadFile(std::string inFolder, std::string fileName)
{
    return findAndLoadSample(inFolder, fileName, [this](const std::string& p) { return loadSampleFrom(*this, p); });
}

void QLSamplerPlusData::write(QLChunk& chunk)
{
    chunk.addInt(kTag);
    chunk.addInt(kVersion);
    addSamplePath(chunk, path);
}

int QLSamplerPlusData::read(QLChunk& chunk, bool)
{
    if (chunk.getInt() != kTag)
        return 3;
    const int version = chunk.getInt();
    if (version > kVersion)
        return 2;
    std::string stored;
    char* text = chunk.getString();
    if (!text)
        return 3;
    stored = text;
    delete[] text;
    if (stored == "empty")
        return 1;
    // The stored path is tried as it stands first. If that fails, version 2 puts the content
    // folder's prefix before it and then searches by file name, while version 1 goes straight to
    // the search.
    if (loadSampleFrom(*this, stored))
        return 1;
    const std::string prefix = contentSamplesPrefix();
    if (version == 2) {
        const std::string full = prefix + stored;
        if (loadSampleFrom(*this, full))
            return 1;
        return findAndLoadFile(prefix, getFileNameWithExtension(full));
    }
    if (version == 1)
        return findAndLoadFile(prefix, getFileNameWithExtension(stored));
    return 1;
}
