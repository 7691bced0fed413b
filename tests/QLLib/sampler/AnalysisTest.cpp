// Sample analysis: the lag searches equal plain serial loops bit for bit; peaks and
// integrals; period marks on exact patterns, silence, spikes and spread lists, and on
// sine and sawtooth tones made by sox (every period within one sample of rate / f);
// the rate converter's exact cases and its agreement with sox's rate effect away from
// the ends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "QLLib/sampler/QLAudioFileWAV.h"
#include "QLLib/sampler/QLSampleAnalysis.h"
#include "tests/QLLib/sampler/SamplerTestSupport.h"

using namespace samplertest;

namespace {

std::vector<float> noise(int n, uint32_t seed)
{
    std::vector<float> x((size_t)n);
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = (float)(seed >> 8) * (1.0f / 16777216.0f) - 0.5f;
    }
    return x;
}

// The searches as plain loops: one lag at a time, its sum added in ascending order.
int referenceSearch(const std::vector<float>& b, int minLag, int length, float gate, bool twoSided,
                    std::vector<float>* sums)
{
    float best = 1000000.0f;
    int result = -1;
    for (int L = minLag; L < length; ++L) {
        const float d = b[0] - b[(size_t)L];
        if (twoSided ? std::fabs(d) > gate : d > gate)
            continue;
        float s = 0.0f;
        for (int i = 0; i < length; ++i)
            s += std::fabs(b[(size_t)i] - b[(size_t)(L + i)]);
        if (sums)
            (*sums)[(size_t)L] = s;
        if (s < best) {
            best = s;
            result = L;
        }
    }
    return result;
}

std::vector<float> readMono(const std::string& path, unsigned& rate)
{
    QLAudioFileWAV r;
    const unsigned n = r.openFile(path.c_str());
    std::vector<float> l(n), rr(n);
    float* ch[2] = {l.data(), rr.data()};
    if (n == 0 || !r.getData(ch))
        l.clear();
    rate = r.sampleRate;
    return l;
}

}  // namespace

TEST(RepeatSearch, LaneSearchesEqualSerialLoops)
{
    for (int length : {7, 37, 100, 608}) {
        for (uint32_t seed : {1u, 2u, 3u}) {
            std::vector<float> b = noise(2 * length, seed * 77 + (uint32_t)length);
            b.pop_back();  // the searches read 2 x length - 1 samples
            std::vector<float> sums((size_t)length, -1.0f), want((size_t)length, 0.0f);
            const int minLag = length / 10;
            EXPECT_EQ(getRepeatposition(b.data(), sums.data(), minLag, length),
                      referenceSearch(b, minLag, length, 0.1f, true, &want));
            EXPECT_EQ(sums, want);
            const int ref = referenceSearch(b, minLag, length, 0.05f, false, nullptr);
            EXPECT_EQ(getRepeatPositionSSE(b.data(), (unsigned)minLag, (unsigned)length), (unsigned)(ref < 0 ? 0 : ref));
        }
    }
    // An exact repeat with period 25 (and no shorter one) is found, its sum 0.
    std::vector<float> p(199);
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = (float)((i % 25) * (i % 25) % 7) * 0.1f - 0.3f + (i % 25 == 3 ? 0.05f : 0.0f);
    std::vector<float> sums(100);
    EXPECT_EQ(getRepeatposition(p.data(), sums.data(), 10, 100), 25);
    EXPECT_EQ(sums[25], 0.0f);
    EXPECT_EQ(getRepeatPositionSSE(p.data(), 10, 100), 25u);
    // length <= minLag
    EXPECT_EQ(getRepeatposition(p.data(), sums.data(), 100, 100), -1);
    EXPECT_EQ(sums, std::vector<float>(100, 0.0f));
    EXPECT_EQ(getRepeatPositionSSE(p.data(), 100, 100), 0u);
    // One-sided gate: a lag whose sample lies above the first passes.
    std::vector<float> g = {0.0f, 0.9f, -0.2f, 0.0f, 0.9f, -0.2f, 0.0f, 0.9f, -0.2f};
    EXPECT_EQ(getRepeatposition(g.data(), sums.data(), 1, 5), 3);
    EXPECT_EQ(getRepeatPositionSSE(g.data(), 1, 5), 3u);
    // The coarse-to-fine search steps by two: period 25 is found as its double, 50;
    // an even period 26 as itself.
    std::vector<float> fine(100);
    EXPECT_EQ(getRepeatpositionFast(p.data(), fine.data(), 10, 100), 50);
    std::vector<float> q(199);
    for (size_t i = 0; i < q.size(); ++i)
        q[i] = p[i % 26];
    EXPECT_EQ(getRepeatpositionFast(q.data(), fine.data(), 10, 100), 26);
    EXPECT_EQ(fine[26], 0.0f);
}

