// The direct filter's band-pass loads of bench_lib_filters as a plain loop of 400 blocks of
// 512 frames of noise of 0.5, for counting their instructions under callgrind (the same count
// whatever else the machine does), in this tree or, compiled against its headers and
// libraries, in another:
//
//   valgrind --tool=callgrind bench_direct_moved_loops LOAD CALL[,CALL] [RATE [alike|apart]]
//
// LOAD: both (BM_DirectMovedEachPeriod: Cutoff 0.5 + 0.3 sin and Resonance 0.8 and 0.6 in
// turn, each period), resonance (BM_DirectResonanceMovedEachPeriod: Resonance 0.5 + 0.5 sin
// each period, Cutoff 0.5), low (BM_DirectLowCutoffsMovedEachPeriod: Cutoff 0.01 + 0.01 sin,
// 20 to 33 Hz, all of it among the lowest cutoffs, whose pairs run in double precision, from
// 44.1 kHz up and none of it at 22.05 kHz, and Resonance 0.8 and 0.6 in turn, each period) or
// zero (BM_DirectCutoffZeroHeld: Cutoff 0 and Resonance 0.8 held). CALL: the frames of each
// call, the values moved at each call that starts a control period (16 frames); or two
// lengths played in turn (1,2), so that the calls of a debt's payment change length, the
// values moved at the first call that starts in each period.
// RATE: in Hz, 44100 unless given. alike (the default) feeds both channels the same noise, as
// the loads were first counted; apart feeds each its own, as bench_lib_filters does.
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
    const char* loads[] = {"both", "resonance", "low", "zero"};
    int load = -1;
    for (int k = 0; argc >= 3 && k < 4; ++k)
        if (std::strcmp(argv[1], loads[k]) == 0)
            load = k;
    int calls[2] = {0, 0};
    if (argc >= 3) {
        char* end = nullptr;
        calls[0] = calls[1] = (int)std::strtol(argv[2], &end, 10);
        if (*end == ',')
            calls[1] = (int)std::strtol(end + 1, &end, 10);
        if (*end != '\0')
            calls[0] = 0;
    }
    const float rate = argc >= 4 ? (float)std::atof(argv[3]) : 44100.0f;
    const bool apart = argc >= 5 && std::strcmp(argv[4], "apart") == 0;
    if (argc < 3 || argc > 5 || load < 0 || calls[0] < 1 || calls[1] < 1 || !(rate >= 8000.0f && rate <= 384000.0f) ||
        (argc == 5 && !apart && std::strcmp(argv[4], "alike") != 0)) {
        std::fprintf(stderr, "usage: %s both|resonance|low|zero CALL[,CALL] [RATE [alike|apart]]\n", argv[0]);
        return 2;
    }
    QLMemoryManager memory;
    QLSystemInfo info(16, &memory, nullptr);
    info.controlPeriod = 16.0f;
    info.controlPeriodInt = 16;
    info.invControlPeriod = 1.0f / 16.0f;
    info.setSampleRate(rate);
    QLDirectFilter fx(info);
    const int block = 512, period = 16;
    float cutoff = load >= 2 ? (load == 2 ? 0.01f : 0.0f) : 0.5f, res = 0.8f;
    fx.prepare(1, cutoff, res);
    std::vector<float> l(block), r(block);
    uint32_t seed = 1u;
    int periods = 0;
    double sum = 0.0;
    const auto move = [&]() {
        ++periods;
        const float turn = std::sin((float)(periods % 4096) * (6.2831853f / 4096.0f));
        if (load == 0 || load == 2) {
            cutoff = load == 0 ? 0.5f + 0.3f * turn : 0.01f + 0.01f * turn;
            res = periods % 2 ? 0.8f : 0.6f;
        } else if (load == 1) {
            res = 0.5f + 0.5f * turn;
        }
    };
    for (int b = 0; b < 400; ++b) {
        for (int i = 0; i < block; ++i) {
            seed = seed * 1664525u + 1013904223u;
            l[(size_t)i] = r[(size_t)i] = ((float)(seed >> 8) / 8388608.0f - 1.0f) * 0.5f;
            if (apart)
                r[(size_t)i] = ((float)((seed * 2654435761u) >> 8) / 8388608.0f - 1.0f) * 0.5f;
        }
        if (calls[0] == calls[1]) {
            const int call = calls[0];
            for (int at = 0; at < block; at += call) {
                if (at % period == 0)
                    move();
                const int n = call < block - at ? call : block - at;
                fx.blockprocessWet(l.data() + at, r.data() + at, n, 1, cutoff, res);
            }
        } else {
            for (int at = 0, which = 0, last = -1; at < block; which ^= 1) {
                if (at / period != last) {
                    last = at / period;
                    move();
                }
                const int n = calls[which] < block - at ? calls[which] : block - at;
                fx.blockprocessWet(l.data() + at, r.data() + at, n, 1, cutoff, res);
                at += n;
            }
        }
        sum += l[0];
    }
    std::printf("%g\n", sum);
    return 0;
}
