// Seeded draws of the direct filter's band-pass (mode 1) with its values moving, each row's
// peak printed, for setting one tree's output beside another's (the program compiles against
// any tree whose QLDirectFilter has the same entry points; bench/band_draws_compare.py reads
// the lists and judges each row against the bound):
//
//   bench_band_draws SEED COUNT [--held] [--row N]
//
// prints one line a row: "index peak held description"; held (with --held) is the loudest of
// the settings the row visits (a grid of five cutoffs over its range, each of its resonances)
// each held over the same input for as long, else 0; --row plays row N of the seed alone. The
// kinds of row, drawn in turn:
//   0  a slow sine of Cutoff at the lowest settings (0..0.15, or in Hz from the least the
//      class takes) with Resonance in stays and bursts (two values, a stay of 0.05 to 1 s,
//      then flips every 1 to 4 control periods for 0.05 to 0.5 s), over a tone of 5 to 9 kHz,
//      noise or an impulse train;
//   1  Cutoff held at the lowest settings, Resonance swept between two values and back at a
//      player's pace (0.3 to 2 s a way) or flipped every 1 to 400 frames, over a 55 Hz tone, a
//      tone of 100 Hz to 10 kHz, noise or an impulse train;
//   2  Cutoff held low, Resonance toggled between two values one frame after each impulse of
//      a train (every 200 to 8,000 frames);
//   3  Cutoff and Resonance each jumped anywhere in 0..1 (the ends exact) every 1 to 64
//      periods, or swept together at a player's pace, over a tone, noise or impulses.
// The rates 22.05, 44.1, 48, 96 and 192 kHz; calls of 1, 3 or 16 frames, or random lengths of
// 1 to 64, a clock before every call; tones, noise and impulses of 0.5, 0.5 and 1; 3 s each.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BandDraws.h"

using banddraws::Dice;
using banddraws::Row;

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SEED COUNT [--held]\n", argv[0]);
        return 2;
    }
    Dice d{(uint32_t)std::strtoul(argv[1], nullptr, 10)};
    const int count = std::atoi(argv[2]);
    bool held = false;
    int only = -1;
    for (int a = 3; a < argc; ++a) {
        if (std::strcmp(argv[a], "--held") == 0)
            held = true;
        else if (std::strcmp(argv[a], "--row") == 0 && a + 1 < argc)
            only = std::atoi(argv[++a]);
    }
    for (int i = 0; i < count; ++i) {
        const Row r = banddraws::draw(d, i);
        if (only >= 0 && i != only)
            continue;
        std::printf("%d %.9g %.9g %s\n", i, banddraws::play(r), held ? banddraws::heldOf(r) : 0.0, banddraws::describe(r).c_str());
        std::fflush(stdout);
    }
    return 0;
}
