/*
 * Owns a sample as 16-bit left and right buffers, fills them from an audio file, from memory or
 * from a chunk record, and edits, saves and stores them. Buffers are swapped under a handshake:
 * set replacing, wait until inUseCount is zero, change the pointers, clear replacing. A null right
 * means mono, and right may also equal left, so code that frees or scales both must treat them as
 * one. Buffers are allocated with extra samples past the last frame, which hold a wrap-around copy
 * of earlier ones.
 */
#include "QLLib/sampler/QLSampleData.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLFileio.h"
#include "QLLib/foundation/QLMessageBox.h"
#include "QLLib/sampler/QLAudiofile.h"
#include "QLLib/sampler/QLSamplerChunks.h"
#include "platform/macos/Carbon.h"

namespace {

// A float truncated toward zero into 16 bits; values beyond the int range saturate
// before the low 16 bits are kept (callers keep within -32768..32767).
inline short truncToShort(float v)
{
    // Converting NaN or an out-of-range float to int is undefined, so these cases are settled
    // first. The two saturated results, -1 and 0, are the low 16 bits of the largest and smallest
    // int.
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0f)
        return (short)(uint16_t)0xFFFFu;
    if (v <= -2147483648.0f)
        return 0;
    // Values that fit an int but not 16 bits wrap: 40000 becomes -25536.
    return (short)(uint16_t)(uint32_t)(int)v;
}

// Both comparisons are strict, so -3, 0, 5 contains no rise. The index must be at least 1.
inline bool isRise(const short* b, int i) { return b[i - 1] < 0 && b[i] > 0; }

}  // namespace

std::string sampleNameAsFileName(const std::string& name)
{
    // Folder parts in a stored name are dropped here, and "." and ".." are refused because they
    // name folders; save writes nothing when it gets the empty result.
    const std::string base = getFileNameWithExtension(name);
    if (base.empty() || base == "." || base == "..")
        return "";
    return base;
}

QLSampleData::QLSampleData() { classTag = 1; }

QLSampleData::~QLSampleData() { clear(); }

void QLSampleData::waitForConsumer()
{
    // Polls without a time limit, so it must not be called by code that itself holds inUseCount
    // above zero.
    while (inUseCount.load() != 0)
        Delay(0, nullptr);
}

void QLSampleData::releaseBuffers()
{
    // When both channels share one buffer it must be freed once only.
    if (right != left)
        delete[] right;
    delete[] left;
    left = nullptr;
    right = nullptr;
}

void QLSampleData::empty()
{
    // Does no handshake of its own: the caller must already have set replacing and waited. Loop
    // points, rate and framesAsFloat keep their values.
    releaseBuffers();
    frames = 0;
    filePath = "empty";
    sampleName = "empty";
}

void QLSampleData::clear()
{
    // replacing is back at 0 on return, so callers that go on to install new buffers have to set
    // it and wait again.
    replacing.store(1);
    waitForConsumer();
    empty();
    replacing.store(0);
}

int QLSampleData::firstRise(const short* buf, int count)
{
    for (int i = 1; i < count; ++i)
        if (isRise(buf, i))
            return i;
    return -1;
}

// ---- loading and saving ----

int QLSampleData::load(char* path, void (*progress)(float, void*), void* user)
{
    QLAudiofile reader(44100);
    reader.progressfunc = progress;
    reader.progressdata = user;
    if (reader.openafread(path) != 1)
        return 0;
    const int n = reader.getnumsamples();
    // The additional element is for the wrap sample. The new buffers are filled completely before
    // the object is touched, so a failed allocation or read leaves the old sample in place.
    short* a = new (std::nothrow) short[(size_t)n + 1]();
    short* b = new (std::nothrow) short[(size_t)n + 1]();
    if (!a || !b || !reader.readshort(a, b)) {
        delete[] a;
        delete[] b;
        return 0;
    }
    // The old buffers are remembered and freed only after the new pointers are in place and
    // replacing is cleared, which keeps the swap itself short.
    short* oldLeft = left;
    short* oldRight = right;
    replacing.store(1);
    waitForConsumer();
    frames = n;
    // Reading one past the last frame then yields the first frame. With n = 0 this stays inside
    // the single element allocated.
    a[n] = a[0];
    left = a;
    framesAsFloat = (float)n;
    if (reader.getnumchan() > 1) {
        b[n] = b[0];
        right = b;
    } else {
        right = nullptr;
        delete[] b;
    }
    replacing.store(0);
    sampleRate = (float)reader.getsrate();
    if (oldRight != oldLeft)
        delete[] oldRight;
    delete[] oldLeft;
    filePath = path;
    sampleName = getFileNameWithoutExtension(path);
    loopEnd = n;
    const int rise = firstRise(left, n);
    // Without a rise the previous firstZeroCrossing is kept.
    if (rise >= 0)
        firstZeroCrossing = rise;
    newData = 1;
    return 1;
}

