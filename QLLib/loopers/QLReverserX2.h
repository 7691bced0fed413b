#pragma once
// Slice reverser ("Reverser"): plays tempo-synchronised slices of its input backwards,
// one slice behind, over the dry signal. This form stays silent for one slice after a start, then plays the slice recorded since the
// trigger; its decay restarts at every slice end.
// Real time and status as QLReverserCore says.
#include "QLLib/loopers/QLReverserCore.h"

class QLReverserX2 : public QLReverserCore {
public:
    QLReverserX2(int id, QLSystemInfo& info, QLPowerSyncList* list);
    ~QLReverserX2() override = default;

    void blockprocess(float* left, float* right, int n) override;
};
