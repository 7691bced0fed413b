// Settings, report, signals, output checks and the bundle host of the validation suite.
#include "tests/validation/ValidationSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>

#include "tests/validation/RealtimeCounters.h"

namespace validation {
namespace {

// Made on first use, like the list below, so neither depends on the order in which static objects
// are initialised.
std::mutex& reportLock()
{
    static std::mutex m;
    return m;
}

std::vector<std::string>& reportLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// Prints and writes the report once every check has run.
class ReportWriter : public ::testing::Environment {
public:
    // googletest calls this after the last test, so the counts cover the whole run, including heap
    // calls and locks that a test allowed or made on purpose.
    void TearDown() override
    {
        std::ostringstream text;
        text << "VYR2 validation report (" << (fullMode() ? "full" : "fast") << " settings)\n";
        const rtcheck::Counts c = rtcheck::counts();
        if (rtcheck::available())
            text << "render threads in total: " << c.allocations << " heap calls, " << c.locks
                 << " mutex locks\n";
        else
            text << "render threads: allocation and lock counting not built (sanitizer build)\n";
        {
            std::lock_guard<std::mutex> hold(reportLock());
            for (const std::string& line : reportLines())
                text << line << "\n";
        }
        std::cout << "\n" << text.str() << std::flush;
        std::ofstream file(VYR2_VALIDATION_REPORT, std::ios::trunc);
        file << text.str();
    }
};

// The variable exists to run this during static initialisation, before the tests start. googletest
// takes ownership of the environment and deletes it.
const bool gWriterRegistered = [] {
    ::testing::AddGlobalTestEnvironment(new ReportWriter);
    return true;
}();

}  // namespace

bool fullMode()
{
    // Only the exact value "1" selects full mode; unset, empty or "true" all mean fast.
    const char* e = std::getenv("VYR2_VALIDATION_FULL");
    return e && std::strcmp(e, "1") == 0;
}

void reportCheck(const std::string& check, const std::string& tried, bool passed)
{
    std::lock_guard<std::mutex> hold(reportLock());
    reportLines().push_back(std::string(passed ? "[pass] " : "[FAIL] ") + check + ": " + tried);
}

void reportNote(const std::string& text)
{
    std::lock_guard<std::mutex> hold(reportLock());
    // The indent is as wide as "[pass] ", so a note lines up under the text of its check.
    reportLines().push_back("       " + text);
}

// Sorts each sample into one class. Only normal values and zeros reach the peak, so a NaN or an
// infinity shows in its own count and cannot spoil the peak.
void OutputStats::add(const float* s, long n)
{
    samples += n;
    for (long i = 0; i < n; ++i) {
        const float v = s[i];
        switch (std::fpclassify(v)) {
        case FP_NAN: ++nans; break;
        case FP_INFINITE: ++infinities; break;
        case FP_SUBNORMAL: ++subnormals; break;
        default: peak = std::max(peak, std::fabs(v));
        }
    }
}

void OutputStats::add(const OutputStats& o)
{
    samples += o.samples;
    nans += o.nans;
    infinities += o.infinities;
    subnormals += o.subnormals;
    // Counts add up, but the peak of two runs is the larger one: 0.3 and 0.8 give 0.8.
    peak = std::max(peak, o.peak);
}

std::string OutputStats::text() const
{
    char buf[200];
    std::snprintf(buf, sizeof buf, "%ld samples, %ld NaN, %ld infinite, %ld subnormal, peak %.3g", samples,
                  nans, infinities, subnormals, static_cast<double>(peak));
    return buf;
}

// Members are initialised in the order the class declares them, so instance is set before
// numChannels asks it. By then inst has been moved from and is empty. The instance must not be
// null.
Player::Player(std::unique_ptr<RTASHostInstance> inst, uint32_t seed)
    : instance(std::move(inst)), numChannels(instance->numInputs()), noise(seed)
{
    // Two buffers even for a mono instance, because render() takes the address of both.
    for (int c = 0; c < 2; ++c) {
        in.emplace_back(static_cast<size_t>(kMaxBlock), 0.0f);
        out.emplace_back(static_cast<size_t>(kMaxBlock), 0.0f);
    }
}

// frames must not exceed kMaxBlock, the size of the buffers; nothing here checks it.
bool Player::render(long frames, float level, OutputStats* stats)
{
    // Maps [0, 1) to [-level, level): 0.75 at level 0.5 gives 0.25. Numbers are drawn even at
    // level 0, and channel after channel, so the same seed and block sizes repeat the same signal.
    for (int c = 0; c < numChannels; ++c)
        for (long i = 0; i < frames; ++i)
            in[static_cast<size_t>(c)][static_cast<size_t>(i)] = level * (2.0f * noise.uniform() - 1.0f);
    float* ins[2] = {in[0].data(), in[1].data()};
    float* outs[2] = {out[0].data(), out[1].data()};
    bool ok;
    {
        // The scope holds the render call alone, so that making the noise and checking the output
        // are not counted against the plug-in.
        rtcheck::RenderScope inside;
        ok = instance->render(ins, outs, frames);
    }
    if (stats)
        for (int c = 0; c < numChannels; ++c)
            stats->add(out[static_cast<size_t>(c)].data(), frames);
    return ok;
}

BundleHost::BundleHost() { isLoaded = rtasHost.load(VYR2_BUNDLE_PATH, &error); }

std::unique_ptr<RTASHostInstance> BundleHost::make(OSType type, long rate)
{
    // The rate belongs to the host and not to createInstance, so it has to be set first; it stays
    // set for the host afterwards.
    rtasHost.setSampleRate(rate);
    std::string why;
    auto fx = rtasHost.createInstance(type, &why);
    // EXPECT records the failure and goes on, so a null instance still reaches the caller.
    EXPECT_TRUE(fx) << typeName(type) << " at " << rate << ": " << why;
    return fx;
}

std::vector<unsigned char> BundleHost::save(RTASHostInstance& fx)
{
    std::vector<unsigned char> record;
    std::string why;
    EXPECT_TRUE(fx.saveChunk(kState, &record, &why)) << why;
    return record;
}

// Also names the parameterised tests, where googletest accepts only letters, digits and
// underscores.
std::string typeName(OSType type) { return type == kStereo ? "stereo" : type == kMono ? "mono" : "?"; }

// Gives an empty string when nothing was kept from that index on. Pass the records count read
// before the run to see only its own stacks.
std::string realtimeEvents(int from)
{
    std::ostringstream text;
    for (const rtcheck::Event& e : rtcheck::events(from)) {
        text << e.kind << " on the render thread (" << e.times << " times with this stack):\n";
        for (const std::string& f : e.frames)
            text << "    " << f << "\n";
    }
    return text.str();
}

}  // namespace validation