void QLSampleData::load(short* leftSamples, short* rightSamples, int frameCount, float rate)
{
    if (!leftSamples || frameCount < 0)
        return;
    short* a = new (std::nothrow) short[(size_t)frameCount + 5]();
    short* b = rightSamples ? new (std::nothrow) short[(size_t)frameCount + 5]() : nullptr;
    if (!a || (rightSamples && !b)) {
        delete[] a;
        delete[] b;
        return;
    }
    // The copy must come before clear(), since the source may lie in this object's own buffers, as
    // it does when cutStart calls.
    std::memcpy(a, leftSamples, sizeof(short) * (size_t)frameCount);
    if (b)
        std::memcpy(b, rightSamples, sizeof(short) * (size_t)frameCount);
    // clear() resets both names to "empty", so they are saved here and put back.
    const std::string keptPath = filePath, keptName = sampleName;
    clear();
    filePath = keptPath;
    sampleName = keptName;
    replacing.store(1);
    waitForConsumer();
    frames = frameCount;
    a[frameCount] = a[0];
    left = a;
    right = b;
    framesAsFloat = (float)frameCount;
    if (b)
        b[frameCount] = b[0];
    sampleRate = rate;
    newData = 1;
    // The callback runs while replacing is still 1, with the new buffers and rate already set.
    if (changeCallback)
        changeCallback(this, changeUserData);
    replacing.store(0);
    const int rise = firstRise(left, frames);
    if (rise >= 0)
        firstZeroCrossing = rise;
}

int QLSampleData::save(const char* folder)
{
    const std::string name = sampleNameAsFileName(sampleName);
    if (!folder || name.empty())
        return 0;
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name + ".wav";
    // The limits keep the cast to int in range; NaN fails the comparison and falls back to 44100.
    const int rate = sampleRate >= 1.0f && sampleRate < 2147483520.0f ? (int)sampleRate : 44100;
    QLAudiofile writer(rate);
    std::vector<char> pathText(path.begin(), path.end());
    pathText.push_back(0);
    if (writer.openafwrite(pathText.data()) != 1)
        return 0;
    const int n = left && frames > 0 ? frames : 0;
    // One element more than needed keeps data() on real storage when there are no frames.
    std::vector<float> l((size_t)n + 1), r((size_t)n + 1);
    for (int i = 0; i < n; ++i) {
        l[i] = (float)left[i] / 32768.0f;
        // A mono sample is written with the same signal on both channels.
        r[i] = (float)(right ? right[i] : left[i]) / 32768.0f;
    }
    writer.writefloat(l.data(), r.data(), n);
    writer.close();
    return 0;
}

// ---- zero crossings and loop points ----

void QLSampleData::findFirstZeroCross()
{
    if (!left || frames < 2)
        return;
    const int rise = firstRise(left, frames);
    if (rise >= 0)
        firstZeroCrossing = rise;
}

void QLSampleData::nextZero(bool start, int position)
{
    // -1 means to search from the loop point currently set.
    if (position == -1)
        position = start ? loopStart : loopEnd;
    if (!left)
        return;
    if (position < 0)
        position = 0;
    if (position >= frames)
        return;
    for (int i = position + 1; i < frames; ++i) {
        if (!isRise(left, i))
            continue;
        // The search ends at the first rise, whether it is used or not. With loopEnd 500, a rise
        // at 140 becomes loopStart, but if the first rise found is at 620 loopStart stays as it
        // was.
        if (start ? i < loopEnd : i > loopStart)
            (start ? loopStart : loopEnd) = i;
        return;
    }
}

void QLSampleData::prevZero(bool start, int position)
{
    if (position == -1)
        position = start ? loopStart : loopEnd;
    // Clamping keeps left[i + 1] in the loop below within the frames.
    if (position >= frames)
        position = frames - 1;
    if (!left || position < 1)
        return;
    for (int i = position - 1; i >= 1; --i) {
        if (!(left[i] < 0 && left[i + 1] > 0))
            continue;
        if (start ? i < loopEnd : i > loopStart)
            (start ? loopStart : loopEnd) = i;
        return;
    }
}

void QLSampleData::setLoop(int start, int end)
{
    // The start is checked against the loop end in force before the call, the end against the
    // start as it stands after the first step.
    nextZero(true, start);
    nextZero(false, end);
}

