/*
 * Moves notes onto scales and turns note numbers into text. Everything rests on splitting a number
 * by 12 into an octave and a position within it. getScaledNote looks that position up in a scale
 * row, while the two display functions first pass their input through toNoteNumber and then use it
 * to pick a name.
 */
#include "QLLib/foundation/QLScales.h"

#include <cmath>
#include <cstdio>

namespace {

struct QLScaleRow {
    char name[18];
    int offsets[13];
};

constexpr int kNumScales = 34;

// Callers pass the row number, so inserting or reordering rows changes which scale they get.
// Offsets are semitones above the root; each row must start at 0 and ascend, because getScaledNote
// stops at the first offset that is too high.
constexpr QLScaleRow kScales[kNumScales] = {
    {"Chromatic", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    {"Major", {0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21}},
    {"Dorian", {0, 2, 3, 5, 7, 9, 10, 12, 14, 15, 17, 19, 21}},
    {"Phrygian", {0, 1, 3, 5, 7, 8, 10, 12, 13, 15, 17, 19, 21}},
    {"Lydian", {0, 2, 4, 6, 7, 9, 11, 12, 14, 16, 18, 19, 21}},
    {"Mixolydian", {0, 2, 4, 5, 7, 9, 10, 12, 14, 16, 17, 19, 21}},
    {"Aeolian", {0, 2, 3, 5, 7, 8, 10, 12, 14, 15, 17, 19, 20}},
    {"Locrian", {0, 1, 3, 5, 6, 8, 10, 12, 13, 15, 17, 18, 20}},
    {"General Bebop", {0, 2, 4, 5, 7, 8, 9, 11, 12, 14, 16, 17, 19}},
    {"Harmonic Minor", {0, 2, 3, 5, 7, 8, 11, 12, 14, 15, 17, 19, 20}},
    {"Melodic Minor", {0, 2, 3, 5, 7, 9, 11, 12, 14, 15, 17, 19, 21}},
    {"Major Pentatonic", {0, 2, 4, 7, 9, 12, 14, 16, 19, 21, 24, 26, 28}},
    {"Minor Pentatonic", {0, 3, 5, 7, 10, 12, 15, 17, 19, 22, 24, 27, 29}},
    {"Augmented", {0, 3, 4, 7, 8, 11, 12, 15, 16, 19, 20, 23, 24}},
    {"Blues", {0, 3, 5, 6, 7, 10, 12, 15, 17, 18, 19, 22, 24}},
    {"Diminished", {0, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}},
    {"JazzMinor", {0, 2, 3, 5, 7, 9, 11, 12, 14, 15, 17, 19, 21}},
    {"Whole Tone", {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24}},
    {"Bebop", {0, 1, 3, 5, 6, 7, 8, 10, 12, 13, 15, 17, 18}},
    {"Minor Bebop", {0, 2, 3, 4, 5, 7, 9, 10, 12, 14, 15, 16, 17}},
    {"Arabian", {0, 2, 4, 5, 6, 8, 10, 12, 14, 16, 17, 18, 20}},
    {"Balinese", {0, 1, 3, 7, 8, 12, 13, 15, 19, 20, 24, 25, 27}},
    {"Enigmatic", {0, 1, 4, 6, 8, 10, 11, 12, 13, 16, 18, 20, 22}},
    {"Gypsy", {0, 1, 4, 5, 7, 9, 10, 12, 13, 16, 17, 19, 21}},
    {"Hindu", {0, 2, 4, 5, 7, 8, 10, 12, 14, 16, 17, 19, 20}},
    {"Hngarian Minor", {0, 2, 3, 6, 7, 8, 11, 12, 14, 15, 18, 19, 20}},
    {"Hungarian Major", {0, 3, 4, 6, 7, 9, 10, 12, 15, 16, 18, 19, 21}},
    {"Japanese", {0, 1, 5, 7, 8, 12, 13, 17, 19, 20, 24, 25, 28}},
    {"Jewish", {0, 1, 4, 5, 7, 8, 10, 12, 13, 16, 17, 19, 20}},
    {"Neapolitan Major", {0, 1, 3, 5, 7, 9, 11, 12, 13, 15, 17, 19, 21}},
    {"Neapolitan Minor", {0, 1, 3, 5, 7, 8, 11, 12, 13, 15, 17, 19, 20}},
    {"Oriental", {0, 1, 3, 5, 6, 9, 10, 12, 13, 15, 17, 18, 21}},
    {"Persian", {0, 1, 4, 5, 6, 8, 11, 12, 13, 16, 17, 18, 20}},
    {"Spanish 8 tone", {0, 1, 3, 4, 5, 6, 8, 10, 12, 13, 15, 16, 17}},
};

constexpr const char* kNoteFormats[12] = {"C%d", "C#%d", "D%d", "D#%d", "E%d", "F%d",
                                          "F#%d", "G%d", "G#%d", "A%d", "A#%d", "B%d"};

constexpr const char* kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "H"};

// Enough for the longest result: the highest int note gives a nine-digit octave, so name, blank,
// octave and terminator take at most 13 bytes.
constexpr int kTextSize = 16;

// Float-to-int conversion is only defined inside int range; a note number outside
// 0..INT_MAX has no name.
bool toNoteNumber(float v, int& n)
{
    // Written as a negated comparison so that NaN is refused too. Values between -1 and 0 pass and
    // truncate to note 0. The upper limit is 2^31, the first float beyond int range.
    if (!(v > -1.0f) || v >= 2147483648.0f)
        return false;
    n = static_cast<int>(v);
    return true;
}

}  // namespace

const char* getScaleName(int scale) { return kScales[scale].name; }

unsigned int getScaledNote(unsigned int note, int scale)
{
    const int* offsets = kScales[scale].offsets;
    const int pitchClass = static_cast<int>(note % 12);
    int degree = 0;
    // For note 66 in Major the position is 6: offsets 0, 2, 4 and 5 are accepted, 7 ends the loop,
    // and the result is 60 + 5 = 65. The position is at most 11, so offsets from 12 up are never
    // taken.
    for (int i = 0; i < 13 && offsets[i] <= pitchClass; ++i)
        degree = offsets[i];
    return (note / 12) * 12 + static_cast<unsigned int>(degree);
}

void converttonotes(float v, char* out)
{
    int n;
    if (!toNoteNumber(v, n)) {
        std::snprintf(out, kTextSize, "Err");
        return;
    }
    // Note 61 gives 61 % 12 = 1 and 37 / 12 = 3, so "C#3". Division truncates towards zero, so
    // notes 13 to 23 show octave 0, as 24 to 35 do.
    std::snprintf(out, kTextSize, kNoteFormats[n % 12], (n - 24) / 12);
}

void valtonote(int v, char* out)
{
    int n;
    // For v = 2 this is 254.5, truncated to 254: 254 % 12 = 2 and 230 / 12 = 19 give "D 19".
    if (!toNoteNumber(std::fmaf(static_cast<float>(v), 127.0f, 0.5f), n)) {
        std::snprintf(out, kTextSize, "Err");
        return;
    }
    std::snprintf(out, kTextSize, "%s %d", kNoteNames[n % 12], (n - 24) / 12);
}
