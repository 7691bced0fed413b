// Whatever samples arrive at a delay or Tamo effect (not a number, the infinities, loud
// finite passages), its output stays finite, the burst's ring never grows, and once the
// input is ordinary again it plays like a twin that never got them. A tail in silence
// leaves no state subnormal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QLLib/delays/QLDelayGuard.h"
#include "QLLib/delays/QLDelayRead.h"
#include "QLLib/effects/QLSvfStage.h"
#include "tests/QLLib/delays/DelayTestSupport.h"
#include "tests/QLLib/effects/RecoverySubjects.h"

namespace {

using fxtest::Setting;

// Each class with the values that keep its echoes inside the judged time: a fast tempo
// shortens the synchronised lines, and a loop that feeds back unsaturated keeps a moderate
// feedback, so that a loud burst rings out within the settle as its law gives.
std::vector<fxtest::Subject> subjects()
{
    std::vector<fxtest::Subject> v;
    for (const delaytest::Maker& m : delaytest::everyDelay()) {
        fxtest::Subject s{m.name, -1000, m.make, {}, true};
        s.bpm = 480.0;
        s.plan.hold = 8192;
        // The judge reads a burst's ring growing where a delayed copy of it (an echo, the
        // reversed cycle) comes back louder than its dry part: these two keep the wet share
        // below the dry one.
        if (m.name == "Delay16" || m.name == "ReverseDelay")
            s.base = {{-1, 0.4f}};
        if (m.name == "DoubleDelay") {
            // Times of a sixteenth at most, a feedback of 0.24.
            s.base = {{0, 0.6f}, {1, 0.6f}, {3, 0.3f}};
        } else if (m.name == "FilterDelay" || m.name == "FilterDelaySynced") {
            // The shortest division and a feedback of 0.27.
            s.base = {{0, 1.0f}, {1, 0.3f}};
        } else if (m.name == "Flanger") {
            s.base = {{1, 0.3f}};
        } else if (m.name == "Chorus2") {
            s.base = {{2, 0.3f}};
        } else if (m.name == "TonalDelay") {
            s.base = {{1, 0.3f}};
        }
        // A burst moves no phase (an LFO, the pitch heads, a hold), so every class must play
        // the twin's very samples once back.
        s.plan.sameSamples = true;
        v.push_back(s);
    }
    return v;
}

class DelayInputBurst : public ::testing::TestWithParam<fxtest::Subject> {};

TEST_P(DelayInputBurst, EveryBurstAtSeededSettings)
{
    EXPECT_TRUE(fxtest::burstsRecover(GetParam(), 4));
}

INSTANTIATE_TEST_SUITE_P(Library, DelayInputBurst, ::testing::ValuesIn(subjects()),
                         [](const ::testing::TestParamInfo<fxtest::Subject>& i) { return i.param.name; });

const fxtest::Subject& subject(const std::string& name)
{
    static const std::vector<fxtest::Subject> all = subjects();
    for (const fxtest::Subject& s : all)
        if (s.name == name)
            return s;
    return all.front();
}

::testing::AssertionResult burstAt(const std::string& name, const std::vector<Setting>& values,
                                   const fxtest::Burst& burst)
{
    const fxtest::Subject& s = subject(name);
    fxtest::TimeBase ta(44100.0f, s.bpm), tb(44100.0f, s.bpm);
    std::unique_ptr<QLEffect> fx = fxtest::readied(s, ta.info), twin = fxtest::readied(s, tb.info);
    std::vector<Setting> base = values;
    base.insert(base.end(), s.base.begin(), s.base.end());
    return fxtest::recoversFromInput(*fx, *twin, base, burst, s.plan);
}

// The faults found one by one, each on its own row: a burst of not a number or an infinity
// once left lines, filters or held samples without a number for good or for a while, and a
// loud passage turned the lines' saturation over into a loop that ran away.
TEST(DelayInputBurstKnown, BurstsThatOnceBrokeAnEffect)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::vector<Setting> wet{{-1, 1.0f}};
    const std::vector<Setting> wetFeedback{{-1, 1.0f}, {2, 1.0f}};
    struct Row {
        const char* effect;
        std::vector<Setting> values;
        fxtest::Burst burst;
    } rows[] = {
        // Not a number for good: the choruses' lines and the pitch delay's band filters.
        {"Chorus", wet, {nan}},
        {"Chorus2", wet, {inf}},
        {"PitchDelay", wet, {-inf}},
        // Not finite for a while: a line read back, a reversed tape, a held sample.
        {"Delay16", {{-1, 0.4f}}, {nan}},
        {"DoubleDelay", {{-1, 0.5f}}, {inf}},
        {"ReverseDelay", {{-1, 0.5f}}, {nan}},
        {"BitCrush", {{-1, 0.5f}, {1, 0.2f}}, {nan, 3}},
        // A loud passage: the saturation past 4 grew through the feedback.
        {"PitchDelay", wetFeedback, {50.0f}},
        {"Delay16", {{-1, 0.4f}, {2, 1.0f}}, {50.0f}},
        {"Delay16", {{-1, 0.4f}, {2, 1.0f}}, {-1000.0f}},
        {"LevelDelay", {{-1, 1.0f}, {2, 1.0f}, {1, 1.0f}, {4, 1.0f}}, {50.0f}},
    };
    for (const Row& row : rows)
        EXPECT_TRUE(burstAt(row.effect, row.values, row.burst)) << row.effect;
}

