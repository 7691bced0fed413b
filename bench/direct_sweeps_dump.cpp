// Writes the direct filter's renders of a player's moves (tests/QLLib/filters/DirectSweeps.h:
// sines, a walk and a jump of Cutoff and Resonance over noise, a tone, a low tone and DC, on
// calls of 1 to 15 frames, 0.3 s each) as raw 32-bit floats, both channels, one render after
// the other in the order the pinned hash takes them, for one mode at one rate:
//
//   bench_direct_sweeps_dump MODE RATE FILE
//
// The program compiles against any tree whose QLDirectFilter has the same entry points, so
// that bench/direct_sweeps_compare.sh can set one tree's renders beside another's.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/QLLib/filters/DirectSweeps.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s MODE RATE FILE\n", argv[0]);
        return 2;
    }
    const int mode = std::atoi(argv[1]);
    const float rate = (float)std::atof(argv[2]);
    FILE* f = std::fopen(argv[3], "wb");
    if (!f)
        return 1;
    for (int call = 1; call <= 15; ++call)
        for (int in = 0; in < directsweeps::kInputs; ++in) {
            std::vector<float> l, r;
            directsweeps::render(mode, rate, (directsweeps::Input)in,
                                 (directsweeps::Pattern)((call + in) % directsweeps::kPatterns), call, nullptr, &l, &r);
            std::fwrite(l.data(), sizeof(float), l.size(), f);
            std::fwrite(r.data(), sizeof(float), r.size(), f);
        }
    return std::fclose(f) == 0 ? 0 : 1;
}
