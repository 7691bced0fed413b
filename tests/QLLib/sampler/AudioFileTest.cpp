// The whole-file WAV and AIFF readers and writers: every layout the readers accept,
// written by sox at several rates, must decode as sox decodes it (8-bit at half of
// sox's scale); what our writers produce must read back in sox and libsndfile as meant;
// headers, chunk walks, sample-rate encoding, and hostile files (run under the
// sanitizers, every buffer sized exactly).
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "QLLib/sampler/QLAudioFileAIFF.h"
#include "QLLib/sampler/QLAudioFileWAV.h"
#include "tests/QLLib/sampler/SamplerTestSupport.h"

using namespace samplertest;

namespace {

// Builds a sound file on disk, runs it through the whole-file readers or writers, and compares the
// result with an independent decoder or with numbers worked out by hand. Files come from sox, from
// our own writers, or byte by byte from the put helpers and wavBytes. readWith carries most of the
// reading: openFile gives the frame count, the buffers are sized from it, getData fills them, and
// Decoded hands the outcome to the test. Writing runs through writeFile and then setData, whose
// last call must close the file before another tool looks at it.
struct Decoded {
    unsigned frames = 0;
    unsigned rate = 0;
    int format = 0;
    std::vector<float> left, right;
};

// Opens path with the reader its last letter names and reads it into exact-size buffers.
Decoded readWith(const std::string& path, bool keepOpen = false)
{
    // The base pointer lets the rest of the function treat both kinds alike. The last letter
    // decides: 'f' covers .aif and .aiff, 'c' covers .aifc, and other endings go to the WAV
    // reader. The path must not be empty, because back() needs a character.
    std::unique_ptr<QLAudioFileBase> r;
    if (path.back() == 'f' || path.back() == 'c')
        r.reset(new QLAudioFileAIFF());
    else
        r.reset(new QLAudioFileWAV());
    Decoded d;
    d.frames = r->openFile(path.c_str());
    // Rate and format are copied before the test for zero frames, so they are reported even when
    // there is nothing to read.
    d.rate = r->sampleRate;
    d.format = r->format;
    if (d.frames == 0)
        return d;
    // The fill of 7.0 lies outside the range of the samples used here, so a frame that getData
    // skips shows up as a mismatch. The vectors hold exactly d.frames values, which lets the
    // sanitizers catch a store one past the end.
    d.left.assign(d.frames, 7.0f);
    d.right.assign(d.frames, 7.0f);
    float* ch[2] = {d.left.data(), d.right.data()};
    // A failed read is folded into a frame count of 0, so the caller sees it the same way as a
    // refused file.
    if (!r->getData(ch))
        d.frames = 0;
    (void)keepOpen;
    return d;
}

// libsndfile, opened at run time: the frames of a file as floats, interleaved.
std::vector<float> sndfileRead(const std::string& path, SF_INFO& info)
{
    // An empty vector stands for failure; callers have to check the size before they use the
    // samples or info.
    std::vector<float> out;
    void* lib = dlopen("libsndfile.so.1", RTLD_NOW);
    if (!lib)
        return out;
    auto open = (SNDFILE * (*)(const char*, int, SF_INFO*)) dlsym(lib, "sf_open");
    auto readf = (sf_count_t(*)(SNDFILE*, float*, sf_count_t))dlsym(lib, "sf_readf_float");
    auto close = (int (*)(SNDFILE*))dlsym(lib, "sf_close");
    // libsndfile wants the format field zeroed before a file is opened for reading, so the struct
    // is cleared here. If the library cannot be loaded, the function has already returned and info
    // is left as the caller passed it.
    info = SF_INFO();
    // The conditional covers the whole && chain: one unresolved symbol gives a null handle and
    // skips the read.
    if (SNDFILE* f = open && readf && close ? open(path.c_str(), SFM_READ, &info) : nullptr) {
        // The first resize makes room for what the header claims. The second trims to what was
        // delivered, since sf_readf_float counts in frames and its answer must be multiplied by
        // the channel count.
        out.resize((size_t)(info.frames * info.channels));
        out.resize((size_t)(readf(f, out.data(), info.frames) * info.channels));
        close(f);
    }
    // The library may be unloaded only after close(f), because the three function pointers lead
    // into it.
    dlclose(lib);
    return out;
}

}  // namespace

