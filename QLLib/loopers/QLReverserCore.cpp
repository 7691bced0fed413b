/*
 * Audio enters through processBlock, which cuts it into pieces that fit the ring; processPiece
 * writes a piece to the ring first, then reads slices back from it in reverse. While a slice runs,
 * a new length, fade or re-trigger is only stored by setParameter and internalprepare, and is
 * taken up at the next slice end. sizeRing sets ring length, indices and status together, and
 * nothing is recorded or played unless status is kStatusReady.
 */
#include "QLLib/loopers/QLReverserCore.h"

#include <cmath>
#include <cstring>

#include "QLLib/foundation/DefSyncListCreator.h"
#include "QLLib/foundation/QLMessageBox.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/loopers/QLLooperSupport.h"

QLReverserCore::QLReverserCore(int idIn, QLSystemInfo& info, QLPowerSyncList* list)
    : QLEffect(idIn, 4, info, list ? list : getDefaultPowerSyncListOneBeatNoP())
{
    setEffectName("Reverser");
    const char* names[] = {"Size", "XFade", "dec", "trig"};
    for (unsigned int i = 0; i < 4; ++i)
        setParamName(i, names[i]);
    sizeRing();
    addTempoListener(this);
}

QLReverserCore::~QLReverserCore()
{
    removeTempoListener(this);
    bufferRight.release();
    bufferLeft.release();
}

void QLReverserCore::sizeRing()
{
    // Four whole beats: the samples per beat are truncated before the multiplication.
    const float spb = systemInfo->samplesPerBeat;
    // An unusable tempo keeps an existing ring and its status, so playing goes on at the old size.
    if (!std::isfinite(spb) || !(spb > 0.0f)) {
        if (!bufferLeft.getData())
            status = kStatusNoBuffer;  // never had a ring
        return;
    }
    status = kStatusRebuilding;
    const uint64_t b = 4ull * qlTruncUnsigned(spb) + 1ull;
    if (!qlloop::growKeep(bufferLeft, b) || !qlloop::growKeep(bufferRight, b)) {
        status = kStatusAllocFailed;
        return;
    }
    // The length changes only after both channels have grown; the indices and the slice are then
    // brought inside a ring that may have become shorter.
    ringLength = (unsigned int)(b - 1);
    if (writeIndex >= ringLength)
        writeIndex = 0;
    if (readPosition >= ringLength)
        readPosition = 0;
    if (sliceLength > ringLength)
        sliceLength = ringLength > 0 ? ringLength : 1;
    status = ringLength == 0 ? kStatusNoBuffer : kStatusReady;
}

void QLReverserCore::update(bool)
{
    sizeRing();
}

void QLReverserCore::onBPMChange()
{
    // The order matters: setParameter limits the slice to ringLength, which update has to renew
    // first.
    update(true);
    setParameter(0, values[0]);
}

float QLReverserCore::decayStepFor(float amount) const
{
    if (amount >= 0.99f)
        return 0.0f;
    // The gain falls from 1 to 0 in amount x 1500 ms: with amount 0.5 and 48 samples per ms the
    // step is -1/36000. From 0.99 up the gain holds instead.
    return -1.0f / (amount * systemInfo->samplesPerMs * 1500.0f);
}

void QLReverserCore::setParameter(unsigned int index, float v)
{
    if (index >= 4) {
        MBREAKT("unknown parameter called in QLReverserX");
        return;
    }
    // NaN differs from every value, itself included, so it would pass the change test below as a
    // trigger.
    if (index == 3 && v != v)
        return;
    if (index != 3)
        v = qlloop::givenOrDefault(*this, index, v);
    values[index] = v;
    switch (index) {
    case 0: {
        const QLSyncList* list = qlloop::syncList(*this);
        uint32_t len = 0;
        // Without a usable length the old slice stays; values[0] already holds the request, so the
        // next tempo change tries it again.
        if (!qlloop::entrySamples(*this, list, qlloop::entryDown(list, v), len))
            break;
        // A slice lies within the ring and holds at least one sample.
        if (len > ringLength)
            len = ringLength;
        if (len == 0)
            len = 1;
        if (len != sliceLength) {
            nextSliceLength = len;
            lengthChanged = 1;
        }
        break;
    }
    case 1:
        xfade = v;
        break;
    case 2:
        // Maps 0, 0.5 and 1 to 0.03, 0.515 and 1, which keeps the divisor in decayStepFor above
        // zero for values within 0..1.
        decayAmount = (float)((double)v * 0.97 + (double)0.03f);
        decayStep = decayStepFor(decayAmount);
        break;
    case 3:
        if (v == lastTrig)
            break;
        lastTrig = v;
        if (v == 0.0f)
            unprepare();
        else
            internalprepare();
        break;
    }
}

