/*
 * Runs the shared core with Second true, so the first slice is silent.
 */
#include "QLLib/loopers/QLReverserX2.h"

QLReverserX2::QLReverserX2(int idIn, QLSystemInfo& info, QLPowerSyncList* list) : QLReverserCore(idIn, info, list) {}

void QLReverserX2::blockprocess(float* left, float* right, int n)
{
    processBlock<true>(left, right, n);
}
