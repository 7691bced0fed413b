// Filter types 0 to 14 of both banks: impulse responses against a separate computation of
// each recursion (scipy), shape-table edge cases, building blocks checked from outside,
// stability under full-scale noise at full resonance, and silence after a decay.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "QLLib/foundation/QLLIB.h"
#include "plugin/dsp/QLZarFilterBank.h"
#include "plugin/dsp/QLZarFilterTuning.h"
#include "plugin/engine/QLZarOvodiv.h"
#include "tests/plugin/engine/ZarTestHost.h"
#include "tests/support/TestSupport.h"

namespace {

std::string referenceScript()
{
    const char* src = std::getenv("VYR2_SOURCE_DIR");
    return std::string(src ? src : ".") + "/tests/plugin/engine/ZarFilterReference.py";
}

std::vector<double> parseNumbers(const std::string& text)
{
    std::vector<double> v;
    std::istringstream in(text);
    double x;
    while (in >> x)
        v.push_back(x);
    return v;
}

// Runs /usr/bin/python3 with numpy and scipy on a snippet or the reference script.
bool runPython(const std::vector<std::string>& args, std::string& out)
{
    const std::string py = testsupport::systemPython();
    if (py.empty())
        return false;
    std::vector<std::string> argv{py};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::runCommand(argv, &out) == 0;
}

// A plug-in object for its DSP set-up values, time base and taps, with a filter bank
// working on its fields.
class FilterBankTest : public ::testing::Test {
protected:
    void makeObject(float rate)
    {
        QLLIB::setApplicationName("VYR2");
        zartest::resetHost();
        z.reset(new QLZarOvodiv(zartest::hostCallback, false));
        AEffect* e = z->getAeffect();
        e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, rate);
        bank.reset(new QLZarFilterBank);
        bank->attach(z.get(), z.get(), &z->systemInfo);
        // Output taps of the oversampled types as their sync leaves them at this rate.
        for (int id : {374, 375, 376, 377, 378, 379, 382, 383, 384, 385, 386, 387})
            z->setParameter(id, z->oversampleOn);
    }
    void setControls(float cutoff, float reso)
    {
        z->cutoffPos = cutoff;
        z->resoSmooth = reso;
        bank->cutoffStage();
        bank->resonanceStage();
    }
    // The per-tick step of the active bank, applying an output-switch sync as the plug-in does.
    void tick(bool vowel, int type)
    {
        const int id = vowel ? bank->vowelTick(type) : bank->normalTick(type);
        if (id >= 0)
            z->setParameter(id, z->oversampleOn);
    }
    float step(bool vowel, int type, float l, float r)
    {
        float outL = 0.0f, outR = 0.0f;
        if (vowel)
            bank->processVowel(type, laneStereo(l, r), outL, outR);
        else
            bank->processNormal(type, laneStereo(l, r), outL, outR);
        return outL;
    }

    testsupport::TempDir temp;
    std::unique_ptr<QLZarOvodiv> z;
    std::unique_ptr<QLZarFilterBank> bank;
};

// ---------------------------------------------------------------------------------------
// Shape-table sections

TEST(ZarShapeSection, ColumnAndRowRules)
{
    struct Case {
        float x, y;
        float index, frac, rowBase, rowFrac;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {1.2f, 3.0f, 0.0f, 1.2f, 22.0f, 1.0f},  // below 1.5 the fraction runs past 1
        {4.9f, 9.99f, 4.0f, 0.9f, 99.0f, 0.99f},
        {7.0f, 1.4f, 4.0f, 0.9f, 0.0f, 1.4f},   // clamped column
    };
    for (const Case& c : cases) {
        QLZarShapeSection s;
        s.setColumnClamped(c.x);
        s.setRow(c.y);
        EXPECT_EQ(s.colIndex, c.index) << c.x;
        EXPECT_NEAR(s.colFrac, c.frac, 1e-6f) << c.x;
        EXPECT_EQ(s.rowBase, c.rowBase) << c.y;
        EXPECT_NEAR(s.rowFrac, c.rowFrac, 1e-6f) << c.y;
    }
    // x = 1.2 extrapolates along the line through columns 0 and 1 of row 0.
    QLZarShapeSection s;
    s.setColumn(1.2f);
    s.setRow(0.0f);
    s.interpolate();
    EXPECT_FLOAT_EQ(s.A, 1.2f * 0.28179f);
    EXPECT_FLOAT_EQ(s.B, -0.2f * 2.0f + 1.2f * 1.71821f);
    EXPECT_FLOAT_EQ(QLZarShapeSection::gain(0.0f), 0.5f);
    EXPECT_NEAR(QLZarShapeSection::gain(0.999f), 0.16678f, 1e-5f);
}

