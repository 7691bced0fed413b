// Chord detection, chord fitting, scales and note names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QLLib/foundation/ChordAnalyse.h"
#include "QLLib/foundation/QLChordNames.h"
#include "QLLib/foundation/QLScales.h"

namespace {

// Roots are pitch classes 0 to 11. Chord codes index the name table that the ToneTablesAndNames
// test checks, where 11 is the "?" for a set that matches no pattern.
TEST(ChordAnalyse, NamesChordAndRootOfHeldPitchClasses)
{
    struct Case {
        std::vector<unsigned int> notes;
        unsigned int root, chord;
        const char* rootName;
        const char* chordName;
    };
    // Each note counts only modulo 12, and the intervals are measured from the lowest pitch class,
    // not from the lowest key held. For 62, 66, 69, 71 the classes are 2, 6, 9, 11, which lie 0,
    // 4, 7, 9 above D. That shape has its root 9 above the lowest class, so 2 + 9 = 11, "H". An
    // unmatched set still reports its lowest class as the root.
    const Case cases[] = {
        {{64, 55, 72}, 0, 0, "C", "Dur"},            // C major from any octaves
        {{48, 51, 54, 57}, 0, 3, "C", "Min-"},       // diminished
        {{60, 62}, 0, 11, "C", "?"},                 // no such pattern: root on the lowest
        {{62}, 2, 0, "D", "Dur"},                    // a single note
        {{57, 60, 64}, 9, 1, "A", "Moll"},           // A minor, lowest pitch class C: 0,4,9
        {{52, 55, 59, 60}, 0, 4, "C", "Maj"},        // E G B C
        {{60, 63, 67, 68}, 8, 4, "G#", "Maj"},       // 0,3,7,8
        {{60, 63, 67, 70}, 0, 5, "C", "Min"},
        {{60, 64, 67, 71}, 0, 4, "C", "Maj"},
        {{60, 64, 68}, 0, 2, "C", "Dur+"},
        {{59, 62, 67}, 7, 0, "G", "Dur"},            // G/B: 2,7,11 -> lowest D: 0,5,9
        {{62, 66, 69, 71}, 11, 5, "H", "Min"},       // 2,6,9,11 -> lowest D: 0,4,7,9
        {{62, 65, 69, 71}, 2, 11, "D", "?"},         // 2,5,9,11 -> 0,3,7,9 is not named
        {{61, 65, 68, 72}, 1, 4, "C#", "Maj"},       // 0,1,5,8 above C
        {{60, 65, 68}, 5, 1, "F", "Moll"},           // 0,5,8
        {{60, 63, 68}, 8, 0, "G#", "Dur"},           // 0,3,8
        {{60, 63, 65, 68}, 5, 5, "F", "Min"},        // 0,3,5,8
        {{60, 65, 69}, 5, 0, "F", "Dur"},            // 0,5,9
        {{60, 62, 65, 69}, 2, 5, "D", "Min"},        // 0,2,5,9
        {{60, 64, 65, 69}, 5, 4, "F", "Maj"},        // 0,4,5,9
        {{60, 63}, 0, 1, "C", "Moll"},
        {{60, 64}, 0, 0, "C", "Dur"},
        {{60, 63, 67}, 0, 1, "C", "Moll"},
    };
    for (const Case& c : cases) {
        // A fresh analyser for each case, since held pitch classes add up from call to call.
        ChordAnalyse a;
        for (unsigned int n : c.notes)
            a.addnote(n);
        EXPECT_EQ(a.root, c.root) << c.rootName << " " << c.chordName;
        EXPECT_EQ(a.chord, c.chord) << c.rootName << " " << c.chordName;
        // The float copies must follow the integers after each analysis.
        EXPECT_EQ(a.rootValue, static_cast<float>(c.root));
        EXPECT_EQ(a.chordValue, static_cast<float>(c.chord));
        EXPECT_STREQ(a.getScale(), c.rootName);
        EXPECT_STREQ(a.getChord(), c.chordName);
    }
}

TEST(ChordAnalyse, RemovingNotesReanalysesAndTheLastResets)
{
    ChordAnalyse a;
    // Nothing held is root 12 and chord 11, one past the last real root and the "?" entry, so both
    // name getters stay in range and return "?".
    EXPECT_EQ(a.root, 12);
    EXPECT_EQ(a.chord, 11);
    EXPECT_EQ(a.rootValue, 12.0f);
    EXPECT_EQ(a.chordValue, 11.0f);

    a.addnote(60);
    a.addnote(64);
    a.addnote(67);
    // The same four classes are also the tones of chord 8 on C (0, 4, 7, 9). The analyser settles
    // on the seventh chord rooted on A.
    a.addnote(69);  // 0,4,7,9: A minor seventh
    EXPECT_STREQ(a.getScale(), "A");
    EXPECT_STREQ(a.getChord(), "Min");
    a.removenote(69 + 12);  // any octave releases the pitch class
    EXPECT_STREQ(a.getScale(), "C");
    EXPECT_STREQ(a.getChord(), "Dur");
    a.removenote(60);
    a.removenote(64);
    EXPECT_STREQ(a.getChord(), "Dur");  // a single G
    EXPECT_STREQ(a.getScale(), "G");
    a.removenote(67);
    EXPECT_EQ(a.mask, 0);
    EXPECT_STREQ(a.getScale(), "?");
    EXPECT_STREQ(a.getChord(), "?");
    EXPECT_EQ(a.rootValue, 12.0f);
    EXPECT_EQ(a.chordValue, 11.0f);

    // A note is still held here, so reset() has to clear the mask itself and not only the results.
    a.addnote(60);
    a.reset();
    EXPECT_EQ(a.mask, 0);
    EXPECT_EQ(a.root, 12);
}

// The static fitToChord is given root and chord directly and needs no held notes.
// fitToChordIfPossible takes them from the analysis.
TEST(ChordAnalyse, FitsNotesOntoChordTones)
{
    struct Case {
        unsigned int note, root, chord, expected;
    };
    // The interval is (note - root) modulo 12, and the result is the start of the note's own
    // octave plus root plus the chosen tone. Note 8 on root 9 has interval 11, goes to tone 12,
    // and gives 0 + 9 + 12 = 21. The tone chosen is not simply the nearest: in chord 5 interval 8
    // goes up to 10 although 7 is closer. Halfway cases differ too: interval 2 goes down to 0 in
    // chord 0, while interval 5 goes up to 7 in chord 1.
    const Case cases[] = {
        {11, 9, 0, 9},    // interval 2 moves down to the root A
        {8, 9, 0, 21},    // interval 11 moves up to the next octave's root
        {61, 0, 0, 60},   {63, 0, 0, 64},  {66, 0, 0, 67},  {70, 0, 0, 72},
        {62, 0, 1, 63},   {65, 0, 1, 67},  {66, 0, 2, 64},  {67, 0, 2, 68},
        {65, 0, 3, 66},   {68, 0, 3, 69},  {69, 0, 4, 71},  {68, 0, 5, 70},
        {70, 0, 6, 70},   {71, 0, 6, 72},  {68, 0, 7, 71},  {68, 0, 8, 69},
        {69, 0, 9, 68},   {70, 0, 9, 72},  {64, 2, 4, 62},  {0, 11, 0, 11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChordAnalyse::fitToChord(c.note, c.root, c.chord), c.expected)
            << c.note << " root " << c.root << " chord " << c.chord;

    ChordAnalyse a;
    EXPECT_EQ(a.fitToChordIfPossible(61), 61u);  // nothing held
    a.addnote(60);
    // A root alone is not enough: with chord 11 there are no tones to fit to, so the note comes
    // back unchanged.
    a.addnote(62);                                // root C, no chord
    EXPECT_EQ(a.fitToChordIfPossible(61), 61u);
    a.removenote(62);
    a.addnote(64);
    a.addnote(67);                                // C major
    EXPECT_EQ(a.fitToChordIfPossible(61), 60u);
    EXPECT_EQ(a.fitToChordIfPossible(70), 72u);
}

TEST(ChordTables, ToneTablesAndNames)
{
    // Only codes 0 to 9 have tone rows. The name table is longer, with "k9" at 10 and "?" at 11,
    // so a valid name index is not always a valid tone index.
    EXPECT_EQ(getNumChords(), 10);
    // The first three rows are triads, filled up with the root an octave higher (12).
    const int tones[10][4] = {{0, 4, 7, 12}, {0, 3, 7, 12}, {0, 4, 8, 12}, {0, 3, 6, 9}, {0, 4, 7, 11},
                              {0, 3, 7, 10}, {0, 4, 7, 10}, {0, 3, 7, 11}, {0, 4, 7, 9}, {0, 3, 7, 8}};
    for (unsigned int c = 0; c < 10; ++c)
        for (unsigned int i = 0; i < 4; ++i) {
            EXPECT_EQ(getScaleOffsetUp(c, i), tones[c][i]) << c << " " << i;
            EXPECT_EQ(getScaleOffsetDown(c, i), tones[c][i]) << c << " " << i;
        }

    const char* chords[] = {"Dur", "Moll", "Dur+", "Min-", "Maj", "Min", "Maj7", "Min7", "k6Plus", "k6Minus", "k9", "?"};
    for (unsigned int i = 0; i < 12; ++i) {
        EXPECT_STREQ(getChordName(i), chords[i]);
        EXPECT_EQ(s_chord[i], chords[i]);
    }
    // Index 11 is "H" here, while converttonotes writes the same pitch class as "B".
    const char* roots[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "H", "?"};
    for (unsigned int i = 0; i < 13; ++i)
        EXPECT_EQ(s_scale[i], roots[i]);
}

TEST(Scales, NamesAndMovingNotesDown)
{
    struct Named {
        int scale;
        const char* name;
    };
    const Named names[] = {{0, "Chromatic"},       {1, "Major"},          {11, "Major Pentatonic"},
                           {16, "JazzMinor"},      {25, "Hngarian Minor"}, {26, "Hungarian Major"},
                           {33, "Spanish 8 tone"}};
    for (const Named& n : names)
        EXPECT_STREQ(getScaleName(n.scale), n.name);

    struct Case {
        unsigned int note;
        int scale;
        unsigned int expected;
    };
    // A note off the scale drops to the next degree below, however far that is: in scale 21, note
    // 6 falls to 3. Notes above 127 are not capped, as 130 shows.
    const Case cases[] = {
        {61, 1, 60},  {70, 11, 69}, {71, 1, 71},  {66, 1, 65},  {59, 0, 59},  {0, 5, 0},
        {11, 12, 10}, {4, 12, 3},   {130, 14, 130}, {127, 17, 126}, {6, 21, 3}, {14, 27, 13},
        {23, 33, 22}, {9, 13, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getScaledNote(c.note, c.scale), c.expected) << c.note << " scale " << c.scale;

    // Every degree of every scale is a fixed point: the rows are ascending.
    for (int s = 0; s < 34; ++s)
        for (unsigned int n = 0; n < 12; ++n) {
            // 60 is a multiple of 12, so n is the pitch class itself. The lower bound of 60 shows
            // that no scale drops a note into the octave below.
            const unsigned int m = getScaledNote(60 + n, s);
            EXPECT_LE(m, 60 + n);
            EXPECT_GE(m, 60u);
            EXPECT_EQ(getScaledNote(m, s), m) << s;
        }
}

TEST(NoteNames, NumbersToNamesWithOctave)
{
    struct Case {
        float v;
        const char* text;
    };
    // The value is truncated toward zero, then split into name (modulo 12) and octave (divided by
    // 12, minus 2): 126 is 10 * 12 + 6, "F#8". Truncation makes -0.5 a valid 0, while -1 is an
    // error. 3e9 is beyond a 32-bit int and gives "Err" as well.
    const Case notes[] = {
        {60.0f, "C3"},  {24.0f, "C0"},  {13.0f, "C#0"}, {23.0f, "B0"},   {12.0f, "C-1"}, {1.0f, "C#-1"},
        {0.0f, "C-2"},  {0.9f, "C-2"},  {-0.5f, "C-2"}, {-1.0f, "Err"},  {-12.0f, "Err"}, {63.0f, "D#3"},
        {126.0f, "F#8"}, {69.7f, "A3"}, {3e9f, "Err"},  {22.0f, "A#0"},
    };
    char text[32];
    for (const Case& c : notes) {
        converttonotes(c.v, text);
        EXPECT_STREQ(text, c.text) << c.v;
    }

    struct ValCase {
        int v;
        const char* text;
    };
    // The value is scaled by 127 before naming: 1 becomes 127 = 10 * 12 + 7, "G 8", and 2 becomes
    // 254 = 21 * 12 + 2, "D 19". For 20000000 the product would exceed a 32-bit int, so the result
    // is "Err". Unlike converttonotes, a space separates name and octave.
    const ValCase vals[] = {{0, "C -2"}, {1, "G 8"}, {2, "D 19"}, {-1, "Err"}, {20000000, "Err"}};
    for (const ValCase& c : vals) {
        valtonote(c.v, text);
        EXPECT_STREQ(text, c.text) << c.v;
    }
}

}  // namespace
