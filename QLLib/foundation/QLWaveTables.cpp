#include "QLLib/foundation/QLWaveTables.h"

namespace {

constexpr int kPoints = 1024;
constexpr int kTableSize = kPoints + 1;
constexpr int kNumTables = 6;
constexpr unsigned int kFirstAliasTable = 4;

struct WaveBlock {
    float t[kNumTables][kTableSize];
};

// The six cycles: saw, sine, square, tri, square alias, saw alias.
constexpr WaveBlock kWaves = {{
#include "QLLib/foundation/QLWaveTableData.inc"
}};

// Steps for linear interpolation. The alias tables were drawn as one-shot edges, so
// their last step runs down to silence rather than round to the first point.
constexpr WaveBlock makeSteps(const WaveBlock& w)
{
    WaveBlock s{};
    for (unsigned int i = 0; i < kNumTables; ++i) {
        for (int k = 0; k < kPoints; ++k)
            s.t[i][k] = w.t[i][k + 1] - w.t[i][k];
        if (i >= kFirstAliasTable)
            s.t[i][kPoints - 1] = -w.t[i][kPoints - 1];
        s.t[i][kPoints] = s.t[i][0];
    }
    return s;
}

constexpr WaveBlock kSteps = makeSteps(kWaves);

constexpr char kTableNames[4][16] = {"saw", "sine", "square", "tri"};
constexpr float kWaveIntegrals[4] = {0.45050138f, 0.63661778f, 0.83637053f, 0.46326768f};

float pureSquare[kTableSize];
float pureSquareStep[kTableSize];

}  // namespace

const float (&sine)[1025] = kWaves.t[kSineTable];
const float (&sinestep)[1025] = kSteps.t[kSineTable];
const float (&tri)[1025] = kWaves.t[kTriTable];
const float (&tristep)[1025] = kSteps.t[kTriTable];

const float* getTable(unsigned int i) { return kWaves.t[i]; }
const float* getTableStep(unsigned int i) { return kSteps.t[i]; }

const char* getTableName(unsigned int i)
{
    return i < 4 ? kTableNames[i] : "empty";
}

float getWaveIntegral(eTableEnumeration t)
{
    // Only the four named tables have a level; anything else, negative values forced
    // into the enumeration included, gets none.
    const int i = static_cast<int>(t);
    return (i >= 0 && i <= 3) ? kWaveIntegrals[i] : 0.0f;
}

const float* getSawTable() { return kWaves.t[0]; }
const float* getSineTable() { return kWaves.t[1]; }
const float* getSquareTable() { return kWaves.t[2]; }
const float* getTriTable() { return kWaves.t[3]; }
const float* getSquareAliasTable() { return kWaves.t[4]; }
const float* getSawAliasTable() { return kWaves.t[5]; }

const float* getSawStep() { return kSteps.t[0]; }
const float* getSineStep() { return kSteps.t[1]; }
const float* getSquareStep() { return kSteps.t[2]; }
const float* getTriStep() { return kSteps.t[3]; }
const float* getSquareAliasStep() { return kSteps.t[4]; }
const float* getSawAliasStep() { return kSteps.t[5]; }

const float* getPureSquare() { return pureSquare; }
const float* getPureSquareStep() { return pureSquareStep; }

void initPureSquareTable()
{
    for (int k = 0; k < kPoints / 2; ++k)
        pureSquare[k] = 1.0f;
    for (int k = kPoints / 2; k < kPoints; ++k)
        pureSquare[k] = -1.0f;
    pureSquare[kPoints] = pureSquare[0];
    for (int k = 0; k < kPoints; ++k)
        pureSquareStep[k] = pureSquare[k + 1] - pureSquare[k];
}
