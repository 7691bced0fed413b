#pragma once
// The chord and root name tables that the chord detector reports from. They are
// process-wide objects built when the library is loaded (before any plug-in
// instance), only read afterwards, and released when it is unloaded.
#include <string>

// The 12 chord names: "Dur", "Moll", "Dur+", "Min-", "Maj", "Min", "Maj7", "Min7",
// "k6Plus", "k6Minus", "k9" and "?" (no chord).
class QLChordNameTable {
public:
    static constexpr int kCount = 12;
    QLChordNameTable();
    const std::string& operator[](unsigned int i) const { return names[i]; }

    std::string names[kCount];
};

// The 13 root names by pitch class: "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#",
// "A", "A#", "H" and "?" (no root).
class QLScaleNameTable {
public:
    static constexpr int kCount = 13;
    QLScaleNameTable();
    const std::string& operator[](unsigned int i) const { return names[i]; }

    std::string names[kCount];
};

// The process-wide tables, reached through references so that whoever owns the
// load-time objects decides where and in which order they are built.
extern QLChordNameTable& s_chord;
extern QLScaleNameTable& s_scale;

// Chord name i (0..11, not checked).
const char* getChordName(unsigned int i);
