// The loads of bench_lib_filters' BM_DirectMovedEachPeriod (mode 1) and
// BM_DirectResonanceMovedEachPeriod as a plain loop of 400 blocks of 512 frames at 44.1 kHz,
// for counting their instructions under callgrind (the same count whatever else the machine
// does), in this tree or, compiled against its headers and libraries, in another:
//
//   valgrind --tool=callgrind bench_direct_moved_loops both|resonance CALL
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "QLLib/filters/QLDirectFilter.h"
#include "QLLib/foundation/QLMemoryManager.h"
#include "QLLib/foundation/QLSystemInfo.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s both|resonance CALL\n", argv[0]);
        return 2;
    }
    const bool both = std::strcmp(argv[1], "both") == 0;
    const int call = std::atoi(argv[2]);
    if (call < 1)
        return 2;
    QLMemoryManager memory;
    QLSystemInfo info(16, &memory, nullptr);
    info.controlPeriod = 16.0f;
    info.controlPeriodInt = 16;
    info.invControlPeriod = 1.0f / 16.0f;
    info.setSampleRate(44100.0f);
    QLDirectFilter fx(info);
    const int block = 512, period = 16;
    fx.prepare(1, 0.5f, 0.8f);
    std::vector<float> l(block), r(block);
    uint32_t seed = 1u;
    int periods = 0;
    float cutoff = 0.5f, res = 0.8f;
    double sum = 0.0;
    for (int b = 0; b < 400; ++b) {
        for (int i = 0; i < block; ++i) {
            seed = seed * 1664525u + 1013904223u;
            l[(size_t)i] = r[(size_t)i] = ((float)(seed >> 8) / 8388608.0f - 1.0f) * 0.5f;
        }
        for (int at = 0; at < block; at += call) {
            if (at % period == 0) {
                ++periods;
                if (both) {
                    cutoff = 0.5f + 0.3f * std::sin((float)(periods % 4096) * (6.2831853f / 4096.0f));
                    res = periods % 2 ? 0.8f : 0.6f;
                } else {
                    res = 0.5f + 0.5f * std::sin((float)(periods % 4096) * (6.2831853f / 4096.0f));
                }
            }
            const int n = call < block - at ? call : block - at;
            fx.blockprocessWet(l.data() + at, r.data() + at, n, 1, cutoff, res);
        }
        sum += l[0];
    }
    std::printf("%g\n", sum);
    return 0;
}
