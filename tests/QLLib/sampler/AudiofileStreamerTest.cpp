// The block streamer: 16- and 24-bit WAV and AIFF files written by sox read whole and
// request by request as sox decodes them; the 16-bit read's rounding; progress calls;
// the writer's files read by sox (rate stated in both kinds, samples clamped); the
// opener's answers and hostile sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "QLLib/sampler/QLAudiofile.h"
#include "tests/QLLib/sampler/SamplerTestSupport.h"

using namespace samplertest;

namespace {

// Takes QLAudiofile objects through open, read or write, and close, and checks the answers, the
// stated properties and the samples against sox or hand-worked numbers. openRead starts the read
// tests; an answer of 1 is needed before samples can be read. A read without a count takes the
// whole file, while a read with one continues where the last request stopped, so the order of
// requests matters. Written files are closed before they are read back, as the bytes must be on
// disk by then.
int openRead(QLAudiofile& f, const std::string& path) { return f.openafread(charsOf(path).data()); }

}  // namespace

TEST(AudiofileStreamer, SoxFilesReadWholeAndInRequests)
{
    ASSERT_TRUE(haveSox());
    testsupport::TempDir dir;
    const struct {
        const char* ext;
        // The expected function number is a sum: 1 for WAV, 2 for 24 bits, 4 for stereo. A 24-bit
        // stereo WAV gives 1 + 2 + 4 = 7, a 16-bit mono AIFF 0.
        int bits, channels, rate, function;
    } cases[] = {{"wav", 16, 1, 22050, 1}, {"wav", 16, 2, 44100, 5}, {"wav", 24, 1, 48000, 3},
                 {"wav", 24, 2, 96000, 7}, {"aiff", 16, 1, 32000, 0}, {"aiff", 16, 2, 44100, 4},
                 {"aiff", 24, 1, 44100, 2}, {"aiff", 24, 2, 8000, 6}};
    for (const auto& c : cases) {
        const std::string path = dir.file("s." + std::string(c.ext));
        SCOPED_TRACE(path + " " + std::to_string(c.bits) + " bits, " + std::to_string(c.channels) + " channels");
        ASSERT_TRUE(sox({"-r", std::to_string(c.rate), "-c", std::to_string(c.channels), "-n", "-b",
                         std::to_string(c.bits), "-e", "signed-integer", "--comment", "", c.ext[0] == 'w' ? "-twavpcm" : "-taiff", path,
                         "synth", "1111s", "sine", "200", "sine", "3000", "gain", "-1"}));
        const std::vector<double> ref = soxDecode(path, dir.file("raw"));
        ASSERT_EQ(ref.size(), 1111u * c.channels);
        // For a mono file both channels are expected to equal the single reference channel.
        auto want = [&](int i, int ch) { return (float)ref[(size_t)i * c.channels + (c.channels == 2 ? ch : 0)]; };
        // The rate given here is replaced by the file's own when it opens, which getsrate shows
        // below.
        QLAudiofile whole(44100);
        ASSERT_EQ(openRead(whole, path), 1);
        EXPECT_EQ(whole.getnumsamples(), 1111);
        EXPECT_EQ(whole.getsrate(), c.rate);
        EXPECT_EQ(whole.readfunction, c.function);
        std::vector<float> l(1111), r(1111);
        ASSERT_EQ(whole.readfloat(l.data(), r.data()), 1);
        QLAudiofile parts(44100);
        ASSERT_EQ(openRead(parts, path), 1);
        std::vector<float> pl, pr;
        // The four requests add up to exactly 1111 frames and start at frames 0, 1, 101 and 434,
        // so a lost or repeated frame between two calls shifts what follows.
        for (int n : {1, 100, 333, 677}) {
            std::vector<float> a(n), b(n);
            ASSERT_EQ(parts.readfloat(a.data(), b.data(), n), 1);
            pl.insert(pl.end(), a.begin(), a.end());
            pr.insert(pr.end(), b.begin(), b.end());
        }
        std::vector<float> extra(8), extra2(8);
        EXPECT_EQ(parts.readfloat(extra.data(), extra2.data(), 8), 0) << "past the end";
        EXPECT_EQ(parts.readfloat(extra.data(), extra2.data(), 0), 0) << "a request of nothing";
        int bad = 0;
        for (int i = 0; i < 1111; ++i)
            for (int ch = 0; ch < 2; ++ch)
                bad += (ch ? r : l)[i] == want(i, ch) && (ch ? pr : pl)[i] == want(i, ch) ? 0 : 1;
        EXPECT_EQ(bad, 0);
    }
}

