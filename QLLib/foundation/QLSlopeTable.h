#pragma once
// The library's table of 128 transfer curves ("slopes"), each 129 points over
// x = k / 128 for k = 0..128. Curves 0..63 bend below the diagonal, from gentle
// (curve 0) to flat zero (curves 30..63); curves 64..127 mirror them above it
// (curve 64 mirrors 63, curve 127 mirrors 0). Point 128 of every curve is 0.9921875.
//
// The table is built when the library is loaded and released when it is unloaded;
// building and releasing allocate and are not for the audio thread. Reading is free.

// Builds the table if it does not exist; does nothing if it does.
void initSlopeTable();
// Frees the table; does nothing if it does not exist. Pointers obtained earlier from
// getStandartSlopeTable are invalid afterwards.
void deInitSlopeTable();
// The 128 curve pointers, or null while the table does not exist.
float** getStandartSlopeTable();
