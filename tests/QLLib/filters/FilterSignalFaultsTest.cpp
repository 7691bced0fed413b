// Faults the filters showed under calls and signals their value grids do not reach: a mix
// that is not a number, calls longer than a control period, automation that flips the
// band-pass's tuning, samples that are not numbers in a comb's line, and tails that decay
// towards the subnormal numbers.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "QLLib/filters/QLAnalogFilter.h"
#include "QLLib/filters/QLDirectFilter.h"
#include "QLLib/filters/QLVYRClassic.h"
#include "QLLib/filters/QLVYRFilter.h"
#include "tests/QLLib/filters/FilterTestSupport.h"

namespace {

using flttest::TimeBase;

double rmsOf(const std::vector<float>& v, size_t from, size_t to)
{
    double s = 0.0;
    for (size_t i = from; i < to; ++i)
        s += (double)v[i] * v[i];
    return std::sqrt(s / (double)(to - from));
}

bool subnormal(float x) { return x != 0.0f && std::fabs(x) < FLT_MIN; }

// The classic's mix of not a number or an infinity was kept as its ramp's target, which
// left the mix and its step not a number for good (prepare and reset included): the
// selector then played the dry input. Set back to 1, it must play its twin's filtered
// output.
TEST(FilterSignalFaults, ClassicMixThatIsNotANumberComesBackAfterTheSetBack)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (float far : {std::numeric_limits<float>::quiet_NaN(), inf, -inf}) {
        TimeBase ta, tb;
        QLVYRClassic fx(1, ta.info, nullptr), twin(1, tb.info, nullptr);
        for (QLVYRClassic* f : {&fx, &twin}) {
            f->prepare();
            f->setParameter(0, 0.3f);
            f->setParameter(1, 0.0f);
            f->setParameter(2, 0.5f);
        }
        std::vector<float> l = fxtest::noise(8192, 7), r = fxtest::noise(8192, 8);
        std::vector<float> tl = l, tr = r;
        fx.setdrywet(far);
        fxtest::run(fx, l.data(), r.data(), 1024);
        fx.setdrywet(1.0f);
        fx.prepare();
        fx.reset();
        fxtest::run(fx, l.data() + 1024, r.data() + 1024, 8192 - 1024);
        fxtest::run(twin, tl.data(), tr.data(), 8192);
        EXPECT_EQ(fx.mix, 1.0f) << far;
        EXPECT_EQ(fx.mixStep, 0.0f) << far;
        // The last quarter: the low-pass's own output, not the dry noise.
        for (size_t i = 6144; i < 8192; ++i) {
            ASSERT_NEAR(l[i], tl[i], 1e-4f) << far << " frame " << i;
            ASSERT_NEAR(r[i], tr[i], 1e-4f) << far << " frame " << i;
        }
    }
}

// Calls of 64 frames with one clock() each: the ramps moved on past their target for the
// rest of the call, threefold further at every call, until the mix was not a number.
// They now hold at their target once a control period has passed, so such a run plays
// what the same filter plays in 16-frame periods once the first ramp has arrived.
TEST(FilterSignalFaults, CallsLongerThanAControlPeriodHoldTheRampsAtTheirTargets)
{
    struct Case {
        const char* name;
        std::function<QLEffect*(QLSystemInfo&)> make;
    };
    const Case cases[] = {
        {"filter", [](QLSystemInfo& i) { return new QLVYRFilter(1, i, nullptr); }},
        {"filter vowel", [](QLSystemInfo& i) {
             QLVYRFilter* f = new QLVYRFilter(1, i, nullptr);
             f->setParameter(3, 1.0f);
             return f;
         }},
        {"classic", [](QLSystemInfo& i) { return new QLVYRClassic(1, i, nullptr); }},
    };
    for (const Case& c : cases) {
        TimeBase ta, tb;
        std::unique_ptr<QLEffect> longCalls(c.make(ta.info)), periods(c.make(tb.info));
        longCalls->prepare();
        periods->prepare();
        const int frames = 16384;
        std::vector<float> l = fxtest::noise(frames, 3), r = fxtest::noise(frames, 4);
        std::vector<float> pl = l, pr = r;
        for (int at = 0; at < frames; at += 64) {
            longCalls->clock();
            longCalls->blockprocess(l.data() + at, r.data() + at, 64);
        }
        fxtest::run(*periods, pl.data(), pr.data(), frames);
        for (size_t i = frames / 2; i < (size_t)frames; ++i) {
            ASSERT_NEAR(l[i], pl[i], 1e-5f) << c.name << " frame " << i;
            ASSERT_NEAR(r[i], pr[i], 1e-5f) << c.name << " frame " << i;
        }
    }
}