bool QLReverserCore::internalprepare()
{
    if (active)
        decayRestart = 1;
    else
        start();
    return true;
}

void QLReverserCore::start()
{
    lengthChanged = 0;
    // The reader starts just behind the writer and runs backwards, so a start plays what was
    // recorded before it. With Second set, this position is replaced at the end of the silent
    // slice.
    readPosition = writeIndex == 0 ? (ringLength > 0 ? ringLength - 1 : 0) : writeIndex - 1;
    decayGain = 1.0f;
    sliceXFade = xfade;
    active = 1;
    slicePos = 0;
    decayStep = decayStepFor(decayAmount);
    decayRestart = 0;
    sliceLength = nextSliceLength;
    waitFirstSlice = 1;
}

void QLReverserCore::setdrywet(float f)
{
    wetGain = qlloop::mixOr(f, qlloop::kBaseMix);
}

void QLReverserCore::clock()
{
    rampTo(wetLevel, wetStep, wetGain, systemInfo->invControlPeriod);
}

void QLReverserCore::nullbuffer()
{
    bufferLeft.clear();
    bufferRight.clear();
}

void QLReverserCore::reset()
{
    // Leaves active, slicePos and the decay alone: a running slice goes on over the emptied ring.
    nullbuffer();
    wetLevel = 0.0f;
    wetStep = 0.0f;
    writeIndex = 0;
    readPosition = 0;
}

void QLReverserCore::getParameterValueString(unsigned int index, float v, char* text)
{
    if (index == 0) {
        qlloop::sizeText(*this, v, text);
    } else if (index == 1) {
        std::snprintf(text, kQLEffectTextSize, "%3.2f %%", (double)(v * 100.0f));
    }
}

void QLReverserCore::fillParamMenu(unsigned int index, std::vector<std::string>& items) const
{
    qlloop::sizeMenu(*this, index, items);
}

float QLReverserCore::getNumSteps(unsigned int index) const
{
    return qlloop::sizeSteps(*this, index);
}

void QLReverserCore::recordAlwaysBuffer(float* left, float* right, int n)
{
    if (n <= 0 || ringLength == 0)
        return;
    const unsigned int count = (unsigned int)n;
    // With a ring of 1000 and writeIndex 990, 16 frames split into 10 at the end and 6 at the
    // start. A block that ends exactly at the ring's end leaves writeIndex equal to ringLength;
    // the next call then finds no room and writes from the start.
    const unsigned int room = ringLength - (writeIndex < ringLength ? writeIndex : ringLength);
    const unsigned int first = count < room ? count : room;
    std::memcpy(bufferLeft.getData() + writeIndex, left, first * sizeof(float));
    std::memcpy(bufferRight.getData() + writeIndex, right, first * sizeof(float));
    writeIndex += first;
    if (count > first) {
        const unsigned int rest = count - first;
        std::memcpy(bufferLeft.getData(), left + first, rest * sizeof(float));
        std::memcpy(bufferRight.getData(), right + first, rest * sizeof(float));
        writeIndex = rest;
    }
}

