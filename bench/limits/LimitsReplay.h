// What the sections of bench_limits_replay share: how a figure is printed, and the call
// search's draws played again. Each section is a function that prints its figures; main
// (limits_replay.cpp) lists them with what each plays and about how long it takes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "QLLib/filters/QLVYRClassic.h"
#include "tests/QLLib/effects/CallSearch.h"
#include "tests/QLLib/filters/FilterSubjects.h"

namespace limitsreplay {

// One figure: its section's label, then the line as printf formats it.
inline std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
inline std::string fmt(const char* f, ...)
{
    va_list a, again;
    va_start(a, f);
    va_copy(again, a);
    std::string line((size_t)std::max(0, std::vsnprintf(nullptr, 0, f, a)) + 1, '\0');
    std::vsnprintf(&line[0], line.size(), f, again);
    va_end(again);
    va_end(a);
    line.pop_back();
    return line;
}

inline void say(const char* section, const std::string& line)
{
    std::printf("[%s] %s\n", section, line.c_str());
    std::fflush(stdout);
}


// The peak of the last second of a draw of the call search, played through `s`, and with
// `held` the loudest last second of the value sets it played, each held on the same input.
inline double lastSecond(const fxtest::Subject& s, const fxtest::search::Draw& w, const fxtest::CallPatternPlan& plan,
                  double* held = nullptr)
{
    const fxtest::search::detail::Played p = fxtest::search::detail::runDraw(s, w, plan, true);
    const size_t perSecond = (size_t)std::lround(w.rate / (float)p.stretch);
    double last = 0.0;
    for (size_t k = p.peaks.size() > perSecond ? p.peaks.size() - perSecond : 0; k < p.peaks.size(); ++k)
        last = std::max(last, p.peaks[k]);
    if (held) {
        *held = 0.0;
        for (const auto& set : p.sets)
            *held = std::max(*held, fxtest::search::detail::heldQuietPeak(s, w, set, plan));
    }
    return last;
}

// The call search's subject of that name, or the same class playing its law (its guards off;
// the classic filter's alone has that switch).
inline fxtest::Subject subjectOf(const std::string& name, bool law)
{
    fxtest::Subject s = flttest::familySubject(name);
    if (law)
        s.make = [](QLSystemInfo& i) {
            QLVYRClassic* fx = new QLVYRClassic(1, i, nullptr);
            fx->guards.playLaw = true;
            return fx;
        };
    return s;
}

// Draw `number` of the call search of `s` from `seed`, as the search plays it (its calls no
// shorter than the plan's shortest, its silence at the end drawn).
inline fxtest::search::Draw searchedDraw(const fxtest::Subject& s, const fxtest::CallPatternPlan& plan, uint32_t seed,
                                         int number)
{
    using namespace fxtest::search;
    const std::vector<int> idx = plan.indices.empty() ? fxtest::indicesOf(s) : plan.indices;
    Draw w = shortestCalls(drawNumber(s, idx, seed, number), plan);
    SeededDice quiet(seedFor(s, seed) + (uint64_t)number * 0x632be59bd9b4e019ull + 1u);
    detail::drawQuiet(quiet, w, plan);
    return w;
}

// A draw of the call search played again: the peak of its last second (a draw that ends in
// silence with its values moving on), and the draw in words.
inline double searchedLastSecond(const std::string& subject, uint32_t seed, int number, bool law, std::string* words,
                          double* held = nullptr)
{
    using namespace fxtest::search;
    const fxtest::Subject s = subjectOf(subject, law);
    const fxtest::CallPatternPlan plan = flttest::searchPlan(s);
    const Draw w = searchedDraw(s, plan, seed, number);
    if (words)
        *words = describeDraw(w);
    return lastSecond(s, w, plan, held);
}
}  // namespace limitsreplay
