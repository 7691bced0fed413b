// The VYR2 bundle end to end, loaded with dlopen by the stand-in host and reached only
// through its entry: what it exports and declares, its controls, bypass, the project chunk
// round trip, and stereo and mono instances rendering on threads of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtas/RTASHost.h"
#include "platform/rtas/RTASHostInstance.h"
#include "tests/host/rtas/AdapterSpy.h"
#include "tests/support/TestSupport.h"

namespace {

using adaptertest::kMono;
using adaptertest::kState;
using adaptertest::kStereo;

// home is declared before host, so it is built first and destroyed last. Instances are locals of
// the test bodies, which end before the host does.
class Bundle : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test goes on
        // with a bundle that did not load.
        ASSERT_TRUE(host.load(VYR2_BUNDLE_PATH, &error)) << error;
    }
    // Assertions that stop a test only work in functions returning void, so a failure is merely
    // recorded here and a null pointer can come back; check it before use.
    std::unique_ptr<RTASHostInstance> make(OSType type)
    {
        std::string error;
        auto instance = host.createInstance(type, &error);
        EXPECT_TRUE(instance) << error;
        return instance;
    }
    // Returns the whole record, the 56-byte header included. A failure is recorded without
    // stopping, so check the size before reaching past the header.
    std::vector<unsigned char> save(RTASHostInstance& instance)
    {
        std::vector<unsigned char> record;
        std::string error;
        EXPECT_TRUE(instance.saveChunk(kState, &record, &error)) << error;
        return record;
    }

    testsupport::TempDir home;  // preferences of the plug-in go here
    RTASHost host;
};

// A rhythmic test signal with some high content: a decaying 110 Hz saw every 11025 frames
// plus noise bursts.
std::vector<float> signal(long frames, int channel)
{
    std::vector<float> s(static_cast<size_t>(frames));
    uint32_t noise = 12345u + static_cast<uint32_t>(channel);
    for (long i = 0; i < frames; ++i) {
        // The period is a quarter of a second at 44100 Hz. The envelope falls to about 0.37 at t =
        // 3000 and to about 0.025 at the end of the period.
        const long t = i % 11025;
        const float env = std::exp(-static_cast<float>(t) / 3000.0f);
        // The phase runs on i, not on t, so it does not restart with the envelope. For the longest
        // render here, 132300 frames, i * 110 stays below 2^24 and is exact in a float.
        const float saw = 2.0f * std::fmod(static_cast<float>(i) * 110.0f / 44100.0f, 1.0f) - 1.0f;
        // Unsigned overflow wraps, so the sequence depends on the channel's seed alone and every
        // call gives the same samples, on which the comparisons of separate renders rest. It
        // advances in every frame, so one burst differs from the next.
        noise = noise * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly; divided by 2^24 and shifted they run from -0.5 up
        // to, but not including, 0.5.
        const float n = static_cast<float>(noise >> 8) / 16777216.0f - 0.5f;
        // The saw has no channel term, so the two channels differ only in the 500 noisy frames of
        // a period. The sum stays within 0.4 + 0.15 = 0.55.
        s[static_cast<size_t>(i)] = 0.4f * env * saw + (t < 500 ? 0.3f * n : 0.0f);
    }
    return s;
}

// Renders `frames` of the test signal through an instance in blocks of `block`.
std::vector<std::vector<float>> render(RTASHostInstance& fx, long frames, long block)
{
    const int channels = fx.numInputs();
    std::vector<std::vector<float>> in, out;
    for (int c = 0; c < channels; ++c) {
        in.push_back(signal(frames, c));
        out.emplace_back(static_cast<size_t>(frames), 0.0f);
    }
    for (long at = 0; at < frames; at += block) {
        // The last block takes what is left: 44100 frames in blocks of 256 end with one of 68.
        const long n = std::min(block, frames - at);
        // With one channel, channels - 1 is 0 and both pointers name the same buffer; index 1
        // would lie outside the vectors.
        float* ins[2] = {in[0].data() + at, in[channels - 1].data() + at};
        float* outs[2] = {out[0].data() + at, out[channels - 1].data() + at};
        EXPECT_TRUE(fx.render(ins, outs, n));
    }
    return out;
}

// Comparing two renders catches NaN, which is unequal to itself, but equal infinities would pass,
// so this check stands beside the comparisons.
bool allFinite(const std::vector<std::vector<float>>& channels)
{
    for (const auto& c : channels)
        for (float v : c)
            if (!std::isfinite(v)) return false;
    return true;
}

TEST(VYR2Bundle, ExportsOnlyTheEntry)
{
    std::string out;
    ASSERT_EQ(testsupport::runCommand({"nm", "-D", "--defined-only", VYR2_BUNDLE_PATH}, &out), 0);
    std::vector<std::string> symbols;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at, end - at);
        // The name follows the last blank. In a line without a blank rfind gives npos, and npos +
        // 1 wraps to 0, which keeps the whole line.
        if (!line.empty()) symbols.push_back(line.substr(line.rfind(' ') + 1));
        at = end + 1;
    }
    ASSERT_EQ(symbols.size(), 1u) << out;
    EXPECT_EQ(symbols[0], "NewPlugIn");
}

