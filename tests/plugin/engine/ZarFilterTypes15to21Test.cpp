// Filter types 15 to 21 in both banks: impulse responses against scipy's lfilter over
// the same recursions built independently from the coefficients, the Pade tanh against
// numpy, the comb's peaks, and full-scale noise at full resonance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QLLib/foundation/QLLIB.h"
#include "plugin/dsp/QLZarFilterBank.h"
#include "plugin/engine/QLZarOvodiv.h"
#include "tests/support/PythonJudge.h"
#include "tests/plugin/engine/ZarTestHost.h"
#include "tests/support/TestSupport.h"

namespace {

// Rational transfer functions in D = z^-1 (numpy polynomials, ascending powers), built
// from the section equations b += g h, l += g b, h = u - k b - l:
//   H/U = (1-D)^2 / P, B/U = g D (1-D) / P, L/U = g^2 D / P, P = (1-D)^2 + k g D (1-D) + g^2 D.
const char* kNetworkScript = R"PY(
import sys, numpy as np, scipy.signal as s
from numpy.polynomial import polynomial as P
def mul(x, y): return (P.polymul(x[0], y[0]), P.polymul(x[1], y[1]))
def add(x, y): return (P.polyadd(P.polymul(x[0], y[1]), P.polymul(y[0], x[1])), P.polymul(x[1], y[1]))
def k(v): return (np.array([v]), np.array([1.0]))
D = (np.array([0.0, 1.0]), np.array([1.0]))
avg = (np.array([1.0, 1.0]), np.array([1.0]))
def sec(g, kk):
    pd = P.polyadd(P.polyadd([1.0, -2.0, 1.0], P.polymul([0.0, kk * g], [1.0, -1.0])), [0.0, g * g])
    return {'h': (np.array([1.0, -2.0, 1.0]), pd), 'b': (P.polymul([0.0, g], [1.0, -1.0]), pd),
            'l': (np.array([0.0, g * g]), pd)}
def response(t, c, n):
    if t == 16:
        g1, k1, g2, k2, g3, k3, c1, c2, c3 = c
        s1, s2, s3 = sec(g1, k1), sec(g2, k2), sec(g3, k3)
        h1 = mul(mul(k(c1), avg), s1['h'])
        y = add(mul(s3['l'], mul(k(c3), avg)), mul(s2['l'], mul(k(c2), mul(avg, h1))))
    elif t in (17, 18):
        g1, k1, g2, k2, c1, c2 = c
        def stage(g, kk, u):
            q = sec(g, kk)
            if t == 17: return add(u, mul(mul(k(0.5), avg), mul(q['b'], u)))
            return mul(add(q['h'], q['l']), u)
        y1 = stage(g1, k1, mul(k(c1), avg))
        y = stage(g2, k2, mul(k(c2), mul(avg, y1)))
    else:
        g1, k1, g2, k2, cc = c
        s1, s2 = sec(g1, k1), sec(g2, k2)
        u = mul(k(cc), avg)
        y = mul(add(mul(k(0.5), s2['l']), mul(k(0.5), s1['h'])), u) if t == 19 else mul(add(s2['h'], s1['l']), u)
    x = np.zeros(n); x[0] = 1.0
    return s.lfilter(y[0], y[1], x)
a = [float(v) for v in sys.argv[1:]]
n, i, out = int(a[0]), 1, []
while i < len(a):
    t = int(a[i]); m = {16: 9, 17: 6, 18: 6}.get(t, 5)
    out.extend(response(t, a[i + 1:i + 1 + m], n)); i += 1 + m
print(*out)
)PY";

// The ladder of type 15 for tiny signals (tanh and sin both linear): its state-space form
// built from the update equations, turned into a transfer function and run by lfilter.
const char* kLadderScript = R"PY(
import sys, numpy as np, scipy.signal as s
a = [float(v) for v in sys.argv[1:]]
n, sets = int(a[0]), [a[i:i + 5] for i in range(1, len(a), 5)]
def step(st, x):
    h1, h2, h3, s1, s2, s3, s4, la, lb = st
    v = x * c
    u1, u2 = h2, 0.5625 * (h1 + h2) - 0.0625 * (v + h3)
    h3, h2, h1 = h2, h1, v
    A = s4 + g4 * (k * s3 - k * s4)
    e = b * (la + A); la = A
    s1 = s1 + g * (u1 - e - s1); s2 = s2 + g * (s1 - s2); s3 = s3 + g * (s2 - s3)
    B = A + g4 * (k * s3 - k * A); s4 = B
    e = b * (lb + B); lb = B
    s1 = s1 + g * (u2 - e - s1); s2 = s2 + g * (s1 - s2); s3 = s3 + g * (s2 - s3)
    return np.array([h1, h2, h3, s1, s2, s3, s4, la, lb]), 2 * (s3 - A)