// A sample that is no number falling on one of the crusher's holds was once kept as the
// hold's bound (-1e30) and handed out at about 3e29 until the next hold: every output
// sample stays within what the input and the mix give, whichever sample the hold takes.
TEST(DelayInputBurstKnown, CrusherHoldsNoBoundForASampleThatIsNoNumber)
{
    fxtest::TimeBase tb;
    QLBitCrushTamo2 fx(1, tb.info);
    fx.prepare();
    for (const Setting& s : std::vector<Setting>{{-1, 0.6f}, {0, 0.3f}, {1, 0.1f}, {2, 0.5f}})
        fxtest::apply(fx, s);
    const int frames = 8192;
    std::vector<float> l = fxtest::noise(frames, 5), r = fxtest::noise(frames, 6);
    for (int at = 1000; at < frames; at += 97)
        l[(size_t)at] = r[(size_t)(at + 13)] = std::numeric_limits<float>::quiet_NaN();
    double peak = 0.0;
    int nonFinite = 0;
    for (int at = 0; at < frames; at += 16) {
        fx.clock();
        fx.blockprocess(l.data() + at, r.data() + at, 16);
        for (int k = at; k < at + 16; ++k) {
            nonFinite += !std::isfinite(l[k]) || !std::isfinite(r[k]);
            peak = std::fmax(peak, std::fmax(std::fabs((double)l[k]), std::fabs((double)r[k])));
        }
    }
    EXPECT_EQ(nonFinite, 0);
    EXPECT_LT(peak, 2.0);
}