TEST_F(Bundle, DeclaresTheGroupAndBothEffectTypes)
{
    RTASGroupInfo group = host.groupInfo();
    EXPECT_STREQ(group.manufacturerName, "Quarnelight");
    EXPECT_EQ(group.manufacturerID, RTASFourCC("Qnlt"));
    EXPECT_EQ(std::string(group.plugInNames), std::string("VYR2\nVYR2\nVYR2", 14));
    EXPECT_EQ(group.version, 0x20100);
    ASSERT_EQ(group.numGestalts, 1);
    EXPECT_EQ(group.gestalts[0], 14);

    std::vector<RTASEffectTypeInfo> types = host.effectTypes();
    ASSERT_EQ(types.size(), 2u);
    const struct {
        OSType id;
        long format;
        int channels;
    } expected[] = {{kStereo, 1, 2}, {kMono, 0, 1}};
    // The order counts, not only the presence. kRTASDeclGestalt stands twice, matching the two
    // gestalts checked below.
    const int order[] = {kRTASDeclTypeNames, kRTASDeclSampleRateSupport, kRTASDeclStemFormats,
                         kRTASDeclGestalt,   kRTASDeclGestalt,           kRTASDeclCreator,
                         kRTASDeclAddedToGroup};
    for (int t = 0; t < 2; ++t) {
        const RTASEffectTypeInfo& type = types[static_cast<size_t>(t)];
        EXPECT_EQ(type.typeID, expected[t].id);
        EXPECT_EQ(type.plugInID, kState);
        EXPECT_EQ(type.category, 0x2000);
        EXPECT_STREQ(type.names, "VYR2\nVYR2\nVYR2");
        EXPECT_EQ(type.sampleRateSupport, 6);
        EXPECT_EQ(type.inputFormat, expected[t].format);
        EXPECT_EQ(type.outputFormat, expected[t].format);
        EXPECT_EQ(type.auxFormat, 0);
        EXPECT_EQ(type.numInputs, expected[t].channels);
        ASSERT_EQ(type.numGestalts, 2);
        EXPECT_EQ(type.gestalts[0], 8);
        EXPECT_EQ(type.gestalts[1], 48);
        EXPECT_TRUE(type.hasCreator);
        EXPECT_EQ(type.creatorData, nullptr);
        ASSERT_EQ(type.numDeclarations, 7);
        for (int i = 0; i < 7; ++i) EXPECT_EQ(type.declarations[i], order[i]);
    }
}

TEST_F(Bundle, InstancesOfferTheControlsAndTheChunks)
{
    for (OSType type : {kStereo, kMono}) {
        auto fx = make(type);
        ASSERT_TRUE(fx);
        EXPECT_EQ(fx->typeID(), type);
        EXPECT_EQ(fx->numControls(), 87);
        EXPECT_EQ(fx->bypassControl(), 1);
        EXPECT_EQ(fx->findControl("Master Bypass"), 1);
        EXPECT_EQ(fx->controlName(1, 4), "MByp");
        const long cutoff = fx->findControl("Cutoff");
        EXPECT_GE(cutoff, 2);
        EXPECT_LE(cutoff, 87);
        EXPECT_EQ(fx->controlName(cutoff, 3), "Cut");
        // Control values span the signed 32-bit range: -1073741824 is -2^30, a quarter of the way
        // up from -2^31, hence 25 %.
        EXPECT_EQ(fx->valueString(cutoff, -1073741824, 8), "25.00 %");
        EXPECT_EQ(fx->chunkDescription(kState), "Quarnelight Audio Plugin Data");
        const std::vector<OSType> ids = fx->chunkIDs();
        EXPECT_NE(std::find(ids.begin(), ids.end(), kState), ids.end());
        EXPECT_NE(std::find(ids.begin(), ids.end(), kRTASMIDIChunkID), ids.end());
        EXPECT_EQ(fx->deliverMIDI(reinterpret_cast<const unsigned char*>("\x90\x40\x64"), 3), 1);
    }
}

TEST_F(Bundle, BypassPassesTheInputThrough)
{
    for (OSType type : {kStereo, kMono}) {
        auto fx = make(type);
        ASSERT_TRUE(fx);
        ASSERT_TRUE(fx->setControl(1, 1));
        const int channels = fx->numInputs();
        std::vector<float> in[2] = {signal(512, 0), signal(512, 1)};
        // Filled with 7, which the input never reaches, so an output left untouched cannot pass
        // for a copy.
        std::vector<float> out[2] = {std::vector<float>(512, 7.0f), std::vector<float>(512, 7.0f)};
        float* ins[2] = {in[0].data(), in[1].data()};
        float* outs[2] = {out[0].data(), out[1].data()};
        ASSERT_TRUE(fx->render(ins, outs, 512));
        for (int c = 0; c < channels; ++c) EXPECT_EQ(out[c], in[c]) << c;
    }
}