// Three files are written under one path in turn, each read by a new object, so no state carries
// over from one part to the next.
TEST(AudiofileStreamer, ShortReadProgressAndTwentyFourBitBlocks)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("p.wav");
    // readshort gives trunc(s x 32767 / 32768); a mono file fills both arrays.
    const std::vector<int16_t> s = {16384, -16384, 32767, -32768, 0, 1, -1};
    testsupport::writeFile(path, wav16(s, 44100, 1));
    QLAudiofile f(44100);
    ASSERT_EQ(openRead(f, path), 1);
    std::vector<short> a(s.size()), b(s.size());
    ASSERT_EQ(f.readshort(a.data(), b.data()), 1);
    // 16384 * 32767 / 32768 is 16383.5 and is cut to 16383. Cutting goes toward zero on both
    // sides, so 1 and -1 both become 0.
    EXPECT_EQ(a, (std::vector<short>{16383, -16383, 32766, -32767, 0, 0, 0}));
    EXPECT_EQ(b, a);

    // 300 stereo frames read whole: progress before each block, with 0 and 1024/1200.
    std::vector<int16_t> st(600, 5);
    testsupport::writeFile(path, wav16(st, 44100));
    std::vector<float> seen;
    QLAudiofile g(44100);
    // The lambda captures nothing; the vector reaches it through progressdata, which must stay
    // valid for the whole read.
    g.progressfunc = [](float x, void* user) { static_cast<std::vector<float>*>(user)->push_back(x); };
    g.progressdata = &seen;
    ASSERT_EQ(openRead(g, path), 1);
    std::vector<float> l(300), r(300);
    ASSERT_EQ(g.readfloat(l.data(), r.data()), 1);
    // 300 frames of 4 bytes are 1200 bytes, read as 1024 and then 176. The value is the share
    // already read, so no call reports 1 at the end.
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 1024.0f / 1200.0f}));

    // 24-bit stereo, 6000 data bytes: 1000 frames in six blocks of 972 bytes and one of 168,
    // every frame of both channels read as sample / 2^23. The extremes stand at the first
    // frame, across the first block boundary (frames 161/162) and in the short last block:
    // 0x800000 reads -1 exactly, 0x7FFFFF reads 1 - 2^-23.
    std::vector<int> v(2000);
    // The step keeps all products below 2^24 (1999 * 7919 = 15830081), so the ramp does not wrap.
    // v[0] is -0x800000, the negative extreme of the first frame.
    for (int i = 0; i < 2000; ++i)
        v[(size_t)i] = (i * 7919) % 0x1000000 - 0x800000;
    v[1] = 0x7FFFFF;
    // A block of 972 bytes holds 162 frames of 6 bytes. Index 323 is the right sample of frame
    // 161, the last of the first block, and 324 is the left sample of frame 162, the first of the
    // next.
    v[323] = -0x800000;
    v[324] = 0x7FFFFF;
    v[1998] = 0x7FFFFF;
    v[1999] = -0x800000;
    Bytes data;
    for (int x : v) {
        // The three low bytes are stored, lowest first; the reader has to restore the sign from
        // bit 23.
        data.push_back((uint8_t)x);
        data.push_back((uint8_t)(x >> 8));
        data.push_back((uint8_t)(x >> 16));
    }
    testsupport::writeFile(path, wavBytes(1, 2, 48000, 6, 24, 6000, data));
    QLAudiofile h(44100);
    ASSERT_EQ(openRead(h, path), 1);
    EXPECT_EQ(h.getnumsamples(), 1000);
    EXPECT_EQ(h.readfunction, 7);
    // 9.0 cannot be a decoded sample, so a frame left unwritten is counted as wrong.
    std::vector<float> hl(1000, 9.0f), hr(1000, 9.0f);
    ASSERT_EQ(h.readfloat(hl.data(), hr.data(), 1000), 1);
    EXPECT_EQ(h.blocksize, 972);
    EXPECT_EQ(hl[0], -1.0f);
    EXPECT_EQ(hr[0], 1.0f - 0x1p-23f);
    EXPECT_EQ(hr[999], -1.0f);
    int wrong = 0, first = -1;
    // wrong++ == 0 holds for the first mismatch alone, so first keeps its index for the message
    // while the count goes on.
    for (int i = 0; i < 1000; ++i)
        for (int ch = 0; ch < 2; ++ch)
            if ((ch ? hr : hl)[(size_t)i] != (float)(v[(size_t)(2 * i + ch)] * std::ldexp(1.0, -23)) && wrong++ == 0)
                first = 2 * i + ch;
    EXPECT_EQ(wrong, 0) << "first wrong sample " << first << " (frame " << first / 2 << ", channel " << first % 2 << ")";
}

