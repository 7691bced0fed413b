#include "QLLib/loopers/QLRepeater.h"

#include <cfloat>
#include <cmath>

#include "QLLib/foundation/DefSyncListCreator.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/loopers/QLLooperSupport.h"

QLRepeater::QLRepeater(int idIn, QLSystemInfo& info, QLPowerSyncList* syncs)
    : QLEffect(idIn, 5, info, syncs ? syncs : getDefaultPowerSyncListOneBeatNoP())
{
    setEffectName("QLRepeater");
    const char* names[] = {"Size", "Repeats", "Feedback", "Dry", "Gate"};
    for (unsigned int i = 0; i < 5; ++i)
        setParamName(i, names[i]);
    const long long n = barSamples();
    bufferLeft.create(info.memoryManager, 0, 1, 1);
    bufferRight.create(info.memoryManager, 0, 1, 1);
    if (n > 0) {
        if (!qlloop::growClear(bufferLeft, (uint64_t)n) || !qlloop::growClear(bufferRight, (uint64_t)n))
            status = kStatusAllocFailed;
    } else {
        status = kStatusNoBuffer;
    }
    addTempoListener(this);
    nullbuffer();
    const float defs[] = {0.6f, 1.0f, 0.2f};
    for (unsigned int i = 0; i < 3; ++i) {
        defaults[i] = defs[i];
        setParameter(i, defs[i]);
    }
}

QLRepeater::~QLRepeater()
{
    removeTempoListener(this);
    bufferRight.release();
    bufferLeft.release();
}

long long QLRepeater::barSamples() const
{
    return qlloop::beatsToSamples(*systemInfo, 4.0f);
}

void QLRepeater::nullbuffer()
{
    bufferLeft.clear();
    bufferRight.clear();
}

void QLRepeater::reset()
{
    nullbuffer();
}

void QLRepeater::update(bool)
{
    const long long n = barSamples();
    if (n < 0)
        return;  // no usable tempo: the slice buffers stay as they are
    if (!qlloop::growKeep(bufferLeft, (uint64_t)n) || !qlloop::growKeep(bufferRight, (uint64_t)n)) {
        status = kStatusAllocFailed;
        return;
    }
    status = n == 0 ? kStatusNoBuffer : kStatusReady;
}

void QLRepeater::setParameter(unsigned int index, float value)
{
    if (index >= 5 || (index == 4 && value != value))
        return;
    if (index != 4)
        value = qlloop::givenOrDefault(*this, index, value);
    values[index] = value;
    if (index == 3) {
        dryGain = qlloop::bounded(value);
    } else if (index == 4 && value != lastGate) {
        if (value == 0.0f)
            unprepare();
        else
            internalprepare();
        lastGate = value;
    }
}

void QLRepeater::setdrywet(float f)
{
    wetGain = qlloop::mixOr(f, qlloop::kBaseMix);
}

bool QLRepeater::internalprepare()
{
    if (!active) {
        const QLSyncList* list = qlloop::syncList(*this);
        uint32_t len = sliceLength;
        qlloop::entrySamples(*this, list, qlloop::entryUp(list, values[0]), len);
        // The slice never outgrows the buffers, and a zero-length entry still records one sample.
        const unsigned int room =
            bufferLeft.getCapacity() < bufferRight.getCapacity() ? bufferLeft.getCapacity() : bufferRight.getCapacity();
        sliceLength = len > room ? room : len;
        if (sliceLength == 0 && room > 0)
            sliceLength = 1;
        recordPosition = 0;
        playPosition = 0;
        recording = 1;
        const int repeats = qlTruncInt(values[1] * 15.0f + 0.5f);
        repeatsLeft = repeats < INT_MAX ? repeats + 1 : INT_MAX;
    }
    active = 1;
    repeatGain = 1.0f;
    return true;
}

void QLRepeater::blockprocess(float* left, float* right, int frames)
{
    qlEffectTakeInput(left, right, frames);
    if (!active || status != kStatusReady || frames <= 0 || sliceLength == 0)
        return;
    float* sl = bufferLeft.getData();
    float* sr = bufferRight.getData();
    if (recording) {
        for (int i = 0; i < frames; ++i) {
            sl[recordPosition] = left[i];
            sr[recordPosition] = right[i];
            if (++recordPosition >= sliceLength) {
                recording = 0;
                break;
            }
        }
        for (int i = 0; i < frames; ++i) {
            left[i] *= dryGain;
            right[i] *= dryGain;
        }
        qlEffectHandOut(left, right, frames);
        return;
    }
    for (int i = 0; i < frames; ++i) {
        left[i] *= dryGain;
        right[i] *= dryGain;
    }
    const float feedback = values[2];
    if (repeatGain != repeatGain)
        repeatGain = 0.0f;  // a pass gain that is no number plays no pass
    // Only a feedback past 1 lifts a pass above the slice's own level; once the feedback
    // is back within +-1 the gain it grew is let go at once (its sign kept), so that the
    // passes go on from the slice's level instead of from a level up to 1e30 that would
    // take them many passes to leave.
    if (std::fabs(feedback) <= 1.0f && std::fabs(repeatGain) > 1.0f)
        repeatGain = std::copysign(1.0f, repeatGain);
    for (int i = 0; i < frames && repeatsLeft > 0; ++i) {
        if (playPosition >= sliceLength)
            playPosition = 0;  // a slice shortened since it was recorded
        left[i] += repeatGain * sl[playPosition];
        right[i] += repeatGain * sr[playPosition];
        if (++playPosition >= sliceLength) {
            playPosition = 0;
            --repeatsLeft;
            // A feedback beyond 1 makes each pass louder; many passes would reach infinity.
            // A pass that died away stays silent whatever the feedback (0 x inf), and one
            // that falls below the normal floats is silent already: it plays no subnormal
            // gain (each pass would cost many times its time).
            const float g = repeatGain * feedback;
            repeatGain = g != g || std::fabs(g) < FLT_MIN ? 0.0f : qlloop::bounded(g);
        }
    }
    qlEffectHandOut(left, right, frames);
}
