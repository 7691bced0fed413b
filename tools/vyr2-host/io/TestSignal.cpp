/*
 * Synthesises a drum and bass loop as input for the effect, the same for the same arguments.
 * make() walks sixteenth steps until one starts past the end, and each step adds its sounds to the
 * buffers. Kick, snare and bass go to a shared centre buffer, the hats straight to left and right;
 * the two are then summed, scaled to a fixed peak and, if asked, folded to mono. Snare and hats
 * draw from one noise generator, so changing the order or number of its calls changes all later
 * noise.
 */
#include "tools/vyr2-host/io/TestSignal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vyr2host {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kStepsPerBar = 16;

// One bar of sixteenth steps.
constexpr bool kKick[kStepsPerBar] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0};
constexpr bool kSnare[kStepsPerBar] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1};
// Bass notes as MIDI note numbers, -1 a rest; the bar is transposed by kBarShift.
constexpr int kBass[kStepsPerBar] = {33, -1, 33, 45, -1, 33, 43, -1, 36, -1, 36, 48, -1, 38, 40, -1};
// Semitones per bar over a four-bar cycle: note 33 becomes 29 in the third bar and 31 in the
// fourth.
constexpr int kBarShift[4] = {0, 0, -4, -2};

// Noise from a 32-bit linear congruential generator: the same sequence everywhere.
class Noise {
public:
    double next()
    {
        // Unsigned arithmetic wraps at 32 bits by definition, which the generator relies on. The
        // upper 24 bits, less 2^23, are then scaled to the range from -1 up to but not including
        // 1.
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(static_cast<int32_t>(state_ >> 8) - (1 << 23)) / double(1 << 23);
    }

private:
    uint32_t state_ = 0x2545F491u;
};

struct Span {
    int64_t begin, end;  // frames, end exclusive and within the buffer
};

// Both ends are limited to total, so a sound near the end is cut off and one starting past it gets
// an empty span. At 48000 Hz, 0.25 seconds make 12000 frames.
Span spanOf(int64_t start, double seconds, int sampleRate, int64_t total)
{
    const int64_t len = static_cast<int64_t>(seconds * sampleRate);
    return {std::min(start, total), std::min(start + len, total)};
}

void addKick(std::vector<float>& mono, int64_t start, int sampleRate)
{
    const Span s = spanOf(start, 0.4, sampleRate, static_cast<int64_t>(mono.size()));
    double phase = 0.0;
    for (int64_t i = s.begin; i < s.end; ++i) {
        const double t = double(i - start) / sampleRate;
        const double freq = 48.0 + 110.0 * std::exp(-t * 28.0);
        // The pitch falls from 158 Hz towards 48 Hz, so the phase is summed frame by frame;
        // multiplying the current frequency by t would give a different sweep.
        phase += 2.0 * kPi * freq / sampleRate;
        mono[static_cast<size_t>(i)] += static_cast<float>(0.9 * std::exp(-t * 7.0) * std::sin(phase));
    }
}

void addSnare(std::vector<float>& mono, int64_t start, int sampleRate, Noise& noise)
{
    const Span s = spanOf(start, 0.25, sampleRate, static_cast<int64_t>(mono.size()));
    for (int64_t i = s.begin; i < s.end; ++i) {
        const double t = double(i - start) / sampleRate;
        const double body = 0.3 * std::exp(-t * 30.0) * std::sin(2.0 * kPi * 185.0 * t);
        const double rattle = 0.35 * std::exp(-t * 16.0) * noise.next();
        mono[static_cast<size_t>(i)] += static_cast<float>(body + rattle);
    }
}

// A closed hi-hat: differentiated noise, bright and short; accented on the off-beats.
void addHat(std::vector<float>& left, std::vector<float>& right, int64_t start, int sampleRate, double level,
            Noise& noise)
{
    const Span s = spanOf(start, 0.06, sampleRate, static_cast<int64_t>(left.size()));
    double last = 0.0;
    for (int64_t i = s.begin; i < s.end; ++i) {
        const double t = double(i - start) / sampleRate;
        const double n = noise.next();
        // Subtracting the previous noise value weakens the low frequencies. The right channel gets
        // the full value and the left 0.7 of it, which sets the hat off centre.
        const double v = level * std::exp(-t * 50.0) * (n - last);
        last = n;
        left[static_cast<size_t>(i)] += static_cast<float>(0.7 * v);
        right[static_cast<size_t>(i)] += static_cast<float>(v);
    }
}