TEST(AudiofileStreamer, WrittenFilesStateTheRateAndClamp)
{
    ASSERT_TRUE(haveSox());
    testsupport::TempDir dir;
    const std::vector<float> in = {1.5f, -1.0f, std::nanf(""), -3.0f, 0.5f};
    const std::vector<int> want = {32767, -32767, 0, -32767, 16383};
    // Only a lower-case 'f' at the end selects AIFF: "o.AIF" and "o" are written as WAV.
    for (const char* name : {"o.wav", "o.aif", "o.aiff", "o.AIF", "o"}) {
        const std::string path = dir.file(name);
        QLAudiofile w(48000);
        ASSERT_EQ(w.openafwrite(charsOf(path).data()), 1);
        const bool aiff = std::string(name).back() == 'f';
        EXPECT_EQ(w.getformat(), aiff ? 1 : 0);
        std::vector<float> l(300), r(300);
        for (int i = 0; i < 300; ++i) {
            l[i] = in[(size_t)i % in.size()];
            // The right channel is the negated left, so a swap shows. NaN stays NaN when negated
            // and must be written as 0 in both.
            r[i] = -l[i];
        }
        ASSERT_EQ(w.writefloat(l.data(), r.data(), 300), 1);
        w.close();
        const Bytes b = testsupport::readFile(path);
        ASSERT_EQ(b.size(), (aiff ? 54u : 44u) + 1200u);
        // sox goes by the file ending, and "o" or "o.AIF" would not tell it the real type, so the
        // bytes are copied under a name that does.
        const std::string typed = path + (aiff ? ".aiff" : ".wav");
        testsupport::writeFile(typed, b);
        EXPECT_EQ(soxInfo("-r", typed), "48000");
        const std::vector<double> s = soxDecode(typed, dir.file("raw"));
        ASSERT_EQ(s.size(), 600u);
        int bad = 0;
        for (int i = 0; i < 300; ++i) {
            const int v = want[(size_t)i % want.size()];
            bad += s[2 * i] == v / 32768.0 && s[2 * i + 1] == (std::isnan(in[(size_t)i % in.size()]) ? 0 : -v) / 32768.0 ? 0 : 1;
        }
        EXPECT_EQ(bad, 0) << name;
    }
    // Zero frames: the header alone, answer 0; not open for writing: 3.
    QLAudiofile z(44100);
    const std::string zp = dir.file("z.wav");
    ASSERT_EQ(z.openafwrite(charsOf(zp).data()), 1);
    float none = 0.0f;
    EXPECT_EQ(z.writefloat(&none, &none, 0), 0);
    z.close();
    const Bytes zb = testsupport::readFile(zp);
    ASSERT_EQ(zb.size(), 44u);
    // 36 is the RIFF size of a bare header, 44 - 8, and the data size is 0.
    EXPECT_EQ(zb[4], 36);
    EXPECT_EQ(zb[40], 0);
    EXPECT_EQ(z.writefloat(&none, &none, 1), 3);
}

TEST(AudiofileStreamer, OpenerAnswersAndHostileSizes)
{
    testsupport::TempDir dir;
    QLAudiofile f(48000);
    EXPECT_EQ(f.openafread(nullptr), 3);
    // The rate from the constructor survives a failed open, while a file that opens and is then
    // refused sets it to 44100, as the loop below checks.
    EXPECT_EQ(f.getsrate(), 48000) << "no file was opened: no reset";
    EXPECT_EQ(f.openafread((char*)"x"), 3);
    EXPECT_EQ(openRead(f, dir.file("missing.wav")), 3);
    const std::string path = dir.file("h.wav");
    Bytes rifx = wav16({1, 2}, 44100);
    rifx[3] = 'X';
    Bytes ddata = wav16({1, 2}, 44100);
    // The data chunk is the last 12 bytes: 4 of tag, 4 of size and two 16-bit samples. The extra
    // letter therefore lands directly before the tag.
    ddata.insert(ddata.end() - 12, (uint8_t)'d');  // "ddata": not found after a 'd'
    const Bytes good = wavBytes(1, 2, 44100, 4, 16, 8, Bytes(8));
    const struct {
        Bytes bytes;
        // 2 stands for a header that is refused, 0 for a usable fmt chunk with no data chunk
        // found. The answer 3 above means that no file could be opened.
        int answer;
    } cases[] = {{Bytes(), 2},
                 {rifx, 2},
                 {wavBytes(3, 1, 44100, 4, 32, 8, Bytes(8)), 2},
                 {wavBytes(1, 3, 44100, 6, 16, 12, Bytes(12)), 2},
                 {wavBytes(1, 1, 44100, 4, 16, 8, Bytes(8)), 2},
                 {Bytes(good.begin(), good.begin() + 30), 2},  // ends inside the fmt fields
                 {Bytes(good.begin(), good.begin() + 36), 0},  // a whole fmt chunk, no data
                 {ddata, 0}};
    for (const auto& c : cases) {
        // The same object takes all cases in turn, so each refusal must leave it ready for the
        // next open. The first file is empty and states no rate, so its 44100 can come only from
        // the reset.
        testsupport::writeFile(path, c.bytes);
        EXPECT_EQ(openRead(f, path), c.answer);
        EXPECT_EQ(f.openmode, 0);
        EXPECT_EQ(f.getsrate(), 44100) << "a refused file resets";
    }
    // A data size far beyond the file: only the frames present are counted and read.
    testsupport::writeFile(path, wavBytes(1, 2, 44100, 4, 16, 0xFFFFFFF0u, Bytes(400, 1)));
    ASSERT_EQ(openRead(f, path), 1);
    // 400 bytes at 4 bytes a frame give 100 frames, and the buffers below rely on that clamped
    // count.
    EXPECT_EQ(f.getnumsamples(), 100);
    std::vector<short> a(100), b(100);
    EXPECT_EQ(f.readshort(a.data(), b.data()), 1);
    EXPECT_EQ(f.close(), 1);
    // After close the format is 2, neither WAV (0) nor AIFF (1).
    EXPECT_EQ(f.getformat(), 2);
}