// The lines' saturation keeps its law exactly within +-4 and holds the 0 it reaches at 4
// beyond, for any finite argument (not a number is silence too).
TEST(DelayInputBurstKnown, SaturationKeepsItsLawAndStaysWithinOne)
{
    for (float x = -4.0f; x <= 4.0f; x += 0.0625f) {
        EXPECT_EQ(qlSaturateLineInput(x), x * (1.0f - fabsf(x) / 4.0f) + 1e-18f) << x;
        EXPECT_LE(std::fabs(qlSaturate(x)), 1.0f) << x;
    }
    for (float x : {4.0001f, 5.0f, 8.0f, 50.0f, 1000.0f, 1e30f, FLT_MAX, std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_EQ(qlSaturate(x), 0.0f) << x;
        EXPECT_EQ(qlSaturate(-x), 0.0f) << -x;
        // What the lines store: the guard alone.
        EXPECT_EQ(qlSaturateLineInput(x), 1e-18f) << x;
        EXPECT_EQ(qlSaturateLineInput(-x), 1e-18f) << -x;
    }
    for (float x : {3.9999998f, -3.9999998f, 1e-30f, -1e-45f})
        EXPECT_EQ(qlSaturateLineInput(x), x * (1.0f - fabsf(x) / 4.0f) + 1e-18f) << x;
}

// A second of noise, then silence: no state that a tail decays in stays subnormal (each
// step there costs many times its usual time), and no output sample is subnormal.
TEST(DelayInputBurstKnown, TailsInSilenceLeaveNothingSubnormal)
{
    const auto subnormal = [](float x) { return x != 0.0f && std::fabs(x) < FLT_MIN; };
    for (const delaytest::Maker& m : delaytest::everyDelay()) {
        fxtest::TimeBase tb;
        std::unique_ptr<QLEffect> fx(m.make(tb.info));
        fx->prepare();
        fx->setdrywet(1.0f);
        for (int i = 0; i < fx->numParams; ++i)
            fx->setParameter((unsigned int)i, 0.5f);
        const int frames = 44100 * 8;
        std::vector<float> l = fxtest::noise(frames, 3), r = fxtest::noise(frames, 4);
        std::fill(l.begin() + 44100, l.end(), 0.0f);
        std::fill(r.begin() + 44100, r.end(), 0.0f);
        int found = 0;
        for (int at = 0; at < frames; at += 16) {
            if (fx->needsClock())
                fx->clock();
            fx->blockprocess(l.data() + at, r.data() + at, 16);
            if (at >= frames - 44100)
                for (int k = at; k < at + 16; ++k)
                    found += subnormal(l[k]) || subnormal(r[k]);
        }
        EXPECT_EQ(found, 0) << m.name << ": subnormal output samples in the last second";
        if (m.name == "Chorus") {
            auto& c = static_cast<QLChorusTamo&>(*fx);
            for (float s : {c.lowCutOutL, c.lowCutOutR, c.lowCutInL, c.lowCutInR, c.wetL, c.wetR})
                EXPECT_FALSE(subnormal(s)) << m.name << " " << s;
        }
    }
}

// An input at the float limit overflows a line that feeds back unsaturated: the block that
// wrote it lets the lines go (only the slots it wrote are checked), so that no line holds a
// sample without a number past that block, however long before a tap would read it back.
TEST(DelayInputBurstKnown, NoLineKeepsAnOverflowPastItsBlock)
{
    using Lines = std::function<std::vector<std::pair<const float*, unsigned int>>(QLEffect&)>;
    const auto buffers = [](std::initializer_list<QLDSPBuffer*> b) {
        std::vector<std::pair<const float*, unsigned int>> v;
        for (QLDSPBuffer* x : b)
            v.push_back({x->getData(), x->getCapacity()});
        return v;
    };
    const struct {
        const char* effect;
        std::vector<Setting> values;
        Lines lines;
    } rows[] = {
        {"DoubleDelay", {{-1, 0.5f}, {0, 1.0f}, {1, 1.0f}, {3, 1.0f}},
         [&](QLEffect& e) { auto& f = static_cast<QLDoubleDelay&>(e); return buffers({&f.lineL, &f.lineR}); }},
        {"FilterDelay", {{-1, 1.0f}, {0, 1.0f}, {1, 1.0f}},
         [&](QLEffect& e) { auto& f = static_cast<QLFilterDelayTamo&>(e); return buffers({&f.lineL, &f.lineR}); }},
        {"Flanger", {{-1, 1.0f}, {1, 1.0f}},
         [&](QLEffect& e) { auto& f = static_cast<QLFlangerTamo&>(e); return buffers({&f.lineL, &f.lineR}); }},
        {"Chorus", {{-1, 1.0f}, {2, 1.0f}},
         [&](QLEffect& e) {
             auto& f = static_cast<QLChorusTamo&>(e);
             return buffers({&f.lineL1, &f.lineL2, &f.lineR1, &f.lineR2});
         }},
        {"Chorus2", {{-1, 1.0f}, {2, 1.0f}},
         [&](QLEffect& e) {
             auto& f = static_cast<QLChorusTamo2&>(e);
             return buffers({&f.lineL1, &f.lineL2, &f.lineR1, &f.lineR2});
         }},
        {"TonalDelay", {{-1, 1.0f}, {1, 1.0f}},
         [](QLEffect& e) {
             auto& f = static_cast<QLTonalDelay&>(e);
             return std::vector<std::pair<const float*, unsigned int>>{
                 {f.bufferL, (unsigned int)f.bufferLength}, {f.bufferR, (unsigned int)f.bufferLength}};
         }},
    };
    for (const auto& row : rows)
        for (const delaytest::Maker& m : delaytest::everyDelay()) {
            if (m.name != row.effect)
                continue;
            fxtest::TimeBase tb;
            std::unique_ptr<QLEffect> fx(m.make(tb.info));
            fx->prepare();
            for (const Setting& s : row.values)
                fxtest::apply(*fx, s);
            const int frames = 8192;
            std::vector<float> l = fxtest::noise(frames, 9), r = fxtest::noise(frames, 10);
            // Long enough for the shortest echo of the passage to meet it again.
            for (int k = 1024; k < 1024 + 4096; ++k)
                l[(size_t)k] = r[(size_t)k] = (k & 1) ? FLT_MAX : -FLT_MAX;
            int broken = -1;
            for (int at = 0; at < frames && broken < 0; at += 16) {
                if (fx->needsClock())
                    fx->clock();
                fx->blockprocess(l.data() + at, r.data() + at, 16);
                // The lines after every eighth block (and the last), which is where a slot the
                // guard missed would show; each of them holds the whole line.
                if ((at / 16) % 8 != 7 && at + 16 < frames)
                    continue;
                for (const auto& line : row.lines(*fx))
                    for (unsigned int i = 0; i < line.second && broken < 0; ++i)
                        if (!std::isfinite(line.first[i]))
                            broken = at;
            }
            EXPECT_EQ(broken, -1) << m.name << ": a line holds a sample that is not finite after the block at "
                                  << broken;
        }
}

// The one-pass check of a block and the ring slots written with it answers true only when
// every sample and every written slot is finite: a slot that is no number is found
// wherever the block's slots lie (wrapping at the ring's end included), and a slot the
// block did not write is left alone.
TEST(DelayLineChecks, OnePassFindsEverySlotTheBlockWrote)
{
    const unsigned int n = 24;
    const int frames = 16;
    for (unsigned int w0 = 0; w0 < n; ++w0)
        for (int ring = 0; ring < 2; ++ring)
            for (unsigned int slot = 0; slot < n; ++slot) {
                std::vector<float> l((size_t)frames, 0.5f), r((size_t)frames, -0.5f);
                std::vector<float> a((size_t)n, 0.25f), b((size_t)n, -0.25f);
                (ring ? b : a)[slot] = std::numeric_limits<float>::quiet_NaN();
                const bool written = (slot + n - w0) % n < (unsigned int)frames;
                const bool fine = qlBlockAndRingPairFinite(l.data(), r.data(), a.data(), b.data(), w0, n, frames);
                if (written) {
                    EXPECT_FALSE(fine) << w0 << " " << ring << " " << slot;
                } else if (w0 + (unsigned int)frames <= n) {
                    EXPECT_TRUE(fine) << w0 << " " << ring << " " << slot;
                }
                EXPECT_EQ(qlRingPairFinite(a.data(), b.data(), w0, n, frames), !written) << w0 << " " << slot;
            }
    std::vector<float> l((size_t)frames, 0.5f), r((size_t)frames, 0.5f), a((size_t)n, 0.0f), b((size_t)n, 0.0f);
    for (int side = 0; side < 2; ++side) {
        std::vector<float> tl = l, tr = r;
        (side ? tr : tl)[(size_t)frames - 1] = std::numeric_limits<float>::infinity();
        EXPECT_FALSE(qlBlockAndRingPairFinite(tl.data(), tr.data(), a.data(), b.data(), 3, n, frames)) << side;
    }
}

}  // namespace