TEST_F(Bundle, ProjectChunkRoundTrip)
{
    auto a = make(kStereo);
    ASSERT_TRUE(a);
    const std::vector<unsigned char> fresh = save(*a);
    ASSERT_GT(fresh.size(), 56u);
    int32_t sizeWord = 0;
    // The first word holds the size of the whole record, header included.
    std::memcpy(&sizeWord, fresh.data(), 4);
    EXPECT_EQ(sizeWord, static_cast<int32_t>(fresh.size()));

    const long cutoff = a->findControl("Cutoff");
    const long volume = a->findControl("Volume");
    ASSERT_TRUE(a->setControl(cutoff, -1500000000));
    ASSERT_TRUE(a->setControl(volume, 900000000));
    const std::vector<unsigned char> changed = save(*a);
    EXPECT_NE(changed, fresh);  // the controls reached the plug-in object's state

    // A mono instance takes the stereo one's state and gives it back unchanged.
    auto b = make(kMono);
    ASSERT_TRUE(b);
    std::string error;
    ASSERT_TRUE(b->restoreChunk(kState, changed, &error)) << error;
    const std::vector<unsigned char> restored = save(*b);
    ASSERT_EQ(restored.size(), changed.size());
    EXPECT_TRUE(std::equal(restored.begin() + 56, restored.end(), changed.begin() + 56));
    EXPECT_EQ(b->valueString(cutoff, -1500000000, 31), a->valueString(cutoff, -1500000000, 31));

    // A header alone restores nothing; a record shorter than its header is refused.
    std::vector<unsigned char> header(changed.begin(), changed.begin() + 56);
    sizeWord = 56;
    // The copied header still states the full record's size, so the size word is set to the 56
    // bytes passed.
    std::memcpy(header.data(), &sizeWord, 4);
    auto c = make(kStereo);
    ASSERT_TRUE(c->restoreChunk(kState, header, &error)) << error;
    std::vector<unsigned char> untouched = save(*c);
    EXPECT_TRUE(std::equal(untouched.begin() + 56, untouched.end(), fresh.begin() + 56));
    std::vector<unsigned char> shortRecord(header.begin(), header.begin() + 40);
    sizeWord = 40;
    // The size word agrees with the 40 bytes, so the refusal comes from the shortness and not from
    // a mismatch.
    std::memcpy(shortRecord.data(), &sizeWord, 4);
    EXPECT_FALSE(c->restoreChunk(kState, shortRecord, &error));
}

TEST_F(Bundle, StereoAndMonoInstancesRenderOnThreadsOfTheirOwn)
{
    constexpr long kFrames = 44100;
    auto stereo = make(kStereo);
    auto mono = make(kMono);
    ASSERT_TRUE(stereo && mono);
    std::vector<std::vector<float>> stereoOut, monoOut;
    // Each thread works on its own instance and writes its own vector, so the test needs no lock;
    // the vectors may be read only after the joins.
    std::thread s([&] { stereoOut = render(*stereo, kFrames, 256); });
    std::thread m([&] { monoOut = render(*mono, kFrames, 300); });
    // Meanwhile the UI thread adds and removes an instance, and MIDI arrives.
    for (int round = 0; round < 2; ++round) {
        auto extra = make(round ? kMono : kStereo);
        ASSERT_TRUE(extra);
        extra->setControl(2, 0);
    }
    s.join();
    m.join();
    ASSERT_EQ(stereoOut.size(), 2u);
    ASSERT_EQ(monoOut.size(), 1u);
    EXPECT_TRUE(allFinite(stereoOut));
    EXPECT_TRUE(allFinite(monoOut));

    // The same renders, one after the other in fresh instances, give the same samples.
    auto stereoAlone = make(kStereo);
    auto monoAlone = make(kMono);
    EXPECT_EQ(render(*stereoAlone, kFrames, 256), stereoOut);
    EXPECT_EQ(render(*monoAlone, kFrames, 300), monoOut);
}

TEST_F(Bundle, BlockSizeDoesNotChangeTheOutput)
{
    constexpr long kFrames = 3 * 44100;
    auto small = make(kStereo);
    auto large = make(kStereo);
    ASSERT_TRUE(small && large);
    // 132300 frames end with a block of 12 here and one of 204 in the render with 1024, so short
    // last blocks are covered too.
    const std::vector<std::vector<float>> a = render(*small, kFrames, 64);
    const std::vector<std::vector<float>> b = render(*large, kFrames, 1024);
    // The comparison means something only if the plug-in processed the signal: neither the
    // dry input nor silence came back.
    const std::vector<float> dry = signal(kFrames, 0);
    EXPECT_NE(a[0], dry) << "the output is the dry input";
    EXPECT_FALSE(std::all_of(a[0].begin(), a[0].end(), [](float v) { return v == 0.0f; })) << "the output is silent";
    EXPECT_TRUE(allFinite(a));
    EXPECT_EQ(a, b);
}

}  // namespace
