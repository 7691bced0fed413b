// The audio preview over WAV and AIFF files made by sox: plain playback block for block
// against sox's own decoding, the exact end of a file (also past 2^24 frames), the
// synced speed rule and the speeds setspeed takes, synced playback adding into the output,
// its cross-fade partner at the file's end, the preference, stop waiting for a block in
// progress, and play and stop beside a running audio thread.
#include "QLLib/browser/QLPreview.h"

#include <atomic>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "QLLib/foundation/QLRegistry.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>

namespace {

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(testsupport::runCommand({"sox", "--version"}), 0) << "sox is needed"; }
    // A file made by sox: n frames of two sines (one for mono).
    std::string soxFile(const std::string& name, int channels, long frames, const char* low = "441",
                        const char* high = "773")
    {
        std::string path = tmp.file(name);
        // Rate and channels given for the null input too, so that nothing is resampled.
        // (No comment: the reader does not look past a comment chunk before "COMM".)
        std::vector<std::string> argv = {"sox", "-r", "44100", "-c", std::to_string(channels), "-n", "-b", "16",
                                         "--comment", "", path, "synth", std::to_string(frames) + "s", "sine", low, "sine", high,
                                         "vol", "0.5"};
        EXPECT_EQ(testsupport::runCommand(argv), 0);
        return path;
    }
    // sox's decoding: interleaved 32-bit floats.
    std::vector<float> soxDecode(const std::string& path)
    {
        std::string raw = tmp.file("decoded.f32");
        EXPECT_EQ(testsupport::runCommand({"sox", path, "-t", "raw", "-e", "floating-point", "-b", "32", raw}), 0);
        std::vector<unsigned char> b = testsupport::readFile(raw);
        std::vector<float> f(b.size() / 4);
        std::memcpy(f.data(), b.data(), f.size() * 4);
        return f;
    }
    testsupport::TempDir tmp;
};

TEST_F(PreviewTest, PlainPlaybackFollowsSoxBlockForBlock)
{
    const std::pair<const char*, int> files[] = {{"two.wav", 2}, {"one.wav", 1}, {"two.aiff", 2}, {"one.aiff", 1}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.first);
        std::string path = soxFile(f.first, f.second, 3000);
        std::vector<float> want = soxDecode(path);
        QLPreview preview;
        preview.synced = 0;
        std::vector<char> p(path.begin(), path.end());
        p.push_back(0);
        ASSERT_EQ(preview.play(p.data()), 1);
        std::vector<float> l(512), r(512);
        for (int frame = 0; frame < 3000; frame += 512) {
            preview.process(l.data(), r.data(), 512);
            for (int i = 0; i < 512 && frame + i < 3000; ++i) {
                size_t at = size_t(frame + i) * size_t(f.second);
                ASSERT_NEAR(l[size_t(i)], want[at], 1e-6f) << frame + i;
                ASSERT_NEAR(r[size_t(i)], want[at + size_t(f.second) - 1], 1e-6f) << frame + i;
            }
        }
        EXPECT_EQ(preview.playing, 0);
    }
}

TEST_F(PreviewTest, PlainPlaybackEndsOnItsLastFrame)
{
    std::string path = soxFile("short.wav", 2, 1000);
    QLPreview preview;
    preview.synced = 0;
    std::vector<char> p(path.begin(), path.end());
    p.push_back(0);
    ASSERT_EQ(preview.play(p.data()), 1);
    const float* loaded = preview.left;
    std::vector<float> l(512, 7.0f), r(512, 7.0f);
    preview.process(l.data(), r.data(), 512);
    std::fill(l.begin(), l.end(), 7.0f);
    preview.process(l.data(), r.data(), 512);
    for (int i = 488; i < 512; ++i)
        EXPECT_EQ(l[size_t(i)], 7.0f);
    EXPECT_NE(l[487], 7.0f);
    EXPECT_EQ(preview.playing, 0);
    // The audio thread only marks the end: the buffers wait for the owner's thread.
    EXPECT_EQ(preview.left, loaded);
    std::fill(l.begin(), l.end(), 7.0f);
    preview.process(l.data(), r.data(), 512);  // nothing more
    EXPECT_EQ(l[0], 7.0f);
    preview.stop();
    EXPECT_EQ(preview.left, nullptr);
    EXPECT_EQ(preview.length, 0);
    // A file the reader cannot open reports 0.
    char missing[] = "/nonexistent/file.wav";
    EXPECT_EQ(preview.play(missing), 0);
}