// Twelve layouts in mono and stereo make 24 files. sox writes each one and also decodes it, and
// that decoding is the reference for our reader.
TEST(AudioFileReaders, EveryLayoutSoxWritesDecodesAsSoxDecodesIt)
{
    ASSERT_TRUE(haveSox()) << "sox is installed by scripts/deps.sh";
    testsupport::TempDir dir;
    struct Layout {
        const char* type;  // sox file type
        const char* ext;
        int bits;
        const char* encoding;
        // In each row the stereo code is the mono code plus 7, for example 2 and 9 for 16 bits.
        int format1, format2;  // our format code for one and two channels
        double ourScale;       // ours = sox x ourScale
        bool isFloat;
    };
    const Layout layouts[] = {
        {"wavpcm", "wav", 8, "unsigned-integer", 1, 8, 0.5, false},
        {"wavpcm", "wav", 16, "signed-integer", 2, 9, 1.0, false},
        {"wavpcm", "wav", 24, "signed-integer", 3, 10, 1.0, false},
        {"wavpcm", "wav", 32, "signed-integer", 4, 11, 1.0, false},
        {"wav", "wav", 32, "floating-point", 5, 12, 1.0, true},
        {"wav", "wav", 64, "floating-point", 7, 14, 1.0, true},
        {"aiff", "aiff", 8, "signed-integer", 1, 8, 0.5, false},
        {"aiff", "aiff", 16, "signed-integer", 2, 9, 1.0, false},
        {"aiff", "aiff", 24, "signed-integer", 3, 10, 1.0, false},
        {"aiff", "aiff", 32, "signed-integer", 4, 11, 1.0, false},
        {"aifc", "aifc", 32, "floating-point", 5, 12, 1.0, true},
        {"aifc", "aifc", 64, "floating-point", 7, 14, 1.0, true},
    };
    const int rates[] = {8000, 44100, 96000};
    // n counts files across both loops, so the rate changes with each file: 8-bit mono WAV gets
    // 8000, 8-bit stereo 44100, 16-bit mono 96000, and 16-bit stereo 8000 again.
    int n = 0;
    for (const Layout& l : layouts)
        for (int channels = 1; channels <= 2; ++channels, ++n) {
            const int rate = rates[n % 3];
            const std::string name = std::string(l.type) + "-" + std::to_string(l.bits) + "-" + std::to_string(channels);
            SCOPED_TRACE(name + " at " + std::to_string(rate));
            const std::string path = dir.file(name + "." + l.ext);
            // 1500 frames: more than one read block in every layout.
            ASSERT_TRUE(sox({"-r", std::to_string(rate), "-c", std::to_string(channels), "-n", "-b",
                             std::to_string(l.bits), "-e", l.encoding, "-t", l.type, path, "synth", "1500s", "sine",
                             "300", "sine", "1234", "gain", "-0.5"}));
            const std::vector<double> ref = soxDecode(path, dir.file("raw"));
            ASSERT_EQ(ref.size(), 1500u * channels);
            // The AIFC reader is chosen by its last letter like the others ('c' is no
            // sampler ending; readWith takes it as AIFF).
            const Decoded d = readWith(path);
            ASSERT_EQ(d.frames, 1500u);
            EXPECT_EQ(d.rate, (unsigned)rate);
            EXPECT_EQ(d.format, channels == 1 ? l.format1 : l.format2);
            // Mismatches are counted and checked once per file, so a broken layout gives one
            // failure and not thousands.
            int bad = 0;
            for (unsigned i = 0; i < 1500; ++i)
                for (int c = 0; c < 2; ++c) {
                    // The reference is interleaved: the right sample of stereo frame 2 is ref[2 *
                    // 2 + 1] = ref[5]. For a mono file both of our channels are compared with
                    // ref[i], which proves that the reader fills the right buffer too.
                    const double want = ref[i * channels + (channels == 2 ? c : 0)] * l.ourScale;
                    const float got = c == 0 ? d.left[i] : d.right[i];
                    // Integer layouts must match exactly once the reference is rounded to float.
                    // Float layouts get a relative margin of about one float step (2^-23 is
                    // roughly 1.19e-7), plus 1e-9 for values near zero.
                    const bool ok = l.isFloat ? std::fabs(got - want) <= 1e-9 + std::fabs(want) * 1.2e-7 : got == (float)want;
                    bad += ok ? 0 : 1;
                }
            EXPECT_EQ(bad, 0);
        }
}

