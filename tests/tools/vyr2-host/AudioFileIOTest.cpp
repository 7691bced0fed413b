// Audio files of the stand-in host: every type and sample format written, read back by
// us and judged by sox; files written by sox read by us; unusable files refused clearly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TestSupport.h"
#include "tests/tools/vyr2-host/HostTestSupport.h"
#include "tools/vyr2-host/io/AudioFileIO.h"
#include "tools/vyr2-host/io/AudioFileReader.h"
#include "tools/vyr2-host/io/AudioFileWriter.h"

using namespace vyr2host;

namespace {

using hosttest::haveSox;
using hosttest::listDir;
using hosttest::soxInfo;

// A sine per channel (a different one each) with full-scale samples at both ends.
AudioBuffer testBuffer(int channels, int64_t frames, int rate)
{
    AudioBuffer b;
    b.sampleRate = rate;
    b.resize(channels, frames);
    // Each channel advances by its own step, 0.01 radians per frame for channel 0 and 0.02 for
    // channel 1, so swapped or mixed channels show up as differences when the samples are
    // compared.
    for (int c = 0; c < channels; ++c)
        for (int64_t i = 0; i < frames; ++i)
            b.channels[c][i] = static_cast<float>(0.8 * std::sin(0.01 * (c + 1) * double(i)));
    // Only channel 0 gets the full-scale ends; the other channels stay within 0.8. There must be
    // at least one frame, and with exactly one the -1.0 replaces the 1.0.
    b.channels[0][0] = 1.0f;
    b.channels[0][frames - 1] = -1.0f;
    return b;
}

// One row drives both directions: type and format go to the writer and are expected back from the
// reader, while bits and soxEncoding are compared with the text sox prints. The tolerance is the
// largest difference allowed for a single sample after a round trip.
struct FormatCase {
    AudioFileType type;
    AudioSampleFormat format;
    const char* name;
    int bits;
    const char* soxEncoding;
    float tolerance;
};

// The integer tolerances are one step of the format, about 3.1e-5 for 16 bits and 1.2e-7 for 24
// bits; float has to come back exactly, hence 0. The names differ from row to row, so tests that
// write the whole table into one folder do not overwrite their own files.
const FormatCase kFormats[] = {
    {AudioFileType::Wav, AudioSampleFormat::Int16, "a.wav", 16, "Signed Integer PCM", 1.0f / 32767},
    {AudioFileType::Wav, AudioSampleFormat::Int24, "b.wav", 24, "Signed Integer PCM", 1.0f / 8388607},
    {AudioFileType::Wav, AudioSampleFormat::Float32, "c.wav", 32, "Floating Point PCM", 0.0f},
    {AudioFileType::Aiff, AudioSampleFormat::Int16, "d.aif", 16, "Signed Integer PCM", 1.0f / 32767},
    {AudioFileType::Aiff, AudioSampleFormat::Int24, "e.aiff", 24, "Signed Integer PCM", 1.0f / 8388607},
    {AudioFileType::Aiff, AudioSampleFormat::Float32, "f.aif", 32, "Floating Point PCM", 0.0f},
};

// Each file is checked twice: sox reads the header on its own, then our reader returns the
// samples. A mistake made alike by our writer and reader would pass the second check but not the
// first.
TEST(AudioFileIO, RoundTripThroughEveryTypeAndFormatAgreesWithSox)
{
    ASSERT_TRUE(haveSox()) << "sox is installed by scripts/deps.sh";
    testsupport::TempDir dir(false);
    for (const FormatCase& fc : kFormats) {
        for (int channels : {1, 2}) {
            SCOPED_TRACE(std::string(fc.name) + " channels " + std::to_string(channels));
            // The channel count in front of the name keeps the mono and stereo files apart, as in
            // 1a.wav and 2a.wav. The count of files at the end relies on that.
            const std::string path = dir.file(std::to_string(channels) + fc.name);
            const int rate = channels == 1 ? 48000 : 44100;
            // The odd frame count matters for mono 24-bit files: 5001 * 3 = 15003 bytes is an odd
            // chunk size, which WAV and AIFF follow with a pad byte that must not be taken for
            // audio.
            const AudioBuffer src = testBuffer(channels, 5001, rate);
            std::string error;
            ASSERT_TRUE(AudioFileIO::write(path, src, fc.type, fc.format, &error)) << error;

            EXPECT_EQ(soxInfo("-r", path), std::to_string(rate));
            EXPECT_EQ(soxInfo("-c", path), std::to_string(channels));
            EXPECT_EQ(soxInfo("-s", path), "5001");
            EXPECT_EQ(soxInfo("-b", path), std::to_string(fc.bits));
            EXPECT_EQ(soxInfo("-e", path), fc.soxEncoding);

            AudioBuffer back;
            AudioFileInfo info;
            ASSERT_TRUE(AudioFileIO::read(path, back, &error, &info)) << error;
            EXPECT_EQ(info.type, fc.type);
            EXPECT_EQ(info.format, fc.format);
            EXPECT_EQ(back.sampleRate, rate);
            // These two have to be fatal, because the loop below indexes back by the expected
            // channel and frame counts.
            ASSERT_EQ(back.channelCount(), channels);
            ASSERT_EQ(back.frames(), 5001);
            float worst = 0.0f;
            for (int c = 0; c < channels; ++c)
                for (int64_t i = 0; i < 5001; ++i)
                    worst = std::max(worst, std::fabs(back.channels[c][i] - src.channels[c][i]));
            EXPECT_LE(worst, fc.tolerance);
            EXPECT_NEAR(back.channels[0][0], 1.0f, fc.tolerance);
            EXPECT_NEAR(back.channels[0][5000], -1.0f, fc.tolerance);
        }
    }
    // No temporary files left behind.
    EXPECT_EQ(listDir(dir.path()).size(), 12u);
}

TEST(AudioFileIO, IntegerFormatsSaturateAndSilenceNonFiniteSamplesFloatKeepsThem)
{
    testsupport::TempDir dir(false);
    AudioBuffer src;
    src.sampleRate = 44100;
    // The checks below go by position: 0 and 1 lie outside full scale, 2 is not a number, 3 and 4
    // are the infinities, and 5 is an ordinary value that must survive next to them.
    src.channels = {{1.5f, -3.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                     -std::numeric_limits<float>::infinity(), 0.25f}};
    std::string error;
    for (const FormatCase& fc : kFormats) {
        SCOPED_TRACE(fc.name);
        const std::string path = dir.file(fc.name);
        ASSERT_TRUE(AudioFileIO::write(path, src, fc.type, fc.format, &error)) << error;
        AudioBuffer back;
        ASSERT_TRUE(AudioFileIO::read(path, back, &error)) << error;
        ASSERT_EQ(back.frames(), 6);
        const std::vector<float>& v = back.channels[0];
        if (fc.format == AudioSampleFormat::Float32) {
            EXPECT_EQ(v[0], 1.5f);
            EXPECT_EQ(v[1], -3.0f);
            // A NaN is unequal even to itself, so it can't be checked with EXPECT_EQ.
            EXPECT_TRUE(std::isnan(v[2]));
            EXPECT_TRUE(std::isinf(v[3]));
        } else {
            const float tol = fc.tolerance;
            EXPECT_NEAR(v[0], 1.0f, tol);
            EXPECT_NEAR(v[1], -1.0f, tol);
            // NaN has to become exact silence, whereas the infinities below clip to full scale
            // with their sign, just as 1.5 and -3.0 do.
            EXPECT_EQ(v[2], 0.0f);
            EXPECT_NEAR(v[3], 1.0f, tol);
            EXPECT_NEAR(v[4], -1.0f, tol);
        }
        EXPECT_NEAR(v[5], 0.25f, fc.tolerance);
    }
}

// Sox is both the writer and a second reader here: our samples are compared one by one with those
// sox prints for the same file, so the test needs no model of the dither or rounding sox applied
// when writing.
TEST(AudioFileIO, ReadsFilesWrittenBySox)
{
    ASSERT_TRUE(haveSox());
    testsupport::TempDir dir(false);
    struct Case {
        const char* name;
        // These are sox options for the output file, so they have to stand before its path on the
        // command line. The follow field is the sample format our reader is expected to report for
        // that file.
        std::vector<std::string> format;
        AudioSampleFormat follow;
    };
    // The last row shows that the reported format need not be the stored one: 8-bit samples are
    // reported as Int16.
    const Case cases[] = {
        {"s16.wav", {"-b", "16"}, AudioSampleFormat::Int16},
        {"s24.aiff", {"-b", "24"}, AudioSampleFormat::Int24},
        {"f32.wav", {"-e", "floating-point", "-b", "32"}, AudioSampleFormat::Float32},
        {"s8.wav", {"-b", "8", "-e", "unsigned-integer"}, AudioSampleFormat::Int16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        std::vector<std::string> cmd = {"sox", "-n", "-r", "32000", "-c", "2"};
        cmd.insert(cmd.end(), c.format.begin(), c.format.end());
        // A quarter of a second at 32000 Hz gives the 8000 frames expected below. At 1000 Hz a
        // cycle is exactly 32 frames long, so samples fall right on the crests and the peak check
        // can find the true level.
        cmd.insert(cmd.end(), {path, "synth", "0.25", "sine", "1000", "gain", "-6"});
        ASSERT_EQ(testsupport::runCommand(cmd), 0);
        AudioBuffer b;
        AudioFileInfo info;
        std::string error;
        ASSERT_TRUE(AudioFileIO::read(path, b, &error, &info)) << error;
        EXPECT_EQ(info.format, c.follow);
        EXPECT_EQ(b.sampleRate, 32000);
        ASSERT_EQ(b.channelCount(), 2);
        ASSERT_EQ(b.frames(), 8000);
        // The samples as sox itself reads them, as text: time, left, right per line.
        std::string dat;
        ASSERT_EQ(testsupport::runCommand({"sox", path, "-t", "dat", "-"}, &dat), 0);
        std::istringstream in(dat);
        std::string line;
        int64_t k = 0;
        double worst = 0.0;
        while (std::getline(in, line)) {
            // Sox starts its dat text with header lines marked by a semicolon; they hold no
            // samples.
            if (line.empty() || line[0] == ';')
                continue;
            std::istringstream fields(line);
            double t, l, r;
            // The time is read only to get past its column.
            ASSERT_TRUE(static_cast<bool>(fields >> t >> l >> r)) << line;
            // This stops the test before it indexes past our buffer if sox prints more frames than
            // we read; the count after the loop catches the opposite case.
            ASSERT_LT(k, b.frames());
            worst = std::max({worst, std::fabs(b.channels[0][k] - l), std::fabs(b.channels[1][k] - r)});
            ++k;
        }
        EXPECT_EQ(k, 8000);
        // One step of a 24-bit sample is about 1.2e-7, so even a single step of difference fails.
        EXPECT_LE(worst, 1e-7);
        // The level is what was asked for: a -6 dB sine.
        float peak = 0.0f;
        for (float v : b.channels[0])
            peak = std::max(peak, std::fabs(v));
        // A gain of -6 dB is a factor of 10^(-6/20) = 0.501. The margin of 0.01 also has to cover
        // the 8-bit file, whose steps are 1/128 = 0.0078.
        EXPECT_NEAR(peak, 0.5f, 0.01f);
    }
}

TEST(AudioFileIO, UnusableFilesAreRefusedWithMessagesNamingThem)
{
    ASSERT_TRUE(haveSox());
    testsupport::TempDir dir(false);
    const std::string good = dir.file("good.wav");
    ASSERT_TRUE(AudioFileIO::write(good, testBuffer(2, 1000, 44100), AudioFileType::Wav, AudioSampleFormat::Int16, nullptr));
    const std::vector<unsigned char> bytes = testsupport::readFile(good);
    // Twenty bytes hold the 12-byte RIFF header and one 8-byte chunk header, so the file ends
    // before the content of its first chunk.
    testsupport::writeFile(dir.file("truncated.wav"), std::vector<unsigned char>(bytes.begin(), bytes.begin() + 20));
    testsupport::writeFile(dir.file("text.wav"), std::string("this is not audio at all, just some words\n"));
    testsupport::writeFile(dir.file("empty.wav"), std::string());
    // This one is a WAV file whose sample encoding is refused; sun.au below is refused although
    // sox can write it, being neither WAV nor AIFF.
    ASSERT_EQ(testsupport::runCommand({"sox", "-n", "-r", "8000", "-e", "u-law", dir.file("ulaw.wav"), "trim", "0", "0.1"}), 0);
    ASSERT_EQ(testsupport::runCommand({"sox", "-n", "-r", "8000", dir.file("sun.au"), "trim", "0", "0.1"}), 0);

    // The empty name stands for the folder itself, which exists but can't be read as a file.
    const std::string files[] = {"missing.wav", "truncated.wav", "text.wav", "empty.wav", "ulaw.wav", "sun.au", ""};
    for (const std::string& name : files) {
        const std::string path = name.empty() ? dir.path() : dir.file(name);
        SCOPED_TRACE(path);
        AudioBuffer b;
        // The buffer starts with a sample in it, so the last check proves that a failed read
        // empties it rather than leaving old audio behind.
        b.channels = {{1.0f}};
        std::string error;
        EXPECT_FALSE(AudioFileIO::read(path, b, &error));
        // Calling rfind with position 0 looks for a match at the very start only, so the message
        // has to begin with this prefix.
        EXPECT_EQ(error.rfind("cannot read " + path + ": ", 0), 0u) << error;
        EXPECT_TRUE(b.channels.empty());
    }
}

TEST(AudioFileIO, FailedWritesLeaveNothingBehind)
{
    testsupport::TempDir dir(false);
    std::string error;
    const AudioBuffer good = testBuffer(2, 100, 44100);

    // The destination is a folder: everything works until the final rename.
    testsupport::makeDirs(dir.file("taken.wav"));
    // A file can't be renamed onto a folder, so this fails only after the audio has been written
    // elsewhere; the listing below shows that the written data was removed again.
    EXPECT_FALSE(AudioFileIO::write(dir.file("taken.wav"), good, AudioFileType::Wav, AudioSampleFormat::Int24, &error));
    EXPECT_NE(error.find("taken.wav"), std::string::npos) << error;
    EXPECT_FALSE(AudioFileIO::write(dir.file("nofolder/x.wav"), good, AudioFileType::Wav, AudioSampleFormat::Int24, &error));

    // Three buffers that can't be written: channels of unequal length (100 and 99 frames), no
    // channels at all, and a sample rate of 0.
    AudioBuffer ragged = good;
    ragged.channels[1].pop_back();
    AudioBuffer none;
    AudioBuffer noRate = good;
    noRate.sampleRate = 0;
    for (const AudioBuffer* bad : {&ragged, &none, &noRate}) {
        // Without this, the message of the case before could satisfy the check for a message
        // below.
        error.clear();
        EXPECT_FALSE(AudioFileIO::write(dir.file("bad.wav"), *bad, AudioFileType::Wav, AudioSampleFormat::Float32, &error));
        EXPECT_FALSE(error.empty());
    }
    // One listing covers all the failures above: no bad.wav, no folder made for x.wav and no
    // temporary file, only the folder that was put there on purpose.
    EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"taken.wav"});

