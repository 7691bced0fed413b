#pragma once
// Helpers of the sampler tests: sox as the outside judge of audio files (making files
// in every layout, decoding files to doubles), hand-built audio file bytes for hostile
// cases, small path and sample helpers, and a record of what an audio thread heard
// while files were loaded.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

namespace samplertest {

using Bytes = std::vector<uint8_t>;

using testsupport::haveSox;

// Runs sox with the arguments; true on success.
inline bool sox(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"sox", "-D", "-V1"};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::runCommand(argv) == 0;
}

// The samples of a file as sox decodes them, interleaved, full scale 1.0.
inline std::vector<double> soxDecode(const std::string& path, const std::string& rawPath)
{
    std::vector<double> out;
    if (!sox({path, "-t", "raw", "-e", "floating-point", "-b", "64", "-L", rawPath}))
        return out;
    const std::vector<unsigned char> bytes = testsupport::readFile(rawPath);
    out.resize(bytes.size() / 8);
    std::memcpy(out.data(), bytes.data(), out.size() * 8);
    return out;
}

using testsupport::soxInfo;

inline void put32le(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back((uint8_t)(v >> (8 * i)));
}
inline void put16le(Bytes& b, uint32_t v)
{
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}
inline void put32be(Bytes& b, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        b.push_back((uint8_t)(v >> (8 * i)));
}
inline void put16be(Bytes& b, uint32_t v)
{
    b.push_back((uint8_t)(v >> 8));
    b.push_back((uint8_t)v);
}
inline void putTag(Bytes& b, const char* t)
{
    // Byte by byte: GCC 12 at -O3 takes a four-byte insert into an empty vector for an overflow.
    for (int i = 0; i < 4; ++i)
        b.push_back((uint8_t)t[i]);
}

// A WAV file: "RIFF", size, "WAVE", "fmt " with the given fields, then "data" of the
// stated size followed by the bytes given (which may hold fewer bytes than stated).
inline Bytes wavBytes(int tag, int channels, uint32_t rate, int align, int bits, uint32_t dataSize,
                      const Bytes& data, const Bytes& between = {})
{
    Bytes b;
    putTag(b, "RIFF");
    put32le(b, 0);
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    put32le(b, 16);
    put16le(b, (uint32_t)tag);
    put16le(b, (uint32_t)channels);
    put32le(b, rate);
    put32le(b, rate * (uint32_t)align);
    put16le(b, (uint32_t)align);
    put16le(b, (uint32_t)bits);
    b.insert(b.end(), between.begin(), between.end());
    putTag(b, "data");
    put32le(b, dataSize);
    b.insert(b.end(), data.begin(), data.end());
    const uint32_t riff = (uint32_t)b.size() - 8;
    for (int i = 0; i < 4; ++i)
        b[4 + i] = (uint8_t)(riff >> (8 * i));
    return b;
}

// A 16-bit stereo WAV of the given frames (left, right interleaved) at the rate.
inline Bytes wav16(const std::vector<int16_t>& interleaved, uint32_t rate, int channels = 2)
{
    Bytes data;
    for (int16_t s : interleaved)
        put16le(data, (uint16_t)s);
    return wavBytes(1, channels, rate, 2 * channels, 16, (uint32_t)data.size(), data);
}

// The string as a writable, zero-ended array (for the calls that take a char*).
inline std::vector<char> charsOf(const std::string& s)
{
    std::vector<char> t(s.begin(), s.end());
    t.push_back(0);
    return t;
}

// A float tone of n frames: a sine (or sawtooth) of frequency f at the rate, amplitude a.
inline std::vector<float> tone(int n, double f, double rate, double a, bool saw = false)
{
    std::vector<float> x((size_t)n);
    for (int i = 0; i < n; ++i) {
        const double phase = f * i / rate;
        x[(size_t)i] = (float)(saw ? a * (2.0 * (phase - std::floor(phase + 0.5))) : a * std::sin(6.283185307179586 * phase));
    }
    return x;
}

// A 16-bit stereo WAV file of the float samples (both channels alike) written by hand.
inline void writeToneWav(const std::string& path, const std::vector<float>& x, uint32_t rate)
{
    std::vector<int16_t> s;
    for (float v : x) {
        const int16_t q = (int16_t)std::lround(v * 32767.0);
        s.push_back(q);
        s.push_back(q);
    }
    testsupport::writeFile(path, wav16(s, rate));
}

// What an audio thread heard while files were loaded: the sign of every block it played
// (0 silent, 1 all samples at or above 0, -1 all at or below 0, 2 both signs: a block
// that read two files at once, 3 a sample that is no finite number). The audio side records without allocating; the loader
// marks where each load returned and waits for the audio side to play on.
class HeardBlocks {
public:
    explicit HeardBlocks(size_t capacity = 1u << 18) : signs(capacity, 0) {}

    // Audio side: one played block of n frames per channel.
    void record(const float* l, const float* r, int n)
    {
        const size_t k = (size_t)count.load();
        if (k >= signs.size())
            return;
        bool above = false, below = false, broken = false;
        for (const float* c : {l, r})
            for (int i = 0; i < n; ++i) {
                above = above || c[i] > 0.0f;
                below = below || c[i] < 0.0f;
                broken = broken || !std::isfinite(c[i]);
            }
        signs[k] = (int8_t)(broken ? 3 : above && below ? 2 : above ? 1 : below ? -1 : 0);
        count.store((int)k + 1);
    }
    // Loader side, right before a load starts: the blocks finished before it.
    int finished() const { return count.load(); }
    // Loader side, right after a load returned: the first block that surely began after
    // it (the one in flight is skipped). Then waits until a block from there on was heard
    // (or the recording is full).
    int markAndWaitForSound()
    {
        const int from = count.load() + 1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!heardFrom(from) && (size_t)count.load() < signs.size() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return from;
    }
    // After the audio side stopped: every block from `from` up to `to` (blocks that ran
    // between one load's return and the next load's start) is silent or has `sign`, and
    // at least one has it.
    ::testing::AssertionResult heard(int from, int to, int sign) const
    {
        int sounding = 0;
        for (int k = from; k < to && k < count.load(); ++k) {
            if (signs[(size_t)k] != 0 && signs[(size_t)k] != sign)
                return ::testing::AssertionFailure() << "block " << k << " has sign " << (int)signs[(size_t)k];
            sounding += signs[(size_t)k] != 0;
        }
        if (sounding == 0)
            return ::testing::AssertionFailure() << "nothing heard in blocks " << from << ".." << to;
        return ::testing::AssertionSuccess();
    }
    int blocks() const { return count.load(); }
    // Blocks that held both signs or a sample that is no finite number.
    int mixed() const
    {
        int n = 0;
        for (int k = 0; k < count.load(); ++k)
            n += signs[(size_t)k] >= 2;
        return n;
    }

private:
    bool heardFrom(int from) const
    {
        for (int k = from; k < count.load(); ++k)
            if (signs[(size_t)k] != 0)
                return true;
        return false;
    }
    std::vector<int8_t> signs;
    std::atomic<int> count{0};
};

// Two files told apart by sign: a 150 Hz tone of amplitude 0.1 around +0.3 or -0.3.
inline std::vector<float> signedTone(int n, float sign)
{
    std::vector<float> x = tone(n, 150.0, 44100.0, 0.1);
    for (float& v : x)
        v += 0.3f * sign;
    return x;
}

}  // namespace samplertest
