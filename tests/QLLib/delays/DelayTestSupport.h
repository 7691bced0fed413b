#pragma once
// Helpers of the delays' tests on top of the effects' ones: signals handed to numpy
// through raw float files, and the python judge that must be present.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/QLLib/effects/EffectTestSupport.h"
#include "tests/support/TestSupport.h"

namespace delaytest {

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
