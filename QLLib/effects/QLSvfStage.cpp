/*
 * Enters a stage's states in the reset registry by address and removes them at destruction, so a
 * registry must outlive its stages.
 */
#include "QLLib/effects/QLSvfStage.h"

#include "QLLib/foundation/QLMemoryManager.h"
#include "QLLib/foundation/QLSystemInfo.h"

QLSvfStage::QLSvfStage(QLSystemInfo& info, Output out, double dampingIn)
    : damping(dampingIn), systemInfo(&info), memoryManager(info.memoryManager)
{
    // Any value other than kLow or kHigh selects band.
    output = out == kLow ? &low : out == kHigh ? &high : &band;
    if (!memoryManager)
        return;
    double* blocks[] = {&reserved, &low, &high, &band};
    int added = 0;
    try {
        for (double* b : blocks) {
            memoryManager->entries.push_back(QLMemoryManager::QLMemoryEntry{b, 8});
            ++added;
        }
    } catch (...) {
        // No destructor runs after a constructor throws, so entries are undone here: if the third
        // push fails, added is 2 and reserved and low are removed.
        for (int i = 0; i < added; ++i)
            memoryManager->removeResetMemory(blocks[i]);
        throw;
    }
}

QLSvfStage::~QLSvfStage()
{
    if (!memoryManager)
        return;
    memoryManager->removeResetMemory(&reserved);
    memoryManager->removeResetMemory(&low);
    memoryManager->removeResetMemory(&high);
    memoryManager->removeResetMemory(&band);
}