// At a mix of 0 several delays pass their input on untouched, and the wet entry of every
// delay but the reverse delay is the base's, which leaves the block as it is: a sample that is no number leaves as silence there too,
// and every other sample bit for bit as a twin given silence in its place plays it, in every
// class, in 16-frame calls and in calls of odd lengths (a clock() per call), short and long.
TEST(DelayInputBurstKnown, BypassHandsOutNoSampleThatIsNoNumber)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::vector<int> patterns[] = {{16}, {7, 1, 4099, 17, 64}};
    struct Entry {
        const char* name;
        bool wet;
    };
    for (const delaytest::Maker& m : delaytest::everyDelay()) {
        // The other classes' wet entry is the base's, which leaves the block as it is.
        const std::vector<Entry> entries{{"blockprocess at a mix of 0", false}, {"blockprocessWet", true}};
        for (const Entry& entry : entries)
            for (const std::vector<int>& lengths : patterns) {
                fxtest::TimeBase ta, tb;
                std::unique_ptr<QLEffect> fx(m.make(ta.info)), twin(m.make(tb.info));
                for (QLEffect* e : {fx.get(), twin.get()}) {
                    e->prepare();
                    e->setdrywet(entry.wet ? 1.0f : 0.0f);
                    // The level delay bypasses only with its dry level at full.
                    if (m.name == "LevelDelay")
                        e->setParameter(4, 1.0f);
                }
                const int frames = 16 * 512;
                std::vector<float> l = fxtest::noise(frames, 7), r = fxtest::noise(frames, 8);
                std::vector<float> bl = l, br = r;
                for (int at = 4096 + 3; at < 4096 + 64; at += 5) {
                    l[(size_t)at] = at % 3 ? nan : inf;
                    r[(size_t)(at + 1)] = at % 2 ? -inf : nan;
                    bl[(size_t)at] = br[(size_t)(at + 1)] = 0.0f;
                }
                int differ = 0;
                for (int at = 0, c = 0; at < frames; ++c) {
                    const int n = std::min(lengths[(size_t)c % lengths.size()], frames - at);
                    for (QLEffect* e : {fx.get(), twin.get()}) {
                        if (e->needsClock())
                            e->clock();
                        float* el = (e == fx.get() ? l : bl).data() + at;
                        float* er = (e == fx.get() ? r : br).data() + at;
                        if (entry.wet)
                            e->blockprocessWet(el, er, n);
                        else
                            e->blockprocess(el, er, n);
                    }
                    for (int k = at; k < at + n; ++k)
                        differ += std::memcmp(&l[k], &bl[k], 4) != 0 || std::memcmp(&r[k], &br[k], 4) != 0;
                    at += n;
                }
                EXPECT_EQ(differ, 0) << m.name << ", " << entry.name << ", " << lengths.size() << " call lengths";
            }
    }
}