    // A failed write keeps the file that was there.
    const std::string kept = dir.file("kept.aif");
    ASSERT_TRUE(AudioFileIO::write(kept, good, AudioFileType::Aiff, AudioSampleFormat::Int16, &error)) << error;
    const auto before = testsupport::readFile(kept);
    EXPECT_FALSE(AudioFileIO::write(kept, ragged, AudioFileType::Aiff, AudioSampleFormat::Int16, &error));
    EXPECT_EQ(testsupport::readFile(kept), before);
}

TEST(AudioFileIO, StreamsInPiecesOfAnySize)
{
    // The writer gathers frames into blocks of its own and the reader reads a block ahead:
    // writes and reads of any sizes, across those blocks (65536 stereo frames), give back
    // every sample in order, for the stereo path and the others.
    testsupport::TempDir dir(false);
    // The sizes lie on and just past the block size, with tiny ones between them to shift the
    // alignment. Writing takes 1, 4097, 65536, 3 and 30000 frames, 99637 in all, and then the
    // remaining 50364 in place of 65537.
    const int64_t pieces[] = {1, 4097, 65536, 3, 30000, 65537, 7};
    for (int channels : {1, 2, 3}) {
        SCOPED_TRACE(channels);
        const AudioBuffer src = testBuffer(channels, 150001, 44100);
        const std::string path = dir.file("pieces.wav");
        std::string error;
        AudioFileWriter writer;
        ASSERT_TRUE(writer.open(path, AudioFileType::Wav, AudioSampleFormat::Float32, channels, 44100, &error)) << error;
        int64_t at = 0;
        for (size_t k = 0; at < src.frames(); ++k) {
            const int64_t n = std::min(pieces[k % 7], src.frames() - at);
            // The writer takes one pointer per channel, so the pointers are built anew for each
            // piece at the current frame.
            std::vector<const float*> from;
            for (const auto& ch : src.channels)
                from.push_back(ch.data() + at);
            ASSERT_TRUE(writer.write(from.data(), n, &error)) << error;
            at += n;
        }
        ASSERT_TRUE(writer.commit(&error)) << error;

        AudioFileReader reader;
        ASSERT_TRUE(reader.open(path, &error)) << error;
        AudioBuffer back;
        // The ten spare frames let the last read ask for more than the file holds. The loop below
        // ends only on a short read; with an exact fit it would reach a request for 0 frames, get
        // 0, and never stop.
        back.resize(channels, src.frames() + 10);
        at = 0;
        // Starting at the fourth size makes the reads fall at other places than the writes did.
        // After 99645 frames the last request is for 50366 and yields 50356, which ends the loop.
        for (size_t k = 3;; ++k) {
            std::vector<float*> to;
            for (auto& ch : back.channels)
                to.push_back(ch.data() + at);
            const int64_t want = std::min(pieces[k % 7], back.frames() - at);
            const int64_t got = reader.read(to.data(), want, &error);
            ASSERT_GE(got, 0) << error;
            at += got;
            if (got < want)
                break;
        }
        ASSERT_EQ(at, src.frames());
        // Past the end every read gives nothing.
        std::vector<float*> spare(size_t(channels), back.channels[0].data());
        EXPECT_EQ(reader.read(spare.data(), 5, &error), 0);
        for (int c = 0; c < channels; ++c)
            EXPECT_TRUE(std::equal(src.channels[c].begin(), src.channels[c].end(), back.channels[c].begin())) << c;
    }
}