// A float frame position stops advancing at 2^24; the count of frames does not.
TEST_F(PreviewTest, FilesBeyondTwoToTheTwentyFourFramesEnd)
{
    const uint32_t frames = (1u << 24) + 64u;
    std::string path = tmp.file("long.wav");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    auto le = [f](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            std::fputc(int((v >> (8 * i)) & 255), f);
    };
    std::fwrite("RIFF", 1, 4, f);
    le(36 + frames * 2, 4);
    std::fwrite("WAVEfmt ", 1, 8, f);
    le(16, 4), le(1, 2), le(1, 2), le(44100, 4), le(88200, 4), le(2, 2), le(16, 2);
    std::fwrite("data", 1, 4, f);
    le(frames * 2, 4);
    std::vector<unsigned char> zeros(1 << 20, 0);
    for (uint32_t left = frames * 2; left > 0;) {
        size_t n = std::min<size_t>(zeros.size(), left);
        std::fwrite(zeros.data(), 1, n, f);
        left -= uint32_t(n);
    }
    std::fclose(f);
    QLPreview preview;
    preview.synced = 0;
    std::vector<char> p(path.begin(), path.end());
    p.push_back(0);
    ASSERT_EQ(preview.play(p.data()), 1);
    std::vector<float> l(1 << 20), r(1 << 20);
    int blocks = 0;
    while (preview.playing && blocks < 20) {
        preview.process(l.data(), r.data(), 1 << 20);
        ++blocks;
    }
    EXPECT_EQ(preview.playing, 0);
    EXPECT_EQ(blocks, 17);
}