// A delay whose lines are missing (an allocation that failed) plays nothing and passes its
// input by: a sample that is no number leaves as silence, every other as it came.
TEST(DelayInputBurstKnown, WithoutTheirLinesTheyPassTheInputBy)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const auto release = [](std::initializer_list<QLDSPBuffer*> lines) {
        for (QLDSPBuffer* b : lines)
            b->release();
    };
    const std::map<std::string, std::function<void(QLEffect&)>> strip = {
        {"Delay16", [&](QLEffect& e) { auto& d = static_cast<QLDelay16&>(e); release({&d.lineL, &d.lineR}); }},
        {"PitchDelay", [&](QLEffect& e) { auto& d = static_cast<QLPitchDelay&>(e); release({&d.lineL, &d.lineR}); }},
        {"DoubleDelay", [&](QLEffect& e) { auto& d = static_cast<QLDoubleDelay&>(e); release({&d.lineL, &d.lineR}); }},
        {"LevelDelay", [&](QLEffect& e) { auto& d = static_cast<QLLevelDelay&>(e); release({&d.lineL, &d.lineR}); }},
        {"TonalDelay", [](QLEffect& e) { e.status = QLEffect::kStatusAllocFailed; }},
        {"FilterDelay",
         [&](QLEffect& e) { auto& d = static_cast<QLFilterDelayTamo&>(e); release({&d.lineL, &d.lineR}); }},
        {"Flanger", [&](QLEffect& e) { auto& d = static_cast<QLFlangerTamo&>(e); release({&d.lineL, &d.lineR}); }},
        {"Chorus",
         [&](QLEffect& e) {
             auto& d = static_cast<QLChorusTamo&>(e);
             release({&d.lineL1, &d.lineL2, &d.lineR1, &d.lineR2});
         }},
    };
    for (const delaytest::Maker& m : delaytest::everyDelay()) {
        const auto s = strip.find(m.name);
        if (s == strip.end())
            continue;
        fxtest::TimeBase tb;
        std::unique_ptr<QLEffect> fx(m.make(tb.info));
        fx->prepare();
        fx->setdrywet(0.5f);
        s->second(*fx);
        const int frames = 1024;
        std::vector<float> l = fxtest::noise(frames, 5), r = fxtest::noise(frames, 6);
        for (int at = 3; at < frames; at += 37) {
            l[(size_t)at] = at % 2 ? nan : inf;
            r[(size_t)(at + 1) % frames] = -inf;
        }
        std::vector<float> expectL = l, expectR = r;
        for (float* x : {expectL.data(), expectR.data()})
            for (int k = 0; k < frames; ++k)
                x[k] = std::isfinite(x[k]) ? x[k] : 0.0f;
        fxtest::run(*fx, l.data(), r.data(), frames);
        int differ = 0;
        for (int k = 0; k < frames; ++k)
            differ += std::memcmp(&l[(size_t)k], &expectL[(size_t)k], 4) != 0 ||
                      std::memcmp(&r[(size_t)k], &expectR[(size_t)k], 4) != 0;
        EXPECT_EQ(differ, 0) << m.name;
    }
}

