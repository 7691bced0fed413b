// bench_limits_replay's section `delays`: the note delay with its note moved while clocked
// before each long call (LIMITS.md, "The note delay").
#include "bench/limits/DelayLimits.h"

#include <map>
#include <tuple>

#include "bench/limits/LimitsReplay.h"

namespace delaylimits {
namespace {

using limitsreplay::fmt;
using limitsreplay::say;

const char* const kSection = "delays: note time moved, a clock before each call";

std::string input(float hz) { return hz > 0.0f ? fmt("a %g Hz tone", hz) : std::string("noise"); }

// The loudest move of a grid against its notes held, for one Feedback: Delay from and to every
// eighth of its range, calls of 256 to 4096 frames, tones of 110, 440 and 1,000 Hz and noise, at
// 44.1 and 48 kHz; and the loudest over noise alone.
void loudest(float feedback)
{
    std::map<std::tuple<float, int, float, float>, double> heldPeak;
    auto noteHeld = [&](Row row, float note) {
        const auto key = std::make_tuple(row.rate, row.call, row.hz, note);
        auto it = heldPeak.find(key);
        if (it == heldPeak.end()) {
            row.from = row.to = note;
            it = heldPeak.emplace(key, playRow(row).peak).first;
        }
        return it->second;
    };
    struct Worst {
        Row row;
        double peak = 0.0, held = 1.0;
    } tone, noise;
    int moves = 0;
    for (float rate : {44100.0f, 48000.0f})
        for (int call : {256, 512, 1024, 2048, 4096})
            for (float hz : {110.0f, 440.0f, 1000.0f, 0.0f})
                for (int from = 0; from <= 8; ++from)
                    for (int to = 0; to <= 8; ++to) {
                        if (from == to)
                            continue;
                        Row row;
                        row.rate = rate, row.call = call, row.hz = hz, row.feedback = feedback;
                        row.from = (float)from / 8.0f, row.to = (float)to / 8.0f;
                        const double peak = playRow(row).peak;
                        ++moves;
                        const double h = std::max(noteHeld(row, row.from), noteHeld(row, row.to));
                        Worst& w = hz > 0.0f ? tone : noise;
                        if (peak / h > w.peak / w.held)
                            w = {row, peak, h};
                    }
    const Worst& t = tone;
    say(kSection, fmt("Feedback %g, the loudest of %d moves (Delay from and to every eighth, calls of 256 to 4,096 "
                      "frames, 44.1 and 48 kHz, tones of 110 Hz to 1 kHz or noise): %.2f times its notes held (%.3f "
                      "against %.3f; %g kHz, %d-frame calls, %s, Delay %g -> %g); over noise at most %.2f times "
                      "(%.3f against %.3f)",
                      feedback, moves, t.peak / t.held, t.peak, t.held, t.row.rate / 1000.0f, t.row.call,
                      input(t.row.hz).c_str(), t.row.from, t.row.to, noise.peak / noise.held, noise.peak,
                      noise.held));
}

// A named row: its peak against its notes held, how slow and how fast its read moves, and the
// same move with a clock a control period.
void named(const Row& row, const char* what)
{
    const Played p = playRow(row);
    Row inPeriods = row;
    inPeriods.period = 16;
    const Played c = playRow(inPeriods);
    const double h = held(row);
    say(kSection, fmt("%s: Feedback %g, %g kHz, %d-frame calls, %s, Delay %g -> %g (a delay of %d samples): %.3f, "
                      "%.2f times its notes held (%.3f), its read moving at %.3g to %.4g samples a frame; with a "
                      "clock a period the same move %.3f, at %.3g to %.4g samples a frame",
                      what, row.feedback, row.rate / 1000.0f, row.call, input(row.hz).c_str(), row.from, row.to,
                      p.delay, p.peak, p.peak / h, h, p.slowest, p.fastest, c.peak, c.slowest, c.fastest));
}

}  // namespace

void delays()
{
    Row race;  // to a high note: the read passes the write and races round the line
    race.rate = 44100.0f, race.call = 4096, race.hz = 440.0f, race.from = 0.25f, race.to = 0.625f;
    race.feedback = 1.0f;
    named(race, "to a higher note");
    Row swing = race;  // to a lower note: the read swings about its distance, a call fast and a call slow
    swing.call = 256, swing.from = 0.625f, swing.to = 0.5f;
    named(swing, "to a lower note");
    loudest(0.5f);
    loudest(1.0f);
}

}  // namespace delaylimits
