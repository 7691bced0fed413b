#pragma once
// One shape-table section: the frequency coefficient A and the damping coefficient B
// of a state-variable stage, interpolated bilinearly from the plug-in's two 11 x 11
// tables by a normalised frequency (column) and a resonance level (row). The section
// keeps the column and row quantities it was computed from, so the cutoff and the
// resonance halves can be recomputed apart.
//
// The column and row rules truncate x - 0.5 toward zero, so below 1.5 the index stays
// 0 and the fraction runs past 1: the interpolation then extrapolates along the line
// through the two corner columns (rows). That is the filter's tuning; keep it.
//
// The tables belong to this plug-in (the library's filter has its own). Pure arithmetic:
// no allocation, no lock, no library call.
#include <array>

struct QLZarShapeSection {
    // 121 (value, difference) pairs in row-major order, then the closing pair (0, 0).
    static constexpr int kPairs = 122;
    static const std::array<float, 2 * kPairs> shapeTableA;
    static const std::array<float, 2 * kPairs> shapeTableB;
    // read() of each table at each integral position n (value + 0 x difference).
    static const std::array<float, kPairs> shapeAtA;
    static const std::array<float, kPairs> shapeAtB;
    // The second pair, plain values (121 each, row-major): equal to A and B except A2 at
    // row 3 column 3 and B2 at row 1 column 0. The envelope follower's band filter and the
    // Parabolic drive read it.
    static const std::array<float, 121> shapeTableA2;
    static const std::array<float, 121> shapeTableB2;

    // column
    float colIndex = 0.0f;  // i, integral
    float colFrac = 0.0f;   // fx
    float colInv = 0.0f;    // 1 - fx
    // row
    float rowFrac = 0.0f;   // fy
    float rowBase = 0.0f;   // 11 * j
    float rowInv = 0.0f;    // 1 - fy
    // weights and outputs
    float w00 = 0.0f, w01 = 0.0f, w10 = 0.0f, w11 = 0.0f;
    float A = 0.0f;  // frequency coefficient
    float B = 0.0f;  // damping coefficient

    // Column position x (not limited) / limited to 0 .. 4.9 first.
    void setColumn(float x)
    {
        const float i = truncToward0(x - 0.5f);
        colIndex = i;
        colFrac = x - i;
        colInv = 1.0f - colFrac;
    }
    void setColumnClamped(float x)
    {
        if (x < 0.0f)
            x = 0.0f;
        if (x > 4.9f)
            x = 4.9f;
        setColumn(x);
    }
    // Row position y (10 x level, or 5 x level for the half-level sections).
    void setRow(float y)
    {
        const float j = truncToward0(y - 0.5f);
        rowFrac = y - j;
        rowBase = (float)(int)(j * 11.0f);
        rowInv = 1.0f - rowFrac;
    }
    void copyColumn(const QLZarShapeSection& s)
    {
        colIndex = s.colIndex;
        colFrac = s.colFrac;
        colInv = s.colInv;
    }
    void copyRow(const QLZarShapeSection& s)
    {
        rowFrac = s.rowFrac;
        rowBase = s.rowBase;
        rowInv = s.rowInv;
    }
    // Weights, corner reads and A, B from the current column and row fields.
    inline void interpolate();

    // A read of a table at an integral position p (pair p; positions past the last
    // pair read the closing pair).
    static inline float read(const float* table, float p);
    // Truncation toward zero, as an integral float.
    static float truncToward0(float v) { return (float)(int)v; }
    // Stage gain of a resonance level v: 0.5 / (2v + 1).
    static float gain(float v) { return 0.5f / ((v + v) + 1.0f); }
};

// Inline: the coefficient stages interpolate some thirty sections on every control tick
// while the cutoff or the resonance moves.
inline float QLZarShapeSection::read(const float* table, float p)
{
    // Positions only come from the row and column rules; those of very high unclamped
    // columns land on the closing pair, and nothing may read past it.
    int n = (int)p;
    if (n < 0)
        n = 0;
    if (n > kPairs - 1)
        n = kPairs - 1;
    return table[2 * n] + (p - (float)n) * table[2 * n + 1];
}

inline void QLZarShapeSection::interpolate()
{
    w00 = colInv * rowInv;
    w01 = colFrac * rowInv;
    w10 = colInv * rowFrac;
    w11 = colFrac * rowFrac;
    // The row base and the column index are integral, so while the four corners lie
    // inside the table each read is that of its integral position.
    const float p = rowBase + colIndex;
    if (p >= 0.0f && p <= (float)(kPairs - 1 - 12)) {
        const int n = (int)p;
        const float* a = shapeAtA.data() + n;
        const float* b = shapeAtB.data() + n;
        A = (w01 * a[1] + w00 * a[0]) + (w11 * a[12] + w10 * a[11]);
        B = (w01 * b[1] + w00 * b[0]) + (w11 * b[12] + w10 * b[11]);
        return;
    }
    const float* a = shapeTableA.data();
    const float* b = shapeTableB.data();
    A = (w01 * read(a, p + 1.0f) + w00 * read(a, p)) + (w11 * read(a, p + 12.0f) + w10 * read(a, p + 11.0f));
    B = (w01 * read(b, p + 1.0f) + w00 * read(b, p)) + (w11 * read(b, p + 12.0f) + w10 * read(b, p + 11.0f));
}