// The tonal delay checks its output in its soft clip's pass: with far values and an input
// at the float limit, where the sum before the clip loses its number, no sample that is no
// number is handed out.
TEST(DelayInputBurstKnown, TonalDelayHandsOutNumbersAtTheFloatLimit)
{
    fxtest::TimeBase tb;
    QLTonalDelay fx(1, tb.info);
    fx.prepare();
    const float values[] = {3.0f, 0.0f, 1e30f, 1e30f, 0.5f};
    for (unsigned int i = 0; i < 5; ++i)
        fx.setParameter(i, values[i]);
    fx.setdrywet(1.0f);
    const int frames = 4096;
    std::vector<float> l((size_t)frames), r((size_t)frames);
    uint32_t seed = 29u;
    for (int k = 0; k < frames; ++k) {
        seed = seed * 1664525u + 1013904223u;
        l[(size_t)k] = (seed & 1u) ? FLT_MAX : -FLT_MAX;
        r[(size_t)k] = (seed & 2u) ? FLT_MAX : ((seed & 4u) ? 0.5f : -FLT_MAX);
    }
    int nonFinite = 0;
    for (int at = 0; at < frames; at += 16) {
        fx.clock();
        fx.blockprocess(l.data() + at, r.data() + at, 16);
        for (int k = at; k < at + 16; ++k)
            nonFinite += !std::isfinite(l[(size_t)k]) || !std::isfinite(r[(size_t)k]);
    }
    EXPECT_EQ(nonFinite, 0);
}