TEST_F(PreviewTest, SyncedSpeedFollowsTheLengthInTwoSecondUnits)
{
    const std::pair<long, float> cases[] = {{88200, 0.75f}, {5 * 88200, 0.9166667f}, {30000, 0.6700680f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        std::string path = soxFile("len.wav", 1, c.first);
        QLPreview preview;
        preview.synced = 1;
        std::vector<char> p(path.begin(), path.end());
        p.push_back(0);
        ASSERT_EQ(preview.play(p.data()), 1);
        EXPECT_NEAR(preview.speed, c.second, 1e-6f);
        EXPECT_FLOAT_EQ(preview.grainAdvance, 2.0f * preview.speed + 0.0002f);
        if (c.first == 5 * 88200) {
            preview.speed = 1.0f;  // starts from two units, rises to three
            preview.calcspeed();
            EXPECT_NEAR(preview.speed, 0.9166667f, 1e-6f);
        }
    }
}

TEST_F(PreviewTest, SyncedPlaybackAddsAndEnds)
{
    std::string path = soxFile("grain.wav", 2, 20000);
    std::vector<float> want = soxDecode(path);
    QLPreview preview;
    preview.synced = 1;
    std::vector<char> p(path.begin(), path.end());
    p.push_back(0);
    ASSERT_EQ(preview.play(p.data()), 1);
    std::vector<float> l(256, 1.0f), r(256, 1.0f);
    preview.process(l.data(), r.data(), 256);
    // The first frame ends a one-frame grain; the next grain starts 2662 x advance on.
    EXPECT_NEAR(l[0], 1.0f + want[0], 1e-6f);
    const size_t start = size_t(2662.0f * preview.grainAdvance);
    EXPECT_NEAR(l[1], 1.0f + want[2 * start], 1e-6f);
    EXPECT_NEAR(r[5], 1.0f + want[2 * (start + 4) + 1], 1e-6f);
    int blocks = 0;
    while (preview.playing && blocks < 1000) {
        preview.process(l.data(), r.data(), 256);
        ++blocks;
    }
    EXPECT_EQ(preview.playing, 0);
    EXPECT_LT(blocks, 1000);
    EXPECT_NE(preview.left, nullptr);  // freed by the owner's thread, not the audio thread
    preview.stop();
    EXPECT_EQ(preview.left, nullptr);
}

// The last 2000 frames of each grain fade into the frames leading up to the next grain's
// start, which near the end of the file lie at its beginning. The player's own grain
// state says where it reads; sox's decoding says what it must hear there.
TEST_F(PreviewTest, SyncedGrainsCrossFadeAndWrapToTheStart)
{
    const long n = 21000;  // the last grain's fade reaches past the end
    QLPreview preview;
    preview.synced = 1;
    std::string path = soxFile("fade.wav", 2, n);
    ASSERT_EQ(preview.play(std::vector<char>(path.c_str(), path.c_str() + path.size() + 1).data()), 1);
    const std::vector<float> want = soxDecode(path);
    int faded = 0, wrapped = 0;
    for (int frame = 0; preview.playing && frame < 100000; ++frame) {
        const float phase = preview.grainPhase, at = preview.position;
        float l = 0.0f, r = 0.0f;
        preview.process(&l, &r, 1);
        if (!preview.playing)
            break;  // the end: nothing written
        const size_t k = size_t(phase + at);
        float wantL = want[2 * k], wantR = want[2 * k + 1];
        const float rest = 2662.0f - phase;
        if (rest < 2000.0f) {
            const float w = (2000.0f - rest) / 2000.0f;
            long j = long(at + 2662.0f * preview.grainAdvance - rest);
            if (j >= n) {
                j -= n;
                ++wrapped;
            }
            wantL = (1.0f - w) * wantL + w * want[2 * size_t(j)];
            wantR = (1.0f - w) * wantR + w * want[2 * size_t(j) + 1];
            ++faded;
        }
        ASSERT_NEAR(l, wantL, 1e-5f) << frame;
        ASSERT_NEAR(r, wantR, 1e-5f) << frame;
    }
    EXPECT_EQ(preview.playing, 0);
    EXPECT_GT(faded, 1000);
    EXPECT_GT(wrapped, 0);
}

TEST_F(PreviewTest, SyncedPreferenceIsKept)
{
    setkeyvalue("synced preview", 1);
    {
        QLPreview preview;
        EXPECT_EQ(preview.synced, 1);
        preview.synced = 0;
    }
    EXPECT_EQ(getkeyvalue("synced preview"), 0);
    setkeyvalue("synced preview", 7);
    QLPreview other;
    EXPECT_EQ(other.synced, 0);
}

// Any speed from 0 up plays as given (2 plays four times as fast as recorded): below 0
// it counts as 0, beyond 1e34 (+inf) as 1e34, NaN as the default 0.75. A grain position
// below the file's start ends playback like one past its end, without touching the
// output.
TEST_F(PreviewTest, SpeedFromZeroUpAndAPositionBelowZeroEnds)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const std::pair<float, float> cases[] = {{-1.0f, 0.0f}, {-inf, 0.0f}, {-1e30f, 0.0f}, {2.0f, 2.0f},
                                             {inf, 1e34f},  {1e30f, 1e30f}, {nan, 0.75f}, {0.0f, 0.0f},
                                             {0.3f, 0.3f},  {1.0f, 1.0f}};
    std::string path = soxFile("speed.wav", 2, 20000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        QLPreview preview;
        preview.synced = 1;
        ASSERT_EQ(preview.play(std::vector<char>(path.c_str(), path.c_str() + path.size() + 1).data()), 1);
        preview.setspeed(c.first);
        EXPECT_EQ(preview.speed, c.second);
        EXPECT_EQ(preview.grainAdvance, 2.0f * c.second + 0.0002f);
        std::vector<float> l(512), r(512);
        for (int block = 0; block < 40 && preview.playing; ++block) {
            preview.process(l.data(), r.data(), 512);
            EXPECT_GE(preview.position, 0.0f);
            for (size_t i = 0; i < l.size(); ++i)
                ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << i;
        }
    }
    {
        QLPreview preview;
        preview.synced = 1;
        ASSERT_EQ(preview.play(std::vector<char>(path.c_str(), path.c_str() + path.size() + 1).data()), 1);
        preview.setspeed(2.0f);
        EXPECT_EQ(preview.grainAdvance, 4.0002f);
        const std::vector<float> want = soxDecode(path);
        std::vector<float> l(4, 0.0f), r(4, 0.0f);
        preview.process(l.data(), r.data(), 4);
        // The first frame ends a one-frame grain; the next starts 2662 x 4.0002 frames on.
        EXPECT_NEAR(l[1], want[2 * size_t(2662.0f * 4.0002f)], 1e-6f);
    }
    for (float below : {-1.0f, -5000.0f, -inf, nan}) {
        SCOPED_TRACE(below);
        QLPreview preview;
        preview.synced = 1;
        ASSERT_EQ(preview.play(std::vector<char>(path.c_str(), path.c_str() + path.size() + 1).data()), 1);
        preview.position = below;
        std::vector<float> l(64, 7.0f), r(64, 7.0f);
        preview.process(l.data(), r.data(), 64);
        EXPECT_EQ(preview.playing, 0);
        EXPECT_EQ(l, std::vector<float>(64, 7.0f));
        EXPECT_EQ(r, std::vector<float>(64, 7.0f));
    }
}

