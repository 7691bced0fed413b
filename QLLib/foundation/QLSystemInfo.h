#pragma once
// The time base of a plug-in instance: tempo, sample rate, control rate and the
// per-sample constants derived from them, the note-frequency and pitch-ratio
// tables, scratch blocks of one control period, the MIDI state written by the
// instance's MIDI intake, and the registries its effects and data models use.
//
// The plug-in object owns one and hands it by reference to every effect, data
// model and view. Nothing in it is locked: the audio thread reads every field and
// writes the tempo fields (setBPM), the song position and the control counter;
// setBPM and setSampleRate allocate nothing. The constructor allocates.
#include <atomic>
#include <vector>

#include "QLLib/foundation/ChordAnalyse.h"

class QLMemoryManager;
class QLBPMChangeManager;
class QLInitInterface;

class QLSystemInfo {
public:
    struct NoteFrequency {
        float frequency;  // Hz
        float delta;      // to the next entry's frequency
    };
    struct PitchRatio {
        float ratio;
        float delta;  // to the next entry's ratio
    };

    static constexpr int kNumNoteFrequencies = 165;  // MIDI notes -36 to 128
    static constexpr int kNumPitchRatios = 257;      // -128 to +128 semitones
    static constexpr int kNumControllers = 128;

    // n is the length of the scratch blocks and of the note list (the plug-in
    // object passes its control period, 16).
    QLSystemInfo(int n, QLMemoryManager* memoryManager, QLBPMChangeManager* tempoListeners);
    virtual ~QLSystemInfo();
    QLSystemInfo(const QLSystemInfo&) = delete;
    QLSystemInfo& operator=(const QLSystemInfo&) = delete;

    virtual void init() {}

    // Takes sr and recomputes every derived field when 11050 <= sr <= 196000;
    // otherwise changes nothing.
    void setSampleRate(float sr);
    // Takes the tempo and recomputes the derived fields from the current rate.
    // The caller notifies the tempo listeners afterwards.
    void setBPM(double bpm);

    double bpm = 120.0;
    float samplesPerBeat = 22100.0f;  // sampleRate * 60 / bpm
    float controlPeriod = 200.0f;     // samples per control tick
    int controlPeriodInt = 200;
    int controlCounter = 0;
    float invControlPeriod = 0.005f;  // not derived: whoever sets controlPeriod sets it
    float sampleRate = 44100.0f;
    float blockSize = 0.0f;
    float songPosition = 0.0f;        // host song position in beats
    double songPositionExact = 0.0;
    float controlTicksPerBeat = 110.5f;
    int noteListCount = 1;
    float firstNote = 0.0f;
    float heldNoteCount = 0.0f;
    float midiProgram = 0.0f;
    float transportMark = 0.0f;
    float pitchBend = 0.0f;           // -1 .. +1
    float sampleRateRatio = 1.0f;     // sampleRate / 44100
    float kiloPerSampleRate = 1024.0f / 44100.0f;
    float invSampleRate = 1.0f / 44100.0f;
    float twoPerSampleRate = 2.0f / 44100.0f;
    float twoPiPerSampleRate = 6.2831855f / 44100.0f;
    float piPerSampleRate = 3.1415927f / 44100.0f;
    float controlPeriodSeconds = 200.0f / 44100.0f;
    float controlTicksPerMs = 0.2205f;
    float samplesPerMs = 44.1f;
    float sampleRatePerTwoPi = 7018.7334f;
    float invKiloSampleRate = 1024.0f / 44100.0f;
    float lastNote = 0.0f;
    float lastNoteFrequency = 0.0f;
    float lastVelocity = 0.0f;
    // Read by the knobs through the plug-in object: while it stands at 1.0 they draw
    // neither their overlay marker nor their name.
    float overlayGate = 1.0f;
    int* noteList = nullptr;          // n ints

    // Entry k is MIDI note k - 36. A value between entries i and i + 1 is
    // entry i + fraction * delta i.
    NoteFrequency noteFrequencies[kNumNoteFrequencies];
    float noteFrequenciesEnd = 0.0f;  // the zero word after the table
    // Entry j is the ratio for j - 128 semitones.
    PitchRatio pitchRatios[kNumPitchRatios];

    // 16-byte-aligned blocks of n floats, zeroed; null when their allocation failed.
    float* scratch[2] = {nullptr, nullptr};
    float* slotNote = nullptr;
    float* slotFrequency = nullptr;
    float* slotVelocity = nullptr;  // 0 marks a free slot

    float controllerValues[kNumControllers];  // value / 127 per controller number
    float channelPressure = 0.0f;

    QLMemoryManager* memoryManager;       // not owned
    QLBPMChangeManager* tempoListeners;   // not owned
    ChordAnalyse chordAnalyse;
    void* owner = nullptr;
    int instanceNumber = 0;               // time bases constructed before this one
    float randomizeLow = 0.0f;
    float randomizeHigh = 1.0f;
    std::vector<QLInitInterface*> initInterfaces;  // registered by the data models, not owned
    int hostFlag = 0;

    // Time bases constructed in this process; never decremented.
    static std::atomic<int> instanceCount;

private:
    void computeDerived();
};