out = []
for g, g4, c, b, k in sets:
    m = 9
    A = np.zeros((m, m)); B = np.zeros((m, 1)); C = np.zeros((1, m)); Dm = np.zeros((1, 1))
    for j in range(m):
        e = np.zeros(m); e[j] = 1
        A[:, j], C[0, j] = step(e, 0.0)
    B[:, 0], Dm[0, 0] = step(np.zeros(m), 1.0)
    num, den = s.ss2tf(A, B, C, Dm)
    x = np.zeros(n); x[0] = 1.0
    out.extend(s.lfilter(num[0], den, x))
print(*out)
)PY";

// The comb for signals below its knee: out = Q w, w = x + fb D out, with
// Q = (1 - phi) D^m + phi D^(m+1) for a delay of m + phi samples.
const char* kCombScript = R"PY(
import sys, numpy as np, scipy.signal as s
d, fb, n = [float(v) for v in sys.argv[1:4]]
m = int(np.floor(d)); phi = d - m; n = int(n)
q = np.zeros(m + 2); q[m] += 1 - phi; q[m + 1] += phi
den = np.zeros(m + 3); den[0] = 1.0; den[1:] -= fb * q
x = np.zeros(n); x[0] = 1.0
print(*s.lfilter(q, den, x))
)PY";

class ZarFilterTypes15to21 : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLLIB::setApplicationName("VYR2");
        zartest::resetHost();
        z.reset(new QLZarOvodiv(zartest::hostCallback, false));
        bank.reset(new QLZarFilterBank);
    }
    void setRate(float rate)
    {
        AEffect* e = z->getAeffect();
        e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, rate);
        bank->attach(z.get(), z.get(), &z->systemInfo);
    }
    // Cutoff and resonance as the smoothers leave them; both banks' coefficients.
    void tune(float cutoff, float reso)
    {
        z->cutoffPos = cutoff;
        z->resoSmooth = reso;
        bank->cutoffStage();
        bank->resonanceStage();
    }
    // Runs the vowel front end and the type's coefficient step until the morph has settled.
    void tuneVowel(int type, float vowelA, float vowelB)
    {
        z->vowelAPos = vowelA;
        z->vowelBPos = vowelB;
        for (int t = 0; t < 400; ++t)
            bank->vowelTick(type);
    }
    // Lane outputs of one type of one bank for an input on the left channel only.
    std::vector<std::vector<float>> laneResponse(int type, bool vowel, const std::vector<float>& x)
    {
        std::vector<std::vector<float>> y(4, std::vector<float>(x.size()));
        QLZarBankTypes& t = vowel ? bank->vowelTypes : bank->normalTypes;
        for (size_t i = 0; i < x.size(); ++i) {
            const QLLane in = laneStereo(x[i], 0.0f);
            QLLane out = laneZero();
            switch (type) {
            case 15: out = t.t15.process(in, bank->env); break;
            case 16: out = t.t16.process(in, bank->env); break;
            case 17: out = t.t17.process(in, bank->env); break;
            case 18: out = t.t18.process(in, bank->env); break;
            case 19: out = t.t19.process(in, bank->env); break;
            case 20: out = t.t20.process(in, bank->env); break;
            default: out = t.t21.process(in, bank->env); break;
            }
            for (int k = 0; k < 4; ++k)
                y[k][i] = laneGet(out, k);
        }
        return y;
    }
    // The network coefficients of one lane, in the order the script reads them.
    std::vector<double> networkCoeffs(int type, bool vowel, int lane)
    {
        QLZarBankTypes& t = vowel ? bank->vowelTypes : bank->normalTypes;
        auto L = [lane](QLLane v) { return (double)laneGet(v, lane); };
        switch (type) {
        case 16: {
            const QLZarType16& f = t.t16;
            return {L(f.g1), L(f.k1), L(f.g2), L(f.k2), L(f.g3), L(f.k3), f.c1, f.c2, f.c3};
        }
        case 17: return {L(t.t17.g1), L(t.t17.k1), L(t.t17.g2), L(t.t17.k2), t.t17.c1, t.t17.c2};
        case 18: return {L(t.t18.g1), L(t.t18.k1), L(t.t18.g2), L(t.t18.k2), t.t18.c1, t.t18.c2};
        case 19: return {L(t.t19.g1), L(t.t19.k1), L(t.t19.g2), L(t.t19.k2), t.t19.c};
        default: return {L(t.t20.g1), L(t.t20.k1), L(t.t20.g2), L(t.t20.k2), t.t20.c};
        }
    }
    testsupport::TempDir temp;
    std::unique_ptr<QLZarOvodiv> z;
    std::unique_ptr<QLZarFilterBank> bank;
};

