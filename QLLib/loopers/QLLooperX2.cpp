/*
 * Plays the start of a gate-triggered recording as a train of repeats added to the input.
 * blockprocess records the block before changing it, scales it to its dry share and then runs a
 * state machine through fadingIn, sustaining, fadingOut and waiting, and round again.
 * internalprepare chooses the state to enter. repeatPosition is compared with envelopeEnd to end
 * the sound and with loopLength to begin the next repeat. Apart from the gate, parameters only
 * store factors and sizes, which are read when a repeat starts.
 */
#include "QLLib/loopers/QLLooperX2.h"

#include <cmath>
#include <cstring>

#include "QLLib/foundation/DefSyncListCreator.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/loopers/QLLooperSupport.h"

QLLooperX2::QLLooperX2(int idIn, QLSystemInfo& info, QLPowerSyncList* list)
    : QLEffect(idIn, 5, info, list ? list : getDefaultPowerSyncListOneBeatNoP())
{
    setEffectName("Looper");
    const char* names[] = {"Size", "Env", "S.Chng", "P.Chng", "Gate"};
    for (unsigned int i = 0; i < 5; ++i)
        setParamName(i, names[i]);
    const long long n = qlloop::beatsToSamples(info, 4.0f);
    barLength = n > 0 ? (unsigned int)n : 0u;
    // Two bars, and never less than the bar plus the guard sample that reads interpolate to.
    const uint64_t size = 2ull * barLength > barLength + 1ull ? 2ull * barLength : barLength + 1ull;
    bufferLeft.create(info.memoryManager, 0, 1, 1);
    bufferRight.create(info.memoryManager, 0, 1, 1);
    if (!qlloop::growClear(bufferLeft, size) || !qlloop::growClear(bufferRight, size))
        status = kStatusAllocFailed;
    else if (barLength == 0)
        status = kStatusNoBuffer;
    nullbuffer();
    // At 0.5 both change factors are exactly 1, so by default the repeats keep their length and
    // pitch.
    const float defs[] = {0.6f, 1.0f, 0.5f, 0.5f};
    for (unsigned int i = 0; i < 4; ++i) {
        defaults[i] = defs[i];
        setParameter(i, defs[i]);
    }
    addTempoListener(this);
}

QLLooperX2::~QLLooperX2()
{
    // No tempo change may reach update once the buffers are released, so the listener is removed
    // first.
    removeTempoListener(this);
    bufferRight.release();
    bufferLeft.release();
}

void QLLooperX2::nullbuffer()
{
    // Clears the bar and its guard sample, not the whole buffer, so barLength has to be set before
    // the call.
    qlloop::zeroHead(bufferLeft, barLength + 1ull);
    qlloop::zeroHead(bufferRight, barLength + 1ull);
}

void QLLooperX2::reset()
{
    nullbuffer();
    wetLevel = 0.0f;
    readPosition = 0.0f;
    wetStep = 0.0f;
}

void QLLooperX2::update(bool keep)
{
    const long long n64 = qlloop::beatsToSamples(*systemInfo, 4.0f);
    if (n64 < 0)
        return;  // no usable tempo: sizes stay as they are
    const unsigned int n = (unsigned int)n64;
    const int before = status;
    // blockprocess passes audio through for as long as this status stands, so it does not work
    // with a bar length that the buffers may not hold yet.
    status = kStatusRebuilding;
    if (n == barLength && before != kStatusAllocFailed) {
        status = barLength == 0 ? kStatusNoBuffer : kStatusReady;
        return;
    }
    barLength = n;
    // A position beyond the loop restarts at the beginning of the recording.
    if (readPosition >= (float)loopLength)
        readPosition = 0.0f;
    // The extra sample is the one that readAt touches when it interpolates from the last sample of
    // the bar.
    if (!qlloop::growKeep(bufferLeft, n + 1ull) || !qlloop::growKeep(bufferRight, n + 1ull)) {
        status = kStatusAllocFailed;
        return;
    }
    if (!keep)
        nullbuffer();
    status = barLength == 0 ? kStatusNoBuffer : kStatusReady;
}

