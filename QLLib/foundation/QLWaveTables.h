#pragma once
// The library's constant single-cycle wavetables with their step tables, the pure
// square that the library fills at initialisation, and the level constants of the
// four named shapes.
//
// Every table holds 1025 floats: one cycle of 1024 points and a guard point at 1024,
// so that a linear lookup may read entry k + 1 for any k in 0..1023:
//     x = phase * 1024, k = trunc(x) & 1023, value = table[k] + (x - trunc(x)) * step[k].
// Step k is table[k + 1] - table[k]; step 1024 repeats step 0. The two alias tables
// differ at step 1023, which runs down to 0 instead of to the guard point.
//
// All getters are lock-free and allocation-free; the audio thread may use them.

enum eTableEnumeration {
    kSawTable = 0,
    kSineTable = 1,
    kSquareTable = 2,
    kTriTable = 3
};

// Wavetable and step table i (0 saw, 1 sine, 2 square, 3 tri, 4 square alias,
// 5 saw alias). i must be 0..5; it is not checked.
const float* getTable(unsigned int i);
const float* getTableStep(unsigned int i);

// "saw", "sine", "square", "tri" for 0..3, "empty" for anything above.
const char* getTableName(unsigned int i);

// Level of a named table, close to the mean absolute value of its cycle; 0.0 for any
// value outside the four named tables.
float getWaveIntegral(eTableEnumeration t);

const float* getSawTable();
const float* getSineTable();
const float* getSquareTable();
const float* getTriTable();
const float* getSquareAliasTable();
const float* getSawAliasTable();

const float* getSawStep();
const float* getSineStep();
const float* getSquareStep();
const float* getTriStep();
const float* getSquareAliasStep();
const float* getSawAliasStep();

// The constant sine and triangle read directly by some effects.
extern const float (&sine)[1025];
extern const float (&sinestep)[1025];
extern const float (&tri)[1025];
extern const float (&tristep)[1025];

// The pure square (+1.0 for points 0..511, -1.0 for 512..1023) and its step table,
// both zero until the library's initialisation fills them.
const float* getPureSquare();
const float* getPureSquareStep();

// Fills the pure square and its step table. The library's initialisation calls it on
// every initialisation; it writes the same values each time. Step 1024 stays 0.
void initPureSquareTable();