// ---- levels and edits ----

float QLSampleData::getMax()
{
    if (frames <= 0 || !left)
        return 0.0f;
    int peak = 0;
    for (int i = 0; i < frames; ++i) {
        // Widening to int first matters for -32768, whose magnitude 32768 does not fit a short.
        peak = std::max(peak, std::abs((int)left[i]));
        if (right)
            peak = std::max(peak, std::abs((int)right[i]));
    }
    return (float)peak;
}

void QLSampleData::mult(float factor)
{
    if (frames + 1 < 1)
        return;
    // A right that equals left is dropped here, otherwise the shared buffer would be scaled twice.
    short* channels[2] = {left, right != left ? right : nullptr};
    for (short* c : channels)
        if (c)
            for (int i = 0; i <= frames; ++i)
                c[i] = truncToShort((float)c[i] * factor);
}

void QLSampleData::normalize(float level)
{
    if (frames < 1 || !left)
        return;
    const int peak = (int)getMax();
    if (peak == 0)
        return;
    // Level 1 brings the peak to about 32439, 99 percent of full scale. Both channels share one
    // gain, which keeps their balance.
    const float gain = 32767.0f / (float)peak * 0.99f * level;
    short* channels[2] = {left, right != left ? right : nullptr};
    for (short* c : channels)
        if (c)
            for (int i = 0; i < frames; ++i)
                c[i] = truncToShort((float)c[i] * gain);
}

void QLSampleData::cutStart(int n)
{
    if (n <= 0 || !left || n >= frames)
        return;
    load(left + n, right ? right + n : nullptr, frames - n, sampleRate);
}

void QLSampleData::cutEnd(int n)
{
    if (n <= 0 || n >= frames)
        return;
    // Only the count shrinks; the buffers stay allocated at their old size, and loopEnd is pulled
    // back to the new end if it lay beyond.
    frames -= n;
    framesAsFloat = (float)frames;
    if (loopEnd > frames)
        loopEnd = frames;
}

void QLSampleData::xfade(int length, int)
{
    // The fade reads length frames before loopStart, so that many must exist; it must also fit
    // inside the loop, which keeps the frames read and those written apart.
    if (loopStart < length || length > loopEnd - loopStart || loopEnd > frames || !left) {
        QLMSGBOX("xfade problem: loops: %d, loope :%d xfadesize %d samplesize:%d name:%s", loopStart, loopEnd,
                 length, frames, sampleName.c_str());
        return;
    }
    if (length < 1)
        return;
    short* channels[2] = {left, right != left ? right : nullptr};
    for (short* x : channels) {
        if (!x)
            continue;
        for (int i = 0; i < length; ++i) {
            // With loop 1000 to 5000 and length 100, frame 4900 keeps its value (t = 0), while
            // frame 4999 takes 99 percent from frame 999. The loop's end thus approaches what
            // precedes its start, and the jump back to 1000 continues smoothly.
            const float t = (float)i / (float)length;
            const int d = loopEnd - length + i, s = loopStart - length + i;
            x[d] = truncToShort(std::fmaf((float)x[s], t, (float)x[d] * (1.0f - t)));
        }
    }
}

// ---- the sample-data record ----

void QLSampleData::write(QLChunk& chunk)
{
    if (writeEmptyRecord) {
        chunk.addInt((int)kRecordTag);
        chunk.addInt(1);
        // These zeros stand for count, store flag, loop start, loop end and loop switch; read
        // stops after them because the count is 0.
        for (int i = 0; i < 5; ++i)
            chunk.addInt(0);
        return;
    }
    const int count = left ? frames : 0;
    chunk.addInt((int)kRecordTag);
    chunk.addInt(1);
    chunk.addInt(count);
    chunk.addInt(storeSamples);
    chunk.addInt(loopStart);
    chunk.addInt(loopEnd);
    chunk.addInt(loopOn);
    if (count <= 0)
        return;
    if (!storeSamples) {
        chunk.addString(filePath.c_str());
        return;
    }
    chunk.addFloat(sampleRate);
    const bool stereo = right && right != left;
    chunk.addInt(stereo ? 2 : 1);
    // Two samples share a word, the earlier in the high half: 1 and 2 become 0x00010002. Five
    // samples take three words, and the last low half is filled from the wrap sample, so the
    // buffer must reach one past the last frame.
    const int words = (count + 1) / 2;
    const short* channels[2] = {left, stereo ? right : nullptr};
    for (const short* c : channels)
        if (c)
            for (int k = 0; k < words; ++k)
                chunk.addInt((int)((uint32_t)(uint16_t)c[2 * k] << 16 | (uint32_t)(uint16_t)c[2 * k + 1]));
    chunk.addString(sampleName.c_str());
}