TEST(ZarShapeSection, TopRowIsTheClassicFrequencyCoefficient)
{
    // Row 10 of table A holds 2 sin(pi c / 20), row 10 of table B zero damping.
    for (int c = 1; c <= 9; ++c) {
        QLZarShapeSection s;
        s.setColumn((float)c);
        s.setRow(10.0f);
        s.interpolate();
        EXPECT_NEAR(s.A, 2.0 * std::sin(M_PI * c / 20.0), 2e-5) << c;
        EXPECT_EQ(s.B, 0.0f) << c;
    }
}

TEST(ZarShapeSection, FarColumnsStayInsideTheTable)
{
    // Column 10, row 10 is the tables' last entry (A 1, B 1); corners past it read the
    // closing pair (0, 0), however far the column lies.
    struct Case {
        float x, y, A, B;
    };
    const Case cases[] = {{10.0f, 10.0f, 1.0f, 1.0f}, {11.5f, 10.0f, 0.0f, 0.0f}, {40.0f, 9.99f, 0.0f, 0.0f},
                          {1.0e9f, 10.0f, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        QLZarShapeSection s;
        s.setColumn(c.x);
        s.setRow(c.y);
        s.interpolate();
        EXPECT_EQ(s.A, c.A) << c.x << ", " << c.y;
        EXPECT_EQ(s.B, c.B) << c.x << ", " << c.y;
    }
}

// ---------------------------------------------------------------------------------------
// Resonance-only results

TEST(ZarFilterTuning, CombFeedbackAndShapedResonance)
{
    EXPECT_NEAR(qlZarCombFeedback(0.5f, 1e-5f, -6.28318548f), -0.99374f, 1e-5f);
    EXPECT_EQ(qlZarCombFeedback(0.03f, 1e-5f, -6.28318548f), 0.0f);
    EXPECT_EQ(qlZarCombFeedback(0.0f, 1e-5f, -6.28318548f), 0.0f);
    EXPECT_EQ(qlZarShapedReso(0.0f), 0.0f);
    EXPECT_EQ(qlZarShapedReso(1.0f), 1.0f);
    // The sine-tuned set holds its warped frequency at 0.109 in the normal bank.
    const QLZarSineTuning t = QLZarSineTuning::compute(0.3f, true, 6.28318548f);
    EXPECT_NEAR(t.sinComp, -0.265f, 2e-3f);
    EXPECT_NEAR(t.sinCoef, 0.973f, 2e-3f);
}

TEST_F(FilterBankTest, CoefficientStagesAtTheEndsOfTheRanges)
{
    makeObject(44100.0f);
    setControls(1.0f, 1.0f);
    const QLZarNormalCoeffs& n = bank->normal;
    EXPECT_EQ(n.c0S1.colIndex, 4.0f);  // 11.84 kHz clamps to column 4.9
    EXPECT_NEAR(n.c0S1.colFrac, 0.9f, 1e-5f);
    EXPECT_NEAR(n.c0S1.rowFrac, 0.99f, 1e-5f);
    EXPECT_NEAR(n.c0Gain1, 0.5f / 2.998f, 1e-6f);
    EXPECT_NEAR(n.lp48Spread, (1.0f - 0.98f) * 6.0f, 1e-6f);
    setControls(0.0f, 0.0f);
    EXPECT_EQ(n.c0S1.colIndex, 0.0f);
    EXPECT_NEAR(n.c0S1.colFrac, 46.2f * 20.0f / 44100.0f, 1e-3f);
    EXPECT_EQ(n.c0Gain1, 0.5f);
    EXPECT_EQ(n.resoScale95, 0.0f);
    EXPECT_EQ(n.lp48Spread, 6.0f);
    EXPECT_EQ(n.combFeedback, 0.0f);
}

TEST_F(FilterBankTest, VowelFrontEndPicksTheNearestVowel)
{
    makeObject(44100.0f);
    setControls(0.0f, 0.5f);
    z->vowelMorph = 0.0f;
    z->vowelMorphTarget = 0.0f;
    struct Case {
        float pos;
        float f1, f2;
    };
    const Case cases[] = {{0.0f, 320.0f, 800.0f}, {0.06f, 320.0f, 800.0f}, {0.07f, 500.0f, 1000.0f},
                          {1.0f, 3200.0f, 320.0f}};
    for (const Case& c : cases) {
        z->vowelAPos = c.pos;
        z->vowelBPos = 0.5f;
        bank->vowelTick(0);
        EXPECT_EQ(bank->formantF1, c.f1) << c.pos;
        EXPECT_EQ(bank->formantF2, c.f2) << c.pos;
    }
}

// ---------------------------------------------------------------------------------------
// Impulse responses against the reference

// A named lane coefficient of a type.
struct Coeff {
    Coeff(const char* n, QLLane v) : name(n), lanes{laneGet(v, 0), laneGet(v, 1), laneGet(v, 2), laneGet(v, 3)} {}
    const char* name;
    float lanes[4];
};

std::string lanePairs(const std::vector<Coeff>& coeffs, int lane)
{
    std::ostringstream o;
    o.precision(9);
    o << "{";
    for (size_t i = 0; i < coeffs.size(); ++i)
        o << (i ? "," : "") << "\"" << coeffs[i].name << "\":" << coeffs[i].lanes[lane];
    o << "}";
    return o.str();
}

std::vector<Coeff> coefficientsOf(QLZarBankTypes& t, int type)
{
    switch (type) {
    case 0: return {{"g", t.t0.g}, {"k", t.t0.k}, {"c", t.t0.c}};
    case 1: return {{"g", t.t1.g}, {"k", t.t1.k}, {"c", t.t1.c}};
    case 2: return {{"g1", t.t2.g1}, {"k1", t.t2.k1}, {"c1", t.t2.c1}, {"g2", t.t2.g2}, {"k2", t.t2.k2}, {"c2", t.t2.c2}};
    case 3: return {{"gs", t.t3.gs}, {"pole", t.t3.pole}, {"gi", t.t3.gi}, {"K", t.t3.K}};
    case 4: return {{"g", t.t4.g}, {"k", t.t4.k}, {"c", t.t4.c}};
    case 5: return {{"g1", t.t5.g1}, {"k1", t.t5.k1}, {"c1", t.t5.c1}, {"g2", t.t5.g2}, {"k2", t.t5.k2}};
    case 6: return {{"g1", t.t6.g1}, {"k1", t.t6.k1}, {"c1", t.t6.c1}, {"g2", t.t6.g2}, {"k2", t.t6.k2}};
    case 7:
        return {{"g1", t.t7.g1}, {"k1", t.t7.k1}, {"c1", t.t7.c1}, {"g2", t.t7.g2}, {"k2", t.t7.k2},
                {"g3", t.t7.g3}, {"k3", t.t7.k3}, {"c3", t.t7.c3}, {"g4", t.t7.g4}, {"k4", t.t7.k4}};
    case 8:
        return {{"g", t.t8.g}, {"c", t.t8.c}, {"gin", t.t8.gin}, {"k", t.t8.k}, {"outScale", laneSet(t.t8.outScale)}};
    case 9: return {{"leak", t.t9.leak}, {"g", t.t9.g}, {"kf", t.t9.kf}};
    case 10: return {{"G", t.t10.G}, {"k", t.t10.k}};
    case 11: return {{"g", t.t11.g}, {"k", t.t11.k}, {"c", t.t11.c}};
    case 12: return {{"g", t.t12.g}, {"k", t.t12.k}, {"c", t.t12.c}};
    case 13: return {{"g1", t.t13.g1}, {"k1", t.t13.k1}, {"c1", t.t13.c1}, {"g2", t.t13.g2}, {"k2", t.t13.k2}, {"c2", t.t13.c2}};
    default: return {{"leak", t.t14.leak}, {"g", t.t14.g}, {"ci", t.t14.ci}, {"kf", t.t14.kf}};
    }
}

struct ImpulseCase {
    float rate;
    bool vowel;
};

class FilterImpulseTest : public FilterBankTest, public ::testing::WithParamInterface<ImpulseCase> {};

TEST_P(FilterImpulseTest, MatchesTheRecursionComputedApart)
{
    const ImpulseCase pc = GetParam();
    if (testsupport::systemPython().empty())
        GTEST_FAIL() << "no /usr/bin/python3 with numpy (the test command installs it)";
    makeObject(pc.rate);
    setControls(0.55f, 0.6f);
    z->vowelAPos = 0.3f;
    z->vowelBPos = 0.8f;
    const int n = 400;
    const float amp = 1e-4f;  // small enough for the saturations to be linear
    const int kTypes = 15;
    std::ostringstream jobs;
    jobs.precision(9);
    jobs << "[";
    for (int type = 0; type < kTypes; ++type) {
        tick(pc.vowel, type);
        QLZarBankTypes& t = pc.vowel ? bank->vowelTypes : bank->normalTypes;
        const std::vector<Coeff> coeffs = coefficientsOf(t, type);
        jobs << (type ? "," : "") << "[" << type << ",[" << lanePairs(coeffs, 0)
             << (pc.vowel ? "," + lanePairs(coeffs, 2) : std::string()) << "]]";
    }
    jobs << "]";
    const QLZarEngineState& s = *z;
    std::ostringstream k;
    k.precision(9);
    k << "{\"steps\":" << (int)s.oversampleFactor << ",\"lc27a\":" << s.lowCut27A << ",\"lc27b\":" << s.lowCut27B
      << ",\"lc112a\":" << s.lowCut112A << ",\"lc112b\":" << s.lowCut112B << ",\"pow10\":" << s.pow10Of015
      << ",\"twoThirds\":" << s.twoThirds << ",\"threeHalves\":" << s.threeHalves << ",\"const1125\":" << s.const1125
      << ",\"K8\":" << s.const08197 << "}";
    std::string out;
    ASSERT_TRUE(runPython({referenceScript(), k.str(), jobs.str(), std::to_string(n)}, out)) << out;
    std::istringstream lines(out);
    for (int type = 0; type < kTypes; ++type) {
        std::string line;
        ASSERT_TRUE((bool)std::getline(lines, line)) << "type " << type;
        const std::vector<double> ref = parseNumbers(line);
        ASSERT_EQ((int)ref.size(), n) << "type " << type;
        double peak = 0.0;
        for (double v : ref)
            peak = std::max(peak, std::fabs(v));
        ASSERT_GT(peak, 1e-3) << "type " << type;
        // Float against double over a few hundred samples of a recursion of up to eighth
        // order with slow sections (the reference's transfer function is itself only good
        // to about 1e-3 there): a wrong coefficient, order or tap shows at the percent level.
        for (int i = 0; i < n; ++i) {
            const float y = step(pc.vowel, type, i == 0 ? amp : 0.0f, 0.0f) / amp;
            ASSERT_NEAR(y, ref[i], 2e-3 * peak + 1e-6) << "type " << type << " sample " << i;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Stability and decay

class FilterStabilityTest : public FilterBankTest, public ::testing::WithParamInterface<ImpulseCase> {};

TEST_P(FilterStabilityTest, FullScaleNoiseAtFullResonanceStaysFiniteAndDecaysToSilence)
{
    const ImpulseCase pc = GetParam();
    makeObject(pc.rate);
    QLZarDenormalGuard guard;  // as the audio callback holds it for a block
    const int seconds = 10;
    const int total = (int)pc.rate * seconds;
    for (int type = 0; type <= 14; ++type) {
        std::mt19937 rng(1234u + (unsigned)type);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        for (float cutoff : {1.0f, 0.0f}) {
            setControls(cutoff, 1.0f);
            z->vowelAPos = 1.0f;  // 3200 Hz and 320 Hz
            z->vowelBPos = 1.0f;
            float peak = 0.0f;
            for (int i = 0; i < total / 2; ++i) {
                if (i % 16 == 0)
                    tick(pc.vowel, type);
                float outL = 0.0f, outR = 0.0f;
                const QLLane in = laneStereo(noise(rng), noise(rng));
                if (pc.vowel)
                    bank->processVowel(type, in, outL, outR);
                else
                    bank->processNormal(type, in, outL, outR);
                ASSERT_TRUE(std::isfinite(outL) && std::isfinite(outR))
                    << "type " << type << " cutoff " << cutoff << " sample " << i;
                peak = std::max(peak, std::max(std::fabs(outL), std::fabs(outR)));
            }
            EXPECT_LT(peak, 1e4f) << "type " << type << " cutoff " << cutoff;
        }
        // Then silence at a moderate resonance (at full resonance several types ring on or
        // oscillate by design): the tail dies away below any audible level. (Under the
        // flush no output can be subnormal; the whole plug-in's silence test checks the
        // callback's flush.)
        setControls(0.5f, 0.5f);
        float last = 1.0f;
        for (int i = 0; i < total; ++i) {
            if (i % 16 == 0)
                tick(pc.vowel, type);
            float outL = 0.0f, outR = 0.0f;
            if (pc.vowel)
                bank->processVowel(type, laneZero(), outL, outR);
            else
                bank->processNormal(type, laneZero(), outL, outR);
            last = std::fabs(outL) + std::fabs(outR);
        }
        EXPECT_LT(last, 1e-30f) << "type " << type;
    }
}

INSTANTIATE_TEST_SUITE_P(RatesAndBanks, FilterStabilityTest,
                         ::testing::Values(ImpulseCase{44100.0f, false}, ImpulseCase{44100.0f, true},
                                           ImpulseCase{96000.0f, false}, ImpulseCase{96000.0f, true}));

INSTANTIATE_TEST_SUITE_P(RatesAndBanks, FilterImpulseTest,
                         ::testing::Values(ImpulseCase{44100.0f, false}, ImpulseCase{44100.0f, true},
                                           ImpulseCase{96000.0f, false}, ImpulseCase{96000.0f, true}));

}  // namespace