// The chunk ids of a RIFF (little-endian sizes) or FORM (big-endian) file, in file order.
std::vector<std::string> chunkIds(const std::vector<unsigned char>& d)
{
    std::vector<std::string> ids;
    // The file header takes 12 bytes: an id, a size and the form type. A shorter file yields no
    // ids, and the check also keeps the four-byte comparison below within the data.
    if (d.size() < 12)
        return ids;
    const bool little = std::string(d.begin(), d.begin() + 4) == "RIFF";
    for (size_t i = 12; i + 8 <= d.size();) {
        uint32_t n = 0;
        for (int k = 0; k < 4; ++k)
            n |= uint32_t(d[i + 4 + size_t(k)]) << (little ? 8 * k : 24 - 8 * k);
        ids.emplace_back(d.begin() + long(i), d.begin() + long(i) + 4);
        // Chunks start at even offsets, but the pad byte is not part of the size: a chunk of 5
        // bytes takes 8 + 5 + 1 = 14.
        i += 8 + n + (n & 1);
    }
    return ids;
}

TEST(AudioFileIO, WavFilesBeyondFourGigabytesAreRF64WithoutATimeStamp)
{
    // The limit of a plain WAV or AIFF file: 4 GiB of header sizes, less the header's room.
    EXPECT_EQ(AudioFileWriter::maxFrames(AudioSampleFormat::Int16, 2), (int64_t(0xffffffff) - 4096) / 4);
    // The divisor is the size of a frame, 3 bytes for mono 24-bit and 8 for stereo float. The
    // division rounds down to whole frames: 4294963199 / 3 gives 1431654399.
    EXPECT_EQ(AudioFileWriter::maxFrames(AudioSampleFormat::Int24, 1), (int64_t(0xffffffff) - 4096) / 3);
    EXPECT_EQ(AudioFileWriter::maxFrames(AudioSampleFormat::Float32, 2), (int64_t(0xffffffff) - 4096) / 8);

    // A file expected past the limit is written as RF64 from its start (a few frames stand
    // in for the gigabytes); one expected within it stays a plain WAV file. libsndfile reads
    // both back, and the RF64 float file's PEAK chunk carries no time stamp.
    testsupport::TempDir dir(false);
    const AudioBuffer src = testBuffer(2, 1000, 44100);
    for (const AudioSampleFormat format : {AudioSampleFormat::Int16, AudioSampleFormat::Float32}) {
        const int64_t limit = AudioFileWriter::maxFrames(format, 2);
        // The limit itself must still give a plain file and one frame more must not, so both sides
        // of the boundary are tried.
        for (const int64_t expected : {limit, limit + 1}) {
            SCOPED_TRACE(::testing::PrintToString(expected) + " " + AudioFileIO::formatName(format));
            const std::string path = dir.file("big.wav");
            std::string error;
            AudioFileWriter writer;
            // The choice of RF64 rests on the expected count passed last, not on the frames that
            // follow: only 1000 are written in either case.
            ASSERT_TRUE(writer.open(path, AudioFileType::Wav, format, 2, 44100, &error, expected)) << error;
            EXPECT_EQ(writer.isRF64(), expected > limit);
            const float* from[2] = {src.channels[0].data(), src.channels[1].data()};
            ASSERT_TRUE(writer.write(from, src.frames(), &error)) << error;
            ASSERT_TRUE(writer.commit(&error)) << error;
            const std::vector<unsigned char> bytes = testsupport::readFile(path);
            ASSERT_GT(bytes.size(), 64u);
            EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), expected > limit ? "RF64" : "RIFF");
            AudioBuffer back;
            ASSERT_TRUE(AudioFileIO::read(path, back, &error)) << error;
            EXPECT_EQ(back.frames(), src.frames());
            bool peak = false;
            // This walk doesn't use chunkIds, which takes any id but RIFF as big-endian, whereas
            // RF64 sizes are little-endian. It asks for 16 bytes per chunk because the PEAK time
            // stamp lies at bytes 12 to 15, after the id, the size and a version.
            for (size_t i = 12; i + 16 <= bytes.size();) {
                const std::string id(bytes.begin() + long(i), bytes.begin() + long(i) + 4);
                // The walk has to end here: in an RF64 file the 32-bit size of the data chunk is
                // only a marker, and the real size is kept in another chunk.
                if (id == "data")
                    break;
                if (id == "PEAK") {
                    peak = true;
                    EXPECT_TRUE(std::all_of(bytes.begin() + long(i) + 12, bytes.begin() + long(i) + 16,
                                            [](unsigned char b) { return b == 0; }))
                        << "a time stamp in the PEAK chunk";
                }
                const uint32_t n = uint32_t(bytes[i + 4]) | uint32_t(bytes[i + 5]) << 8 |
                                   uint32_t(bytes[i + 6]) << 16 | uint32_t(bytes[i + 7]) << 24;
                i += 8 + n + (n & 1);
            }
            // The PEAK chunk is expected only in the float RF64 file. A plain float file has none,
            // and integer files have none in either form.
            EXPECT_EQ(peak, format == AudioSampleFormat::Float32 && expected > limit);
        }
    }
}

