#pragma once
// The coefficient grid of a Chamberlin state-variable filter: one control coordinate
// becomes the frequency coefficient F (band += F x high; low += F x band) and the
// damping D (high = input - D x band - low), by bilinear reading of two fixed 11 x 11
// tables at a row position the owner fixes once. The envelope wahs smooth their
// envelope with it; the amp model reads the same tables through QLAmpCoefTable.
// A plain value member: no virtual calls, no heap memory, no lock.
#include <cstdint>

// 121 entries {value, delta} in row-major order (entry = 11 x row + column), then the
// entry count. An entry's delta is the next entry's value minus its own; the deltas run
// across row ends, and the last entry's delta is its own value.
struct QLAmpCoefTable {
    struct Entry {
        float value;
        float delta;
    };
    static constexpr int kEntries = 121;

    Entry entries[kEntries];
    int32_t count = kEntries;

    void fill(const float* values);
    // value[e] + (p - e) x delta[e] with e the whole part of p. Positions are whole
    // numbers inside the table by construction; one outside it reads the nearest end.
    float at(float p) const;
};

class QLSvfCoefficientGrid {
public:
    QLSvfCoefficientGrid();

    // Row position: row r = trunc(y - 0.5), fraction y - r.
    void setRow(float y);
    // Column coordinate c (held to 0..4.9): sets frequencyCoefficient and damping.
    void lookup(float c);

    float rowFraction = 0.0f;
    float rowOffset = 0.0f;
    float rowFractionComplement = 0.0f;
    QLAmpCoefTable frequencyTable;
    float frequencyCoefficient = 0.0f;
    QLAmpCoefTable dampingTable;
    float damping = 0.0f;

    // The values of the two grids, row 0 to 10, column 0 to 10.
    static const float kFrequencyValues[QLAmpCoefTable::kEntries];
    static const float kDampingValues[QLAmpCoefTable::kEntries];
};
