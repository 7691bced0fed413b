#pragma once
// The library's two shape tables for Chamberlin state-variable stages (per sample:
// band += f * high; low += f * band; high = input - low - q * band): the frequency
// coefficient f and the damping q as functions of a tuning frequency (column) and a
// resonance amount (row). 11 rows by 11 columns, entry = 11 * row + column; column k
// stands for k * sampleRate / 20, row 0 is no resonance and row 10 the undamped stage.
// Each entry is a (value, delta) pair, delta leading to the next entry (across row ends;
// 1 after the last entry).
//
// The reading truncates (position - 0.5), so from position 0.5 upward the weight of the
// upper column (row) runs from 0.5 to just under 1.5: the reading extrapolates along the
// line through the two neighbours instead of interpolating. That is the filters' tuning.
//
// Constant data and pure arithmetic: no allocation, no lock, safe on the audio thread.
#include <array>

struct FilterTableEntry {
    float value;
    float delta;  // next value - this value
};

constexpr int kFilterTableColumns = 11;
constexpr int kFilterTableEntries = 121;

// Frequency coefficients and damping coefficients.
extern const std::array<FilterTableEntry, kFilterTableEntries> _ftable88table;
extern const std::array<FilterTableEntry, kFilterTableEntries> _ftable222table;

// The first float of each table (value 0, delta 0, value 1, ...); the same on every call.
const float* getFilterTable1();
const float* getFilterTable2();

// The column half of a reading at column position x: the lower column (0..10, whole) and
// the weight of the next one (0 from column 10 on). x is taken within 0..1e6 first, which
// changes no reading (from 10.5 on only column 10 is read) and keeps the truncation defined.
struct FilterTableColumn {
    float floor;   // truncation of (x - 0.5), unclamped
    float index;   // floor limited to 0..10
    float weight;  // x - floor, or 0 when floor >= 10
};
FilterTableColumn filterTableColumn(float x);

// The row half at row position y: the lower row's first entry (11 * row) and the weight
// of the next row. Rows are not clamped; y is taken within 0..10 first.
struct FilterTableRow {
    float floor;   // truncation of (y - 0.5)
    float offset;  // 11 * floor
    float weight;  // y - floor
};
FilterTableRow filterTableRow(float y);

struct FilterTableReading {
    float f;  // frequency coefficient
    float q;  // damping
};

// The bilinear reading of a table pair from its two halves: the four corners
// c, c + 1, c + 11 and c + 12 (c = index + offset; the last two limited to the table),
// each weighted by its axis weights or their complements, summed row by row.
FilterTableReading readFilterTables(const FilterTableEntry* freq, const FilterTableEntry* damp,
                                    const FilterTableColumn& column, const FilterTableRow& row);
// The same on the library tables at column position x and row position y.
FilterTableReading readFilterTables(float x, float y);

// Limits an index of the tables to 0..120.
inline int clampFilterTableIndex(int n)
{
    return n < 0 ? 0 : (n > kFilterTableEntries - 1 ? kFilterTableEntries - 1 : n);
}