TEST(RepeatSearch, PeaksAndIntegrals)
{
    const std::vector<float> x = {-0.5f, 0.25f, 0.125f, -1.0f, 2.0f, -3.0f, 0.5f, 0.5f, 1.5f};
    EXPECT_EQ(getMaxPeak(x.data(), 2), 0.5f);
    EXPECT_EQ(getMaxPeak(x.data(), 0), 0.0f);
    for (unsigned n : {4u, 5u, 8u, 9u}) {
        float lanes[4] = {0, 0, 0, 0};
        unsigned i = 0;
        for (; i + 4 < n; i += 4)
            for (int k = 0; k < 4; ++k)
                lanes[k] += std::fabs(x[i + k]);
        float total = ((lanes[0] + lanes[1]) + lanes[2]) + lanes[3];
        for (; i < n; ++i)
            total += std::fabs(x[i]);
        EXPECT_EQ(getIntegralAlignedBuffer(x.data(), n), total) << n;
    }
    float out[3] = {9, 9, 9};
    getBlockedIntegral(x.data(), 8, out, 4);
    EXPECT_EQ(out[0], 1.875f);
    EXPECT_EQ(out[1], 6.0f);
    EXPECT_EQ(out[2], 9.0f);
    const std::vector<float> twice = {1, 2, 3, 1, 2, 3};
    EXPECT_EQ(compareBuffer(twice.data(), 3), 0.0f);
}

TEST(PeriodMarks, PatternsSilenceSpikesAndSpreading)
{
    // One 100-sample pattern repeated: marks step by 100; the tail from 42900 on.
    std::vector<float> x(44100);
    const std::vector<float> shape = noise(100, 9);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = shape[i % 100];
    x[0] = shape[0];
    std::vector<int> marks(x.size() + 1, -1);
    doYinAnalyse(x.data(), marks.data(), (unsigned)x.size(), 44100.0f, 0);
    EXPECT_EQ(marks[0], 0);
    EXPECT_EQ(marks[199], 100);
    EXPECT_EQ(marks[42899], 42800);
    EXPECT_EQ(marks[42900], 42900);
    EXPECT_EQ(marks[44099], 42900);
    EXPECT_EQ(marks[44100], -1) << "only count marks are written";
    // Silence: every lag ties at minLag, which counts as no pitch: every mark 0.
    std::vector<float> quiet(10000, 0.0f);
    std::vector<int> m(10000, -1);
    doYinAnalyse(quiet.data(), m.data(), 10000, 44100.0f, 0);
    EXPECT_EQ(m, std::vector<int>(10000, 0));
    // Quiet frames skipped (mode 1) still get positions inside the sample.
    doYinAnalyse(quiet.data(), m.data(), 10000, 44100.0f, 1);
    for (int v : m)
        ASSERT_TRUE(v >= 0 && v < 10000);
    // A spike over quieter material: no lag passes the gate; unpitched frames carry
    // the start of their stretch.
    std::vector<float> spiky = noise(5000, 3);
    spiky[0] = 1.0f;
    spiky[1216] = 1.0f;
    doYinAnalyse(spiky.data(), m.data(), 5000, 44100.0f, 0);
    EXPECT_EQ(m[1215], 0);
    EXPECT_EQ(m[2431], 0);
    // Spreading: the pattern's period starts walked evenly.
    doYinAnalyse(x.data(), marks.data(), (unsigned)x.size(), 44100.0f, 2);
    // 429 periods: spacing 102; marks 0..101 are 0, then 103 each per period start.
    EXPECT_EQ(marks[101], 0);
    EXPECT_EQ(marks[102], 100);
    EXPECT_EQ(marks[204], 100);
    EXPECT_EQ(marks[205], 200);
    // Rates whose frame would hold fewer than four samples analyse nothing and end.
    for (float rate : {0.0f, 3.0f, 100.0f, -5.0f, std::nanf("")}) {
        std::vector<int> r(3000, -1);
        doYinAnalyse(x.data(), r.data(), 3000, rate, 0);
        EXPECT_EQ(r, std::vector<int>(3000, 0)) << rate;
    }
}