// Several short calls per clock(): the wet and input-gain ramps count the frames they have
// moved across the calls, so that they stop after one control period however the frames
// between two clocks are cut (7, 9, 3 and 13 frames, say), land on their targets and hold
// there (the mix exactly on its target, the input gain where the glided cutoff puts it).
// The filter plays bit for bit what the same clocks with one call each play; a
// countdown that started again with every call would run each ramp past its target.
TEST(FilterSignalFaults, ShortCallsPerClockMoveTheRampsForOnePeriodInAll)
{
    for (float vowel : {0.0f, 1.0f}) {
        TimeBase ta, tb;
        QLVYRFilter fx(1, ta.info, nullptr), twin(1, tb.info, nullptr);
        for (QLVYRFilter* f : {&fx, &twin}) {
            f->prepare();
            f->setParameter(1, 0.6f);
            f->setParameter(2, 0.1f);  // type 1: its input gain ramps with the cutoff
            f->setParameter(3, vowel);
        }
        const int cuts[] = {7, 9, 3, 13};  // 32 frames between two clocks
        const int frames = 32 * 512;
        std::vector<float> l = fxtest::noise(frames, 21), r = fxtest::noise(frames, 22);
        std::vector<float> tl = l, tr = r;
        for (int at = 0, k = 0; at < frames; at += 32, ++k) {
            // A new mix and cutoff every eight clocks, held in between.
            if (k % 8 == 0) {
                const float mix = (k / 8) % 2 ? 0.2f : 0.9f, cutoff = (k / 8) % 3 * 0.4f;
                for (QLVYRFilter* f : {&fx, &twin}) {
                    f->setdrywet(mix);
                    f->setParameter(0, cutoff);
                }
            }
            fx.clock();
            for (int c = 0, from = at; c < 4; from += cuts[c], ++c)
                fx.blockprocess(l.data() + from, r.data() + from, cuts[c]);
            twin.clock();
            twin.blockprocess(tl.data() + at, tr.data() + at, 32);
            ASSERT_EQ(fx.mix, twin.mix) << "clock " << k;
            ASSERT_EQ(fx.inputGain, twin.inputGain) << "clock " << k;
            if (k % 8 == 7) {
                EXPECT_EQ(fx.mix, fx.mixTarget) << "clock " << k;
            }
        }
        for (size_t i = 0; i < l.size(); ++i) {
            ASSERT_EQ(l[i], tl[i]) << "vowel " << vowel << " frame " << i;
            ASSERT_EQ(r[i], tr[i]) << "vowel " << vowel << " frame " << i;
        }
        EXPECT_GT(rmsOf(l, 0, l.size()), 0.1);
    }
}

// The band-pass biquad with its cutoff flipping between 0 and 1 on every 16-frame call
// (resonance 0.5): each abrupt switch of its coefficients read the states it kept as
// more energy, so the loop grew to 1e38 and then was not a number for good. Now it stays
// near the level steady values give and, once the values rest, plays what a filter that
// always had them plays.
TEST(FilterSignalFaults, BandPassWithFlippingCutoffNeitherGrowsNorKeepsAnything)
{
    TimeBase ta, tb;
    QLDirectFilter fx(ta.info), twin(tb.info);
    fx.prepare(1, 0.5f, 0.5f);
    twin.prepare(1, 0.5f, 0.5f);
    const int flipping = 44096, resting = 8192, frames = flipping + resting;  // whole 16-frame calls
    std::vector<float> l = fxtest::noise(frames, 11), r = fxtest::noise(frames, 12);
    for (size_t i = 0; i < l.size(); ++i) {
        l[i] *= 0.5f;
        r[i] *= 0.5f;
    }
    std::vector<float> tl = l, tr = r;
    for (int at = 0, k = 0; at < frames; at += 16, ++k) {
        const float cutoff = at < flipping ? (float)(k & 1) : 0.5f;
        fx.blockprocessWet(l.data() + at, r.data() + at, 16, 1, cutoff, 0.5f);
        twin.blockprocessWet(tl.data() + at, tr.data() + at, 16, 1, 0.5f, 0.5f);
    }
    for (const std::vector<float>* v : {&l, &r}) {
        const double early = rmsOf(*v, 4096, 8192), late = rmsOf(*v, flipping - 4096, flipping);
        EXPECT_LT(late, 2.0 * early);
        for (int i = 0; i < flipping; ++i)
            ASSERT_LT(std::fabs((*v)[(size_t)i]), 8.0f) << "frame " << i;
    }
    for (size_t i = frames - 4096; i < (size_t)frames; ++i) {
        ASSERT_NEAR(l[i], tl[i], 1e-4f) << "frame " << i;
        ASSERT_NEAR(r[i], tr[i], 1e-4f) << "frame " << i;
    }
}

