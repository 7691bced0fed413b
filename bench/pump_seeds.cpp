// The band-pass under the automation that follows its output (LIMITS.md: Cutoffs 0 to 0.1 with
// Resonance 0, 0.5 or 1, a pick every 1 to 16 frames on a call each, 4 s over a 5 kHz tone or
// noise of 0.5), seed by seed: one line per seed with its peak. It uses only the direct
// filter's entry points, so that bench/pump_compare.sh builds it against another tree too and
// compares the two trees seed by seed.
//
//   bench_pump_seeds RATE tone|noise FIRST_SEED COUNT
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/limits/BandpassNow.h"

int main(int argc, char** argv)
{
    const float rate = argc == 5 ? std::strtof(argv[1], nullptr) : 0.0f;
    const bool noise = argc == 5 && std::strcmp(argv[2], "noise") == 0;
    const long first = argc == 5 ? std::strtol(argv[3], nullptr, 10) : -1;
    const long count = argc == 5 ? std::strtol(argv[4], nullptr, 10) : 0;
    if (argc != 5 || !(rate >= 8000.0f && rate <= 384000.0f) || (!noise && std::strcmp(argv[2], "tone") != 0) ||
        first < 0 || count < 1) {
        std::fprintf(stderr, "usage: bench_pump_seeds RATE tone|noise FIRST_SEED COUNT\n");
        return 2;
    }
    const std::vector<float> cutoffs = {0.0f, 0.02f, 0.04f, 0.07f, 0.1f}, resonances = {0.0f, 0.5f, 1.0f};
    for (long seed = first; seed < first + count; ++seed) {
        const bandnow::Pump p{rate, noise, cutoffs, resonances, 4.0f, (uint32_t)seed};
        std::vector<float> l = bandnow::pumpInput(p, 0), r = bandnow::pumpInput(p, 1);
        bandnow::playCalls(rate, l, r, bandnow::listed(bandnow::pumpCalls(p)));
        std::printf("%ld %.6g\n", seed, bandnow::loudestFrame(l, r).level);
        std::fflush(stdout);
    }
    return 0;
}
