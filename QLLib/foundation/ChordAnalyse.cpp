/*
 * Keeps the held notes as a set of twelve pitch-class bits and turns that set into a root and a
 * chord index by table lookup. Adding or removing a note changes one bit and then looks the set up
 * afresh, or returns to the cleared state once no bit is left. The name getters and the note
 * fitting read that stored result.
 */
#include "QLLib/foundation/ChordAnalyse.h"

#include "QLLib/foundation/QLChordNames.h"

namespace {

// Rows are chord types in the same order as kChordFit; the three-tone chords fill the fourth place
// with the root an octave up.
constexpr int kChordTones[10][4] = {
    {0, 4, 7, 12}, {0, 3, 7, 12}, {0, 4, 8, 12}, {0, 3, 6, 9}, {0, 4, 7, 11},
    {0, 3, 7, 10}, {0, 4, 7, 10}, {0, 3, 7, 11}, {0, 4, 7, 9}, {0, 3, 7, 8},
};

// For each chord type, the chord tone every interval above the root is moved to.
constexpr unsigned int kChordFit[10][12] = {
    {0, 0, 0, 4, 4, 4, 7, 7, 7, 7, 12, 12},
    {0, 0, 3, 3, 3, 7, 7, 7, 7, 7, 12, 12},
    {0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12},
    {0, 0, 3, 3, 3, 6, 6, 6, 9, 9, 9, 12},
    {0, 0, 0, 4, 4, 4, 7, 7, 7, 11, 11, 11},
    {0, 0, 3, 3, 3, 7, 7, 7, 10, 10, 10, 12},
    {0, 0, 0, 4, 4, 4, 7, 7, 7, 10, 10, 12},
    {0, 0, 3, 3, 3, 7, 7, 7, 11, 11, 11, 12},
    {0, 0, 0, 4, 4, 4, 7, 7, 9, 9, 12, 12},
    {0, 0, 3, 3, 3, 7, 7, 7, 8, 8, 12, 12},
};

constexpr uint16_t bits(int a, int b = 0, int c = 0, int d = 0)
{
    return static_cast<uint16_t>((1u << a) | (1u << b) | (1u << c) | (1u << d));
}

// Held intervals above the lowest held pitch class -> root offset and chord index.
struct ChordPattern {
    uint16_t intervals;
    uint8_t rootOffset;
    uint8_t chord;
};

// Inversions need rows of their own because the mask is shifted, not rotated: C major gives {0, 4,
// 7}, but F major, whose lowest class is C, gives {0, 5, 9} with root offset 5.
constexpr ChordPattern kPatterns[] = {
    {bits(0), 0, 0},           {bits(0, 3), 0, 1},        {bits(0, 4), 0, 0},
    {bits(0, 3, 7), 0, 1},     {bits(0, 4, 7), 0, 0},     {bits(0, 3, 8), 8, 0},
    {bits(0, 4, 8), 0, 2},     {bits(0, 5, 8), 5, 1},     {bits(0, 1, 5, 8), 1, 4},
    {bits(0, 3, 5, 8), 5, 5},  {bits(0, 4, 9), 9, 1},     {bits(0, 5, 9), 5, 0},
    {bits(0, 2, 5, 9), 2, 5},  {bits(0, 4, 5, 9), 5, 4},  {bits(0, 3, 6, 9), 0, 3},
    {bits(0, 4, 7, 9), 9, 5},  {bits(0, 3, 7, 10), 0, 5}, {bits(0, 4, 7, 11), 0, 4},
    {bits(0, 3, 7, 8), 8, 4},
};

}  // namespace

ChordAnalyse::ChordAnalyse() { reset(); }

void ChordAnalyse::reset()
{
    mask = 0;
    root = kNoRoot;
    chord = kNoChord;
    rootValue = 12.0f;
    chordValue = 11.0f;
}

void ChordAnalyse::addnote(unsigned int note)
{
    mask = static_cast<uint16_t>(mask | (1u << (note % 12)));
    analyze();
}

void ChordAnalyse::removenote(unsigned int note)
{
    mask = static_cast<uint16_t>(mask & ~(1u << (note % 12)));
    if (mask == 0)
        reset();
    else
        analyze();
}

void ChordAnalyse::analyze()
{
    if (mask == 0) {
        reset();
        return;
    }
    unsigned int low = 0;
    // Ends because the mask is not zero here. Held A, C and E set bits 9, 0 and 4: low is 0, and
    // {0, 4, 9} gives root 9, chord 1.
    while (!(mask & (1u << low)))
        ++low;
    const uint16_t pattern = static_cast<uint16_t>(mask >> low);

    // A pattern without a name still puts the root on the lowest held note.
    unsigned int offset = 0;
    uint8_t found = kNoChord;
    for (const ChordPattern& p : kPatterns) {
        if (p.intervals == pattern) {
            offset = p.rootOffset;
            found = p.chord;
            break;
        }
    }
    root = static_cast<uint8_t>((low + offset) % 12);
    chord = found;
    rootValue = static_cast<float>(root);
    chordValue = static_cast<float>(chord);
}

const char* ChordAnalyse::getChord() const { return s_chord[chord].c_str(); }

const char* ChordAnalyse::getScale() const { return s_scale[root].c_str(); }

unsigned int ChordAnalyse::fitToChord(unsigned int note, unsigned int root, unsigned int chord)
{
    // Adding 12 first keeps the unsigned difference from wrapping when note is below root. Note
    // 60, root 9, chord 1: 63 % 12 = 3 is moved to tone 3, giving 60 + 9 + 3 = 72.
    return (note / 12) * 12 + root + kChordFit[chord][(note + 12 - root) % 12];
}

unsigned int ChordAnalyse::fitToChordIfPossible(unsigned int note) const
{
    // An unnamed pattern has a root but no chord, and kNoChord would index past the ten rows of
    // kChordFit.
    if (root == kNoRoot || chord == kNoChord)
        return note;
    return fitToChord(note, root, chord);
}

int getNumChords() { return 10; }

int getScaleOffsetUp(unsigned int chord, unsigned int i) { return kChordTones[chord][i]; }

int getScaleOffsetDown(unsigned int chord, unsigned int i) { return kChordTones[chord][i]; }