bool lineFinite(const QLDSPBuffer& b)
{
    for (unsigned int i = 0; i < b.capacity; ++i)
        if (!std::isfinite(b.data[i]))
            return false;
    return true;
}

// The combs write their input into their lines, where a sample that is not a number waits
// for its read: none is left there past the block it arrived in.
TEST(FilterSignalFaults, NoCombLineKeepsASampleThatIsNotANumberPastItsBlock)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float vowel : {0.0f, 1.0f}) {
        TimeBase tb;
        QLVYRFilter fx(1, tb.info, nullptr);
        fx.prepare();
        fx.setParameter(0, 0.3f);
        fx.setParameter(2, 0.6f);
        fx.setParameter(3, vowel);
        flttest::settle(fx, 64);
        float l[16], r[16];
        for (int k = 0; k < 16; ++k)
            l[k] = r[k] = k == 7 ? nan : 0.25f;
        fx.clock();
        fx.blockprocess(l, r, 16);
        for (const QLDSPBuffer* b : {&fx.combBufferL, &fx.combBufferR, &fx.vowelCombBufferL, &fx.vowelCombBufferR,
                                     &fx.vowelComb2BufferL, &fx.vowelComb2BufferR})
            EXPECT_TRUE(lineFinite(*b)) << "vowel " << vowel;
    }
    TimeBase tb;
    QLDirectFilter direct(tb.info);
    direct.prepare(3, 0.2f, 0.5f);
    float l[16], r[16];
    for (int k = 0; k < 16; ++k)
        l[k] = r[k] = k == 7 ? nan : 0.25f;
    direct.blockprocessWet(l, r, 16, 3, 0.2f, 0.5f);
    EXPECT_TRUE(lineFinite(direct.lineL));
    EXPECT_TRUE(lineFinite(direct.lineR));
    for (int k = 0; k < 16; ++k)
        EXPECT_TRUE(std::isfinite(l[k]) && std::isfinite(r[k])) << k;
}

