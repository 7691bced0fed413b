#pragma once
// Slice reverser ("Reverser"): plays tempo-synchronised slices of its input backwards,
// one slice behind, over the dry signal. This form plays the slice that ends at the trigger at once, and restarts its decay only at the
// slice end after a re-trigger.
// Real time and status as QLReverserCore says.
#include "QLLib/loopers/QLReverserCore.h"

class QLReverserX : public QLReverserCore {
public:
    QLReverserX(int id, QLSystemInfo& info, QLPowerSyncList* list);
    ~QLReverserX() override = default;

    void blockprocess(float* left, float* right, int n) override;
};