// Each state and glide that a block's check covers, set to not a number between two blocks
// (as a far value can leave it), is a number again by the end of the next block, and no
// sample of that block is handed out without a number.
TEST(DelayInputBurstKnown, EveryCheckedStateIsANumberAfterItsNextBlock)
{
    struct States {
        std::vector<float*> f;
        std::vector<double*> d;
    };
    const auto stage = [](QLSvfStage* s, States& v) {
        for (double* x : {&s->low, &s->high, &s->band})
            v.d.push_back(x);
    };
    const struct {
        const char* effect;
        std::function<States(QLEffect&)> states;
    } rows[] = {
        {"BitCrush2",
         [&](QLEffect& e) {
             auto& c = static_cast<QLBitCrushTamo2&>(e);
             States v{{&c.mix, &c.mixStep, &c.distAmount, &c.distStep, &c.heldLeft, &c.heldRight, &c.quantLeft,
                       &c.quantRight, &c.holdPhase},
                      {}};
             for (QLSvfStage* s : {c.highPassLeft, c.highPassRight, c.lowPassLeft, c.lowPassRight})
                 stage(s, v);
             return v;
         }},
        {"TonalDelay",
         [&](QLEffect& e) {
             auto& t = static_cast<QLTonalDelay&>(e);
             States v{{&t.wetLevel, &t.wetLevelStep, &t.dryLevel, &t.dryLevelStep, &t.readPos, &t.readRate}, {}};
             stage(t.filterL, v);
             stage(t.filterR, v);
             return v;
         }},
        {"Flanger",
         [](QLEffect& e) {
             auto& f = static_cast<QLFlangerTamo&>(e);
             return States{{&f.delayL, &f.delayLStep, &f.delayR, &f.delayRStep, &f.feedCurrent, &f.feedStep,
                            &f.lastDelayedL, &f.lastDelayedR, &f.outputL, &f.outputR},
                           {}};
         }},
        {"FilterDelay",
         [](QLEffect& e) {
             auto& f = static_cast<QLFilterDelayTamo&>(e);
             return States{{&f.currentDelay, &f.delayStep, &f.lastDelayedL, &f.lastDelayedR, &f.bandL, &f.lowL,
                            &f.highL, &f.bandOutL, &f.lowOutL, &f.bandR, &f.lowR, &f.highR, &f.bandOutR, &f.lowOutR},
                           {}};
         }},
        {"LevelDelay",
         [](QLEffect& e) {
             auto& f = static_cast<QLLevelDelay&>(e);
             return States{{&f.timeA, &f.timeStepA, &f.timeB, &f.timeStepB, &f.delayA, &f.delayStepA, &f.delayB,
                            &f.delayStepB, &f.mix, &f.mixStep, &f.dryLevel, &f.dryLevelStep, &f.lastDelayedL,
                            &f.lastDelayedR},
                           {}};
         }},
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const auto& row : rows)
        for (const delaytest::Maker& m : delaytest::everyDelay()) {
            if (m.name != row.effect)
                continue;
            const size_t count = [&] {
                fxtest::TimeBase tb;
                std::unique_ptr<QLEffect> fx(m.make(tb.info));
                const States s = row.states(*fx);
                return s.f.size() + s.d.size();
            }();
            for (size_t which = 0; which < count; ++which) {
                fxtest::TimeBase tb;
                std::unique_ptr<QLEffect> fx(m.make(tb.info));
                fx->prepare();
                fx->setdrywet(0.7f);
                std::vector<float> l = fxtest::noise(16 * 64, 11), r = fxtest::noise(16 * 64, 12);
                for (int at = 0; at < 16 * 64; at += 16) {
                    if (fx->needsClock())
                        fx->clock();
                    if (at == 16 * 48) {
                        const States s = row.states(*fx);
                        if (which < s.f.size())
                            *s.f[which] = nan;
                        else
                            *s.d[which - s.f.size()] = (double)nan;
                    }
                    fx->blockprocess(l.data() + at, r.data() + at, 16);
                    if (at == 16 * 48) {
                        int outputs = 0, states = 0;
                        for (int k = at; k < at + 16; ++k)
                            outputs += !std::isfinite(l[(size_t)k]) || !std::isfinite(r[(size_t)k]);
                        const States s = row.states(*fx);
                        for (float* x : s.f)
                            states += !std::isfinite(*x);
                        for (double* x : s.d)
                            states += !std::isfinite(*x);
                        EXPECT_EQ(outputs, 0) << row.effect << " state " << which;
                        EXPECT_EQ(states, 0) << row.effect << " state " << which;
                    }
                }
            }
        }
}
