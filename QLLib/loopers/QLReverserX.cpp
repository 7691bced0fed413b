/*
 * Runs the shared core with Second false, so slices sound from the start.
 */
#include "QLLib/loopers/QLReverserX.h"

QLReverserX::QLReverserX(int idIn, QLSystemInfo& info, QLPowerSyncList* list) : QLReverserCore(idIn, info, list) {}

void QLReverserX::blockprocess(float* left, float* right, int n)
{
    processBlock<false>(left, right, n);
}