// After 1 s of noise and 2 s of silence no filter hands out a subnormal sample over the
// next second, nor does the analog filter keep a state just above the subnormal numbers
// whose products fall below them (its flushes stopped a band at zero with its low still
// there, and the ladder's output went subnormal).
TEST(FilterSignalFaults, TailsInSilenceNeverStaySubnormal)
{
    struct Case {
        std::string name;
        std::function<QLEffect*(QLSystemInfo&)> make;
        std::vector<float> values;
    };
    std::vector<Case> cases;
    for (int t = 0; t <= 9; ++t)
        for (float vowel : {0.0f, 1.0f})
            cases.push_back({"filter type " + std::to_string(t) + (vowel > 0.0f ? " vowel" : ""),
                             [](QLSystemInfo& i) { return new QLVYRFilter(1, i, nullptr); },
                             {0.5f, 0.6f, 0.1f * (float)t, vowel}});
    cases.push_back({"classic", [](QLSystemInfo& i) { return new QLVYRClassic(1, i, nullptr); }, {0.6f, 0.3f, 0.8f}});
    for (float f : {0.2f, 0.6f, 1.0f})
        cases.push_back({"analog " + std::to_string(f), [](QLSystemInfo& i) { return new QLAnalogFilter(1, i); },
                         {f, 0.8f}});
    for (const Case& c : cases) {
        TimeBase tb;
        std::unique_ptr<QLEffect> fx(c.make(tb.info));
        fx->prepare();
        for (size_t i = 0; i < c.values.size(); ++i)
            fx->setParameter((unsigned int)i, c.values[i]);
        fx->setdrywet(1.0f);
        std::vector<float> l = fxtest::noise(44100, 5), r = fxtest::noise(44100, 6);
        fxtest::run(*fx, l.data(), r.data(), 44100);
        std::vector<float> zl(44100 * 2, 0.0f), zr(zl.size(), 0.0f);
        fxtest::run(*fx, zl.data(), zr.data(), (int)zl.size());
        std::vector<float> sl(44100, 0.0f), sr(sl.size(), 0.0f);
        fxtest::run(*fx, sl.data(), sr.data(), (int)sl.size());
        int count = 0;
        for (size_t i = 0; i < sl.size(); ++i)
            count += (int)subnormal(sl[i]) + (int)subnormal(sr[i]);
        EXPECT_EQ(count, 0) << c.name;
        QLAnalogFilter* a = dynamic_cast<QLAnalogFilter*>(fx.get());
        if (!a)
            continue;
        for (const QLAnalogFilter::AnalogLadderInstance& in : a->instance) {
            for (float s : {in.inputHighPass.band, in.inputHighPass.low, in.inputHighPass.high,
                            in.feedbackHighPass.band, in.feedbackHighPass.low, in.feedbackHighPass.high,
                            in.feedbackLowCut.band, in.feedbackLowCut.low, in.feedbackLowCut.high,
                            in.outputHighPass.band, in.outputHighPass.low, in.outputHighPass.high, in.ladderOut}) {
                EXPECT_FALSE(s != 0.0f && std::fabs(s) < 1e-30f) << c.name << ": a state stays at " << s;
            }
        }
    }
    // The direct filter in each mode, driven block by block.
    for (int mode = 0; mode <= 4; ++mode) {
        TimeBase tb;
        QLDirectFilter fx(tb.info);
        fx.prepare(mode, 0.5f, 0.8f);
        std::vector<float> l = fxtest::noise(44100 * 4, 5), r = fxtest::noise(l.size(), 6);
        for (size_t i = 44100; i < l.size(); ++i)
            l[i] = r[i] = 0.0f;
        int count = 0;
        for (size_t at = 0; at < l.size(); at += 16) {
            fx.blockprocessWet(l.data() + at, r.data() + at, 16, mode, 0.5f, 0.8f);
            if (at >= 44100 * 3)
                for (size_t i = at; i < at + 16; ++i)
                    count += (int)subnormal(l[i]) + (int)subnormal(r[i]);
        }
        EXPECT_EQ(count, 0) << "direct filter mode " << mode;
    }
}

// The analog filter lets a tail that has died away below 1e-30 fall silent; a quiet one far
// above (input at 2^-83, about 1e-25) plays on as the same filter plays at a level below
// its clip (2^-4), scaled: no clear touches it.
TEST(FilterSignalFaults, AnalogTailAt1e25StillSounds)
{
    const float scale = std::ldexp(1.0f, -79);
    TimeBase ta, tb;
    QLAnalogFilter quiet(1, ta.info), loud(1, tb.info);
    for (QLAnalogFilter* f : {&quiet, &loud}) {
        f->prepare();
        f->setParameter(0, 0.5f);
        f->setParameter(1, 0.8f);
    }
    const int frames = 16384;
    std::vector<float> l = fxtest::noise(frames, 31), r = fxtest::noise(frames, 32);
    for (size_t i = 0; i < l.size(); ++i) {
        l[i] *= 0.0625f;
        r[i] *= 0.0625f;
    }
    std::vector<float> ql = l, qr = r;
    for (size_t i = 0; i < ql.size(); ++i) {
        ql[i] *= scale;
        qr[i] *= scale;
    }
    fxtest::run(loud, l.data(), r.data(), frames);
    fxtest::run(quiet, ql.data(), qr.data(), frames);
    double err = 0.0;
    for (size_t i = 0; i < l.size(); ++i)
        for (const auto& pair : {std::make_pair(ql[i], l[i]), std::make_pair(qr[i], r[i])}) {
            const double d = (double)pair.first / scale - (double)pair.second;
            err += d * d;
        }
    const double level = rmsOf(r, frames / 2, (size_t)frames);
    EXPECT_GT(level, 0.01);
    EXPECT_GT(rmsOf(qr, frames / 2, (size_t)frames), 0.5 * level * scale);
    EXPECT_LT(std::sqrt(err / (2.0 * frames)), 1e-4 * level);
}

}  // namespace
