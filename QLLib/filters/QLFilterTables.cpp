/*
 * Holds the two shape tables as whole numbers, expands them into float pairs of value and delta,
 * and reads them at fractional positions. A reading is made in two halves: a column position and a
 * row position each become a lower index and a weight, and the reader then blends four entries of
 * both tables with the same four weights. The halves depend on nothing but their own position, so
 * a caller may keep one while the other moves.
 */
#include "QLLib/filters/QLFilterTables.h"

namespace {

// The tables in hundred-thousandths: every value and every delta is a five-decimal number.
constexpr int kFrequencyTable[kFilterTableEntries] = {
    0, 28179, 50392, 67389, 79907, 88669, 94379, 97723, 99363, 99928, 100000,
    0, 26786, 48407, 65359, 78162, 87363, 93532, 97267, 99182, 99893, 100000,
    0, 26856, 48734, 65972, 78975, 88224, 94279, 97777, 99423, 99942, 100000,
    0, 27649, 50324, 68198, 81531, 90772, 96477, 99359, 100275, 100181, 100000,
    0, 28623, 52349, 71124, 85073, 94503, 99930, 102091, 101969, 100790, 100000,
    0, 29479, 54314, 74218, 89103, 99094, 104567, 106171, 104890, 102123, 100000,
    0, 30096, 56004, 77212, 93399, 104458, 110525, 112022, 109724, 104906, 100000,
    0, 30477, 57404, 80089, 97993, 110753, 118205, 120407, 117679, 110642, 100000,
    0, 30704, 58651, 83036, 103154, 118417, 128356, 132609, 130851, 122458, 100000,
    0, 30915, 60000, 86424, 109408, 128234, 142234, 150739, 152901, 146875, 100000,
    0, 31287, 61803, 90798, 117557, 141421, 161803, 178201, 190211, 197538, 100000,
};

// Column 10 holds 100000 in every row of both tables, so from column position 10.5 up a reading
// gives f and q of about 1 whatever the row.
constexpr int kDampingTable[kFilterTableEntries] = {
    200000, 171821, 149608, 132611, 120093, 111331, 105621, 102277, 100637, 100072, 100000,
    191489, 167581, 148093, 132643, 120819, 112193, 106314, 102696, 100814, 100107, 100000,
    170715, 153100, 138353, 126343, 116909, 109870, 105009, 102033, 100550, 100057, 100000,
    145825, 134133, 124241, 116103, 109683, 104942, 101810, 100140, 99642, 99816, 100000,
    121543, 114522, 108660, 103954, 100412, 98060, 96907, 96905, 97842, 99199, 100000,
    99227, 95591, 92780, 90798, 89680, 89479, 90257, 92044, 94731, 97850, 100000,
    78587, 77299, 76648, 76669, 77413, 78964, 81432, 84938, 89542, 95031, 100000,
    58928, 59101, 59814, 61116, 63087, 65844, 69558, 74466, 80887, 89204, 100000,
    39527, 40389, 41692, 43503, 45924, 49105, 53275, 58800, 66310, 77138, 100000,
    19920, 20720, 21803, 23231, 25094, 27533, 30773, 35206, 41611, 52063, 100000,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100000,
};

constexpr float fromFiveDecimals(int n) { return (float)((double)n / 100000.0); }

constexpr std::array<FilterTableEntry, kFilterTableEntries> buildTable(const int (&t)[kFilterTableEntries])
{
    // The braces matter before C++20, where a constexpr function may not leave a local
    // uninitialized.
    std::array<FilterTableEntry, kFilterTableEntries> out{};
    for (int n = 0; n < kFilterTableEntries; ++n) {
        out[n].value = fromFiveDecimals(t[n]);
        // The delta is the exact five-decimal difference, not the difference of the floats.
        out[n].delta = n + 1 < kFilterTableEntries ? fromFiveDecimals(t[n + 1] - t[n]) : 1.0f;
    }
    return out;
}

// The cast is defined only within int's range, which the callers' limits ensure; -0.5 gives zero,
// so positions below 0.5 stay on the first entry.
inline float truncToward0(float x) { return (float)(int)x; }

}  // namespace

// The initializer is a constant expression, so the table is complete before any static constructor
// can read it.
const std::array<FilterTableEntry, kFilterTableEntries> _ftable88table = buildTable(kFrequencyTable);
const std::array<FilterTableEntry, kFilterTableEntries> _ftable222table = buildTable(kDampingTable);

const float* getFilterTable1() { return &_ftable88table[0].value; }
const float* getFilterTable2() { return &_ftable222table[0].value; }

FilterTableColumn filterTableColumn(float x)
{
    // Written as a negation so that NaN also becomes 0.
    if (!(x > 0.0f))
        x = 0.0f;
    if (x > 1.0e6f)
        x = 1.0e6f;
    FilterTableColumn c;
    c.floor = truncToward0(x - 0.5f);
    c.index = c.floor < 0.0f ? 0.0f : (c.floor > 10.0f ? 10.0f : c.floor);
    c.weight = c.floor >= 10.0f ? 0.0f : x - c.floor;
    return c;
}

FilterTableRow filterTableRow(float y)
{
    if (!(y > 0.0f))
        y = 0.0f;
    if (y > 10.0f)
        y = 10.0f;
    FilterTableRow r;
    // At y = 10 this is 9 with weight 1, so row 10 is reached only as the upper row.
    r.floor = truncToward0(y - 0.5f);
    r.offset = truncToward0(r.floor * 11.0f);
    r.weight = y - r.floor;
    return r;
}

FilterTableReading readFilterTables(const FilterTableEntry* freq, const FilterTableEntry* damp,
                                    const FilterTableColumn& column, const FilterTableRow& row)
{
    const int c00 = (int)(column.index + row.offset);
    const int c01 = c00 + 1;
    // The largest c00 is 10 + 99 = 109, so c00 + 12 would be 121, one past the end; its weight is
    // 0 there.
    const int c10 = clampFilterTableIndex(c00 + 11);
    const int c11 = clampFilterTableIndex(c00 + 12);
    const float cw = column.weight, rw = row.weight;
    const float w00 = (1.0f - cw) * (1.0f - rw);
    const float w01 = cw * (1.0f - rw);
    const float w10 = (1.0f - cw) * rw;
    const float w11 = cw * rw;
    FilterTableReading out;
    // QLVYRClassic::readLowerHalf groups its sum the same way; regrouping could change the last
    // bits.
    out.f = (w00 * freq[c00].value + w01 * freq[c01].value) + (w10 * freq[c10].value + w11 * freq[c11].value);
    out.q = (w00 * damp[c00].value + w01 * damp[c01].value) + (w10 * damp[c10].value + w11 * damp[c11].value);
    return out;
}

// For x = 3.2, y = 0, columns 2 and 3 of row 0 weigh -0.2 and 1.2: f = -0.2 * 0.50392 + 1.2 *
// 0.67389, about 0.7079.
FilterTableReading readFilterTables(float x, float y)
{
    return readFilterTables(_ftable88table.data(), _ftable222table.data(), filterTableColumn(x), filterTableRow(y));
}
