#pragma once
// Puts the plug-in object into a state unlike a fresh one everywhere a saved state
// reaches (host parameters, step table and buttons, MIDI-learn lists, program name), so
// that the seeds hold every section of the state with real content.
#include <random>

#include "fuzz/FuzzPlugin.h"

namespace vyr2fuzz {

inline void editPlugin(QLZarOvodiv& z, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int id = 0; id < QLZarOvodiv::kNumParams; ++id)
        z.setParameter(id, unit(rng));
    for (int i = 0; i < 16; ++i)
        z.stepTable.setValue(i, 0, unit(rng));
    z.stepButtons.layers[0][3] = 1.0f;
    z.stepButtons.layers[0][9] = 1.0f;
    z.midiLearnMap[7].push_back({2, 0});
    z.midiLearnMap[7].push_back({6, 3});
    z.midiLearnMap[127].push_back({11, 1});
    z.pressureLearnMap.push_back({12, 5});
    z.programName = "Edited";
}

}  // namespace vyr2fuzz
