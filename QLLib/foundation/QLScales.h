#pragma once
// The 34 named scales, moving notes down onto a scale, and note names with octave
// for value displays. No allocation, no locks.

// Name of scale row scale (0..33, not checked).
const char* getScaleName(int scale);

// Moves note down onto scale row scale (0..33, not checked): (note / 12) * 12 plus the
// highest scale degree that is not above note mod 12.
unsigned int getScaledNote(unsigned int note, int scale);

// Writes the name and octave of note number trunc(v): "C3" for 60, "C0" for 24,
// "C#0" for 13, "C-2" for 0. A negative note, or one beyond int range, writes "Err".
// At most 16 bytes are written.
void converttonotes(float v, char* out);

// Writes the name, a blank and the octave of note number trunc(v * 127 + 0.5), with
// "H" for the note B: "C -2" for 0, "G 8" for 1. A negative note, or one beyond int
// range, writes "Err". The caller provides at least 16 bytes.
void valtonote(int v, char* out);