TEST(PeriodMarks, SoxTonesArePeriodsApart)
{
    ASSERT_TRUE(haveSox());
    testsupport::TempDir dir;
    const struct {
        int rate;
        double f;
        const char* shape;
    } tones[] = {{44100, 100.0, "sine"}, {44100, 120.0, "sawtooth"}, {48000, 90.0, "sine"}, {48000, 140.0, "sawtooth"}};
    for (const auto& t : tones) {
        SCOPED_TRACE(std::string(t.shape) + " " + std::to_string(t.f) + " Hz at " + std::to_string(t.rate));
        const std::string path = dir.file("tone.wav");
        ASSERT_TRUE(sox({"-r", std::to_string(t.rate), "-c", "1", "-n", "-b", "24", "-twavpcm", path, "synth", "0.4",
                         t.shape, std::to_string(t.f), "gain", "-3"}));
        unsigned rate = 0;
        const std::vector<float> x = readMono(path, rate);
        ASSERT_EQ(rate, (unsigned)t.rate);
        const double period = t.rate / t.f;
        const int W = analysisWindowFor((float)t.rate);
        ASSERT_GE(period, W / 2.0);
        ASSERT_LE(period, W);
        std::vector<int> marks(x.size());
        doYinAnalyse(x.data(), marks.data(), (unsigned)x.size(), (float)t.rate, 0);
        // The distinct marks before the tail, in order: each step one period.
        std::vector<int> starts = {marks[0]};
        for (int v : marks)
            if (v != starts.back())
                starts.push_back(v);
        ASSERT_GE(starts.size(), 10u);
        int off = 0;
        for (size_t i = 1; i + 1 < starts.size(); ++i)
            off += std::fabs((starts[i] - starts[i - 1]) - period) <= 1.0 ? 0 : 1;
        EXPECT_EQ(off, 0);
    }
}

TEST(RateConverter, ExactCasesAndSoxRate)
{
    const std::vector<float> in = {0.0f, 1.0f, 0.5f, -1.0f};
    std::vector<float> out(8, 9.0f);
    EXPECT_EQ(getconvertsize(22050.0f, 44100.0f, 4), 8);
    EXPECT_EQ(samplerateconverter(22050.0f, 44100.0f, in.data(), out.data(), 4), 1);
    EXPECT_EQ(out, (std::vector<float>{0.0f, 0.5f, 1.0f, 0.75f, 0.5f, -0.25f, -1.0f, -0.5f}));
    EXPECT_EQ(getconvertsize(44100.0f, 48000.0f, 441), 480);
    EXPECT_EQ(getconvertsize(44100.0f, 44100.0f, 441), 441);
    std::vector<float> same(4, 9.0f);
    EXPECT_EQ(samplerateconverter(44100.0f, 44100.0f, in.data(), same.data(), 4), 1);
    EXPECT_EQ(same, std::vector<float>(4, 9.0f));
    EXPECT_EQ(getconvertsize(0.0f, 44100.0f, 10), 0);

    ASSERT_TRUE(haveSox());
    testsupport::TempDir dir;
    const std::string a = dir.file("a.wav"), b = dir.file("b.wav");
    ASSERT_TRUE(sox({"-r", "22050", "-c", "1", "-n", "-b", "24", "-twavpcm", a, "synth", "0.5", "sine", "150", "gain", "-6"}));
    ASSERT_TRUE(sox({a, "-b", "24", "-twavpcm", b, "rate", "-v", "48000"}));
    unsigned ra = 0, rb = 0;
    const std::vector<float> x = readMono(a, ra), y = readMono(b, rb);
    ASSERT_EQ(rb, 48000u);
    const int n = getconvertsize(22050.0f, 48000.0f, (int)x.size());
    ASSERT_NEAR(n, (int)y.size(), 2);
    std::vector<float> ours((size_t)n);
    samplerateconverter(22050.0f, 48000.0f, x.data(), ours.data(), (int)x.size());
    double worst = 0.0;
    for (int i = 2000; i < n - 2000; ++i)
        worst = std::max(worst, (double)std::fabs(ours[(size_t)i] - y[(size_t)i]));
    EXPECT_LT(worst, 2e-3) << "linear interpolation of a 150 Hz tone against sox's rate";
}