// Both writers are checked against two independent readers, so an error shared by our own reader
// and writer cannot hide.
TEST(AudioFileWriters, SoxAndLibsndfileReadWhatWeWrite)
{
    ASSERT_TRUE(haveSox());
    testsupport::TempDir dir;
    // The inputs cover full scale, values beyond it in both directions, NaN, and a tiny negative
    // value that shows the direction of rounding.
    const std::vector<float> in = {1.0f, 1.5f, -1.0f, -2.0f, 0.5f, -0.5f, std::nanf(""), 0.25f, -0.0001f};
    // Samples are clamped to +-1, multiplied by 32767 and cut toward zero: 0.5 gives 16383.5 and
    // so 16383, -0.0001 gives -3.2767 and so -3. NaN becomes 0.
    const std::vector<int> want = {32767, 32767, -32767, -32767, 16383, -16383, 0, 8191, -3};
    const int frames = 700;  // blocks of 256 frames and a shorter last one
    std::vector<float> l(frames), r(frames);
    for (int i = 0; i < frames; ++i) {
        l[i] = in[(size_t)i % in.size()];
        // The right channel runs three entries ahead of the left, so swapped or duplicated
        // channels fail. At frame 0 the left input is 1.0 and the right is -2.0.
        r[i] = in[(size_t)(i + 3) % in.size()];
    }
    for (int kind = 0; kind < 2; ++kind) {
        const std::string path = dir.file(kind ? "w.aiff" : "w.wav");
        // One branch is cast to the base because the conditional operator needs a common type, and
        // the two derived pointers do not convert to each other.
        std::unique_ptr<QLAudioFileBase> w(kind ? (QLAudioFileBase*)new QLAudioFileAIFF() : new QLAudioFileWAV());
        ASSERT_EQ(w->writeFile(path.c_str(), frames, 22050, 0), 1);
        float* ch[2] = {l.data(), r.data()};
        ASSERT_EQ(w->setData(ch, frames, true), 1);
        // w is still alive while the tools below read the path, so setData itself has to close the
        // file; bytes left in a buffer would make it look short.
        EXPECT_EQ(w->file, nullptr);
        // Two 16-bit channels take 4 bytes a frame, so 700 frames give 2844 bytes as WAV and 2854
        // as AIFF.
        EXPECT_EQ(testsupport::readFile(path).size(), (size_t)(kind ? 54 : 44) + 4u * frames);
        EXPECT_EQ(soxInfo("-r", path), "22050");
        EXPECT_EQ(soxInfo("-c", path), "2");
        const std::vector<double> s = soxDecode(path, dir.file("raw"));
        SF_INFO info;
        const std::vector<float> f = sndfileRead(path, info);
        ASSERT_EQ(s.size(), 2u * frames);
        // This size check has to come before info is read, since info has no values if libsndfile
        // could not be loaded.
        ASSERT_EQ(f.size(), 2u * frames) << "libsndfile could not read " << path;
        EXPECT_EQ(info.samplerate, 22050);
        int bad = 0;
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < 2; ++c) {
                // i + 3 * c repeats the shift of the right channel. The readers divide by 32768
                // although the writer scales by 32767, so an input of 1.0 comes back as 32767 /
                // 32768.
                const double expect = want[(size_t)(i + 3 * c) % want.size()] / 32768.0;
                bad += s[2 * i + c] == expect && f[2 * i + c] == (float)expect ? 0 : 1;
            }
        EXPECT_EQ(bad, 0);
    }
}

