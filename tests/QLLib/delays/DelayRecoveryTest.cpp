// Whatever a caller sets on any index or the mix of a delay or Tamo effect, alone or two
// at once (not a number, the infinities, the float limit, far values, anything between),
// the output stays finite while it is set, and once every value is back inside 0..1 the
// effect sounds again as a twin that never got them, without a reset from outside.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/QLLib/delays/DelayTestSupport.h"
#include "tests/QLLib/effects/RecoveryJudge.h"

namespace {

using fxtest::Setting;

constexpr float kInf = std::numeric_limits<float>::infinity();

// The values each effect plays with: fully wet (a held wet path shows) and the shortest times the
// synchronised lines take, so that a line is read back several times while a value is set.
std::vector<Setting> baseOf(const std::string& name)
{
    std::vector<Setting> base{{-1, 1.0f}};
    if (name == "DoubleDelay")
        base.insert(base.end(), {{0, 1.0f}, {1, 1.0f}});
    else if (name == "LevelDelay")
        base.push_back({0, 1.0f});
    else if (name == "FilterDelay" || name == "FilterDelaySynced")
        base.push_back({0, 1.0f});
    else if (name == "TonalDelay")
        base.push_back({0, 0.5f});
    return base;
}

// Long enough for the longest line of the base settings to come round while the values are
// set, and for the loops to let go of what they held once they are set back. Before the
// values arrive, every line an effect can read (a far value may read anywhere in it) has
// been written once: a read of the silent start of a line would pass for a path the
// guards silenced, or for a level that grows.
fxtest::RecoveryPlan delayPlan(const std::string& name)
{
    fxtest::RecoveryPlan plan;
    plan.warm = 1024;
    plan.hold = 6144;
    plan.settle = 16384;
    plan.judged = 2048;
    if (name == "Delay16" || name == "LevelDelay" || name == "Flanger")
        plan.warm = 90112;  // four beats at 120 bpm, the flanger's two seconds
    else if (name == "Chorus" || name == "Chorus2" || name == "PitchDelay")
        plan.warm = 4096;
    else if (name == "TonalDelay")
        plan.warm = 22528;
    else if (name == "FilterDelay" || name == "FilterDelaySynced")
        plan.warm = 4096;  // the shortest division of the synced list, 1/32 at 120 bpm
    // An LFO, the pitch heads and the crushers' hold keep a phase that a far rate moved (the
    // second chorus restarts its LFO when the mix leaves 0): once back they play as loud and
    // as lively as the twin, not its samples.
    if (name == "PitchDelay" || name == "Flanger" || name == "Chorus" || name == "Chorus2" || name == "BitCrush" ||
        name == "BitCrush2")
        plan.sameSamples = false;
    // The tonal delay's read position glides to each new delay and arrives at a fraction of
    // a sample of its own (and stands still while the mix is 0).
    if (name == "TonalDelay")
        plan.sameSamples = false;
    // A crusher's step past what 0..1 gives rounds quiet held samples to silence by its law.
    if (name == "BitCrush" || name == "BitCrush2")
        plan.silentBlocksAllowed = true;
    return plan;
}

// The plan of one case: a few laws of far values that the judge would read as a fault.
fxtest::RecoveryPlan delayPlan(const std::string& name, const std::vector<Setting>& hostile)
{
    fxtest::RecoveryPlan plan = delayPlan(name);
    const auto far = [&](int index, float beyond) {
        for (const Setting& s : hostile)
            if (s.index == index && !(std::fabs(s.value) <= beyond))
                return true;
        return false;
    };
    // A far "feed" fills the chorus's lines with +-3 times its gain, and the two taps of a
    // line can cancel exactly for a block.
    if (name == "Chorus" && far(2, 100.0f))
        plan.silentBlocksAllowed = true;
    // A "feed" past 1.24 holds both loops of the second chorus at a gain of 0.99, whose ring
    // builds up over a hundred trips round the lines, for seconds when a far "width" leaves
    // a tap at a fixed short delay.
    if (name == "Chorus2" && far(2, 1.24f) && far(3, 100.0f))
        plan.growth = 10.0;
    // Silence by the effects' own laws, for the whole hold: a "Delay_Left" below about -5e4
    // steps the pitch heads past the line's end on every sample, so both stay at its start,
    // where their window is 0; the level delay (its dry level at 0) has no path left at a mix
    // of 0, or of not a number, which takes its starting 0.
    for (const Setting& s : hostile) {
        if (name == "PitchDelay" && s.index == 0 && s.value < -1e6f)
            plan.silentBlocksAllowed = true;
        if (name == "LevelDelay" && s.index == -1 && (s.value == 0.0f || std::isnan(s.value)))
            plan.silentBlocksAllowed = true;
    }
    return plan;
}

class DelayRecovery : public ::testing::TestWithParam<delaytest::Maker> {
protected:
    // Every case makes its effect and twin afresh, and the filter delay's lines are megabytes
    // each: freed blocks stay with the process for the next case instead of being returned
    // and faulted in again (the cost of these tests, not their verdict).
    static void SetUpTestSuite()
    {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
    }

