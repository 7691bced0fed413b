#pragma once
// Whether an effect stays near the level its steady values give under the whole calling
// contract of an owner: a clock() once per control period (or, as some owners do, before
// every call), the period's frames handed over in calls of any length (1 to 4096), values
// set between any two calls, at every sample rate a host runs. Each value alone, and all of
// them together, is flipped between two values every 1 to 4 calls and every 1 to 10 control
// periods; the peak of the output must stay within a few times the larger peak of the same
// values held steady in 16-frame calls at the same rate, no sample may be other than a
// number, and in runs of two seconds or more the last second may not grow past the second
// before it. A ramp that runs past its target in a long call, or a coefficient switch that
// pumps energy into a resonator or a loop, runs away here long before its output stops
// being a number.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/QLLib/effects/RecoverySubjects.h"

namespace fxtest {

// When the owner clocks the effect: before every call, or once at the start of each control
// period (16 frames), the period then handed over in calls of the length given (the last
// one shorter). Calls of 16 frames or more get a clock() each either way.
enum class Clocking { EveryCall, EveryPeriod };

struct CallPatternPlan {
    std::vector<int> lengths = {1, 7, 16, 17, 64, 512, 4096};
    int frames = 16384;     // frames each case runs at 44.1 kHz (as many seconds at other rates)
    double few = 4.0;       // the flipped peak may be this many times the held one ...
    double slack = 0.05;    // ... plus this much (a held pair that is nearly silent)
    float low = 0.0f;       // the two values flipped between
    float high = 1.0f;
    // The values tried: empty for the mix (when the subject has one) and every parameter.
    std::vector<int> indices;
    bool together = true;   // all of them flipped at once as well
    bool singles = true;    // each of them flipped alone (a single value is flipped either way)
    // Further steady values whose held peaks join the reference (applied after the
    // subject's own): a flip may combine values no held pair of the set has, as a delay's
    // short echo with its top feedback, whose loop the law lets ring up.
    std::vector<std::vector<Setting>> alsoHeld;
    // Values the search (CallSearch.h) holds every visited set with, in place of the set's
    // own: a switch that only gates what comes in rings on, while closed, with what came in
    // under another set, so such a set is held with the gate open.
    std::vector<Setting> heldWith;
    // Called before each call with the frame it starts at (a gate opened, an owner's set).
    std::function<void(QLEffect&, int frame)> onCall;
    std::vector<float> rates = {44100.0f};
    std::vector<Clocking> clockings = {Clocking::EveryCall, Clocking::EveryPeriod};
    std::vector<int> everyCalls = {1, 2};    // values flipped every N calls ...
    std::vector<int> everyPeriods = {1, 5};  // ... and every N control periods
    // Runs of two seconds or more: the last whole second's peak may be at most this many
    // times the larger of every second before and the held peak, plus slack (a loop that
    // grows 1.7 times a second shows here before it passes `few`).
    double growth = 1.5;
    // The search (CallSearch.h) bounds each stretch of a draw by the values that played in it
    // and this many seconds before it: as long as the class rings on with values it had.
    double ringsOn = 0.25;
    // What the search's reference also holds for a class whose moves play more than the
    // sets they move between (each left empty for a class that needs none):
    // - values that pick which of the class's paths is heard while every path runs
    //   whatever they pick (a filter's response type): each set is also held at every value
    //   of these the draw visits, as it is at the wettest mix;
    // - how long the class rings on (seconds) at the values of a readied instance, by its
    //   slowest decay (a filter whose cutoff stops its stages holds what they carry for as
    //   long as it stays there): a stretch is bounded by the sets within the longest ring
    //   of the sets that played after them, and never by fewer than ringsOn's;
    // - `glides`: the class glides between the values it is handed, passing every value
    //   between (a resonance swept across a tone plays it at the resonance's gain): a stretch
    //   is also bounded by the values on the way between two sets that played in it;
    // - `stepsOnSwitch`: the class takes new coefficients at once, so a switch hears the
    //   input's value of the moment as a step, whose content spans the band as noise does:
    //   where the draw plays a tone or an impulse train (a ring stepped alike), each set is
    //   also held on noise;
    // - `spreadsItsInput`: the class's moves carry what it hears into other bands (a filter
    //   whose corner moves at the pace of the flips puts sidebands of a tone where its held
    //   response is loud) and it plays the input's level across its band, as the same set
    //   held on noise does: where the draw plays a tone or an impulse train, each set is also
    //   held on steady noise, and the tone swept over the band;
    // - `crosses`: the class takes some of its values at once and completes its reading of the
    //   rest at its next clock (a filter's f at once, its dampings at the clock), so a move
    //   between two sets plays, until the clock, a reading neither set holds: a stretch is also
    //   bounded by that reading held (the values of one set before every clock, those of the
    //   other after it), for every two sets that played in it, either way.
    std::vector<int> paths;
    std::function<double(QLEffect& readied)> ringsOnAt;
    bool glides = false;
    bool stepsOnSwitch = false;
    bool spreadsItsInput = false;
    bool crosses = false;
    // The search also ends some of a class's draws in two seconds of silence, the values moving
    // on, and judges their last second against the sets held there (a class of stages that
    // ring down: no timing of moves may keep them sounding once the input stops). Draws that
    // move a value of `wakes` (one that turns to stages that stopped where they stood and
    // ring on from there once they run again) keep their input to the end.
    bool fallsSilent = false;
    std::vector<int> wakes;
    // The search's draws that play a tone or an impulse train are bounded by these many times
    // the held level instead of `few`, where above 0: a class whose held output hides most of
    // what such an input builds in it (a resonator tuned far from where the input lies, a line
    // that a filter tuned elsewhere plays back) shows it when a move has its states read anew.
    double fewOnTone = 0.0;
    double fewOnImpulses = 0.0;
    // A class that samples its input and holds each sample for up to this many frames at
    // 44.1 kHz (as many more at a higher rate): whether a set held on an impulse train plays
    // an impulse depends only on where the train falls in its holds, and a move lays the
    // holds anew. Where the search's draw plays an impulse train, each set is also held on
    // the train moved by every frame of that span, so that its level is that of the train at
    // every phase of its holds.
    int holdsSamplesFor = 0;
    // A class whose line feeds back: the values that set the line's length and its feedback
    // (`loop`), and how long its longest line at its top feedback takes to fill (`fillsFor`,
    // seconds). What the line writes while the feedback is up reads what it wrote a line's
    // length before, so moves that come back in step with the line (a pattern whose cycle
    // divides its length) play the length of one set fed back by another, a loop no set the
    // draw visits holds, which builds up for as long as the line takes to fill and stays.
    // Where a stretch stands above its bound, or the run may grow, the search also holds
    // each set with either loop value of every set the draw visits (the wettest mix as
    // well) for fillsFor seconds, or as long as the run where that is longer.
    std::vector<int> loop;
    double fillsFor = 0.0;
};

// Every rate a host runs, and every flip interval, on the plan's call lengths and clockings.
inline CallPatternPlan wholeContract(CallPatternPlan plan = {})
{
    plan.rates = {22050.0f, 44100.0f, 48000.0f, 96000.0f};
    plan.everyCalls = {1, 2, 3, 4};
    plan.everyPeriods = {1, 2, 3, 5, 10};
    return plan;
}

// Slow growth: runs of three seconds at every rate, on 1-frame calls under both clockings
// and on 16-frame calls (those of them the plan has), values flipped every call or two and
// every 1 to 5 periods.
inline CallPatternPlan growthContract(CallPatternPlan plan = {})
{
    plan = wholeContract(plan);
    std::vector<int> lengths;
    for (int n : plan.lengths)
        if (n == 1 || n == 16)
            lengths.push_back(n);
    plan.lengths = lengths;
    plan.frames = 3 * 44100;
    plan.everyCalls = {1, 2};
    plan.everyPeriods = {1, 2, 3, 5};
    return plan;
}

// One way of calling: calls of `length` frames clocked as `clocking` says, the values
// flipped every `everyCalls` calls or every `everyPeriods` periods (both 0: held).
struct CallPattern {
    int length;
    Clocking clocking;
    int everyCalls;
    int everyPeriods;
};

namespace detail {

inline std::string patternName(const CallPattern& p)
{
    std::ostringstream o;
    if (p.everyCalls > 0)
        o << "flipped every " << p.everyCalls << " call(s)";
    else if (p.everyPeriods > 0)
        o << "flipped every " << p.everyPeriods << " period(s)";
    else
        o << "held";
    o << " in " << p.length << "-frame calls, "
      << (p.clocking == Clocking::EveryPeriod && p.length < 16 ? "one clock a period" : "a clock each call");
    return o.str();
}

// Walks the calls of a run of `frames` frames: f(at, n, clock, flip) for each call, where
// `clock` says whether a clock() comes before it and `flip` whether the values turn.
template <class F>
void eachCall(const CallPattern& p, int frames, F&& f)
{
    const bool perPeriod = p.clocking == Clocking::EveryPeriod && p.length < 16;
    int lastPeriod = -1, lastGroup = 0;
    for (int at = 0, k = 0; at < frames; ++k) {
        int n = std::min(p.length, frames - at);
        bool clock = true;
        if (perPeriod) {
            n = std::min(n, 16 - at % 16);
            clock = at / 16 != lastPeriod;
            lastPeriod = at / 16;
        }
        bool flip = false;
        if (p.everyCalls > 0) {
            flip = k > 0 && k % p.everyCalls == 0;
        } else if (p.everyPeriods > 0) {
            const int group = at / 16 / p.everyPeriods;
            flip = group != lastGroup;
            lastGroup = group;
        }
        f(at, n, clock, flip);
        at += n;
    }
}

// Which calls flip, over the first calls of a run: two patterns alike in it play alike.
inline std::vector<bool> flipSchedule(const CallPattern& p)
{
    std::vector<bool> v;
    eachCall(p, 64 * std::max(p.length, 16), [&v](int, int, bool clock, bool flip) {
        v.push_back(clock);
        v.push_back(flip);
    });
    return v;
}

// The patterns of a plan (the held 16-frame calls, the reference, left out), each way of
// calling once: a flip every few periods that falls on the same calls as a flip every few
// calls is not run twice.
inline std::vector<CallPattern> patternsOf(const CallPatternPlan& plan)
{
    std::vector<CallPattern> v;
    std::vector<std::vector<bool>> seen;
    for (int length : plan.lengths)
        for (Clocking c : plan.clockings) {
            if (length >= 16 && c == Clocking::EveryPeriod)
                continue;  // a clock each call either way
            std::vector<CallPattern> candidates;
            if (length != 16)
                candidates.push_back({length, c, 0, 0});
            for (int n : plan.everyCalls)
                candidates.push_back({length, c, n, 0});
            for (int n : plan.everyPeriods)
                candidates.push_back({length, c, 0, n});
            for (const CallPattern& p : candidates) {
                std::vector<bool> s = flipSchedule(p);
                s.push_back(p.everyCalls == 0 && p.everyPeriods == 0);
                bool twice = false;
                for (size_t i = 0; i < seen.size() && !twice; ++i)
                    twice = seen[i] == s && v[i].length == p.length;
                if (twice)
                    continue;
                seen.push_back(s);
                v.push_back(p);
            }
        }
    return v;
}

struct Outcome {
    double peak = 0.0;      // HUGE_VAL when a sample is no number
    int where = 0;          // the frame of the peak (or of the first sample that is no number)
    std::vector<double> seconds;  // the peak of each whole second
};

// How far the last whole second's peak passes every second before it and the held peak
// (plus slack): 0 for a run shorter than two seconds. A loop that grows sets a new high
// every second; a level that swings from one second to the next (an echo's return, values
// that come round every other second) sets none and is not growth.
inline double lastSecondGrowth(const std::vector<double>& seconds, double held, double slack)
{
    const size_t n = seconds.size();
    if (n < 2)
        return 0.0;
    double before = held;
    for (size_t i = 0; i + 1 < n; ++i)
        before = std::max(before, seconds[i]);
    return seconds[n - 1] / (before + slack);
}

// The subject readied, its values at the middle (the mix fully wet) and then its own.
inline std::unique_ptr<QLEffect> readiedAtBase(const Subject& s, QLSystemInfo& info)
{
    std::unique_ptr<QLEffect> fx = readied(s, info);
    std::vector<Setting> base = middleSettings(*fx, s.mix);
    base.insert(base.end(), s.base.begin(), s.base.end());
    for (const Setting& b : base)
        apply(*fx, b);
    return fx;
}

// Half-scale noise, the input every run plays. A seed's noise is the same sequence whatever
// its length, so each seed's is drawn once, as long as the longest run has asked, and every
// run copies as much of it as it plays.
inline std::vector<float> halfNoise(int frames, uint32_t seed)
{
    thread_local std::map<uint32_t, std::vector<float>> drawn;
    std::vector<float>& v = drawn[seed];
    if (v.size() < (size_t)frames) {
        v = noise((size_t)frames, seed);
        for (float& x : v)
            x *= 0.5f;
    }
    return std::vector<float>(v.begin(), v.begin() + frames);
}

// The peak of a run's output (where it stands, HUGE_VAL once a sample is no number) and the
// peak of each whole second of it.
inline Outcome outcomeOf(const std::vector<float>& l, const std::vector<float>& r, float rate)
{
    const int frames = (int)l.size();
    Outcome o;
    const int second = (int)rate;
    // Second by second, in float: |x| and the larger of two floats are exact, and a float
    // widened to double compares as it did, so the peaks are those of the samples as doubles.
    // A second's loudest sample is found first; a second that raises the peak is read again
    // for where it first reaches it, and one that holds a sample that is no number is read
    // sample by sample.
    for (int start = 0; start < frames; start += second) {
        const int end = std::min(frames, start + second);
        // The magnitudes' bits order as the magnitudes do, and a sample that is no number
        // has bits above an infinity's.
        const float* const lp = l.data();
        const float* const rp = r.data();
        auto bits = [](const float* p, int i) {
            uint32_t u;
            std::memcpy(&u, p + i, sizeof u);
            return u & 0x7fffffffu;
        };
        uint32_t tops[4] = {0, 0, 0, 0};
        int i = start;
        for (; i + 2 <= end; i += 2) {
            const uint32_t a = bits(lp, i), b = bits(rp, i), c = bits(lp, i + 1), d = bits(rp, i + 1);
            tops[0] = a > tops[0] ? a : tops[0];
            tops[1] = b > tops[1] ? b : tops[1];
            tops[2] = c > tops[2] ? c : tops[2];
            tops[3] = d > tops[3] ? d : tops[3];
        }
        for (; i < end; ++i) {
            const uint32_t a = bits(lp, i), b = bits(rp, i);
            tops[0] = a > tops[0] ? a : tops[0];
            tops[1] = b > tops[1] ? b : tops[1];
        }
        const uint32_t top = std::max(std::max(tops[0], tops[1]), std::max(tops[2], tops[3]));
        const bool unnumbered = top > 0x7f800000u;
        float inSecond;
        std::memcpy(&inSecond, &top, sizeof inSecond);
        if (!unnumbered) {
            if ((double)inSecond > o.peak)
                for (int i = start; i < end; ++i) {
                    const float a = std::fabs(l[(size_t)i]), b = std::fabs(r[(size_t)i]);
                    if ((a < b ? b : a) == inSecond) {
                        o.peak = inSecond;
                        o.where = i;
                        break;
                    }
                }
        } else {
            inSecond = 0.0f;
            for (int i = start; i < end; ++i) {
                const float a = std::fabs(l[(size_t)i]), b = std::fabs(r[(size_t)i]);
                if (std::isnan(a) || std::isnan(b)) {
                    // A sample that is no number is as far from bounded as any.
                    if (o.peak != HUGE_VAL)
                        o.where = i;
                    o.peak = HUGE_VAL;
                    continue;
                }
                const float m = a < b ? b : a;
                if (m > inSecond)
                    inSecond = m;
                if ((double)m > o.peak) {
                    o.peak = m;
                    o.where = i;
                }
            }
        }
        if (end - start == second)
            o.seconds.push_back(unnumbered ? HUGE_VAL : (double)inSecond);
    }
    return o;
}

// Runs `fx` over half-scale noise at `rate` as `pattern` says, the indices starting at
// plan.low and flipped to and fro.
inline Outcome runPattern(const Subject& s, const std::vector<int>& idx, const CallPattern& pattern, float rate,
                          float start, const CallPatternPlan& plan)
{
    TimeBase tb(rate, s.bpm);
    std::unique_ptr<QLEffect> fx = readiedAtBase(s, tb.info);
    const int frames = (int)std::lround((double)plan.frames * rate / 44100.0);
    std::vector<float> l = halfNoise(frames, 0xca11u), r = halfNoise(frames, 0xca12u);
    float value = start;
    for (int index : idx)
        apply(*fx, {index, value});
    const bool clocked = fx->needsClock();
    eachCall(pattern, frames, [&](int at, int n, bool clock, bool flip) {
        if (flip) {
            value = value == plan.low ? plan.high : plan.low;
            for (int index : idx)
                apply(*fx, {index, value});
        }
        if (plan.onCall)
            plan.onCall(*fx, at);
        if (clocked && clock)
            fx->clock();
        fx->blockprocess(l.data() + at, r.data() + at, n);
    });
    return outcomeOf(l, r, rate);
}

}  // namespace detail

// Every value alone and all together, at every rate, call length, clocking and flip
// interval of the plan. Reports every pattern whose peak passes plan.few times the larger
// held peak (16-frame calls, the same rate) plus slack, that hands out a sample that is no
// number, or whose last second grows past plan.growth times every second before.
inline ::testing::AssertionResult staysBoundedUnderCallPatterns(const Subject& s, const CallPatternPlan& plan = {})
{
    std::vector<std::vector<int>> sets;
    const std::vector<int> idx = plan.indices.empty() ? indicesOf(s) : plan.indices;
    if (plan.singles || idx.size() == 1)
        for (int i : idx)
            sets.push_back({i});
    if (plan.together && idx.size() > 1)
        sets.push_back(idx);
    const std::vector<CallPattern> patterns = detail::patternsOf(plan);
    const CallPattern reference{16, Clocking::EveryCall, 0, 0};
    std::string failures;
    int failed = 0;
    for (float rate : plan.rates)
        for (const std::vector<int>& set : sets) {
            double held = std::max(detail::runPattern(s, set, reference, rate, plan.low, plan).peak,
                                   detail::runPattern(s, set, reference, rate, plan.high, plan).peak);
            for (const std::vector<Setting>& also : plan.alsoHeld) {
                Subject steady = s;
                steady.base.insert(steady.base.end(), also.begin(), also.end());
                held = std::max(held, detail::runPattern(steady, {}, reference, rate, plan.low, plan).peak);
            }
            const double bound = plan.few * held + plan.slack;
            for (const CallPattern& pattern : patterns) {
                const detail::Outcome o = detail::runPattern(s, set, pattern, rate, plan.low, plan);
                const double grew = detail::lastSecondGrowth(o.seconds, held, plan.slack);
                const bool runsAway = !(o.peak <= bound);
                const bool grows = !(grew <= plan.growth);
                if (!runsAway && !grows)
                    continue;
                if (++failed <= 40) {
                    std::ostringstream o2;
                    o2 << "\n  ";
                    for (int i : set)
                        o2 << (i < 0 ? std::string("mix") : "index " + std::to_string(i)) << " ";
                    o2 << detail::patternName(pattern) << " at " << rate << " Hz: ";
                    if (o.peak == HUGE_VAL)
                        o2 << "a sample that is no number at frame " << o.where;
                    else
                        o2 << "peak " << o.peak << " at frame " << o.where;
                    if (grows)
                        o2 << ", the last second " << grew << " times the loudest before it";
                    o2 << ", held steady " << held;
                    failures += o2.str();
                }
            }
        }
    if (failed == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << s.name << ": " << failed << " patterns run away" << failures;
}

// Whether the whole contract is run for each value flipped alone rather than for all of
// them together: scripts/call-patterns.sh sets VYR2_CALL_PATTERNS=alone for the runs the
// test command leaves out for their cost.
inline bool eachValueAlone()
{
    const char* v = std::getenv("VYR2_CALL_PATTERNS");
    return v != nullptr && std::string(v) == "alone";
}

// The whole contract for the values flipped all together (or, with `alone`, for each one
// flipped alone): the plan's call lengths under both clockings, every flip interval at every
// rate, then three-second runs for slow growth. The plain build runs it for the values
// together; scripts/call-patterns.sh runs it for each value alone.
inline ::testing::AssertionResult keepsToTheWholeContract(const Subject& s, const CallPatternPlan& plan,
                                                          bool alone = eachValueAlone())
{
    CallPatternPlan whole = wholeContract(plan);
    CallPatternPlan growth = growthContract(plan);
    whole.singles = growth.singles = alone;
    whole.together = growth.together = !alone;
    const ::testing::AssertionResult r = staysBoundedUnderCallPatterns(s, whole);
    return r ? staysBoundedUnderCallPatterns(s, growth) : r;
}

}  // namespace fxtest