TEST(AudioFileWriters, HeadersOfAThousandFramesReadBack)
{
    testsupport::TempDir dir;
    std::vector<float> z(1000, 0.0f);
    float* ch[2] = {z.data(), z.data()};
    {
        QLAudioFileWAV w;
        ASSERT_EQ(w.writeFile(dir.file("a.wav").c_str(), 1000, 44100, 0), 1);
        ASSERT_EQ(w.setData(ch, 1000, true), 1);
        const Bytes b = testsupport::readFile(dir.file("a.wav"));
        ASSERT_EQ(b.size(), 4044u);
        // The RIFF size leaves out its own 8-byte header: 4044 - 8 = 4036. It fits in two bytes,
        // so the upper two are not looked at.
        EXPECT_EQ(b[4] | b[5] << 8, 4036);
        // Bytes per second are 44100 * 4 = 176400, which needs a third byte.
        EXPECT_EQ(b[28] | b[29] << 8 | b[30] << 16, 176400);
        EXPECT_EQ(b[40] | b[41] << 8, 4000);
        QLAudioFileWAV r;
        EXPECT_EQ(r.openFile(dir.file("a.wav").c_str()), 1000u);
        EXPECT_EQ(r.format, 9);
        EXPECT_EQ(r.dataOffset, 44);
        EXPECT_EQ(r.sampleRate, 44100u);
    }
    {
        QLAudioFileAIFF w;
        ASSERT_EQ(w.writeFile(dir.file("a.aiff").c_str(), 1000, 44100, 0), 1);
        ASSERT_EQ(w.setData(ch, 1000, true), 1);
        const Bytes b = testsupport::readFile(dir.file("a.aiff"));
        ASSERT_EQ(b.size(), 4054u);
        // AIFF numbers are big-endian, so the low half of the FORM size stands in bytes 6 and 7:
        // 4054 - 8 = 4046.
        EXPECT_EQ(b[6] << 8 | b[7], 4046);
        // The rate is an 80-bit extended float. Its exponent 0x400E is the bias 0x3FFF plus 15,
        // and the mantissa starts with 0xAC44, which is 44100 with its top bit already set.
        EXPECT_EQ(Bytes(b.begin() + 28, b.begin() + 38), (Bytes{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}));
        // The SSND size counts the 8 bytes of offset and block size as well as the 4000 sample
        // bytes.
        EXPECT_EQ(b[44] << 8 | b[45], 4008);
        QLAudioFileAIFF r;
        EXPECT_EQ(r.openFile(dir.file("a.aiff").c_str()), 1000u);
        EXPECT_EQ(r.format, 9);
        EXPECT_EQ(r.dataOffset, 54);
        EXPECT_EQ(r.sampleRate, 44100u);
    }
}