    int indices() const
    {
        fxtest::TimeBase tb;
        std::unique_ptr<QLEffect> fx(GetParam().make(tb.info));
        return fx->numParams;
    }
};

TEST_P(DelayRecovery, EveryIndexAndTheMixAloneOverTheGrid)
{
    const delaytest::Maker& m = GetParam();
    const std::vector<float> grid = fxtest::hostileGrid();
    int n = 0;
    for (int index = -1; index < indices(); ++index)
        for (float v : grid)
            if (n++ % fxtest::kGridStride == 0) {
                const std::vector<Setting> hostile{{index, v}};
                EXPECT_TRUE(fxtest::recovers(m.make, baseOf(m.name), hostile, delayPlan(m.name, hostile))) << m.name;
            }
}

TEST_P(DelayRecovery, PairsOfIndicesTogether)
{
    const delaytest::Maker& m = GetParam();
    // The same value on both, and a few where the two point different ways.
    std::vector<std::pair<float, float>> values;
    for (float v : fxtest::hostilePairSet())
        values.push_back({v, v});
    values.insert(values.end(), {{kInf, -kInf}, {-kInf, kInf}, {1e30f, -4.0f}, {NAN, kInf}});
    int n = 0;
    for (int a = -1; a < indices(); ++a)
        for (int b = a + 1; b < indices(); ++b)
            for (const auto& p : values)
                if (n++ % fxtest::kGridStride == 0) {
                    const std::vector<Setting> hostile{{a, p.first}, {b, p.second}};
                    EXPECT_TRUE(fxtest::recovers(m.make, baseOf(m.name), hostile, delayPlan(m.name, hostile)))
                        << m.name;
                }
}

TEST_P(DelayRecovery, EveryIndexAndTheMixAtOnce)
{
    const delaytest::Maker& m = GetParam();
    std::vector<int> all;
    for (int index = -1; index < indices(); ++index)
        all.push_back(index);
    int n = 0;
    for (const std::vector<Setting>& c : fxtest::everyIndexAtOnce(all, 8))
        if (n++ % fxtest::kGridStride == 0) {
            EXPECT_TRUE(fxtest::recovers(m.make, baseOf(m.name), c, delayPlan(m.name, c))) << m.name;
        }
}

INSTANTIATE_TEST_SUITE_P(Library, DelayRecovery, ::testing::ValuesIn(delaytest::everyDelay()), delaytest::makerName);

// The cases found one by one, each on its own row: the effect, the values and the index.
struct KnownCase {
    const char* effect;
    std::vector<Setting> hostile;
};

TEST(DelayRecoveryKnown, CasesThatOnceStayedBroken)
{
    const KnownCase cases[] = {
        // Resonance rows extrapolated into a negative damping; with "Tone" past 1 too.
        {"FilterDelay", {{3, 1.3f}}},
        {"FilterDelay", {{3, 1.3125f}, {2, 1.05f}}},
        {"FilterDelay", {{3, 1.5f}, {2, 1.05f}}},
        // A negative frequency weight.
        {"FilterDelay", {{2, -0.3f}}},
        {"FilterDelaySynced", {{2, -0.3f}}},
        // Delay times that the product of depth and offset makes infinite.
        {"Flanger", {{0, kInf}, {3, kInf}}},
        {"Flanger", {{0, 2e18f}, {3, 2e18f}}},
        // The right line's time from time x width.
        {"LevelDelay", {{0, kInf}, {3, kInf}}},
        // Output products past the float range while set.
        {"BitCrush2", {{-1, kInf}, {2, kInf}}},
        {"BitCrush2", {{-1, -kInf}, {2, -kInf}}},
        {"TonalDelay", {{2, kInf}, {-1, kInf}}},
        {"TonalDelay", {{2, -kInf}, {-1, -kInf}}},
        // Tap glides taken to 1e31 samples, which came back over about 13 s.
        {"Chorus", {{3, kInf}}},
        {"Chorus", {{1, -kInf}}},
        {"Chorus", {{-1, kInf}, {3, kInf}}},
    };
    // A second while set: the filter delay's stage takes most of it to leave the float range.
    for (const KnownCase& c : cases)
        for (const delaytest::Maker& m : delaytest::everyDelay()) {
            if (m.name == c.effect) {
                fxtest::RecoveryPlan plan = delayPlan(m.name);
                plan.hold = 44100;
                EXPECT_TRUE(fxtest::recovers(m.make, baseOf(m.name), c.hostile, plan)) << m.name;
            }
        }
}

// While the values of a known case are set, the laws keep running where each fault arose,
// rather than the output's last guard silencing a block: the filter delay's stages keep a
// pair that decays (their states stay numbers), the flanger's and level delay's delay times
// stay numbers, the crusher's held sample stays within what its mix can scale, and the
// tonal delay's output is not silenced. Checked after every control period.
TEST(DelayRecoveryKnown, LawsKeepRunningWhileSet)
{
    using Check = std::function<bool(QLEffect&, const float*, const float*)>;
    const Check stages = [](QLEffect& e, const float*, const float*) {
        auto& fx = static_cast<QLFilterDelayTamo&>(e);
        const float f = fx.frequencyCoeff, d = fx.damping;
        const bool stable = f * d > 0.0f && f * f + 2.0f * f * d < 4.0f;
        const bool kept = !stable || (fx.stageFrequency == f && fx.stageDamping == d);
        const auto bounded = [](float x) { return std::isfinite(x) && std::fabs(x) < 1e6f; };
        return kept && bounded(fx.bandL) && bounded(fx.lowL) && bounded(fx.bandR) && bounded(fx.lowR);
    };
    const Check flangerTimes = [](QLEffect& e, const float*, const float*) {
        auto& fx = static_cast<QLFlangerTamo&>(e);
        return std::isfinite(fx.delayL) && std::isfinite(fx.delayR);
    };
    const Check levelTimes = [](QLEffect& e, const float*, const float*) {
        auto& fx = static_cast<QLLevelDelay&>(e);
        return std::isfinite(fx.delayA) && std::isfinite(fx.delayB);
    };
    const Check notSilenced = [](QLEffect&, const float* l, const float* r) {
        for (int k = 0; k < 16; ++k)
            if (l[k] == 0.0f || r[k] == 0.0f)
                return false;
        return true;
    };
    const Check held = [notSilenced](QLEffect& e, const float* l, const float* r) {
        auto& fx = static_cast<QLBitCrushTamo2&>(e);
        return std::isfinite(fx.mix * fx.quantLeft) && std::isfinite(fx.mix * fx.quantRight) && notSilenced(e, l, r);
    };
    struct Row {
        const char* effect;
        std::vector<Setting> hostile;
        Check check;
    } rows[] = {
        {"FilterDelay", {{3, 1.3f}}, stages},
        {"FilterDelay", {{3, 1.3125f}, {2, 1.05f}}, stages},
        {"FilterDelay", {{2, -0.3f}}, stages},
        {"FilterDelay", {{2, -0.3f}, {3, 1.3f}}, stages},
        {"FilterDelay", {{2, 4.0f}, {3, -4.0f}}, stages},
        {"Flanger", {{0, kInf}, {3, kInf}}, flangerTimes},
        {"Flanger", {{0, 2e18f}, {3, 2e18f}}, flangerTimes},
        {"LevelDelay", {{0, kInf}, {3, kInf}}, levelTimes},
        {"BitCrush2", {{-1, kInf}, {2, kInf}}, held},
        {"BitCrush2", {{-1, -kInf}, {2, -kInf}}, held},
        {"TonalDelay", {{2, kInf}, {-1, kInf}}, notSilenced},
        {"TonalDelay", {{2, -kInf}, {-1, -kInf}}, notSilenced},
    };
    for (const Row& row : rows)
        for (const delaytest::Maker& m : delaytest::everyDelay()) {
            if (m.name != row.effect)
                continue;
            fxtest::TimeBase tb;
            std::unique_ptr<QLEffect> fx(m.make(tb.info));
            fx->prepare();
            for (const Setting& s : baseOf(m.name))
                fxtest::apply(*fx, s);
            for (const Setting& s : row.hostile)
                fxtest::apply(*fx, s);
            const int frames = 44096;  // whole control periods
            std::vector<float> l = fxtest::noise(frames, 7), r = fxtest::noise(frames, 8);
            int broken = -1;
            for (int at = 0; at < frames && broken < 0; at += 16) {
                if (fx->needsClock())
                    fx->clock();
                fx->blockprocess(l.data() + at, r.data() + at, 16);
                if (!row.check(*fx, l.data() + at, r.data() + at))
                    broken = at;
            }
            EXPECT_EQ(broken, -1) << m.name << " " << fxtest::describe(row.hostile);
        }
}

}  // namespace
