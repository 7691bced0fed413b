// A program of another project: the direct filter's band-pass over a tone in its band, its
// level after the first tenth of a second printed. It exits 1 unless every sample is a number
// and that level lies where the band puts it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "QLLib/filters/QLDirectFilter.h"
#include "QLLib/foundation/QLMemoryManager.h"
#include "QLLib/foundation/QLSystemInfo.h"

int main()
{
    QLMemoryManager memory;
    QLSystemInfo info(16, &memory, nullptr);
    info.controlPeriod = 16.0f;
    info.controlPeriodInt = 16;
    info.invControlPeriod = 1.0f / 16.0f;
    info.setSampleRate(48000.0f);
    QLDirectFilter direct(info);
    direct.prepare(1, 0.3f, 0.5f);

    std::vector<float> left(24000), right(24000);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = 0.5f * std::sin(6.2831853f * 1000.0f * (float)i / 48000.0f);
    for (size_t at = 0; at < left.size(); at += 16)
        direct.blockprocessWet(&left[at], &right[at], 16, 1, 0.3f, 0.5f);
    float peak = 0.0f;
    for (size_t i = 0; i < left.size(); ++i) {
        if (!std::isfinite(left[i]) || !std::isfinite(right[i]))
            return 1;
        if (i >= 4800)
            peak = std::max(peak, std::max(std::fabs(left[i]), std::fabs(right[i])));
    }
    std::printf("peak after 0.1 s %.4f\n", peak);
    return peak > 0.05f && peak < 2.0f ? 0 : 1;
}