TEST(AudioFileIO, FloatFilesCarryNoTimeStampedPeakChunk)
{
    testsupport::TempDir dir(false);
    const AudioBuffer src = testBuffer(2, 3000, 44100);
    for (const FormatCase& fc : kFormats) {
        if (fc.format != AudioSampleFormat::Float32)
            continue;
        SCOPED_TRACE(fc.name);
        std::string error;
        ASSERT_TRUE(AudioFileIO::write(dir.file(fc.name), src, fc.type, fc.format, &error)) << error;
        const std::vector<std::string> ids = chunkIds(testsupport::readFile(dir.file(fc.name)));
        ASSERT_FALSE(ids.empty());
        EXPECT_EQ(std::count(ids.begin(), ids.end(), "PEAK"), 0) << ::testing::PrintToString(ids);
        // Finding the audio chunk exactly once shows that the walk got through the file properly,
        // so the count of 0 for PEAK above means something.
        EXPECT_EQ(std::count(ids.begin(), ids.end(), fc.type == AudioFileType::Wav ? "data" : "SSND"), 1);
    }
}

TEST(AudioFileIO, ReplacedFilesKeepTheirModeNewOnesFollowTheUmask)
{
    testsupport::TempDir dir(false);
    const AudioBuffer src = testBuffer(1, 100, 44100);
    // The umask belongs to the whole process and can only be read by setting it, so the old value
    // is kept here and put back at the end.
    const mode_t saved = umask(022);
    struct Case {
        mode_t umask;
        int existing;  // -1: no file there yet
        mode_t expected;
    } cases[] = {{022, -1, 0644}, {077, -1, 0600}, {022, 0600, 0600}, {077, 0664, 0664}, {022, 0640, 0640}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.umask) + " " + std::to_string(c.existing));
        const std::string path = dir.file("mode.wav");
        // All cases share one path, so the file of the case before has to go, or the -1 cases
        // would replace a file instead of making one.
        std::filesystem::remove(path);
        std::string error;
        if (c.existing >= 0) {
            ASSERT_TRUE(AudioFileIO::write(path, src, AudioFileType::Wav, AudioSampleFormat::Int16, &error)) << error;
            // Unlike the creation of a file, chmod is not cut down by the umask, so the mode is
            // exactly the one in the table.
            ASSERT_EQ(chmod(path.c_str(), mode_t(c.existing)), 0);
        }
        umask(c.umask);
        // The result is kept and asserted only after the umask is back, since a failed ASSERT
        // leaves the function at once.
        const bool written = AudioFileIO::write(path, src, AudioFileType::Wav, AudioSampleFormat::Int16, &error);
        umask(022);
        ASSERT_TRUE(written) << error;
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        // The mask drops the file type bits of st_mode and keeps the permissions with the set-id
        // and sticky bits.
        EXPECT_EQ(st.st_mode & 07777, c.expected);
    }
    umask(saved);
}

