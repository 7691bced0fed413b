// Impulse responses at steady coefficients judged from outside: scipy's lfilter runs
// each filter's recursion, written as z-domain transfer functions from the coefficients
// the filter holds, and the responses must agree. One python run per test.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "QLLib/filters/QLAnalogFilter.h"
#include "QLLib/filters/QLDirectFilter.h"
#include "QLLib/filters/QLVYRClassic.h"
#include "QLLib/filters/QLVYRFilter.h"
#include "tests/QLLib/filters/FilterTestSupport.h"

namespace {

using flttest::TimeBase;

constexpr int kLength = 2048;

// Reads the data file's cases and prints, per case, the largest difference between the
// measured response and lfilter's, relative to the response's peak.
//   chain amp gain clip branches / one line per branch of (f q tap) stages / h
//     a Chamberlin stage (band += f high; low += f band; high = x - q band - low) has the
//     denominator 1 + (f^2 + q f - 2) z^-1 + (1 - q f) z^-2 and the numerators
//     (1 - z^-1)^2 (high), f z^-1 (1 - z^-1) (band), f^2 z^-1 (low); branches add up;
//     clip 1: the measured signal passed x (1 - x / 4) on its way out, undone here
//   ladder4 amp p k r / h: four stages p (1 + z^-1) / (1 + k z^-1) with the output fed
//     back, one sample late, times -r
//   analog amp inGain outGain g k (input, feedback high-pass, feedback low-cut, output
//     sections) shelf ladderGain ladderDecay resGain / h left / h right
const char* kProgram = R"PY(
import sys
import numpy as np
from numpy.polynomial import polynomial as P
from scipy.signal import lfilter, zpk2sos

def svf(f, q, tap):
    a = np.array([1.0, f * f + q * f - 2.0, 1.0 - q * f])
    b = {0: [1.0, -2.0, 1.0], 1: [0.0, f, -f], 2: [0.0, f * f, 0.0]}[tap]
    return np.array(b), a

def err(h, y):
    return float(np.max(np.abs(h - y)) / max(np.max(np.abs(y)), 1e-30))

lines = [l.split() for l in open(sys.argv[1]).read().split('\n') if l.strip()]
i = 0
out = []
while i < len(lines):
    t = lines[i]
    if t[0] == 'chain':
        amp, gain, clip, nb = float(t[1]), float(t[2]), int(t[3]), int(t[4])
        branches = [[float(v) for v in lines[i + 1 + k]] for k in range(nb)]
        h = np.array([float(v) for v in lines[i + 1 + nb]])
        i += 2 + nb
        x = np.zeros(len(h)); x[0] = amp
        y = np.zeros(len(h))
        for br in branches:
            s = x
            for j in range(0, len(br), 3):
                b, a = svf(br[j], br[j + 1], int(br[j + 2]))
                s = lfilter(b, a, s)
            y = y + s
        y = y * gain
        if clip:
            h = np.sign(h) * 2.0 * (1.0 - np.sqrt(1.0 - np.abs(h)))
        out.append(err(h, y))
    elif t[0] == 'ladder4':
        amp, p, k, r = [float(v) for v in t[1:5]]
        h = np.array([float(v) for v in lines[i + 1]])
        i += 2
        n = P.polypow([p, p], 4)
        d = P.polypow([1.0, k], 4)
        den = P.polyadd(d, r * np.concatenate(([0.0], n)))
        x = np.zeros(len(h)); x[0] = amp
        out.append(err(h, lfilter(n, den, x)))
    elif t[0] == 'analog':
        v = [float(s) for s in t[1:]]
        amp, gin, gout = v[0], v[1], v[2]
        sec = [svf(v[3 + 2 * j], v[4 + 2 * j], 0) for j in range(4)]
        shelf, lg, ld, res = v[11], v[12], v[13], v[14]
        hl = np.array([float(s) for s in lines[i + 1]])
        hr = np.array([float(s) for s in lines[i + 2]])
        i += 3
        (hn, hd), (fn, fd), (cn, cd), (on, od) = sec
        ln, ld4 = P.polypow([lg, lg], 4), P.polypow([1.0, ld], 4)
        # u = in_hp(gin s) + lowcut(y[n-1] + shelf hp2000(y[n-1])), y = ladder(u): the loop's
        # denominator; the whole runs as second-order sections (its poles lie near 1, where
        # one high-order polynomial would lose them)
        fb = P.polymul(P.polymul(ln, cn), P.polyadd(fd, shelf * fn))
        loop = P.polysub(P.polymul(P.polymul(ld4, cd), fd), np.concatenate(([0.0], fb)))
        zeros = np.concatenate([np.roots(ln), np.roots(hn), np.roots(cd), np.roots(fd), np.roots(on)])
        poles = np.concatenate([np.roots(loop), np.roots(hd), np.roots(od)])
        sos = zpk2sos(zeros, poles, gin * lg ** 4 * res * gout)
        def run(x):
            for row in sos:
                x = lfilter(row[:3], row[3:], x)
            return x
        x = np.zeros(len(hl)); x[0] = amp
        yl = run(x)
        out.append(err(hl, yl))
        out.append(err(hr, run(yl)))
print(' '.join(repr(e) for e in out))
)PY";