std::vector<float> impulse(int n, float amplitude = 1.0f)
{
    std::vector<float> x(n, 0.0f);
    x[0] = amplitude;
    return x;
}

void expectClose(const std::vector<float>& ours, const std::vector<double>& ref, double scale, double tol,
                 const std::string& what)
{
    ASSERT_EQ(ours.size(), ref.size()) << what;
    double peak = 0.0;
    for (double v : ref)
        peak = std::max(peak, std::fabs(v));
    ASSERT_GT(peak, 0.0) << what;
    for (size_t i = 0; i < ours.size(); ++i)
        ASSERT_NEAR(ours[i] * scale, ref[i], tol * peak) << what << ", sample " << i;
}

class ZarFilterTypes15to21Scipy : public ZarFilterTypes15to21 {
protected:
    void SetUp() override
    {
        py = testsupport::scipyPython();
        if (py.empty())
            GTEST_FAIL() << "/usr/bin/python3 with numpy and scipy is not available (the test command installs it)";
        ZarFilterTypes15to21::SetUp();
    }
    std::string py;
};

TEST_F(ZarFilterTypes15to21Scipy, NetworkImpulseResponsesMatchTheirRecursions)
{
    struct Case {
        float rate, cutoff, reso;
    };
    const Case cases[] = {{44100.0f, 0.3f, 0.0f}, {44100.0f, 0.6f, 0.9f}, {96000.0f, 0.95f, 0.5f}};
    const int n = 600;
    for (const Case& c : cases) {
        SetUp();
        setRate(c.rate);
        tune(c.cutoff, c.reso);
        // One script run per case: every type, both banks, lanes 0 and 2.
        std::vector<double> args{(double)n};
        std::vector<std::vector<float>> ours;
        std::vector<std::string> names;
        for (int type = 16; type <= 20; ++type) {
            tuneVowel(type, 0.25f, 0.75f);
            for (bool vowel : {false, true}) {
                const auto y = laneResponse(type, vowel, impulse(n));
                for (int lane : {0, 2}) {
                    args.push_back((double)type);
                    const std::vector<double> co = networkCoeffs(type, vowel, lane);
                    args.insert(args.end(), co.begin(), co.end());
                    ours.push_back(y[lane]);
                    names.push_back("type " + std::to_string(type) + (vowel ? " vowel" : " normal") + " lane " +
                                    std::to_string(lane) + " at " + std::to_string(c.rate));
                    // The right channel heard nothing.
                    EXPECT_EQ(y[lane + 1][n - 1], 0.0f) << names.back();
                }
            }
        }
        const std::vector<double> ref = testsupport::pythonNumbers(py, kNetworkScript, args);
        ASSERT_EQ(ref.size(), ours.size() * n);
        for (size_t r = 0; r < ours.size(); ++r)
            expectClose(ours[r], std::vector<double>(ref.begin() + r * n, ref.begin() + (r + 1) * n), 1.0, 5e-5,
                        names[r]);
    }
}

TEST_F(ZarFilterTypes15to21Scipy, LadderAtTinyLevelsMatchesItsLinearRecursion)
{
    const int n = 800;
    const float tiny = 1e-6f;
    for (float reso : {0.0f, 0.6f, 1.0f}) {
        SetUp();
        setRate(44100.0f);
        tune(0.55f, reso);
        tuneVowel(15, 0.0f, 1.0f);
        std::vector<double> args{(double)n};
        std::vector<std::vector<float>> ours;
        for (bool vowel : {false, true}) {
            const auto y = laneResponse(15, vowel, impulse(n, tiny));
            const QLZarType15& t = vowel ? bank->vowelTypes.t15 : bank->normalTypes.t15;
            for (int lane : {0, 2}) {
                for (QLLane v : {t.g, t.g4, t.c, t.b})
                    args.push_back(laneGet(v, lane));
                args.push_back(z->const08197);
                ours.push_back(y[lane]);
            }
        }
        const std::vector<double> ref = testsupport::pythonNumbers(py, kLadderScript, args);
        ASSERT_EQ(ref.size(), ours.size() * n);
        for (size_t r = 0; r < ours.size(); ++r)
            expectClose(ours[r], std::vector<double>(ref.begin() + r * n, ref.begin() + (r + 1) * n), 1.0 / tiny,
                        1e-4, std::string(r < 2 ? "normal" : "vowel") + " lane " + std::to_string(r % 2 * 2) +
                                  " reso " + std::to_string(reso));
    }
}

