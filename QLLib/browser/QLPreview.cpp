#include "QLLib/browser/QLPreview.h"

#include <cmath>
#include <new>
#include <thread>

#include "QLLib/foundation/QLConvert.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLRegistry.h"

namespace {

const char* const kSyncedKey = "synced preview";

// The fastest speed setspeed takes: a grain then steps about 5e37 frames on, still a
// finite number (a faster one would make the step, and the position, infinite).
constexpr float kFastestSpeed = 1e34f;

// The whole frame at `at`, brought into 0 .. length - 1 by adding or subtracting the
// length as often as needed, in one exact step (fmod of whole numbers), so a frame far
// past the file (a fast speed) costs no more than one just past it.
size_t wrapFrame(float at, int64_t length)
{
    const double len = static_cast<double>(length);
    double j = std::trunc(static_cast<double>(at));
    if (!(j >= 0.0 && j < len)) {
        j = std::fmod(j, len);
        if (j < 0.0)
            j += len;
    }
    return static_cast<size_t>(j);
}

}  // namespace

void (*QLPreview::blockHook)(QLPreview*) = nullptr;
void (*QLPreview::waitHook)(QLPreview*) = nullptr;

QLPreview::QLPreview() : reader(44100)
{
    QLRegistry registry(QLLIB::getApplicationName());
    int v = 0;
    if (registry.getkeyvalue(kSyncedKey, &v))
        synced = v == 1 ? 1 : 0;
}

QLPreview::~QLPreview()
{
    takeBuffers();
    freeBuffers();
    QLRegistry registry(QLLIB::getApplicationName());
    registry.setkeyvalue(kSyncedKey, synced);
}

void QLPreview::takeBuffers()
{
    for (;;) {
        int s = state.load();
        if (s == kInBlock) {
            if (waitHook)
                waitHook(this);
            std::this_thread::yield();
            continue;
        }
        if (state.compare_exchange_strong(s, kIdle))
            return;
    }
}

void QLPreview::freeBuffers()
{
    delete[] left;
    delete[] right;
    left = right = nullptr;
    streaming = 0;
    length = 0;
    playing = 0;
}

int QLPreview::play(char* path)
{
    streaming = 0;
    playing = 0;
    if (reader.openafread(path) != 1)
        return 0;  // an earlier file plays on
    takeBuffers();
    freeBuffers();
    const int n = reader.getnumsamples();
    if (n <= 0)
        return 0;
    left = new (std::nothrow) float[static_cast<size_t>(n)];
    right = new (std::nothrow) float[static_cast<size_t>(n)];
    if (!left || !right) {
        freeBuffers();
        return 0;
    }
    length = n;
    if (reader.readfloat(left, right) != 1) {
        freeBuffers();
        return 0;
    }
    grainAdvance = 1.0f;
    if (synced == 1) {
        speed = 0.75f;
        grainAdvance = 1.5002f;
        calcspeed();
    }
    position = 0.0f;
    plainFrame = 0;
    playing = 1;
    state.store(kReady);
    return 1;
}

void QLPreview::stop()
{
    takeBuffers();
    freeBuffers();
}

void QLPreview::stream() {}

void QLPreview::setspeed(float value)
{
    // Any speed from 0 up plays as given. Below 0 the grains would run backwards off
    // the buffers' start, so it counts as 0; beyond kFastestSpeed (+inf among them) the
    // grain step would be infinite. NaN is the default speed.
    value = qlClampParam(value, 0.0f, kFastestSpeed, 0.75f);
    speed = value;
    grainAdvance = 2.0f * value + 0.0002f;
}

void QLPreview::calcspeed()
{
    const float f = speed;
    const float n = static_cast<float>(length);
    const float factor = f >= 0.5f ? 2.0f * f : 4.0f * (0.5f - f);
    const float k = static_cast<float>(static_cast<int64_t>(n / factor));
    float units = static_cast<float>(static_cast<int64_t>(k / 88200.0f + 0.499f));
    if (!(units > 0.0f))
        units = 0.5f;
    float s;
    for (;;) {
        const float m = static_cast<float>(static_cast<int64_t>(units * 88200.0f));
        s = 0.5f + 0.25f * n / m;
        if (!(s > 1.0f))
            break;
        units += 1.0f;
    }
    speed = s;
    grainAdvance = 2.0f * s + 0.0002f;
}

void QLPreview::process(float* outLeft, float* outRight, int frames)
{
    int expected = kReady;
    if (!state.compare_exchange_strong(expected, kInBlock))
        return;
    if (blockHook)
        blockHook(this);
    if (!left || length <= 0) {
        state.store(kReady);
        return;
    }
    if (synced == 1) {
        processgrain(outLeft, outRight, frames);
        return;
    }
    for (int i = 0; i < frames; ++i) {
        const size_t k = static_cast<size_t>(plainFrame);
        outLeft[i] = left[k];
        outRight[i] = right[k];
        ++plainFrame;
        position = static_cast<float>(plainFrame);
        if (plainFrame >= length) {
            // The end: the owner's thread frees the buffers.
            playing = 0;
            state.store(kEnded);
            return;
        }
    }
    state.store(kReady);
}

void QLPreview::processgrain(float* outLeft, float* outRight, int frames)
{
    const float len = static_cast<float>(length);
    for (int i = 0; i < frames; ++i) {
        const float at = grainPhase * grainScale + position;
        if (!(at >= 0.0f && at < len)) {
            playing = 0;
            state.store(kEnded);
            return;
        }
        const size_t k = static_cast<size_t>(at);
        float vL = left[k];
        float vR = right[k];
        const float rest = grainLength * grainRate - grainPhase;
        if (rest < fadeLength) {
            const float w = (fadeLength - rest) / fadeLength;
            const float jf = position + grainScale * grainLength * grainAdvance - grainScale * rest;
            const size_t j = wrapFrame(jf, length);
            vL = fadeGain * ((1.0f - w) * vL + w * left[j]);
            vR = fadeGain * ((1.0f - w) * vR + w * right[j]);
        }
        outLeft[i] += vL;
        outRight[i] += vR;
        grainCountdown -= 1.0f;
        grainPhase += grainRate;
        if (grainCountdown <= 0.0f) {
            grainCountdown = grainLength;
            grainPhase = 0.0f;
            position += grainAdvance * grainLength * grainScale;
        }
    }
    state.store(kReady);
}