void QLLooperX2::onBPMChange()
{
    // The bar is updated before Size is resolved again at the new tempo. A running repeat keeps
    // its loopLength; the new syncedSize waits for a later one.
    update(true);
    applySize(values[0]);
}

void QLLooperX2::applySize(float v)
{
    const QLSyncList* list = qlloop::syncList(*this);
    // syncedSize changes only when the list entry can be resolved; otherwise the last length
    // stays.
    uint32_t len = syncedSize;
    if (qlloop::entrySamples(*this, list, qlloop::entryDown(list, v), len))
        syncedSize = len;
}

unsigned int QLLooperX2::limited(unsigned int len) const
{
    // The floor comes after the bar limit and wins over it: a length of 100 becomes 322, even with
    // a bar of only 200 samples. readAt keeps such a loop inside the bar.
    if (len > barLength)
        len = barLength;
    if (len <= 321u)
        len = 322u;
    return len;
}

unsigned int QLLooperX2::soundingEnd(float scaled, unsigned int extra)
{
    // A share below 0 sounds no more than the fades, a huge one the whole repeat and
    // beyond: neither wraps around the 32-bit count.
    const uint32_t n = qlTruncUnsigned(scaled);
    return n > UINT32_MAX - extra ? UINT32_MAX : n + extra;
}

unsigned int QLLooperX2::soundingFrom(long long len, unsigned int extra) const
{
    if (len < 40)
        len = 40;
    // A length of 10040 with a share of 0.5 gives 5000 + 40 = 5040. blockprocess leaves the
    // sustain 40 frames before that and spends them on the fade-out.
    return soundingEnd((float)(len - 40) * envelopeShare, extra);
}

void QLLooperX2::setParameter(unsigned int index, float v)
{
    if (index >= 5 || (index == 4 && v != v))
        return;
    if (index != 4)
        v = qlloop::givenOrDefault(*this, index, v);
    values[index] = v;
    switch (index) {
    case 0:
        applySize(v);
        break;
    case 1:
        // Maps 0..1 to 0.1..0.999999, so a repeat sounds for a tenth of its length even at 0.
        envelopeShare = v * 0.899999f + 0.1f;
        break;
    case 2:
        // Maps 0..1 to 0.5..1.5. Values within 0.01 of the middle snap to exactly 1, which
        // blockprocess tests for to follow "Size" directly.
        sizeFactor = fabsf(v - 0.5f) < 0.01f ? 1.0f : (v - 0.5f) + 1.0f;
        break;
    case 3:
        // Maps 0..1 to 0.85..1.15, with the same snap to 1 around the middle; 0.8 gives 1.09.
        pitchFactor = fabsf(v - 0.5f) < 0.01f ? 1.0f : (v - 0.5f) * 0.3f + 1.0f;
        break;
    case 4:
        // A repeated gate value does nothing, while a change between two non-zero values triggers
        // again.
        if (v != lastGate) {
            if (v == 0.0f)
                unprepare();
            else
                internalprepare();
            lastGate = v;
        }
        break;
    }
}

bool QLLooperX2::internalprepare()
{
    // The first repeat enters at sustaining, without a fade-in, because it plays the input at the
    // moment it is recorded.
    if (!active) {
        readPosition = 0.0f;
        recording = 1;
        recordPosition = 0;
        readRate = 1.0f;
        repeatPosition = 0;
        fadingIn = fadingOut = waiting = retriggerPending = 0;
        sustaining = 1;
        active = 1;
        loopLength = limited(syncedSize);
        envelopeEnd = soundingFrom(loopLength, 40);
        return true;
    }
    recording = 1;
    recordPosition = 0;
    // A sounding repeat cannot stop at once without a click, so it fades out first and
    // blockprocess starts the new one afterwards. Recording has already restarted above.
    if (!waiting) {
        waiting = fadingIn = sustaining = 0;
        // A fade-out that is already running keeps its gain, as setting it back would make the
        // level jump up.
        if (!fadingOut)
            fadeOutGain = 0.999f;
        fadingOut = 1;
        retriggerPending = 1;
        // Lets blockprocess work out how many frames the fade-out took since this trigger.
        retriggerMark = repeatPosition;
    } else {
        // Nothing sounds while waiting, so the new repeat can start immediately from the beginning
        // of the new recording.
        fadingIn = 1;
        fadeInGain = 0.0f;
        readPosition = 0.0f;
        readRate = 1.0f;
        repeatPosition = 0;
        fadingOut = sustaining = waiting = 0;
        loopLength = limited(syncedSize);
        envelopeEnd = soundingFrom(loopLength, 40);
    }
    return true;
}