TEST_F(ZarFilterTypes15to21Scipy, PadeFollowsTanh)
{
    std::vector<double> xs;
    for (int i = -40; i <= 40; ++i)
        xs.push_back(i * 0.1);
    const std::vector<double> ref =
        testsupport::pythonNumbers(py, "import sys, numpy as np\nprint(*np.tanh(np.array(sys.argv[1:], dtype=float)))\n", xs);
    ASSERT_EQ(ref.size(), xs.size());
    for (size_t i = 0; i < xs.size(); ++i) {
        const float p = laneGet(qlZarPadeTanh(laneSet((float)xs[i])), 0);
        // Close to tanh up to moderate arguments, drifting slowly beyond.
        EXPECT_NEAR(p, ref[i], std::fabs(xs[i]) <= 3.0 ? 2e-5 : 2e-3) << xs[i];
    }
    EXPECT_NEAR(laneGet(qlZarPadeTanh(laneSet(1.0f)), 0), 0.7616f, 1e-4f);
    EXPECT_NEAR(laneGet(qlZarPadeTanh(laneSet(3.0f)), 0), 0.99505f, 1e-5f);
}

TEST_F(ZarFilterTypes15to21Scipy, CombImpulseResponseAndPeaks)
{
    const int n = 4000;
    for (bool vowel : {false, true}) {
        SetUp();
        setRate(44100.0f);
        tune(0.3f, 0.35f);
        // Let the delay glide and its average settle.
        QLZarType21& t = vowel ? bank->vowelTypes.t21 : bank->normalTypes.t21;
        for (int tick = 0; tick < 400; ++tick) {
            if (vowel)
                bank->vowelTick(21);
            else
                bank->normalTick(21);
            laneResponse(21, vowel, std::vector<float>(16, 0.0f));
        }
        const float delay = vowel ? t.vcombDelay[0] : t.combDelay;
        const float fb = vowel ? t.vcombFeedback : t.combFeedback;
        ASSERT_LT(fb, -0.5f);
        ASSERT_GT(delay, 2.0f);
        // Below the knee the comb is linear. The read position is formed in single
        // precision from the write index, so its fraction carries a rounding of up to a
        // few thousandths of a sample.
        const float amp = 0.01f;
        const auto y = laneResponse(21, vowel, impulse(n, amp));
        const std::vector<double> ref = testsupport::pythonNumbers(py, kCombScript, {delay, fb, (double)n});
        expectClose(y[0], ref, 1.0 / amp, 3e-3, vowel ? "vowel comb" : "normal comb");

        // Peaks at the odd multiples of F = rate / (2 (delay + 1)), dips at the even ones.
        std::vector<double> tail(y[0].begin(), y[0].end());
        const double F = 44100.0 / (2.0 * (delay + 1.0));
        tail.insert(tail.begin(), F);
        const std::vector<double> m = testsupport::pythonNumbers(py,
                                                     "import sys, numpy as np\n"
                                                     "F = float(sys.argv[1]); y = np.array(sys.argv[2:], dtype=float)\n"
                                                     "t = np.arange(len(y)) / 44100.0\n"
                                                     "print(*[abs(np.sum(y * np.exp(-2j * np.pi * k * F * t))) for k in range(1, 7)])\n",
                                                     tail);
        ASSERT_EQ(m.size(), 6u);
        for (int k = 0; k < 6; k += 2)
            EXPECT_GT(m[k], 8.0 * m[k + 1]) << "harmonic " << k + 1 << (vowel ? " vowel" : " normal");
    }
}

TEST_F(ZarFilterTypes15to21, CombAtZeroResonanceIsADelay)
{
    setRate(44100.0f);
    tune(0.5f, 0.0f);
    for (int tick = 0; tick < 400; ++tick) {
        bank->normalTick(21);
        laneResponse(21, false, std::vector<float>(16, 0.0f));
    }
    const QLZarType21& t = bank->normalTypes.t21;
    EXPECT_EQ(t.combFeedback, -0.0f);
    const float d = t.combDelay;
    EXPECT_NEAR(d, bank->normal.combDelayTarget, 1e-5f);
    const auto y = laneResponse(21, false, impulse(1000));
    const int m = (int)d;
    const float phi = d - (float)m;
    for (int i = 0; i < 1000; ++i) {
        const float expected = i == m ? 1.0f - phi : (i == m + 1 ? phi : 0.0f);
        ASSERT_NEAR(y[0][i], expected, 3e-3f) << i;
    }
}

