/*
 * Fills both name tables at construction; getChordName returns a pointer into the chord table's
 * own string, not a copy.
 */
#include "QLLib/foundation/QLChordNames.h"

QLChordNameTable::QLChordNameTable()
    : names{"Dur", "Moll", "Dur+", "Min-", "Maj", "Min", "Maj7", "Min7", "k6Plus", "k6Minus", "k9", "?"}
{
}

QLScaleNameTable::QLScaleNameTable()
    : names{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "H", "?"}
{
}

const char* getChordName(unsigned int i) { return s_chord[i].c_str(); }
