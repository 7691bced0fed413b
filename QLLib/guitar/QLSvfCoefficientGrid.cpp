/*
 * Turns a row and a column coordinate into a filter's frequency coefficient and damping by
 * blending four neighbouring cells of two constant grids. The constructor copies both grids into
 * value-and-delta tables; setRow keeps the row's offset and weights, and lookup joins them with a
 * column and stores both results. setRow has to run first: the row weights start at 0, which would
 * make both results 0. A new row shows in the results only after the next lookup.
 */
#include "QLLib/guitar/QLSvfCoefficientGrid.h"

#include "QLLib/foundation/QLConvert.h"

// Column 0 is 0 in every row, so a lookup at coordinate 0 gives a frequency coefficient of 0.
const float QLSvfCoefficientGrid::kFrequencyValues[QLAmpCoefTable::kEntries] = {
    0.0f, 0.066284f, 0.125427f, 0.178981f, 0.228065f, 0.273515f, 0.31597f, 0.355935f, 0.393812f, 0.429932f, 0.464569f,
    0.0f, 0.126438f, 0.241295f, 0.346611f, 0.444058f, 0.535025f, 0.620671f, 0.701977f, 0.779788f, 0.854838f, 0.927782f,
    0.0f, 0.163039f, 0.313113f, 0.451931f, 0.581113f, 0.702143f, 0.816347f, 0.924899f, 1.02883f, 1.12906f, 1.22638f,
    0.0f, 0.191187f, 0.369067f, 0.534705f, 0.689368f, 0.834355f, 0.970899f, 1.10011f, 1.22292f, 1.34011f, 1.45222f,
    0.0f, 0.214647f, 0.416183f, 0.604836f, 0.781283f, 0.946391f, 1.10104f, 1.24599f, 1.3818f, 1.50873f, 1.62666f,
    0.0f, 0.235041f, 0.457496f, 0.666604f, 0.86224f, 1.0446f, 1.21395f, 1.37044f, 1.51397f, 1.64399f, 1.75947f,
    0.0f, 0.253243f, 0.494639f, 0.722313f, 0.935134f, 1.13239f, 1.31349f, 1.47776f, 1.62419f, 1.75136f, 1.83095f,
    0.0f, 0.269781f, 0.528606f, 0.773365f, 1.00173f, 1.21184f, 1.40205f, 1.57065f, 1.7157f, 1.83488f, 1.85273f,
    0.0f, 0.285005f, 0.560052f, 0.820688f, 1.06319f, 1.28434f, 1.48124f, 1.65106f, 1.79095f, 1.8713f, 1.8713f,
    0.0f, 0.299159f, 0.589437f, 0.86493f, 1.12033f, 1.35087f, 1.55223f, 1.72046f, 1.85199f, 1.88742f, 1.88742f,
    0.0f, 0.312422f, 0.617098f, 0.906569f, 1.17376f, 1.41216f, 1.61593f, 1.78009f, 1.90061f, 1.90163f, 1.90163f,
};

// Damping falls from each row to the next in every column, so a higher row rings longer.
const float QLSvfCoefficientGrid::kDampingValues[QLAmpCoefTable::kEntries] = {
    3.72695f, 3.50913f, 3.31597f, 3.14797f, 2.99968f, 2.86713f, 2.74736f, 2.63811f, 2.53763f, 2.44451f, 2.35764f,
    1.58194f, 1.5045f, 1.42924f, 1.3585f, 1.29157f, 1.2278f, 1.16659f, 1.10743f, 1.04983f, 0.993356f, 0.937582f,
    1.01237f, 0.968832f, 0.923551f, 0.877784f, 0.831739f, 0.785457f, 0.738864f, 0.6918f, 0.644041f, 0.59531f, 0.545276f,
    0.714533f, 0.684964f, 0.654597f, 0.621689f, 0.586718f, 0.549952f, 0.511499f, 0.471339f, 0.429348f, 0.38532f, 0.338973f,
    0.516692f, 0.499962f, 0.478721f, 0.454108f, 0.42664f, 0.396649f, 0.364312f, 0.329682f, 0.292708f, 0.253263f, 0.211158f,
    0.377156f, 0.36611f, 0.35109f, 0.332529f, 0.310889f, 0.286496f, 0.259553f, 0.230161f, 0.198347f, 0.164083f, 0.127319f,
    0.269839f, 0.262909f, 0.25243f, 0.238657f, 0.221961f, 0.202627f, 0.180863f, 0.15681f, 0.130566f, 0.10221f, 0.080207f,
    0.183811f, 0.179857f, 0.172857f, 0.163098f, 0.150849f, 0.136341f, 0.119768f, 0.101294f, 0.08107f, 0.059257f, 0.055323f,
    0.112874f, 0.110924f, 0.106691f, 0.100447f, 0.092364f, 0.082607f, 0.071336f, 0.058712f, 0.044899f, 0.034348f, 0.034348f,
    0.053226f, 0.052363f, 0.050395f, 0.047335f, 0.043262f, 0.038267f, 0.032451f, 0.025924f, 0.018808f, 0.016304f, 0.016304f,
    0.001716f, 0.001697f, 0.001634f, 0.001531f, 0.001391f, 0.001216f, 0.001012f, 0.000782f, 0.000534f, 0.000531f, 0.000531f,
};

