#pragma once
// Helpers of the delays' tests on top of the effects' ones: signals handed to numpy
// through raw float files, and the python judge that must be present.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "QLLib/delays/QLBitCrushTamo.h"
#include "QLLib/delays/QLBitCrushTamo2.h"
#include "QLLib/delays/QLChorusTamo.h"
#include "QLLib/delays/QLChorusTamo2.h"
#include "QLLib/delays/QLDelay16.h"
#include "QLLib/delays/QLDoubleDelay.h"
#include "QLLib/delays/QLFilterDelayTamo.h"
#include "QLLib/delays/QLFlangerTamo.h"
#include "QLLib/delays/QLLevelDelay.h"
#include "QLLib/delays/QLPitchDelay.h"
#include "QLLib/delays/QLReverseDelay.h"
#include "QLLib/delays/QLTonalDelay.h"
#include "QLLib/foundation/QLPowerSyncList.h"
#include "QLLib/foundation/QLSyncList.h"
#include "tests/QLLib/effects/EffectTestSupport.h"
#include "tests/support/TestSupport.h"

namespace delaytest {

// A sync list with a long and a short entry for the filter delay.
struct Lists {
    QLSyncList full{3};
    QLPowerSyncList power;
    Lists()
    {
        full.setEntry(0, 16.0, "4/1");
        full.setEntry(1, 1.0, "1/4");
        full.setEntry(2, 0.125, "1/32");
        power.createByFullSyncList(&full);
    }
};

// One effect of the family as a name and a factory, for tables over every class.
struct Maker {
    std::string name;
    std::function<QLEffect*(QLSystemInfo&)> make;
};

inline void PrintTo(const Maker& m, std::ostream* os)
{
    *os << m.name;
}

// Every delay and Tamo effect, the filter delay with and without its sync list.
inline std::vector<Maker> everyDelay()
{
    static Lists lists;
    return {
        {"Delay16", [](QLSystemInfo& i) { return new QLDelay16(1, i, nullptr); }},
        {"PitchDelay", [](QLSystemInfo& i) { return new QLPitchDelay(1, i, nullptr); }},
        {"DoubleDelay", [](QLSystemInfo& i) { return new QLDoubleDelay(1, i, nullptr); }},
        {"LevelDelay", [](QLSystemInfo& i) { return new QLLevelDelay(1, i, nullptr); }},
        {"TonalDelay", [](QLSystemInfo& i) { return new QLTonalDelay(1, i); }},
        {"ReverseDelay", [](QLSystemInfo& i) { return new QLReverseDelay(1, i); }},
        {"FilterDelay", [](QLSystemInfo& i) { return new QLFilterDelayTamo(1, i, nullptr); }},
        {"FilterDelaySynced", [](QLSystemInfo& i) { return new QLFilterDelayTamo(1, i, &lists.power); }},
        {"Flanger", [](QLSystemInfo& i) { return new QLFlangerTamo(1, i); }},
        {"Chorus", [](QLSystemInfo& i) { return new QLChorusTamo(1, i); }},
        {"Chorus2", [](QLSystemInfo& i) { return new QLChorusTamo2(1, i, nullptr); }},
        {"BitCrush", [](QLSystemInfo& i) { return new QLBitCrushTamo(1, i); }},
        {"BitCrush2", [](QLSystemInfo& i) { return new QLBitCrushTamo2(1, i); }},
    };
}

// Guards the slots of a line from `from` up to its capacity with NaN: a read there
// shows as non-finite output and a write as a slot that lost its NaN, in any build
// (the sanitizers cannot see them, since they lie inside the allocation).
inline void guardTail(QLDSPBuffer& line, unsigned int from)
{
    for (unsigned int i = from; i < line.getCapacity(); ++i)
        line.getData()[i] = NAN;
}

// How many guarded slots lost their NaN.
inline int tailWrites(QLDSPBuffer& line, unsigned int from)
{
    int n = 0;
    for (unsigned int i = from; i < line.getCapacity(); ++i)
        n += !std::isnan(line.getData()[i]);
    return n;
}

inline std::string makerName(const ::testing::TestParamInfo<Maker>& info)
{
    return info.param.name;
}

// Writes a signal as raw native float32 (numpy.fromfile(path, np.float32)).
inline void writeRaw(const std::string& path, const std::vector<float>& v)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fwrite(v.data(), sizeof(float), v.size(), f), v.size());
    std::fclose(f);
}

using fxtest::judge;

// Prints, for a raw file, the centroid of each isolated pulse above `threshold`
// (the part of the signal within `radius` samples of each local maximum).
inline std::string centroidsProgram(const std::string& path, double threshold, int radius)
{
    return "x = np.abs(np.fromfile('" + path + "', np.float32).astype(float))\n"
           "p, _ = scipy.signal.find_peaks(x, height=" + std::to_string(threshold) +
           ", distance=" + std::to_string(2 * radius) + ")\n"
           "for i in p:\n"
           "    a, b = max(0, i - " + std::to_string(radius) + "), i + " + std::to_string(radius + 1) + "\n"
           "    w = x[a:b]\n"
           "    print(repr(float((np.arange(a, a + len(w)) * w).sum() / w.sum())))\n";
}

// The LFO rate of a modulated delay from the instantaneous frequency (scipy's
// hilbert) of a 1 kHz sine through it: the strongest component of the frequency
// deviation between 0.2 and 40 Hz. Each entry of `runs` makes, drives and returns
// the sample rate followed by the wet output for one case.
inline std::vector<double> lfoRates(const std::vector<std::function<std::vector<float>()>>& runs)
{
    testsupport::TempDir dir(false);
    std::string prog;
    for (size_t i = 0; i < runs.size(); ++i) {
        const std::string file = dir.file("lfo" + std::to_string(i) + ".raw");
        writeRaw(file, runs[i]());
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        const std::string file = dir.file("lfo" + std::to_string(i) + ".raw");
        prog += "x = np.fromfile('" + file + "', np.float32).astype(float)\n"
                "sr = x[0]; x = x[1:]\n"
                "f = np.diff(np.unwrap(np.angle(scipy.signal.hilbert(x)))) * sr / (2 * np.pi)\n"
                "f = f[1000:-1000]; f = f[:len(f) // 64 * 64].reshape(-1, 64).mean(axis=1)\n"
                "f = f - f.mean(); fs = sr / 64; n = 1 << 18\n"
                "s = np.abs(np.fft.rfft(f * np.hanning(len(f)), n))\n"
                "fr = np.arange(len(s)) * fs / n\n"
                "band = (fr > 0.2) & (fr < 40)\n"
                "print(repr(float(fr[band][np.argmax(s[band])])))\n";
    }
    return judge(prog);
}

}  // namespace delaytest
