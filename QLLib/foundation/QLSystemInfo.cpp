/*
 * Builds the note-frequency and pitch-ratio tables and the zeroed blocks once, at construction,
 * then keeps the constants that depend on rate and tempo current. setSampleRate and setBPM each
 * store one input and run computeDerived, which recomputes the whole set from sampleRate, bpm and
 * controlPeriod. A direct write to controlPeriod therefore reaches the derived fields only when
 * one of the two setters next runs.
 */
#include "QLLib/foundation/QLSystemInfo.h"

#include <cmath>
#include <cstring>

#include "QLLib/foundation/QLAligned.h"

std::atomic<int> QLSystemInfo::instanceCount{0};

namespace {

float* zeroedFloatBlock(int n)
{
    float* block = QLAlocAlignedQLFloat(n);
    if (block)
        std::memset(block, 0, (size_t)n * sizeof(float));
    return block;
}

}  // namespace

QLSystemInfo::QLSystemInfo(int n, QLMemoryManager* memoryManagerIn, QLBPMChangeManager* tempoListenersIn)
    : memoryManager(memoryManagerIn), tempoListeners(tempoListenersIn)
{
    if (n < 0)
        n = 0;
    blockSize = (float)n;
    // fetch_add returns the count before the increment, so the first instance gets 0 and
    // concurrent constructions get different numbers.
    instanceNumber = instanceCount.fetch_add(1);

    noteList = new int[n]();

    scratch[0] = zeroedFloatBlock(n);
    scratch[1] = zeroedFloatBlock(n);
    slotNote = zeroedFloatBlock(n);
    slotFrequency = zeroedFloatBlock(n);
    slotVelocity = zeroedFloatBlock(n);

    for (float& c : controllerValues)
        c = 0.0f;

    // Built by repeated multiplication in single precision, so A (MIDI 69) is
    // 440.0022 Hz rather than exactly 440; the engines are tuned to these values.
    noteFrequencies[0].frequency = 1.02197504f;
    for (int k = 0; k + 1 < kNumNoteFrequencies; ++k)
        noteFrequencies[k + 1].frequency = noteFrequencies[k].frequency * 1.0594631f;
    // Deltas need the next entry's frequency, hence a second pass.
    for (int k = 0; k + 1 < kNumNoteFrequencies; ++k)
        noteFrequencies[k].delta = noteFrequencies[k + 1].frequency - noteFrequencies[k].frequency;
    const float last = noteFrequencies[kNumNoteFrequencies - 1].frequency;
    // The last entry has no successor, so its delta extrapolates one more semitone.
    noteFrequencies[kNumNoteFrequencies - 1].delta = last * 1.0594631f - last;
    noteFrequenciesEnd = 0.0f;

    pitchRatios[128].ratio = 1.0f;
    // Entry 140, for +12 semitones, comes out at about 2.0; its mirror, entry 116, at about 0.5.
    for (int i = 1; i <= 128; ++i)
        pitchRatios[128 + i].ratio = (float)std::pow(1.0594630943592953, (double)i);
    pitchRatios[127].ratio = 0.9438743f;
    for (int i = 2; i <= 128; ++i)
        pitchRatios[128 - i].ratio = (float)std::pow(0.9438743126816934, (double)i);
    for (int j = 0; j + 1 < kNumPitchRatios; ++j)
        pitchRatios[j].delta = pitchRatios[j + 1].ratio - pitchRatios[j].ratio;
    pitchRatios[kNumPitchRatios - 1].delta = 0.0f;

    // Also replaces the field initialisers: at 120 BPM samplesPerBeat becomes 44100 / 2 = 22050.
    setSampleRate(44100.0f);
}

QLSystemInfo::~QLSystemInfo()
{
    QLDeAlocAligned(scratch[0]);
    QLDeAlocAligned(scratch[1]);
    QLDeAlocAligned(slotNote);
    QLDeAlocAligned(slotFrequency);
    QLDeAlocAligned(slotVelocity);
    delete[] noteList;
}

void QLSystemInfo::setSampleRate(float sr)
{
    // Written as a negated range test so that NaN is rejected too.
    if (!(sr >= 11050.0f && sr <= 196000.0f))
        return;
    sampleRate = sr;
    computeDerived();
}

void QLSystemInfo::setBPM(double newBpm)
{
    bpm = newBpm;
    computeDerived();
}

void QLSystemInfo::computeDerived()
{
    const float sr = sampleRate;
    const float p = controlPeriod;
    samplesPerBeat = (float)(sr / (bpm * 0.016666666666666666));
    controlTicksPerBeat = samplesPerBeat / p;
    invSampleRate = 1.0f / sr;
    twoPerSampleRate = 2.0f / sr;
    twoPiPerSampleRate = 6.2831855f / sr;
    piPerSampleRate = 3.1415927f / sr;
    kiloPerSampleRate = invSampleRate * 1024.0f;
    invKiloSampleRate = 1024.0f / sr;
    controlPeriodSeconds = p * invSampleRate;
    controlTicksPerMs = (sr / p) * 0.001f;
    samplesPerMs = sr * 0.001f;
    sampleRatePerTwoPi = (float)(sr * 0.15915494309644432);
    sampleRateRatio = sr / 44100.0f;
}