template <bool Second>
void QLReverserCore::processBlock(float* left, float* right, int n)
{
    qlEffectTakeInput(left, right, n);
    if (status != kStatusReady || ringLength == 0 || n < 0)
        return;
    // The ring takes at most ringLength frames a call: a longer block goes in pieces of
    // one control period, as the owner would have handed them over.
    const int period = systemInfo->controlPeriodInt > 0 ? systemInfo->controlPeriodInt : 16;
    const int limit = (unsigned int)n > ringLength ? (period < (int)ringLength ? period : (int)ringLength) : n;
    int done = 0;
    do {
        const int piece = n - done > limit ? limit : n - done;
        processPiece<Second>(left + done, right + done, piece);
        done += piece;
    } while (done < n);
}

template <bool Second>
void QLReverserCore::processPiece(float* left, float* right, int n)
{
    // Recording comes before the active test, so that a later start finds past audio, and before
    // applyDry works on the same arrays.
    recordAlwaysBuffer(left, right, n);
    if (!active)
        return;
    qlloop::MixRamp mix = qlloop::mixRamp(wetLevel, wetStep, n);
    if (n == 0)
        return;
    qlloop::applyDry(mix, left, right, n);
    // A slice gain that left the floats would stay so: it starts again at full level.
    if (!std::isfinite(decayGain))
        decayGain = 1.0f;

    // The window of the slice in force at the block's start holds for the whole block.
    const float L = (float)sliceLength;
    const float fadeLen = L * sliceXFade * 0.5f;
    // For L = 1000 and a fade of 0.2, fadeLen is 100: the gain rises over samples 0 to 100 and
    // falls from 900 on.
    const unsigned int fadeOutStart = (unsigned int)qlTruncUnsigned(L - fadeLen);
    const unsigned int fadeInEnd = (unsigned int)qlTruncUnsigned(fadeLen);
    const float r = 1.0f / fadeLen;
    const float* bl = bufferLeft.getData();
    const float* br = bufferRight.getData();
    const unsigned int N = ringLength;
    float w = mix.wet;

    for (int i = 0; i < n; ++i) {
        const unsigned int m = (unsigned int)(n - i);
        if (--readPosition >= N)
            readPosition = N - 1;
        const unsigned int k = slicePos;
        if (!(Second && waitFirstSlice)) {
            w += mix.wetStep;
            float shape = 1.0f;
            if (k > fadeOutStart)
                shape = 1.0f - (float)(k - fadeOutStart) * r;
            else if (k < fadeInEnd)
                shape = (float)k * r;
            // A slice started inside this block may run past the old window: keep 0..1.
            if (!(shape >= 0.0f))
                shape = 0.0f;
            else if (shape > 1.0f)
                shape = 1.0f;
            const float g = w * shape * decayGain;
            left[i] += g * bl[readPosition];
            right[i] += g * br[readPosition];
        }
        slicePos = k + 1;
        if (slicePos >= sliceLength) {
            slicePos = 0;
            if (lengthChanged || (Second && waitFirstSlice)) {
                sliceLength = nextSliceLength;
                // The whole piece is already in the ring, so writeIndex minus the m frames left is
                // the place of the current frame: with writeIndex 100, n = 16 and i = 5 that is
                // 89. The next slice reads backwards from there.
                long long p = (long long)writeIndex - (long long)m;
                while (p < 0)
                    p += N;
                readPosition = (unsigned int)p;
                lengthChanged = 0;
            } else {
                // The reader has gone back one slice, so two slices forward is one slice past its
                // last start: from 1000 with length 400 it reaches 600, then jumps to 1400 and
                // reads back to 1000.
                readPosition = (unsigned int)(((unsigned long long)readPosition + 2ull * sliceLength) % N);
            }
            if (Second) {
                waitFirstSlice = 0;
                decayGain = 1.0f;
            } else {
                if (decayRestart)
                    decayGain = 1.0f;
                decayRestart = 0;
            }
            sliceXFade = xfade;
        }
        decayGain += decayStep;
        if (decayGain < 0.0f)
            decayGain = 0.0f;
    }
    qlEffectHandOut(left, right, n);
}


// The template body is visible only here, so both forms must be instantiated for the classes that
// call them from other source files.
template void QLReverserCore::processBlock<false>(float*, float*, int);
template void QLReverserCore::processBlock<true>(float*, float*, int);