// A fast speed set inside a grain's cross-fade: the partner frame, far past the file,
// comes back into it by whole lengths in one step (not by as many subtractions as the
// file fits into the distance), and playback ends at the next grain.
TEST_F(PreviewTest, FastSpeedWrapsTheCrossFadeInOneStep)
{
    const long n = 20000;
    std::string path = soxFile("fast.wav", 2, n);
    const std::vector<float> want = soxDecode(path);
    for (float fast : {1e12f, 1e30f, std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(fast);
        QLPreview preview;
        preview.synced = 1;
        ASSERT_EQ(preview.play(std::vector<char>(path.c_str(), path.c_str() + path.size() + 1).data()), 1);
        std::vector<float> l(701, 0.0f), r(701, 0.0f);
        preview.process(l.data(), r.data(), 701);  // 700 frames into the second grain
        preview.setspeed(fast);
        const float phase = preview.grainPhase, at = preview.position;
        const float rest = 2662.0f - phase;
        ASSERT_LT(rest, 2000.0f);
        float a = 0.0f, b = 0.0f;
        preview.process(&a, &b, 1);
        const double far = std::trunc((double)(at + 2662.0f * preview.grainAdvance - rest));
        const double j = std::fmod(far, (double)n);
        const float w = (2000.0f - rest) / 2000.0f;
        EXPECT_NEAR(a, (1.0f - w) * want[2 * size_t(phase + at)] + w * want[2 * size_t(j)], 1e-5f);
        int blocks = 0;
        for (; preview.playing && blocks < 10; ++blocks) {
            std::vector<float> x(512, 0.0f), y(512, 0.0f);
            preview.process(x.data(), y.data(), 512);
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_TRUE(std::isfinite(x[i]) && std::isfinite(y[i])) << i;
        }
        EXPECT_EQ(preview.playing, 0);
        EXPECT_LE(blocks, 5);
    }
}

// A cross-fade partner that lands exactly on the file's length is the file's frame 0, and
// no read goes past the buffers: the player is handed buffers with guard rows after the
// file's frames, so a read there shows in the output in any build. Frame i holds i + 1
// (right: -(i + 1)), the guard rows 1e6. With advance 1.5 and 1000 frames into a grain,
// the partner lies 2662 x 1.5 - 2662 = 1331 frames ahead of the frame the grain plays; a
// short block walks it across the end.
TEST_F(PreviewTest, CrossFadePartnerAtTheFileLengthTakesFrameZero)
{
    const int n = 6000, guard = 64;
    std::string path = soxFile("edge.wav", 2, n);
    QLPreview preview;
    preview.synced = 1;
    ASSERT_EQ(preview.play(std::vector<char>(path.c_str(), path.c_str() + path.size() + 1).data()), 1);
    ASSERT_EQ(preview.length, n);
    float* l = new float[n + guard];
    float* r = new float[n + guard];
    for (int i = 0; i < n + guard; ++i) {
        l[i] = i < n ? float(i + 1) : 1e6f;
        r[i] = i < n ? -float(i + 1) : -1e6f;
    }
    delete[] preview.left;  // the player frees what it holds: ours from here on
    delete[] preview.right;
    preview.left = l;
    preview.right = r;
    preview.grainAdvance = 1.5f;
    preview.grainPhase = 1000.0f;
    preview.grainCountdown = 1662.0f;  // the rest of this grain
    const int first = n - 1331 - 3;    // the partner of the first frame: n - 3
    preview.position = float(first - 1000);
    std::vector<float> outL(7, 0.0f), outR(7, 0.0f);
    preview.process(outL.data(), outR.data(), 7);
    ASSERT_EQ(preview.playing, 1);
    for (int i = 0; i < 7; ++i) {
        const int k = first + i, partner = (n - 3 + i) % n;  // n - 3, n - 2, n - 1, 0, 1, 2, 3
        const float w = (2000.0f - (1662.0f - float(i))) / 2000.0f;
        EXPECT_NEAR(outL[size_t(i)], (1.0f - w) * float(k + 1) + w * float(partner + 1), 1e-2f) << i;
        EXPECT_NEAR(outR[size_t(i)], -((1.0f - w) * float(k + 1) + w * float(partner + 1)), 1e-2f) << i;
    }
}

// stop() on the owner's thread while the audio thread is inside a block: it waits for the
// block to end before it frees the buffers the block reads. The block hook starts stop()
// beside the block and holds the block until stop() has been seen waiting several times,
// or has returned.
namespace stopinblock {
std::thread stopper;
std::atomic<bool> stopReturned{false};
std::atomic<int> waits{0};
bool returnedInBlock = false;
bool buffersInBlock = false;

void onBlock(QLPreview* p)
{
    if (stopper.joinable())
        return;
    stopper = std::thread([p] {
        p->stop();
        stopReturned = true;
    });
    while (waits.load() < 3 && !stopReturned.load())
        std::this_thread::yield();
    returnedInBlock = stopReturned.load();
    buffersInBlock = p->left != nullptr && p->length == 3000;
}
void onWait(QLPreview*) { ++waits; }
}  // namespace stopinblock

TEST_F(PreviewTest, StopWaitsForTheBlockInProgress)
{
    namespace s = stopinblock;
    std::string path = soxFile("block.wav", 2, 3000);
    const std::vector<float> want = soxDecode(path);
    QLPreview preview;
    preview.synced = 0;
    ASSERT_EQ(preview.play(std::vector<char>(path.c_str(), path.c_str() + path.size() + 1).data()), 1);
    s::stopReturned = false;
    s::waits = 0;
    s::returnedInBlock = s::buffersInBlock = false;
    QLPreview::blockHook = s::onBlock;
    QLPreview::waitHook = s::onWait;
    std::vector<float> l(64, 7.0f), r(64, 7.0f);
    preview.process(l.data(), r.data(), 64);
    const bool started = s::stopper.joinable();
    if (started)
        s::stopper.join();  // before the hooks go: stop() reads them while it waits
    QLPreview::blockHook = nullptr;
    QLPreview::waitHook = nullptr;
    ASSERT_TRUE(started);
    EXPECT_FALSE(s::returnedInBlock) << "stop() returned while a block was in progress";
    EXPECT_TRUE(s::buffersInBlock);
    EXPECT_GE(s::waits.load(), 3);
    for (size_t i = 0; i < 64; ++i) {  // the block ran to its end on the file's frames
        ASSERT_NEAR(l[i], want[2 * i], 1e-6f) << i;
        ASSERT_NEAR(r[i], want[2 * i + 1], 1e-6f) << i;
    }
    EXPECT_TRUE(s::stopReturned.load());
    EXPECT_EQ(preview.left, nullptr);
    EXPECT_EQ(preview.length, 0);
    EXPECT_EQ(preview.playing, 0);
    std::fill(l.begin(), l.end(), 7.0f);
    preview.process(l.data(), r.data(), 64);
    EXPECT_EQ(l, std::vector<float>(64, 7.0f));
}

// The owner's thread plays two files and stops while the audio thread processes 64-frame
// blocks without pause. The owner publishes what it has finished (a generation: the file
// playing or stopped) and marks the time inside play() and stop() as a change; a block
// that sees the same finished generation before and after itself is judged by it:
// - a written block is a 64-frame-aligned run of the playing file as sox decodes it,
//   frames past the file's end left as they were; the first block after each play() is
//   its frame 0 and each later one follows the one before;
// - after stop() no block writes anything.
// After each play() the owner sees the file loaded; after each stop() the buffers gone.
TEST_F(PreviewTest, PlayAndStopBesideTheAudioThread)
{
    const std::string files[2] = {soxFile("a.wav", 2, 4000, "441", "773"), soxFile("b.aiff", 2, 9000, "300", "1210")};
    const std::vector<float> want[2] = {soxDecode(files[0]), soxDecode(files[1])};
    const long frames[2] = {4000, 9000};
    QLPreview preview;
    preview.synced = 0;  // the mode is set while nothing plays
    constexpr int kPlays = 40;
    // Generation g (1-based) is published as 2 g; odd values mark a play() or stop() in progress.
    std::atomic<int> published{0};
    int fileOf[2 * kPlays + 2];  // the generation's file, -1 stopped; written before it is published
    std::atomic<int> judged{0};  // the last generation a block was judged by
    std::atomic<int> starts{0}, errors{0};
    std::string firstError;
    std::atomic<bool> run{true};
    std::thread audio([&] {
        std::vector<float> l(64), r(64);
        int lastFile = -1;
        long lastBlock = -1;
        auto fail = [&](const std::string& what) {
            if (errors++ == 0)
                firstError = what;
        };
        while (run) {
            std::fill(l.begin(), l.end(), 7.0f);
            std::fill(r.begin(), r.end(), 7.0f);
            const int before = published.load();
            preview.process(l.data(), r.data(), 64);
            const int playing = preview.playing;  // before `after`: a play() after it sets it again
            const int after = published.load();
            const bool touched = l[0] != 7.0f || r[0] != 7.0f;
            // The run of written blocks, whatever the generation: aligned runs of a file.
            long block = -1;
            int file = -1;
            if (touched) {
                for (int f = 0; f < 2 && block < 0; ++f)
                    for (long m = 0; m * 64 < frames[f]; ++m) {
                        const long n = std::min<long>(64, frames[f] - m * 64);
                        bool same = true;
                        for (long i = 0; i < 64 && same; ++i) {
                            const size_t at = size_t(m * 64 + i) * 2;
                            same = i < n ? std::fabs(l[size_t(i)] - want[f][at]) <= 1e-6f &&
                                               std::fabs(r[size_t(i)] - want[f][at + 1]) <= 1e-6f
                                         : l[size_t(i)] == 7.0f && r[size_t(i)] == 7.0f;
                        }
                        if (same) {
                            block = m;
                            file = f;
                            break;
                        }
                    }
                if (block < 0)
                    fail("a block that is no aligned run of either file");
                else if (block == 0)
                    ++starts;
                else if (file != lastFile || block != lastBlock + 1)
                    fail("block " + std::to_string(block) + " of file " + std::to_string(file) + " after block " +
                         std::to_string(lastBlock) + " of file " + std::to_string(lastFile));
                lastFile = file;
                lastBlock = block;
            }
            if (before != after || before % 2 != 0 || before == 0)
                continue;
            const int g = before / 2;
            if (fileOf[g] < 0 && touched)
                fail("a block written after stop()");
            if (fileOf[g] >= 0 && touched && file != fileOf[g])
                fail("a block of the file played before");
            if (fileOf[g] >= 0 && !touched && playing)
                fail("a block left untouched while the file plays");
            judged = g;
        }
    });
    // Waits until a block was judged by generation g (the audio thread runs without pause).
    auto judgedBy = [&](int g) {
        for (long spin = 0; judged.load() < g && spin < 200000000L; ++spin)
            std::this_thread::yield();
        return judged.load() >= g;
    };
    int g = 0;
    for (int i = 0; i < kPlays; ++i) {
        const int f = i % 2;
        std::vector<char> p(files[f].begin(), files[f].end());
        p.push_back(0);
        published = 2 * g + 1;
        ASSERT_EQ(preview.play(p.data()), 1);
        EXPECT_EQ(preview.length, frames[f]);
        EXPECT_NE(preview.left, nullptr);
        fileOf[++g] = f;
        published = 2 * g;
        ASSERT_TRUE(judgedBy(g)) << "the audio thread stalled";
        if (i % 3 == 0) {
            published = 2 * g + 1;
            preview.stop();
            EXPECT_EQ(preview.left, nullptr);
            EXPECT_EQ(preview.length, 0);
            EXPECT_EQ(preview.playing, 0);
            fileOf[++g] = -1;
            published = 2 * g;
            ASSERT_TRUE(judgedBy(g)) << "the audio thread stalled";
        }
    }
    run = false;
    audio.join();
    EXPECT_EQ(errors.load(), 0) << firstError;
    EXPECT_EQ(starts.load(), kPlays);  // each play() starts from the file's first frame
}

}  // namespace