// A saw bass note with a band-limited edge, a short attack and release, and a gentle
// one-pole low-pass so that it sits under the drums.
void addBass(std::vector<float>& mono, int64_t start, double seconds, int note, int sampleRate)
{
    const Span s = spanOf(start, seconds, sampleRate, static_cast<int64_t>(mono.size()));
    const double freq = 440.0 * std::pow(2.0, (note - 69) / 12.0);
    const double inc = freq / sampleRate;
    // Smoothing factor for a cutoff of about 900 Hz; at 48000 Hz it is about 0.11, the share of
    // the remaining distance covered per frame.
    const double lowpass = 1.0 - std::exp(-2.0 * kPi * 900.0 / sampleRate);
    const double attack = 0.003 * sampleRate, release = 0.012 * sampleRate;
    // Uses the clipped span, not the requested time, so a note cut by the end of the buffer still
    // fades out there instead of stopping with a click.
    const double length = double(s.end - s.begin);
    double phase = 0.0, smooth = 0.0;
    for (int64_t i = s.begin; i < s.end; ++i) {
        const double k = double(i - s.begin);
        double saw = 2.0 * phase - 1.0;
        // polyBLEP: rounds the saw's reset so that it does not alias much.
        if (phase < inc) {
            const double x = phase / inc;
            saw -= x + x - x * x - 1.0;
        } else if (phase > 1.0 - inc) {
            const double x = (phase - 1.0) / inc;
            saw -= x * x + x + x + 1.0;
        }
        phase += inc;
        if (phase >= 1.0)
            phase -= 1.0;
        smooth += lowpass * (saw - smooth);
        const double env = std::min({1.0, k / attack, (length - k) / release}) * (0.6 + 0.4 * std::exp(-k / (0.08 * sampleRate)));
        mono[static_cast<size_t>(i)] += static_cast<float>(0.35 * env * smooth);
    }
}

}  // namespace

void TestSignal::make(AudioBuffer& out, int sampleRate, double seconds, double bpm, int channels)
{
    sampleRate = std::max(sampleRate, 1);
    channels = std::clamp(channels, 1, 2);
    const int64_t total = seconds > 0.0 ? static_cast<int64_t>(seconds * sampleRate) : 0;
    out.sampleRate = sampleRate;
    out.resize(2, total);
    std::vector<float>& left = out.channels[0];
    std::vector<float>& right = out.channels[1];
    std::vector<float> centre(static_cast<size_t>(total), 0.0f);
    Noise noise;

    const double stepSeconds = 60.0 / (bpm > 0.0 ? bpm : kDefaultTempo) / 4.0;
    for (int64_t step = 0;; ++step) {
        // Computed from the step number rather than by adding up rounded lengths, so rounding
        // errors do not build up. At 120 bpm and 44100 Hz a step is 5512.5 frames: step 1 starts
        // at 5513, step 2 at exactly 11025.
        const int64_t start = static_cast<int64_t>(std::llround(double(step) * stepSeconds * sampleRate));
        if (start >= total)
            break;
        const int inBar = static_cast<int>(step % kStepsPerBar);
        const int bar = static_cast<int>((step / kStepsPerBar) % 4);
        if (kKick[inBar])
            addKick(centre, start, sampleRate);
        if (kSnare[inBar])
            addSnare(centre, start, sampleRate, noise);
        // Hats fall on even steps; steps 2, 6, 10 and 14 are the louder off-beats.
        if (inBar % 2 == 0)
            addHat(left, right, start, sampleRate, inBar % 4 == 2 ? 0.3 : 0.16, noise);
        if (kBass[inBar] >= 0)
            addBass(centre, start, stepSeconds * 0.8, kBass[inBar] + kBarShift[bar], sampleRate);
    }

    float peak = 0.0f;
    for (int64_t i = 0; i < total; ++i) {
        const size_t k = static_cast<size_t>(i);
        left[k] += centre[k];
        right[k] += centre[k];
        peak = std::max({peak, std::fabs(left[k]), std::fabs(right[k])});
    }
    // A fixed peak level whatever the pattern adds up to, with headroom for the effect.
    const float gain = peak > 0.0f ? 0.7f / peak : 1.0f;
    for (auto& ch : out.channels)
        for (float& v : ch)
            v *= gain;
    if (channels == 1) {
        for (int64_t i = 0; i < total; ++i) {
            const size_t k = static_cast<size_t>(i);
            // Averaging after the scaling cannot exceed the fixed peak, but may fall below it
            // where the channels differ.
            left[k] = 0.5f * (left[k] + right[k]);
        }
        // Must stay last: it destroys the vector that right refers to.
        out.channels.resize(1);
    }
}

}  // namespace vyr2host