TEST_F(ZarFilterTypes15to21, CombKneeValues)
{
    struct Case {
        float y, k;
    };
    const Case cases[] = {{0.3f, 0.3f}, {0.501187f, 0.501187f}, {0.6f, 0.59634f}, {1.0f, 0.90662f},
                          {1.5f, 1.12560f}, {2.0f, 1.25120f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(laneGet(QLZarType21::knee(laneSet(c.y), *z), 0), c.k, 2e-5f) << c.y;
        EXPECT_NEAR(laneGet(QLZarType21::knee(laneSet(-c.y), *z), 0), -c.k, 2e-5f) << c.y;
    }
}

TEST_F(ZarFilterTypes15to21, NetworksPassDcAsTheirGainsSay)
{
    // Constant input at zero resonance: every gain is 0.5, so 16, 17, 18 and 20 pass DC
    // at unity and 19 at one half.
    setRate(44100.0f);
    tune(0.5f, 0.0f);
    const std::vector<float> ones(20000, 1.0f);
    const float expected[] = {1.0f, 1.0f, 1.0f, 0.5f, 1.0f};
    for (int type = 16; type <= 20; ++type) {
        const auto y = laneResponse(type, false, ones);
        EXPECT_NEAR(y[0].back(), expected[type - 16], 1e-4f) << type;
    }
}

TEST_F(ZarFilterTypes15to21, SilenceInGivesSilenceOut)
{
    setRate(44100.0f);
    tune(0.5f, 1.0f);
    tuneVowel(15, 0.5f, 0.5f);
    for (int type = 15; type <= 21; ++type)
        for (bool vowel : {false, true}) {
            const auto y = laneResponse(type, vowel, std::vector<float>(500, 0.0f));
            for (int k = 0; k < 4; ++k)
                EXPECT_TRUE(std::all_of(y[k].begin(), y[k].end(), [](float v) { return v == 0.0f; }))
                    << type << (vowel ? " vowel" : " normal");
        }
}

TEST_F(ZarFilterTypes15to21, FullScaleNoiseAtFullResonanceStaysFinite)
{
    // Ten seconds of full-scale noise at full resonance while the cutoff sweeps its whole
    // range, then two seconds of silence with denormals flushed as in the audio callback
    // (so no output can be subnormal here; the whole plug-in's silence test checks the
    // callback's flush).
    QLZarDenormalGuard guard;
    for (float rate : {44100.0f, 96000.0f}) {
        for (bool vowel : {false, true}) {
            for (int type = 15; type <= 21; ++type) {
                SetUp();
                setRate(rate);
                z->vowelAPos = 0.0f;
                z->vowelBPos = 1.0f;
                tune(0.0f, 1.0f);
                uint32_t seed = 777u;
                const int n = (int)(10.0f * rate), silence = (int)(2.0f * rate);
                float peak = 0.0f;
                bool finite = true;
                for (int i = 0; i < n + silence; ++i) {
                    if (i % 16 == 0) {
                        z->cutoffPos = (float)(i % n) / (float)n;
                        bank->cutoffStage();
                        if (vowel)
                            bank->vowelTick(type);
                        else
                            bank->normalTick(type);
                    }
                    seed = seed * 1664525u + 1013904223u;
                    const float x = i < n ? (float)(seed >> 8) * (2.0f / 16777216.0f) - 1.0f : 0.0f;
                    float l = 0.0f, r = 0.0f;
                    if (vowel)
                        bank->processVowel(type, laneStereo(x, -x), l, r);
                    else
                        bank->processNormal(type, laneStereo(x, -x), l, r);
                    finite = finite && std::isfinite(l) && std::isfinite(r);
                    peak = std::max(peak, std::max(std::fabs(l), std::fabs(r)));
                }
                const std::string what =
                    "type " + std::to_string(type) + (vowel ? " vowel" : " normal") + " at " + std::to_string(rate);
                EXPECT_TRUE(finite) << what;
                EXPECT_LT(peak, 1000.0f) << what;
            }
        }
    }
}

}  // namespace