TEST(AudioFileIO, FailuresGiveTheSystemsReason)
{
    testsupport::TempDir dir(false);
    AudioBuffer b;
    std::string error;
    EXPECT_FALSE(AudioFileIO::read(dir.path(), b, &error));
    EXPECT_EQ(error, "cannot read " + dir.path() + ": Is a directory");
    EXPECT_FALSE(AudioFileIO::read(dir.file("none.wav"), b, &error));
    EXPECT_EQ(error, "cannot read " + dir.file("none.wav") + ": No such file or directory");

    // A write that runs into the file size limit fails with the system's words for it and
    // keeps the file that was there (in a child, which alone gets the limit).
    const std::string path = dir.file("big.wav");
    ASSERT_TRUE(AudioFileIO::write(path, testBuffer(1, 10, 44100), AudioFileType::Wav, AudioSampleFormat::Int16, &error));
    const auto before = testsupport::readFile(path);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        // By default this signal ends the process when the limit is hit. Ignored, it lets the
        // write call fail with an error that can be reported.
        signal(SIGXFSZ, SIG_IGN);
        // The limit is 64 KiB, while the file needs 100000 frames * 8 bytes = 800000 bytes, so the
        // write fails partway through.
        struct rlimit limit = {65536, 65536};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string why;
        const bool ok = AudioFileIO::write(path, testBuffer(2, 100000, 44100), AudioFileType::Wav,
                                           AudioSampleFormat::Float32, &why);
        if (write(fds[1], why.data(), why.size()) < 0)
            _exit(2);
        // The child must not return into the test and run the rest of it a second time. Status 0
        // means that the write failed as it should, 1 that it succeeded, 2 that the message could
        // not be sent.
        _exit(ok ? 1 : 0);
    }
    // The read loop below sees the end of the pipe only when every writing end is closed, the
    // parent's own included.
    close(fds[1]);
    std::string message;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal fails here too, because WIFEXITED is then false.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(message, "cannot write " + path + ": File too large");
    EXPECT_EQ(testsupport::readFile(path), before);
    EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"big.wav"});
}

TEST(AudioFileIO, TypeFollowsTheExtension)
{
    // Only the last extension of the last path component counts, in any case of letters:
    // dir.wav/file and a.wav.txt are unknown. The type in rows with known false is a filler and is
    // not compared.
    const struct {
        const char* path;
        bool known;
        AudioFileType type;
    } cases[] = {
        {"out.wav", true, AudioFileType::Wav},      {"dir.x/OUT.WAV", true, AudioFileType::Wav},
        {"a.aif", true, AudioFileType::Aiff},       {"a.AIFF", true, AudioFileType::Aiff},
        {"a.aifc", true, AudioFileType::Aiff},      {"a.mp3", false, AudioFileType::Wav},
        {"wav", false, AudioFileType::Wav},         {"dir.wav/file", false, AudioFileType::Wav},
        {"a.wav.txt", false, AudioFileType::Wav},
    };
    for (const auto& c : cases) {
        AudioFileType t = AudioFileType::Wav;
        EXPECT_EQ(AudioFileIO::typeForPath(c.path, &t), c.known) << c.path;
        if (c.known) {
            EXPECT_EQ(t, c.type) << c.path;
        }
    }
}

}  // namespace