int QLSampleData::read(QLChunk& chunk, bool skip)
{
    // With skip the object stays unchanged and the record is only consumed. Otherwise replacing is
    // set again, as clear() has released it.
    if (!skip) {
        clear();
        replacing.store(1);
        waitForConsumer();
    }
    int version = 0, count;
    const int first = chunk.getInt();
    // A record without the tag starts directly with the count and has version 0; it carries no
    // sample rate, so the current one is kept further down.
    if ((uint32_t)first == kRecordTag) {
        version = chunk.getInt();
        count = chunk.getInt();
    } else {
        count = first;
    }
    const int store = chunk.getInt();
    const int start = chunk.getInt();
    const int end = chunk.getInt();
    const int on = chunk.getInt() != 0 ? 1 : 0;
    if (!skip) {
        loopStart = start;
        loopEnd = end;
        loopOn = on;
    }
    int result = 1;
    if (chunk.failed || count < 0) {
        markDamaged(chunk);
        result = 0;
    } else if (count > 0 && store == 0) {
        char* p = chunk.getString();
        if (chunk.failed)
            result = 0;
        if (!skip) {
            // load does its own handshake, so replacing is released first and is not held during
            // the file access.
            replacing.store(0);
            if (result && p && std::strcmp(p, "empty") != 0 && !load(p, nullptr, nullptr)) {
                filePath = p;
                result = 0;
            }
        }
        delete[] p;
    } else if (count > 0) {
        float rate = version > 0 ? chunk.getFloat() : sampleRate;
        int channelCount = chunk.getInt();
        if (channelCount > 2)
            channelCount = 2;
        // Computed in 64 bits so that a huge count cannot overflow. Five stereo samples need 3 x 2
        // = 6 words, and this is checked against what remains before anything is allocated.
        const uint64_t words = ((uint64_t)count + 1) / 2;
        const uint64_t needed = channelCount > 0 ? words * (uint64_t)channelCount : 0;
        if (chunk.failed || needed > wordsRemaining(chunk)) {
            markDamaged(chunk);
            result = 0;
        } else if (skip) {
            skipWords(chunk, needed);
        } else {
            sampleRate = rate;
            for (int c = 0; c < channelCount; ++c) {
                // Five additional samples suffice: the loop start may be as large as count + 1,
                // and copying four from there touches index count + 4.
                short* buf = new short[(size_t)count + 5]();
                unsigned char* bytes = reinterpret_cast<unsigned char*>(buf);
                chunk.readNextBytes(reinterpret_cast<char*>(buf), (unsigned)(words * 4u));
                // Stream order per word: sample 2k + 1 (low, high byte), then sample 2k.
                for (uint64_t k = 0; k < words; ++k) {
                    unsigned char* w = bytes + 4 * k;
                    // Both halves are read before either is stored, because w points into buf
                    // itself. Bytes 02 00 01 00 give later 2 and earlier 1.
                    const short later = (short)(uint16_t)(w[0] | w[1] << 8);
                    const short earlier = (short)(uint16_t)(w[2] | w[3] << 8);
                    buf[2 * k] = earlier;
                    buf[2 * k + 1] = later;
                }
                // Four wrap samples after the last frame: from the loop start when the
                // loop is on and lies within the buffer, else from the start.
                const int from = loopOn && loopStart >= 0 && loopStart <= count + 1 ? loopStart : 0;
                // For an odd count this also overwrites the padding sample that came with the last
                // word.
                for (int k = 0; k < 4; ++k)
                    buf[count + k] = buf[from + k];
                (c == 0 ? left : right) = buf;
            }
            if (channelCount >= 1) {
                frames = count;
                framesAsFloat = (float)count;
            }
        }
        if (result) {
            // The name is read in skip mode too, so that the chunk ends up behind the record.
            char* name = chunk.getString();
            if (!skip)
                sampleName = name ? name : "";
            delete[] name;
            if (chunk.failed) {
                // A damaged name means a damaged record: keep none of its samples.
                result = 0;
                if (!skip) {
                    // empty() is enough here, as replacing has been held since the start;
                    // framesAsFloat must be reset separately.
                    empty();
                    framesAsFloat = 0.0f;
                }
            }
        }
    }
    if (!skip) {
        replacing.store(0);
        newData = 1;
    }
    return result;
}
