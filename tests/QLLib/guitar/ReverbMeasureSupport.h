#pragma once
// Measuring reverbs from outside: impulse responses written as raw little-endian
// float files and judged by python with numpy and scipy (Schroeder backward
// integration, octave bands, cross-correlation). Shared by the echo reverb and the
// spring reverb tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/QLLib/effects/EffectTestSupport.h"

namespace revtest {

using testsupport::writeFloats;

// The left (and right) output of an impulse of 1.0 in both channels, after `settle`
// frames of silence; the effect is driven in control periods of 16.
inline std::vector<float> impulseResponse(QLEffect& fx, int frames, int settle, std::vector<float>* right = nullptr)
{
    std::vector<float> sl(settle), sr(settle);
    fxtest::run(fx, sl.data(), sr.data(), settle);
    std::vector<float> l(frames), r(frames);
    l[0] = r[0] = 1.0f;
    fxtest::run(fx, l.data(), r.data(), frames);
    if (right)
        *right = r;
    return l;
}

// Python definitions every measuring program starts with: load(path) and
// rt60(h, sr, band) by Schroeder backward integration, fitted from -5 to -35 dB.
inline const char* pythonPrelude()
{
    return "import numpy as np, scipy.signal as ss\n"
           "def load(p): return np.fromfile(p, dtype='<f4').astype(np.float64)\n"
           "def rt60(h, sr, band=None):\n"
           "    if band:\n"
           "        sos = ss.butter(4, band, btype='bandpass', fs=sr, output='sos')\n"
           "        h = ss.sosfiltfilt(sos, h)\n"
           "    e = np.cumsum((h ** 2)[::-1])[::-1]\n"
           "    db = 10 * np.log10(e / e[0] + 1e-300)\n"
           "    i0 = int(np.argmax(db <= -5)); i1 = int(np.argmax(db <= -35))\n"
           "    t = np.arange(i0, i1) / sr\n"
           "    slope = np.polyfit(t, db[i0:i1], 1)[0]\n"
           "    return -60.0 / slope\n";
}

// Runs prelude + program; fails the test when python, numpy or scipy is missing.
inline std::vector<double> measure(const std::string& program)
{
    const std::string py = fxtest::scipyPython();
    EXPECT_FALSE(py.empty()) << "python3 with numpy and scipy is needed to judge the reverb";
    if (py.empty())
        return {};
    std::string out;
    EXPECT_EQ(fxtest::runPython(py, std::string(pythonPrelude()) + program, out), 0) << out;
    return fxtest::numbers(out);
}

}  // namespace revtest
