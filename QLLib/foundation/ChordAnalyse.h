#pragma once
// Chord detector: follows the set of held pitch classes and names the chord and
// its root; moves notes onto the tones of a chord. The time base embeds one and the
// MIDI intake feeds it from the audio thread: nothing here allocates or locks.
#include <cstdint>

class ChordAnalyse {
public:
    static constexpr uint8_t kNoRoot = 12;
    static constexpr uint8_t kNoChord = 11;

    ChordAnalyse();
    virtual ~ChordAnalyse() {}

    // Forgets every held note: no root, no chord.
    void reset();
    void addnote(unsigned int note);
    void removenote(unsigned int note);
    // Recomputes root and chord from the held pitch classes.
    void analyze();

    // Name of the detected chord, "?" when none.
    const char* getChord() const;
    // Name of the detected root, "?" when none.
    const char* getScale() const;

    // (note / 12) * 12 + root + the chord tone that interval (note - root) mod 12 is
    // moved to; may lie in the next octave. root 0..11, chord 0..9.
    static unsigned int fitToChord(unsigned int note, unsigned int root, unsigned int chord);
    // fitToChord with the detected root and chord; the note unchanged while none is detected.
    unsigned int fitToChordIfPossible(unsigned int note) const;

    float rootValue;    // root as a float, 12.0 = none; mirrors root
    float chordValue;   // chord index as a float, 11.0 = none; mirrors chord
    uint16_t mask;      // bit n set while pitch class n is held
    uint8_t root;       // 0..11, 12 = none
    uint8_t chord;      // 0..10, 11 = none
};

// Number of chord types with tone tables (10).
int getNumChords();
// Tone i (0..3) of chord type chord (0..9) in semitones above the root; neither index
// is checked. The two functions answer from the same table.
int getScaleOffsetUp(unsigned int chord, unsigned int i);
int getScaleOffsetDown(unsigned int chord, unsigned int i);
