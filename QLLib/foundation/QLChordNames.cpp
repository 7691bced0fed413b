#include "QLLib/foundation/QLChordNames.h"

QLChordNameTable::QLChordNameTable()
    : names{"Dur", "Moll", "Dur+", "Min-", "Maj", "Min", "Maj7", "Min7", "k6Plus", "k6Minus", "k9", "?"}
{
}

QLScaleNameTable::QLScaleNameTable()
    : names{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "H", "?"}
{
}

namespace {

// Each table is built on first use, before anything can read it through its reference.
QLChordNameTable& chordNameTable()
{
    static QLChordNameTable table;
    return table;
}

QLScaleNameTable& scaleNameTable()
{
    static QLScaleNameTable table;
    return table;
}

}  // namespace

QLChordNameTable& s_chord = chordNameTable();
QLScaleNameTable& s_scale = scaleNameTable();

const char* getChordName(unsigned int i) { return s_chord[i].c_str(); }
