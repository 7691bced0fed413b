/*
 * Builds one shared table of 128 curves with 129 points each. Every curve starts as a diagonal;
 * the lower 64 are bent below it, and the upper 64 are one minus their mirror partners, 127 from 0
 * and 64 from 63. The getter gives null until initSlopeTable has run, and deInitSlopeTable
 * invalidates pointers handed out earlier.
 */
#include "QLLib/foundation/QLSlopeTable.h"

#include <cmath>

namespace {

constexpr int kCurves = 128;
constexpr int kPoints = 129;

float** slopeTable = nullptr;

}  // namespace

void initSlopeTable()
{
    if (slopeTable)
        return;
    float** curves = new float*[kCurves];
    for (int c = 0; c < kCurves; ++c) {
        float* p = new float[kPoints];
        for (int k = 0; k < kPoints - 1; ++k)
            p[k] = static_cast<float>(k) * 0.0078125f;
        // The later loops stop before this last point, so it stays at 0.9921875 in every curve.
        p[kPoints - 1] = p[kPoints - 2];
        curves[c] = p;
    }

    // The lower half: a sine bump, scaled by a growing amount, taken off the diagonal.
    const float halfPi = 1.57079633f;
    float a = 0.707f;
    for (int c = 0; c < kCurves / 2; ++c) {
        // Raised before use, so a runs from about 0.718 in curve 0 to about 1.414 in curve 63.
        a += 0.011046875f;
        const float knee = std::fmaf(a, 0.7071f, 0.5f);
        float* p = curves[c];
        for (int k = 0; k < kPoints - 1; ++k) {
            const float x = static_cast<float>(k) * 0.0078125f;
            float arg;
            if (knee < x)
                arg = ((x - knee) * (1.0f / (1.0f - knee))) * halfPi + halfPi;
            else
                arg = ((1.0f / knee) * x) * halfPi;
            const float bump = static_cast<float>(static_cast<double>(a) * std::sin(static_cast<double>(arg)));
            float v = p[k] - bump;
            // At x = 0.5 in curve 0 the bump is about 0.505, so the point is held at 0.
            if (v < 0.0f)
                v = 0.0f;
            if (v > 1.0f)
                v = 1.0f;
            p[k] = v;
        }
    }

    // The upper half mirrors the lower one.
    for (int c = kCurves / 2; c < kCurves; ++c)
        for (int k = 0; k < kPoints - 1; ++k)
            curves[c][k] = 1.0f - curves[kCurves - 1 - c][k];

    slopeTable = curves;
}

void deInitSlopeTable()
{
    if (!slopeTable)
        return;
    // The rows go first, as their pointers live in the outer array.
    for (int c = 0; c < kCurves; ++c)
        delete[] slopeTable[c];
    delete[] slopeTable;
    slopeTable = nullptr;
}

float** getStandartSlopeTable() { return slopeTable; }