void QLAmpCoefTable::fill(const float* values)
{
    for (int e = 0; e < kEntries; ++e) {
        entries[e].value = values[e];
        // The test stops the last entry from reading past the array. Deltas at a row's end join
        // unrelated cells (entry 10 of the frequency grid gets 0 - 0.464569), so a fractional
        // position there would blend two rows.
        entries[e].delta = e + 1 < kEntries ? values[e + 1] - values[e] : values[e];
    }
    count = kEntries;
}

// lookup passes whole positions, where the fraction is 0 and the stored value comes back
// unchanged.
float QLAmpCoefTable::at(float p) const
{
    uint32_t e = qlTruncUnsigned(p);
    if (e >= (uint32_t)kEntries)
        e = kEntries - 1;
    return entries[e].value + (p - (float)e) * entries[e].delta;
}

QLSvfCoefficientGrid::QLSvfCoefficientGrid()
{
    frequencyTable.fill(kFrequencyValues);
    dampingTable.fill(kDampingValues);
}

// y is not held to a range here: rows r and r + 1 both lie in the grid for y from 0 to just below
// 10.5.
void QLSvfCoefficientGrid::setRow(float y)
{
    // For y = 3.8, r is 3, the offset 33 and the fraction 0.8; for y = 3.2, r is 2 and the
    // fraction 1.2, which extends the line through rows 2 and 3.
    const int r = qlTruncInt(y - 0.5f);
    const float fy = y - (float)r;
    rowOffset = (float)(11 * r);
    rowFraction = fy;
    rowFractionComplement = 1.0f - fy;
}

void QLSvfCoefficientGrid::lookup(float c)
{
    if (c > 4.9f)
        c = 4.9f;
    // The negated test catches NaN, which fails every comparison, before the cast to int, where it
    // would be undefined.
    if (!(c >= 0.0f))  // also a coordinate that is not a number
        c = 0.0f;
    // At most 4 after the limit above, so the right-hand neighbour never crosses a row's end.
    const int i = (int)(c - 0.5f);
    const float fx = c - (float)i;
    const float p00 = (float)i + rowOffset;
    const float p01 = p00 + 1.0f;
    const float p10 = p00 + 11.0f;
    const float p11 = p00 + 12.0f;
    const float fxInv = 1.0f - fx;
    // The four weights sum to 1, though some turn negative when a fraction passes 1. With y = 3.8
    // and c = 2.7, cells 35, 36, 46 and 47 weigh 0.06, 0.14, 0.24 and 0.56.
    const float w00 = fxInv * rowFractionComplement;
    const float w01 = fx * rowFractionComplement;
    const float w10 = fxInv * rowFraction;
    const float w11 = fx * rowFraction;
    frequencyCoefficient = (w11 * frequencyTable.at(p11) + w10 * frequencyTable.at(p10)) +
                           (w01 * frequencyTable.at(p01) + w00 * frequencyTable.at(p00));
    damping = (w11 * dampingTable.at(p11) + w10 * dampingTable.at(p10)) +
              (w01 * dampingTable.at(p01) + w00 * dampingTable.at(p00));
}