struct Data {
    std::ostringstream text;
    int cases = 0;
    std::vector<std::string> labels;
};

// A chain case: the branches are lists of (stage, tap) in the order they run.
struct Tap {
    float f, q;
    int tap;  // 0 high, 1 band, 2 low
};

void addChain(Data& d, const std::string& label, float amp, float gain, bool clip,
              const std::vector<std::vector<Tap>>& branches, const std::vector<float>& h)
{
    d.text.precision(9);
    d.text << "chain " << amp << ' ' << gain << ' ' << (clip ? 1 : 0) << ' ' << branches.size() << '\n';
    for (const auto& br : branches) {
        for (const Tap& t : br)
            d.text << t.f << ' ' << t.q << ' ' << t.tap << ' ';
        d.text << '\n';
    }
    flttest::writeFloats(d.text, h);
    d.labels.push_back(label);
}

// Runs the program over the cases; every case's error must stay below tolerance.
void judge(Data& d, int errorsPerCase, double tolerance)
{
    const std::string py = flttest::scipyPython();
    if (py.empty())
        GTEST_FAIL() << "/usr/bin/python3 with numpy and scipy is not available (the test command installs it)";
    testsupport::TempDir dir(false);
    const std::string file = dir.file("cases.txt");
    std::ofstream(file) << d.text.str();
    int status = 0;
    const std::vector<double> errors = testsupport::pythonNumbers(py, kProgram, {file}, &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(errors.size(), d.labels.size() * (size_t)errorsPerCase);
    for (size_t k = 0; k < errors.size(); ++k)
        EXPECT_LT(errors[k], tolerance) << d.labels[k / errorsPerCase];
}

QLVYRFilter::SvfStage QLVYRFilter::*const kNormalFirst[8] = {
    &QLVYRFilter::type0Stage, &QLVYRFilter::type1StageA, &QLVYRFilter::type2Stage, &QLVYRFilter::type3StageA,
    &QLVYRFilter::type4Stage, &QLVYRFilter::type5StageA, nullptr,                  &QLVYRFilter::type7StageA};
QLVYRFilter::SvfStage QLVYRFilter::*const kNormalSecond[8] = {
    nullptr, &QLVYRFilter::type1StageB, nullptr, &QLVYRFilter::type3StageB,
    nullptr, &QLVYRFilter::type5StageB, nullptr, &QLVYRFilter::type7StageB};

TEST(FilterResponsesScipy, MultiTypeFilterTypesAndVariants)
{
    Data d;
    const float amp = 0.01f;
    for (float rate : {44100.0f, 96000.0f}) {
        for (int mode = 0; mode < 2; ++mode) {
            for (int type : {0, 1, 2, 3, 4, 5, 7}) {
                TimeBase tb(rate);
                QLVYRFilter fx(0, tb.info, nullptr);
                fx.setParameter(3, mode * 1.0f);
                fx.setParameter(2, type / 10.0f + 0.05f);
                fx.setParameter(1, 0.6f);
                fx.setParameter(0, mode ? 0.5625f : 0.5f);
                flttest::settle(fx, 200);
                std::vector<float> l(kLength, 0.0f), r(kLength, 0.0f);
                l[0] = r[0] = amp;
                flttest::run(fx, l.data(), r.data(), kLength);

                const int tap = type == 7 ? 0 : (type < 2 ? 0 : (type < 4 || (mode && type == 4) ? 1 : 2));
                auto st = [&](const QLVYRFilter::SvfStage& s, int t) {
                    return Tap{s.lookup.frequencyCoeff, s.lookup.dampingCoeff, t};
                };
                std::vector<std::vector<Tap>> branches;
                float gain = 1.0f;
                if (mode == 0) {
                    const QLVYRFilter::SvfStage& a = fx.*kNormalFirst[type];
                    if (type == 7)
                        branches = {{st(a, 0)}, {st(fx.*kNormalSecond[7], 2)}};
                    else if (kNormalSecond[type])
                        branches = {{st(a, tap), st(fx.*kNormalSecond[type], tap)}};
                    else
                        branches = {{st(a, tap)}};
                    gain = type < 4 ? fx.inputGain : 1.0f;
                } else {
                    const QLVYRFilter::SvfStage* v[8][4] = {
                        {&fx.vowel0StageA, &fx.vowel0StageB},
                        {&fx.vowel1StageA, &fx.vowel1StageB, &fx.vowel1StageC, &fx.vowel1StageD},
                        {&fx.vowel2StageA, &fx.vowel2StageB},
                        {&fx.vowel3StageA, &fx.vowel3StageB, &fx.vowel3StageC, &fx.vowel3StageD},
                        {&fx.vowel4StageA, &fx.vowel4StageB},
                        {&fx.vowel5StageA, &fx.vowel5StageB, &fx.vowel5StageC, &fx.vowel5StageD},
                        {},
                        {&fx.vowel7StageA, &fx.vowel7StageB, &fx.vowel7StageC, &fx.vowel7StageD}};
                    const auto& s = v[type];
                    if (type == 7)
                        branches = {{st(*s[0], 0)}, {st(*s[1], 2)}, {st(*s[2], 0)}, {st(*s[3], 2)}};
                    else if (type % 2)
                        branches = {{st(*s[0], tap), st(*s[1], tap)}, {st(*s[2], tap), st(*s[3], tap)}};
                    else
                        branches = {{st(*s[0], tap)}, {st(*s[1], tap)}};
                    gain = 0.7f;
                }
                addChain(d, (mode ? "variant " : "type ") + std::to_string(type) + " at " + std::to_string((int)rate),
                         amp, gain, true, branches, l);
                EXPECT_EQ(l, r);
            }
        }
    }
    judge(d, 1, 1e-5);
}

TEST(FilterResponsesScipy, ClassicLowBandAndHighPassGroups)
{
    Data d;
    const float amp = 0.01f;
    for (float rate : {44100.0f, 96000.0f}) {
        for (float f : {0.3f, 0.97f}) {  // the second asks the first low-pass stage for more than 1.58
            for (int group = 0; group < 3; ++group) {
                TimeBase tb(rate);
                QLVYRClassic fx(0, tb.info, nullptr);
                fx.setParameter(0, f);
                fx.setParameter(2, 0.9f);
                fx.setParameter(1, group * 0.5f);
                flttest::settle(fx, 4);
                fx.mix = 1.0f;
                for (auto* s : {&fx.lowStageL1, &fx.lowStageL2, &fx.bandStageL1, &fx.bandStageL2, &fx.highStageL1,
                                &fx.highStageL2, &fx.lowStageR1, &fx.lowStageR2, &fx.bandStageR1, &fx.bandStageR2,
                                &fx.highStageR1, &fx.highStageR2})
                    *s = QLChamberlinStage();
                std::vector<float> l(kLength, 0.0f), r(kLength, 0.0f);
                l[0] = r[0] = amp;
                flttest::run(fx, l.data(), r.data(), kLength);
                const float fc = fx.frequencyCoeff;
                std::vector<std::vector<Tap>> branches;
                if (group == 0)
                    branches = {{{fc < 1.58f ? fc : 1.58f, 0.45f, 2}, {fc, fx.lowpassDamping, 2}}};
                else if (group == 1)
                    branches = {{{fc, fx.bandpassDamping, 1}, {fc, fx.bandpassDamping, 1}}};
                else
                    branches = {{{fx.highpassFrequency, fx.highpassDamping, 0},
                                 {fx.highpassFrequency, fx.highpassDamping, 0}}};
                addChain(d, "group " + std::to_string(group) + " f " + std::to_string(f) + " at " +
                                std::to_string((int)rate),
                         amp, 1.0f, false, branches, l);
            }
        }
    }
    judge(d, 1, 1e-5);
}

TEST(FilterResponsesScipy, DirectModesZeroTwoAndFour)
{
    Data d;
    d.text.precision(9);
    for (float rate : {44100.0f, 96000.0f}) {
        for (int mode : {0, 2, 4}) {
            TimeBase tb(rate);
            QLDirectFilter fx(tb.info);
            const float amp = mode == 4 ? 1e-4f : 0.01f;
            fx.prepare(mode, 0.55f, 0.8f);
            std::vector<float> l(kLength, 0.0f), r(kLength, 0.0f);
            l[0] = r[0] = amp;
            for (int at = 0; at < kLength; at += 128)
                fx.blockprocessWet(l.data() + at, r.data() + at, 128, mode, 0.55f, 0.8f);
            EXPECT_EQ(l, r);
            const std::string label = "mode " + std::to_string(mode) + " at " + std::to_string((int)rate);
            if (mode == 0) {
                addChain(d, label, amp, 1.0f, false, {{{fx.svfTarget[0], fx.svfTarget[1], 0}}}, l);
            } else if (mode == 2) {
                addChain(d, label, amp, 1.0f, false,
                         {{{fx.lp4Target[0], fx.lp4Target[1], 2}, {fx.lp4Target[0], fx.lp4Target[1], 2}}}, l);
            } else {
                d.text << "ladder4 " << amp << ' ' << fx.ladderCoeff << ' ' << fx.ladderPole << ' '
                       << fx.ladderFeedback << '\n';
                flttest::writeFloats(d.text, l);
                d.labels.push_back(label);
            }
        }
    }
    judge(d, 1, 1e-5);
}

// The sections and, with a signal small enough that no stage clips, the ladder with its
// feedback loop: the left output is one instance, the right the second after it. (At a
// high "Frequency" the small-signal loop is unstable and only the clipping holds it.)
TEST(FilterResponsesScipy, AnalogSectionsAndSmallSignalLadder)
{
    Data d;
    d.text.precision(9);
    const float amp = 0.001f;
    for (float rate : {44100.0f, 96000.0f}) {
        for (float freq : {0.5f, 0.6f}) {
            TimeBase tb(rate);
            QLAnalogFilter fx(0, tb.info);
            fx.setParameter(0, freq);
            fx.setParameter(1, 0.5f);
            std::vector<float> l(kLength, 0.0f), r(kLength, 0.0f);
            r[0] = amp;
            fx.blockprocess(l.data(), r.data(), kLength);
            const QLAnalogFilter::AnalogLadderInstance& a = fx.instance[0];
            d.text << "analog " << amp << ' ' << fx.inputGain << ' ' << fx.outputGain;
            for (const auto* s : {&a.inputHighPass, &a.feedbackHighPass, &a.feedbackLowCut, &a.outputHighPass})
                d.text << ' ' << s->g << ' ' << s->k;
            d.text << ' ' << a.shelfGain << ' ' << a.ladderGain << ' ' << a.ladderDecay << ' ' << a.resGain << '\n';
            flttest::writeFloats(d.text, l);
            flttest::writeFloats(d.text, r);
            d.labels.push_back("analog " + std::to_string(freq) + " at " + std::to_string((int)rate));
            for (float x : l)
                ASSERT_LT(std::fabs(x), 1.0f);
        }
    }
    judge(d, 2, 2e-4);
}

}  // namespace