void QLLooperX2::setdrywet(float f)
{
    wetGain = qlloop::mixOr(f, qlloop::kBaseMix);
}

void QLLooperX2::clock()
{
    rampTo(wetLevel, wetStep, wetGain, systemInfo->invControlPeriod, -1e-7f, 1e-8f);
}

void QLLooperX2::blockprocess(float* left, float* right, int n)
{
    qlEffectTakeInput(left, right, n);
    if (status != kStatusReady || !active || n <= 0)
        return;
    // With a silent loop that is not ramping, the input stays as it is, nothing is recorded and
    // the repeat position stands still.
    if (wetLevel == 0.0f && wetStep == 0.0f)
        return;
    float* bl = bufferLeft.getData();
    float* br = bufferRight.getData();
    const unsigned int N = barLength;
    // A read position or speed that left the floats would stay so: the repeat reads on
    // from the start of the recording at its first speed.
    if (!qlAllFinite(readPosition, readRate)) {
        readPosition = 0.0f;
        readRate = 1.0f;
    }
    if (recording) {
        // The sum is 64 bits wide so that it cannot wrap. With a bar of 1000, position 900 and 256
        // frames, 1156 is cut to 1000 and 100 samples are copied.
        unsigned long long end = (unsigned long long)recordPosition + (unsigned int)n;
        if (end >= N) {
            recording = 0;
            end = N;
        }
        // The position can lie past the end when the bar became shorter during a recording; then
        // nothing is copied.
        if (end > recordPosition) {
            const size_t count = (size_t)(end - recordPosition);
            std::memcpy(bl + recordPosition, left, count * sizeof(float));
            std::memcpy(br + recordPosition, right, count * sizeof(float));
        }
        recordPosition = (unsigned int)end;
    }
    qlloop::MixRamp mix = qlloop::mixRamp(wetLevel, wetStep, n);
    // The whole block is scaled to its dry share here, so the states below only add to it. This
    // has to follow the recording, which needs the unscaled input.
    qlloop::applyDry(mix, left, right, n);

    const float fN = (float)N;
    float li = 0.0f, ri = 0.0f;
    // Reads stay inside the recorded bar: past it a frame reuses the last values.
    auto readAt = [&](float p) {
        if (p < fN) {
            const unsigned int idx = (unsigned int)p;
            const float frac = p - (float)idx;
            // Linear interpolation: position 10.25 takes three quarters of sample 10 and one
            // quarter of sample 11.
            li = bl[idx] + (bl[idx + 1] - bl[idx]) * frac;
            ri = br[idx] + (br[idx + 1] - br[idx]) * frac;
        }
    };
    int i = 0;
    while (i < n) {
        if (fadingIn) {
            readAt(readPosition);
            mix.wet += mix.wetStep;
            left[i] += li * (mix.wet * fadeInGain);
            right[i] += ri * (mix.wet * fadeInGain);
            fadeInGain += 0.025f;
            readPosition += readRate;
            ++i;
            if (fadeInGain >= 1.0f) {
                fadingIn = 0;
                sustaining = 1;
                // The fade-in does not count its frames one by one; they are added here together.
                repeatPosition += 40;
            }
        } else if (sustaining) {
            readAt(readPosition);
            ++repeatPosition;
            mix.wet += mix.wetStep;
            left[i] += li * mix.wet;
            right[i] += ri * mix.wet;
            readPosition += readRate;
            ++i;
            // Signed 64-bit arithmetic keeps an envelopeEnd below 40 from wrapping to a huge
            // limit.
            if ((long long)repeatPosition >= (long long)envelopeEnd - 40) {
                sustaining = 0;
                fadingOut = 1;
                fadeOutGain = 0.999f;
            }
        } else if (fadingOut) {
            readAt(readPosition);
            ++repeatPosition;
            mix.wet += mix.wetStep;
            left[i] += li * (mix.wet * fadeOutGain);
            right[i] += ri * (mix.wet * fadeOutGain);
            fadeOutGain -= 0.025f;
            readPosition += readRate;
            ++i;
            if (fadeOutGain <= 0.0001f) {
                waiting = 1;
                fadingOut = 0;
                if (retriggerPending) {
                    // The new loop starts in step with the recording that the re-trigger began.
                    retriggerPending = 0;
                    waiting = 0;
                    readRate = 1.0f;
                    // As many samples have been recorded since the re-trigger as the fade-out took
                    // frames. With a mark of 5000 and a count of 5040, reading starts at 40, level
                    // with the input.
                    const unsigned int d = repeatPosition - retriggerMark;
                    readPosition = (float)d;
                    repeatPosition = d;
                    loopLength = syncedSize <= 321u ? 322u : syncedSize;
                    envelopeEnd = soundingFrom(syncedSize, 40);
                    fadingIn = 1;
                    fadeInGain = 0.0f;
                }
            }
        } else if (waiting) {
            // The frame is not consumed when the count reaches loopLength, so the fade-in state
            // handles it on the next turn of the while loop.
            if (++repeatPosition < loopLength) {
                ++i;
                continue;
            }
            // The next repeat starts on this frame.
            fadingIn = 1;
            waiting = 0;
            // The factor compounds from repeat to repeat: at 1.15 the ninth change reaches about
            // 3.52 and the tenth is held at 4.
            readRate *= pitchFactor;
            readRate = readRate < 0.1f ? 0.1f : (readRate > 4.0f ? 4.0f : readRate);
            readPosition = 0.0f;
            fadeInGain = 0.0f;
            unsigned int len;
            if (sizeFactor == 1.0f) {
                len = syncedSize;
            } else {
                float s = sizeFactor;
                // Short loops shrink more gently: a factor of 0.8 becomes 1 - 0.2 x 0.2 = 0.96, so
                // 1000 samples go to about 960 instead of 800.
                if (s < 1.0f && loopLength <= 1931u)
                    s = 1.0f - (1.0f - s) * (1.0f - s);
                len = qlTruncUnsigned(s * (float)loopLength);
            }
            loopLength = limited(len);
            long long sounding = 0;
            // Faster reading uses up the loop in fewer frames: 10000 samples at rate 2 give 4999.
            // A slow rate can make the sound outlast loopLength, and the wait then ends at its
            // first test.
            if (readRate > 0.1)
                sounding = (long long)qlTruncInt((float)loopLength / readRate) - 1;
            envelopeEnd = soundingEnd((float)(sounding - 40) * envelopeShare, 80u);
            repeatPosition = 0;
        } else {
            // Without a state to run no frame would be consumed and the loop would not end; the
            // rest of the block stays dry.
            break;
        }
    }
    qlEffectHandOut(left, right, n);
}

void QLLooperX2::getParameterValueString(unsigned int index, float v, char* text)
{
    // "Gate" has no text of its own and leaves the buffer untouched.
    if (index == 0) {
        qlloop::sizeText(*this, v, text);
    } else if (index == 1) {
        qlloop::percentText(v, text);
    } else if (index == 2 || index == 3) {
        qlloop::bipolarText(v, text);
    }
}

void QLLooperX2::fillParamMenu(unsigned int index, std::vector<std::string>& items) const
{
    qlloop::sizeMenu(*this, index, items);
}

float QLLooperX2::getNumSteps(unsigned int index) const
{
    return qlloop::sizeSteps(*this, index);
}