TEST(AudioFileAIFF, SampleRatesEncodeAndDecode)
{
    // Each head is the expected start of the encoding. For 8000 the highest set bit is bit 12, so
    // the exponent is 0x3FFF + 12 = 0x400B, and 8000 shifted left by 3 gives the mantissa 0xFA00.
    // Rates 0 and 1 share the encoding of 1.0.
    const struct {
        unsigned rate;
        Bytes head;
    } cases[] = {{8000, {0x40, 0x0B, 0xFA, 0x00}},  {22050, {0x40, 0x0D, 0xAC, 0x44}}, {48000, {0x40, 0x0E, 0xBB, 0x80}},
                 {96000, {0x40, 0x0F, 0xBB, 0x80}}, {192000, {0x40, 0x10, 0xBB, 0x80}}, {0, {0x3F, 0xFF, 0x80}},
                 {1, {0x3F, 0xFF, 0x80}},           {1u << 30, {0x40, 0x1D}}};
    for (const auto& c : cases) {
        unsigned char out[10];
        // The filler 0xEE shows which bytes the encoder stores: three for rates 0 and 1, two from
        // 2^30 up, six in between.
        std::memset(out, 0xEE, sizeof out);
        QLAudioFileAIFF::encodeSamplerate(c.rate, out);
        EXPECT_EQ(Bytes(out, out + c.head.size()), c.head) << c.rate;
        const size_t written = c.rate <= 1 ? 3 : c.rate >= (1u << 30) ? 2 : 6;
        EXPECT_EQ(out[written], 0xEE) << "bytes after the leading ones stay as they were";
        if (c.rate >= 2 && c.rate < (1u << 30)) {
            // The encoder leaves the last four bytes alone, so the caller has to clear them before
            // the field is complete. The extreme rates are left out of the round trip because they
            // do not come back as the number that went in.
            std::memset(out + 6, 0, 4);
            EXPECT_EQ(QLAudioFileAIFF::decodeSamplerate(out), c.rate);
        }
    }
    const unsigned char half[10] = {0x40, 0x0D, 0xAC, 0x44, 0x80, 0, 0, 0, 0, 0};  // 22050.5
    EXPECT_EQ(QLAudioFileAIFF::decodeSamplerate(half), 22050u);
    // 0xC00E is 0x400E with the sign bit set, so this is -44100; a negative rate decodes to 0.
    const unsigned char negative[10] = {0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(QLAudioFileAIFF::decodeSamplerate(negative), 0u);
    // 1.0 decodes to 0, so rate 1 does not survive a round trip.
    const unsigned char one[10] = {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(QLAudioFileAIFF::decodeSamplerate(one), 0u);
}

TEST(AudioFileWAV, ChunkWalkFormatsAndScales)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("t.wav");
    // A foreign chunk with an odd size (and its pad byte), an 18-byte fmt body: data found.
    {
        Bytes b;
        putTag(b, "RIFF");
        // The RIFF size is 0 and the file must still open, so the reader cannot depend on this
        // field.
        put32le(b, 0);
        putTag(b, "WAVE");
        putTag(b, "LIST");
        // The body is 3 bytes long and a pad byte follows. A walk that ignored the pad would stand
        // one byte before "fmt " and miss it.
        put32le(b, 3);
        b.insert(b.end(), {1, 2, 3, 0});
        putTag(b, "fmt ");
        put32le(b, 18);
        put16le(b, 1);
        put16le(b, 1);
        put32le(b, 32000);
        put32le(b, 64000);
        put16le(b, 2);
        put16le(b, 16);
        put16le(b, 0);
        putTag(b, "data");
        put32le(b, 4);
        // 0x8000 is -32768 and reads as exactly -1, while 0x7FFF stops just short of 1.
        put16le(b, 0x8000);
        put16le(b, 0x7FFF);
        testsupport::writeFile(path, b);
        const Decoded d = readWith(path);
        ASSERT_EQ(d.frames, 2u);
        EXPECT_EQ(d.format, 2);
        EXPECT_EQ(d.left, (std::vector<float>{-1.0f, 32767.0f / 32768.0f}));
        EXPECT_EQ(d.right, d.left);
    }
    // 8-bit WAV bytes are unsigned around 128; 64-bit integers scale by 1/2^63; 3-byte
    // frames whose bit field is not 24 are still read in whole-frame blocks.
    {
        testsupport::writeFile(path, wavBytes(1, 1, 8000, 1, 8, 3, {0, 128, 255}));
        // The 8-bit divisor is 256: (0 - 128) / 256 = -0.5 and (255 - 128) / 256 = 127 / 256.
        EXPECT_EQ(readWith(path).left, (std::vector<float>{-0.5f, 0.0f, 127.0f / 256.0f}));
        Bytes d64;
        for (uint64_t v : {0x8000000000000000ull, 0x4000000000000000ull, 0x0000000000000001ull}) {
            // The low half goes first, which makes the 64-bit value little-endian.
            put32le(d64, (uint32_t)v);
            put32le(d64, (uint32_t)(v >> 32));
        }
        testsupport::writeFile(path, wavBytes(1, 1, 8000, 8, 64, (uint32_t)d64.size(), d64));
        const Decoded d = readWith(path);
        EXPECT_EQ(d.format, 6);
        EXPECT_EQ(d.left, (std::vector<float>{-1.0f, 0.5f, (float)std::ldexp(1.0, -63)}));
        Bytes d24;
        // 700 frames of 3 bytes are 2100 bytes, more than one read block. 1024 is not a multiple
        // of 3, so a block that cut a frame would shift the samples after it.
        for (int i = 0; i < 700; ++i) {
            const int v = (i * 9973) % 0x1000000 - 0x800000;
            d24.push_back((uint8_t)v);
            d24.push_back((uint8_t)(v >> 8));
            d24.push_back((uint8_t)(v >> 16));
        }
        testsupport::writeFile(path, wavBytes(1, 1, 8000, 3, 20, (uint32_t)d24.size(), d24));
        const Decoded e = readWith(path);
        ASSERT_EQ(e.frames, 700u);
        int bad = 0;
        for (int i = 0; i < 700; ++i)
            bad += e.left[i] == (float)(((i * 9973) % 0x1000000 - 0x800000) / 8388608.0) ? 0 : 1;
        EXPECT_EQ(bad, 0);
    }
    // Refusals: three channels, block aligns 5 and 12, data before fmt.
    for (const Bytes& b : {wavBytes(1, 3, 8000, 6, 16, 6, Bytes(6)), wavBytes(1, 1, 8000, 5, 40, 5, Bytes(5)),
                           wavBytes(1, 2, 8000, 12, 48, 12, Bytes(12))}) {
        testsupport::writeFile(path, b);
        QLAudioFileWAV r;
        EXPECT_EQ(r.openFile(path.c_str()), 0u);
        // A refused file is closed by openFile itself, unlike an accepted file that has no frames.
        EXPECT_EQ(r.file, nullptr);
    }
    Bytes early;
    putTag(early, "RIFF");
    put32le(early, 0);
    putTag(early, "WAVE");
    putTag(early, "data");
    put32le(early, 2);
    put16le(early, 1);
    testsupport::writeFile(path, early);
    QLAudioFileWAV r;
    EXPECT_EQ(r.openFile(path.c_str()), 0u);
}

TEST(AudioFileReaders, HostileFilesAreClampedOrRefused)
{
    testsupport::TempDir dir;
    const std::string wav = dir.file("h.wav"), aif = dir.file("h.aiff");
    // Data sizes beyond the file, or from 2^31, read only the bytes present.
    for (uint32_t size : {0xFFFFFFF0u, 0x80000000u, 401u}) {
        // 40 bytes at 4 bytes a frame hold 10 frames, whatever the header claims. 0x80000000 and
        // 0xFFFFFFF0 would be negative as signed 32-bit sizes.
        testsupport::writeFile(wav, wavBytes(1, 2, 44100, 4, 16, size, Bytes(40, 0x11)));
        const Decoded d = readWith(wav);
        EXPECT_EQ(d.frames, 10u) << size;
    }
    // Rates 0 and 2^32 - 1 are reported as they stand; the loaders judge them.
    for (uint32_t rate : {0u, 0xFFFFFFFFu}) {
        testsupport::writeFile(wav, wavBytes(1, 1, rate, 2, 16, 8, Bytes(8)));
        EXPECT_EQ(readWith(wav).rate, rate);
    }
    // A chunk size that would wrap the walk, a truncated chunk header, an empty file.
    Bytes wrap;
    putTag(wrap, "RIFF");
    put32le(wrap, 0);
    putTag(wrap, "WAVE");
    putTag(wrap, "junk");
    // In 32-bit arithmetic this size plus its pad byte adds up to 0, so a careless walk would stay
    // on the same spot forever.
    put32le(wrap, 0xFFFFFFFFu);
    wrap.insert(wrap.end(), 40, 0);
    // The 18-byte copy ends two bytes into the size field of the "junk" chunk.
    for (const Bytes& b : {wrap, Bytes(wrap.begin(), wrap.begin() + 18), Bytes()}) {
        testsupport::writeFile(wav, b);
        EXPECT_EQ(readWith(wav).frames, 0u);
    }
    // AIFF: no channels, an SSND chunk shorter than its samples, SSND before COMM.
    auto aiff = [](int channels, uint32_t frames, int bits, uint32_t ssndSize, bool commFirst) {
        // Builds an AIFF image with a 54-byte header when COMM comes first. ssndSize includes the
        // 8 bytes of offset and block size, so ssndSize - 8 sample bytes of 0x22 follow, or none
        // if it is 8 or less.
        Bytes b;
        putTag(b, "FORM");
        put32be(b, 0);
        putTag(b, "AIFF");
        Bytes comm;
        putTag(comm, "COMM");
        put32be(comm, 18);
        put16be(comm, (uint32_t)channels);
        put32be(comm, frames);
        put16be(comm, (uint32_t)bits);
        comm.insert(comm.end(), {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0});
        Bytes ssnd;
        putTag(ssnd, "SSND");
        put32be(ssnd, ssndSize);
        put32be(ssnd, 0);
        put32be(ssnd, 0);
        ssnd.insert(ssnd.end(), ssndSize > 8 ? ssndSize - 8 : 0, 0x22);
        if (commFirst) {
            b.insert(b.end(), comm.begin(), comm.end());
            b.insert(b.end(), ssnd.begin(), ssnd.end());
        } else {
            b.insert(b.end(), ssnd.begin(), ssnd.end());
            b.insert(b.end(), comm.begin(), comm.end());
        }
        return b;
    };
    // The control case: 10 frames of 4 bytes plus 8 make 48, exactly enough.
    testsupport::writeFile(aif, aiff(2, 10, 16, 48, true));
    EXPECT_EQ(readWith(aif).frames, 10u);
    // Each variant breaks one thing. Size 40 leaves 32 sample bytes where 40 are needed; the
    // three-channel file has the right size for its layout (8 + 60 = 68), so the channel count
    // alone makes it fail.
    for (const Bytes& b : {aiff(0, 10, 16, 48, true), aiff(2, 10, 16, 40, true), aiff(2, 0xFFFFFFFFu, 16, 48, true),
                           aiff(2, 10, 16, 48, false), aiff(2, 10, 12, 48, true), aiff(3, 10, 16, 68, true)}) {
        testsupport::writeFile(aif, b);
        EXPECT_EQ(readWith(aif).frames, 0u);
    }
    // A file cut inside its samples, or an SSND size beyond the file, reads only
    // the frames whose bytes are present (58 bytes once claimed 2^28 frames).
    Bytes cut = aiff(1, 1000, 16, 2008, true);
    // 2054 bytes less 1500 leave 554, of which 500 follow the header: 250 frames of 16 bits.
    cut.resize(cut.size() - 1500);
    Bytes tiny = aiff(1, 4, 8, 12, true);
    ASSERT_EQ(tiny.size(), 58u);
    // Offset 22 is the frame count (12 bytes of FORM header, 8 of chunk header, 2 of channels) and
    // offset 42 is the SSND size. The two false claims agree with each other, so only the real
    // file length can expose them.
    const Bytes huge = {0x10, 0, 0, 0};
    std::copy(huge.begin(), huge.end(), tiny.begin() + 22);  // COMM frames 2^28
    const Bytes far = {0x10, 0, 0, 0x08};
    std::copy(far.begin(), far.end(), tiny.begin() + 42);  // SSND size 2^28 + 8
    const struct {
        const Bytes* file;
        unsigned int frames;
        float last;
    } cases[] = {{&cut, 250u, (float)0x2222 / 32768.0f}, {&tiny, 4u, (float)0x22 / 256.0f}};
    for (const auto& c : cases) {
        testsupport::writeFile(aif, *c.file);
        QLAudioFileAIFF r;
        ASSERT_EQ(r.openFile(aif.c_str()), c.frames);
        // The clamped data must end exactly at the end of the file: 54 + 500 = 554 and 54 + 4 =
        // 58.
        EXPECT_EQ(r.dataOffset + r.dataBytes, (int32_t)c.file->size());
        // One spare element holding -9 stands behind the frames to reveal a store past them.
        std::vector<float> a(c.frames + 1, -9.0f), b(c.frames + 1, -9.0f);
        float* ch[2] = {a.data(), b.data()};
        ASSERT_EQ(r.getData(ch), 1);
        EXPECT_EQ(a[c.frames - 1], c.last);
        EXPECT_EQ(a[c.frames], -9.0f) << "nothing is stored past the frames";
    }
}

TEST(AudioFileBase, GetDataBlocksAndByteOrder)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("b.wav");
    // Exactly two blocks of 1024 bytes, then an empty data chunk.
    Bytes data;
    // The highest value is 1023 * 31 = 31713, so the ramp stays within 16 bits and no two samples
    // are equal.
    for (int i = 0; i < 1024; ++i)
        put16le(data, (uint16_t)(i * 31));
    testsupport::writeFile(path, wavBytes(1, 1, 8000, 2, 16, (uint32_t)data.size(), data));
    QLAudioFileWAV r;
    ASSERT_EQ(r.openFile(path.c_str()), 1024u);
    std::vector<float> a(1024), b(1024);
    float* ch[2] = {a.data(), b.data()};
    ASSERT_EQ(r.getData(ch), 1);
    EXPECT_EQ(a[1023], (float)(int16_t)(1023 * 31) / 32768.0f);
    const std::vector<float> first = a;
    // The flag takes effect at the next getData, without reopening. Sample 1 is 31 = 0x001F;
    // swapped it is 0x1F00 = 7936.
    r.littleEndian = 0;  // the same bytes, the other byte order
    ASSERT_EQ(r.getData(ch), 1);
    EXPECT_EQ(a[1], (float)(int16_t)(31 << 8) / 32768.0f);
    r.littleEndian = 1;
    ASSERT_EQ(r.getData(ch), 1);
    EXPECT_EQ(a, first) << "reading twice gives the same buffers";
    // Both pointers are required even though the file is mono.
    float* missing[2] = {a.data(), nullptr};
    EXPECT_EQ(r.getData(missing), 0);

    testsupport::writeFile(path, wavBytes(1, 2, 8000, 4, 16, 0, {}));
    QLAudioFileWAV empty;
    EXPECT_EQ(empty.openFile(path.c_str()), 0u);
    EXPECT_NE(empty.file, nullptr) << "an accepted file without frames stays open";
    EXPECT_EQ(empty.getData(ch), 1);

    // The bytes behind the tag keep their 9, so putTag stores four letters and no terminator.
    unsigned char tag[6] = {9, 9, 9, 9, 9, 9};
    QLAudioFileBase::putTag((char*)tag, "data");
    EXPECT_EQ(Bytes(tag, tag + 6), (Bytes{'d', 'a', 't', 'a', 9, 9}));
    unsigned char two[2];
    r.put16Bit(two, 1);
    EXPECT_EQ(Bytes(two, two + 2), (Bytes{1, 0}));
    // This object has opened no file, so its big-endian order is in place from construction.
    QLAudioFileAIFF big;
    big.put16Bit(two, 1);
    EXPECT_EQ(Bytes(two, two + 2), (Bytes{0, 1}));
}
