// The host program end to end: vyr2-host run as a user runs it, loading the real bundle
// through dlopen. Its files are judged by sox and numpy; block sizes, state round trips and
// presets must not change a render; every bad input fails before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TestSupport.h"
#include "tests/tools/vyr2-host/HostTestSupport.h"
#include "tools/vyr2-host/io/AudioFileIO.h"
#include "tools/vyr2-host/io/PluginStateFile.h"
#include "tools/vyr2-host/io/TestSignal.h"

using namespace vyr2host;
using Bytes = std::vector<uint8_t>;

namespace {

using hosttest::haveSox;
using hosttest::host;
using hosttest::listDir;
using hosttest::soxInfo;

// Starts the host with standard output and error going to files; answers its process id.
pid_t startHost(std::vector<std::string> args, const std::string& outFile, const std::string& errFile)
{
    args.insert(args.begin(), VYR2_HOST_PATH);
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Runs the host to its end: its exit status (-1 when a signal ended it) and its standard error.
int hostWithErrors(const std::vector<std::string>& args, const std::string& folder, std::string* err)
{
    const pid_t pid = startHost(args, "/dev/null", folder + "/.stderr");
    int status = 0;
    waitpid(pid, &status, 0);
    const std::vector<unsigned char> text = testsupport::readFile(folder + "/.stderr");
    err->assign(text.begin(), text.end());
    std::filesystem::remove(folder + "/.stderr");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits at most `seconds` for a started host to end, then ends it; its exit status, -1 when
// a signal (or the test) ended it.
int waitForHost(pid_t pid, int seconds)
{
    int status = 0;
    for (int i = 0; i < seconds * 100; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// Runs the host with a fifo (made here) among its outputs and reads what it writes there
// meanwhile; answers the host's exit status.
int hostIntoFifo(const std::vector<std::string>& args, const std::string& fifo, const std::string& folder,
                 Bytes* got)
{
    got->clear();
    if (mkfifo(fifo.c_str(), 0600) != 0)
        return -2;
    // Open without a writer: reads answer "nothing yet" until the host opens it.
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    const pid_t pid = startHost(args, "/dev/null", folder + "/.stderr");
    int status = -1;
    bool ended = false;
    for (int i = 0; i < 6000; ++i) {
        pollfd p = {fd, POLLIN, 0};
        poll(&p, 1, 10);
        unsigned char buffer[65536];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            got->insert(got->end(), buffer, buffer + n);
            continue;
        }
        if (ended)
            break;
        if (n == 0)  // no writer yet, or no more: a poll answers at once then
            usleep(10000);
        int raw = 0;
        if (waitpid(pid, &raw, WNOHANG) == pid) {
            ended = true;
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        }
    }
    if (!ended)
        status = waitForHost(pid, 0);
    close(fd);
    std::filesystem::remove(folder + "/.stderr");
    return status;
}

mode_t fileMode(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A project record as the host stored it, and its state as a preset file holds it.
Bytes statePart(const Bytes& record) { return Bytes(record.begin() + 56, record.end()); }

void putWord(Bytes& b, size_t word, uint32_t value)
{
    if (b.size() < 4 * word + 4)
        throw std::out_of_range("putWord");
    for (int i = 0; i < 4; ++i)
        b[4 * word + size_t(i)] = uint8_t(value >> (8 * i));
}

// A format-0 Standard MIDI File at 96 ticks per quarter note: notes and controllers spread
// over a few seconds, some of them on the same tick.
Bytes midiFile()
{
    Bytes track;
    auto event = [&](uint32_t delta, std::vector<uint8_t> bytes) {
        uint8_t v[5];
        int n = 0;
        v[n++] = uint8_t(delta & 0x7f);
        while (delta >>= 7)
            v[n++] = uint8_t(0x80 | (delta & 0x7f));
        while (n > 0)
            track.push_back(v[--n]);
        track.insert(track.end(), bytes.begin(), bytes.end());
    };
    for (int i = 0; i < 16; ++i) {
        event(37, {0x90, uint8_t(36 + i), 100});
        event(0, {0xB0, 1, uint8_t(8 * i)});
        event(29, {0x80, uint8_t(36 + i), 0});
    }
    event(0, {0xFF, 0x2F, 0});
    Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'};
    const uint32_t n = uint32_t(track.size());
    for (int s = 24; s >= 0; s -= 8)
        file.push_back(uint8_t(n >> s));
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

class HostProgramTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::string file(const std::string& name) const { return dir.file(name); }
};

TEST_F(HostProgramTest, BuiltInSignalRendersToAFileSoxReads)
{
    if (!haveSox())
        GTEST_FAIL() << "sox is not installed (the test command installs it)";
    struct Case {
        std::vector<std::string> options;
        const char* channels;
    } cases[] = {{{}, "2"}, {{"--mono"}, "1"}, {{"--play", "--tempo", "137", "--block", "100"}, "2"}};
    for (const Case& c : cases) {
        const std::string out = file("out.wav");
        std::vector<std::string> args = {"render", out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ASSERT_EQ(host(args), 0) << c.channels;
        EXPECT_EQ(soxInfo("-c", out), c.channels);
        EXPECT_EQ(soxInfo("-r", out), "44100");
        EXPECT_EQ(soxInfo("-s", out), "352800");  // 8 s
        std::string stat;
        ASSERT_EQ(testsupport::runCommand({"sox", out, "-n", "stat"}, &stat), 0);
        AudioBuffer back;
        std::string error;
        ASSERT_TRUE(AudioFileIO::read(out, back, &error)) << error;
        bool finite = true, audible = false;
        for (const auto& ch : back.channels)
            for (float s : ch) {
                finite = finite && std::isfinite(s);
                audible = audible || std::fabs(s) > 0.01f;
            }
        EXPECT_TRUE(finite);
        EXPECT_TRUE(audible);
    }
}

TEST_F(HostProgramTest, InputFormatAndChannelsCarryOverToTheOutput)
{
    // A mono 16-bit AIFF through a stereo insert comes out as a stereo 16-bit file of the
    // same length and rate; a stereo float WAV through a mono insert as a mono float WAV.
    struct Case {
        const char* in;
        int channels;
        int rate;
        AudioFileType type;
        AudioSampleFormat format;
        bool mono;
        int outChannels;
    } cases[] = {{"in.aiff", 1, 48000, AudioFileType::Aiff, AudioSampleFormat::Int16, false, 2},
                 {"in.wav", 2, 22050, AudioFileType::Wav, AudioSampleFormat::Float32, true, 1}};
    for (const Case& c : cases) {
        AudioBuffer in;
        TestSignal::make(in, c.rate, 1.5, 120.0, c.channels);
        std::string error;
        ASSERT_TRUE(AudioFileIO::write(file(c.in), in, c.type, c.format, &error)) << error;
        const std::string out = file(std::string("out") + (c.type == AudioFileType::Aiff ? ".aif" : ".wav"));
        std::vector<std::string> args = {"render", file(c.in), out};
        if (c.mono)
            args.push_back("--mono");
        ASSERT_EQ(host(args), 0) << c.in;
        AudioBuffer back;
        AudioFileInfo info;
        ASSERT_TRUE(AudioFileIO::read(out, back, &error, &info)) << error;
        EXPECT_EQ(back.channelCount(), c.outChannels);
        EXPECT_EQ(back.sampleRate, c.rate);
        EXPECT_EQ(back.frames(), in.frames());
        EXPECT_EQ(info.type, c.type);
        EXPECT_EQ(info.format, c.format);
    }
}

TEST_F(HostProgramTest, LowCutoffRemovesHighFrequencies)
{
    const std::string python = testsupport::systemPython();
    if (python.empty())
        GTEST_FAIL() << "python3 with numpy is not installed (the test command installs it)";
    AudioBuffer in;
    TestSignal::make(in);
    std::string error;
    ASSERT_TRUE(AudioFileIO::write(file("in.wav"), in, AudioFileType::Wav, AudioSampleFormat::Float32, &error));

    // The filter type is no host control: a project state selects "Lp 24" (entry 14 of the
    // filter list, stored under save id 136); the mix is set fully wet.
    ASSERT_EQ(host({"render", file("in.wav"), file("plain.wav"), "--save-state", file("base.qlv2")}), 0);
    Bytes record = testsupport::readFile(file("base.qlv2"));
    auto word = [&](size_t i) {
        uint32_t w = 0;
        for (int k = 0; k < 4; ++k)
            w |= uint32_t(record[56 + 4 * i + size_t(k)]) << (8 * k);
        return int32_t(w);
    };
    bool found = false;
    for (size_t i = 9; 56 + 4 * (i + 2) < record.size() && word(i) != -1; i += 2 + size_t(word(i + 1)))
        if (word(i) == 136) {
            const float lp24 = 14.5f / 22.0f;
            uint32_t bits;
            std::memcpy(&bits, &lp24, sizeof bits);
            putWord(record, 14 + i + 2, bits);
            found = true;
        }
    ASSERT_TRUE(found);
    testsupport::writeFile(file("lp.qlv2"), record);
    for (const char* cutoff : {"Cutoff=0.05", "Cutoff=1"})
        ASSERT_EQ(host({"render", file("in.wav"), file(std::string(cutoff) + ".wav"), "--state", file("lp.qlv2"),
                        "--set", "Mix_Dry_Wet=1", "--set", cutoff}),
                  0);
    ASSERT_FALSE(testsupport::readFile(file("Cutoff=0.05.wav")) == testsupport::readFile(file("Cutoff=1.wav")))
        << "the cutoff does not change the output";

    // Energy above 3 kHz, output over input.
    const char* script = R"PY(
import sys
import numpy as np
def load(path):
    data = open(path, 'rb').read()
    i = 12
    while data[i:i+4] != b'data':
        i += 8 + int.from_bytes(data[i+4:i+8], 'little')
    n = int.from_bytes(data[i+4:i+8], 'little')
    return np.frombuffer(data[i+8:i+8+n], dtype='<f4').reshape(-1, 2).astype(np.float64)
def high(x):
    spectrum = np.abs(np.fft.rfft(x[:, 0] + x[:, 1])) ** 2
    freqs = np.fft.rfftfreq(len(x), 1.0 / 44100)
    return spectrum[freqs > 3000].sum()
x = load(sys.argv[1])
for path in sys.argv[2:]:
    y = load(path)
    assert np.all(np.isfinite(y))
    print(high(y) / high(x))
)PY";
    std::string out;
    ASSERT_EQ(testsupport::runCommand(
                  {python, "-c", script, file("in.wav"), file("Cutoff=0.05.wav"), file("Cutoff=1.wav")}, &out),
              0);
    double low = 1.0, open = 0.0;
    std::istringstream(out) >> low >> open;
    EXPECT_LT(low, 0.02) << "high band kept at a low cutoff: " << out;
    EXPECT_LT(low * 20.0, open) << "the open filter removes as much: " << out;
}

TEST_F(HostProgramTest, RendersAreTheSameBytesEveryTimeAndAtEveryBlockSize)
{
    // Without the transport the block size changes nothing, and two renders of the same
    // input give the same bytes, float files included. The render streams its input in
    // chunks of 16384 frames, and the file classes read and write 65536 stereo frames a
    // call: the float input crosses several chunks and two of those blocks, at block sizes
    // that divide it and block sizes that do not, with MIDI events cutting blocks short.
    testsupport::writeFile(file("notes.mid"), midiFile());
    AudioBuffer in;
    TestSignal::make(in, 44100, 1.6, 120.0, 2);
    std::string error;
    ASSERT_TRUE(AudioFileIO::write(file("in.wav"), in, AudioFileType::Wav, AudioSampleFormat::Float32, &error));
    const struct {
        std::vector<std::string> options;
        const char* output;
        std::vector<const char*> blocks;
    } cases[] = {
        {{}, "out.wav", {"64", "1024"}},
        {{"--play", "--tempo", "137", "--set", "Resonance=0.8", "--set", "Cutoff=0.3"}, "out.wav", {"64", "1024"}},
        {{"--mono", "--midi", file("notes.mid")}, "out.wav", {"64", "1024"}},
        {{file("in.wav"), "--set", "Resonance=0.9"}, "f.wav", {"1", "8192", "100"}},
        {{file("in.wav"), "--midi", file("notes.mid")}, "f.aif", {"8192", "8192", "333"}},
    };
    for (const auto& c : cases) {
        Bytes first;
        for (const char* block : c.blocks) {
            SCOPED_TRACE(::testing::PrintToString(c.options) + " block " + block);
            std::vector<std::string> args = {"render"};
            // An input file goes before the output.
            std::vector<std::string> options = c.options;
            if (!options.empty() && options[0] == file("in.wav")) {
                args.push_back(options[0]);
                options.erase(options.begin());
            }
            args.insert(args.end(), {file(c.output), "--block", block});
            args.insert(args.end(), options.begin(), options.end());
            ASSERT_EQ(host(args), 0);
            const Bytes render = testsupport::readFile(file(c.output));
            if (first.empty())
                first = render;
            EXPECT_TRUE(render == first);
        }
    }
}

TEST_F(HostProgramTest, RendersWithProgramChangesRepeatByteForByte)
{
    // The "Midi Programs" bank holds two programs of other cutoffs; program changes are
    // enabled in the preferences. The plug-in applies a program change on a worker thread
    // and is silent meanwhile: the render waits for it, so every run gives the same bytes,
    // at small blocks too.
    const std::string presets = file("presets/");
    testsupport::makeDirs(presets + "Midi Programs");
    for (const char* program : {"A", "B"}) {
        ASSERT_EQ(host({"render", file("x.wav"), "--set", std::string("Cutoff=") + (*program == 'A' ? "0.1" : "0.9"),
                        "--set", "Resonance=0.8", "--save-state", file("x.qlv2")}),
                  0);
        testsupport::writeFile(presets + "Midi Programs/" + program + ".vyr",
                               statePart(testsupport::readFile(file("x.qlv2"))));
    }
    auto preferences = [&](int ignore) {
        testsupport::writeFile(file("config/com.quarnelight.VYR2.prefs"),
                               "firstuse=1\nignorePrgChange=" + std::to_string(ignore) + "\npresetpath0=" + presets +
                                   "\n");
    };
    // Notes throughout, and a program change every fifth of a second.
    Bytes track;
    for (int i = 0; i < 8; ++i)
        track.insert(track.end(), {0, 0x90, uint8_t(40 + i), 100, 0, 0xC0, uint8_t(i % 2), 19, 0x80, uint8_t(40 + i), 0});
    track.insert(track.end(), {0, 0xFF, 0x2F, 0});
    Bytes midi = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, uint8_t(track.size())};
    midi.reserve(midi.size() + track.size());
    midi.insert(midi.end(), track.begin(), track.end());
    testsupport::writeFile(file("changes.mid"), midi);
    AudioBuffer in;
    TestSignal::make(in, 44100, 2.0, 120.0, 2);
    std::string error;
    ASSERT_TRUE(AudioFileIO::write(file("in.wav"), in, AudioFileType::Wav, AudioSampleFormat::Float32, &error));

    preferences(1);
    ASSERT_EQ(host({"render", file("in.wav"), file("ignored.wav"), "--midi", file("changes.mid"), "--block", "32"}), 0);
    preferences(0);
    Bytes first;
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(host({"render", file("in.wav"), file("out.wav"), "--midi", file("changes.mid"), "--block", "32"}), 0);
        const Bytes render = testsupport::readFile(file("out.wav"));
        if (run == 0)
            first = render;
        EXPECT_TRUE(render == first) << "a render with program changes differs from the first";
    }
    EXPECT_FALSE(first == testsupport::readFile(file("ignored.wav"))) << "the program changes did nothing";
}

TEST_F(HostProgramTest, ARenderStreamsInLittleMemory)
{
    // The render's peak memory, measured from outside (the child's largest resident size):
    // a 90-second input (16 MB of samples, 32 MB as floats) takes no more than the built-in
    // 8-second signal, and, where the build adds no sanitizer's shadow memory, under 20 MB.
    const uint32_t dataBytes = 44100u * 90u * 4u;
    Bytes header = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0,
                    0x44, 0xac, 0, 0, 0x10, 0xb1, 2, 0, 4, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
    putWord(header, 1, dataBytes + 36);
    putWord(header, 10, dataBytes);
    testsupport::writeFile(file("long.wav"), header);
    ASSERT_EQ(truncate(file("long.wav").c_str(), off_t(header.size()) + off_t(dataBytes)), 0);
    auto peakKilobytes = [&](const std::vector<std::string>& args) {
        const pid_t pid = startHost(args, "/dev/null", file("err.txt"));
        int status = 0;
        struct rusage usage = {};
        if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return long(-1);
        return long(usage.ru_maxrss);
    };
    const long shortRender = peakKilobytes({"render", file("short.wav")});
    const long longRender = peakKilobytes({"render", file("long.wav"), file("long-out.wav")});
    ASSERT_GT(shortRender, 0);
    ASSERT_GT(longRender, 0);
    EXPECT_LT(longRender, shortRender + 8 * 1024) << "the render's memory grows with the input's length";
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(longRender, 20 * 1024) << "kilobytes at the peak";
#endif
}

TEST_F(HostProgramTest, SavedStateAndPresetRestoreTheRender)
{
    const std::string state = file("state.qlv2");
    ASSERT_EQ(host({"render", file("a.wav"), "--set", "Volume=0.2", "--set", "Overdrive=0.9", "--set",
                    "Resonance=0.7", "--save-state", state}),
              0);
    ASSERT_EQ(host({"render", file("b.wav"), "--state", state}), 0);
    EXPECT_TRUE(testsupport::readFile(file("a.wav")) == testsupport::readFile(file("b.wav")));
    ASSERT_EQ(host({"render", file("plain.wav")}), 0);
    EXPECT_FALSE(testsupport::readFile(file("a.wav")) == testsupport::readFile(file("plain.wav")));

    // A preset file is the plug-in's state itself: the same settings, and its file name as
    // the program name; the project's program and bank stay.
    const Bytes record = testsupport::readFile(state);
    Bytes preset = statePart(record);
    putWord(preset, 2, 0x42F00000u);  // saved at another tempo: no matter
    testsupport::writeFile(file("Warm Bass.vyr"), preset);
    ASSERT_EQ(host({"render", file("c.wav"), "--preset", file("Warm Bass.vyr"), "--save-state", file("after.qlv2")}),
              0);
    EXPECT_TRUE(testsupport::readFile(file("a.wav")) == testsupport::readFile(file("c.wav")));
    PluginStateSummary before, after;
    std::string error;
    ASSERT_TRUE(PluginStateFile::check(statePart(record), &before, &error)) << error;
    ASSERT_TRUE(PluginStateFile::check(statePart(testsupport::readFile(file("after.qlv2"))), &after, &error))
        << error;
    EXPECT_EQ(after.programName, "Warm Bass");
    EXPECT_EQ(after.program, before.program);
    EXPECT_EQ(after.bank, before.bank);

    // The same preset with a description after its header (an older description layout
    // with a name, and the current one) loads the same.
    const std::vector<std::vector<uint32_t>> descriptions = {
        {11001, 4, 0x656d614e, 2, 0x00004d45, 0, 0, 0, 1, 0x00000041, 3},
        {11003, 2, 0x00004d45, 1, 0x00000041, 0, 0, 0, 5, 6, 0x6b6e7546, 0x00000079}};
    for (const auto& words : descriptions) {
        Bytes described(preset.begin(), preset.begin() + 20);
        for (uint32_t w : words)
            for (int i = 0; i < 4; ++i)
                described.push_back(uint8_t(w >> (8 * i)));
        described.insert(described.end(), preset.begin() + 20, preset.end());
        putWord(described, 0, uint32_t(described.size() / 4));
        putWord(described, 4, PluginStateFile::kDescriptionFormatId);
        putWord(described, 5 + words.size(), uint32_t(5 + words.size()));
        testsupport::writeFile(file("described.vyr"), described);
        ASSERT_EQ(host({"render", file("e.wav"), "--preset", file("described.vyr")}), 0);
        EXPECT_TRUE(testsupport::readFile(file("a.wav")) == testsupport::readFile(file("e.wav"))) << words[0];
    }

    // --set applies over a restored state.
    ASSERT_EQ(host({"render", file("d.wav"), "--state", state, "--set", "Volume=0.5"}), 0);
    EXPECT_FALSE(testsupport::readFile(file("a.wav")) == testsupport::readFile(file("d.wav")));
}

TEST_F(HostProgramTest, EveryTruncationOfAStateIsRefused)
{
    ASSERT_EQ(host({"render", file("a.wav"), "--save-state", file("s.qlv2")}), 0);
    const Bytes state = statePart(testsupport::readFile(file("s.qlv2")));
    PluginStateSummary summary;
    std::string error;
    ASSERT_TRUE(PluginStateFile::check(state, &summary, &error)) << error;
    EXPECT_EQ(summary.words * 4, state.size());
    EXPECT_EQ(summary.trailerVersion, 18);
    for (size_t words = 0; words < state.size() / 4; ++words) {
        const Bytes cut(state.begin(), state.begin() + long(4 * words));
        EXPECT_FALSE(PluginStateFile::check(cut, nullptr, &error)) << words << " words";
    }
}

TEST_F(HostProgramTest, BadInputFailsAndWritesNothing)
{
    // Material for the cases: a good state and preset to damage, a text file, a three-channel
    // file.
    ASSERT_EQ(host({"render", file("good.wav"), "--save-state", file("good.qlv2")}), 0);
    const Bytes record = testsupport::readFile(file("good.qlv2"));
    const Bytes preset = statePart(record);
    auto writePreset = [&](const std::string& name, Bytes b) { testsupport::writeFile(file(name), b); };
    writePreset("short.vyr", Bytes(preset.begin(), preset.begin() + 16));
    Bytes b = preset;
    putWord(b, 4, 0x12345678u);
    writePreset("foreign.vyr", b);
    b = preset;
    putWord(b, 1, 5);
    writePreset("newer.vyr", b);
    writePreset("truncated.vyr", Bytes(preset.begin(), preset.end() - 8));
    b = preset;
    putWord(b, 6, 2);  // plug-in version
    writePreset("version.vyr", b);
    b = preset;
    putWord(b, 10, 0);  // the first entry's length
    writePreset("entry.vyr", b);
    b = preset;
    putWord(b, 0, 3);
    writePreset("tiny.vyr", b);
    testsupport::writeFile(file("short.qlv2"), Bytes(record.begin(), record.begin() + 40));
    b = record;
    b.push_back(0);
    testsupport::writeFile(file("longer.qlv2"), b);
    b = record;
    std::memcpy(b.data() + 20, "xxxx", 4);
    testsupport::writeFile(file("otherchunk.qlv2"), b);
    b = record;
    putWord(b, 14 + 6, 9);  // the payload's plug-in version
    testsupport::writeFile(file("badpayload.qlv2"), b);
    testsupport::writeFile(file("text.wav"), std::string("this is no audio file\n"));
    AudioBuffer three;
    three.resize(3, 1000);
    std::string error;
    ASSERT_TRUE(AudioFileIO::write(file("three.wav"), three, AudioFileType::Wav, AudioSampleFormat::Int16, &error));
    testsupport::writeFile(file("bad.mid"), std::string("MThd\0\0\0\6", 8));
    std::filesystem::remove(file("good.wav"));
    const std::vector<std::string> material = listDir(dir.path());

    const std::vector<std::vector<std::string>> cases = {
        {file("missing.wav")},
        {file("text.wav")},
        {file("three.wav")},
        {"--set", "NoSuchParameter=0.5"},
        {"--set", "Cutoff=1.5"},
        {"--set", "Cutoff=-0.1"},
        {"--set", "Cutoff"},
        {"--preset", file("missing.vyr")},
        {"--preset", file("short.vyr")},
        {"--preset", file("foreign.vyr")},
        {"--preset", file("newer.vyr")},
        {"--preset", file("truncated.vyr")},
        {"--preset", file("version.vyr")},
        {"--preset", file("entry.vyr")},
        {"--preset", file("tiny.vyr")},
        {"--preset", file("text.wav")},
        {"--state", file("missing.qlv2")},
        {"--state", file("short.qlv2")},
        {"--state", file("longer.qlv2")},
        {"--state", file("otherchunk.qlv2")},
        {"--state", file("badpayload.qlv2")},
        {"--state", file("text.wav")},
        {"--midi", file("bad.mid")},
        {"--block", "0"},
        {"--bundle", file("missing.so")},
        {"--bundle", file("text.wav")},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"render"};
        // An input file comes first, the output and the state to save after it.
        const bool hasInput = c.size() == 1;
        if (hasInput)
            args.push_back(c[0]);
        args.push_back(file("out.wav"));
        args.push_back("--save-state");
        args.push_back(file("saved.qlv2"));
        if (!hasInput)
            args.insert(args.end(), c.begin(), c.end());
        EXPECT_NE(host(args), 0) << ::testing::PrintToString(c);
        EXPECT_EQ(listDir(dir.path()), material) << ::testing::PrintToString(c);
    }
    EXPECT_NE(host({"render", file("no-folder/out.wav")}), 0);
    EXPECT_EQ(listDir(dir.path()), material);
}

TEST_F(HostProgramTest, ASignalDuringARenderKeepsTheOldFilesAndLeavesNoTemporaryOne)
{
    // The input is a pipe that the test feeds one second of audio and then holds open, so
    // that the render is surely under way (its temporary output exists) and then waits for
    // input when the signal comes: every signal that ends the program ends it there too.
    for (const int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ, SIGALRM, SIGUSR1, SIGUSR2}) {
        SCOPED_TRACE(strsignal(sig));
        testsupport::TempDir work(false);
        const std::string in = work.file("in.wav"), out = work.file("out.wav"), state = work.file("s.qlv2");
        testsupport::writeFile(out, std::string("the old render"));
        testsupport::writeFile(state, std::string("the old state"));
        ASSERT_EQ(chmod(out.c_str(), 0600), 0);
        ASSERT_EQ(mkfifo(in.c_str(), 0600), 0);
        const pid_t pid = startHost({"render", in, out, "--save-state", state}, "/dev/null", work.file("err.txt"));
        ASSERT_GT(pid, 0);
        // Opened without waiting, so that a host that never reads cannot hang the test; a
        // host that ends early must not end the test through SIGPIPE either.
        int fifo = -1;
        for (int i = 0; i < 3000 && fifo < 0; ++i)
            if ((fifo = open(in.c_str(), O_WRONLY | O_NONBLOCK)) < 0)
                usleep(10000);
        ASSERT_GE(fifo, 0) << "the host did not open its input";
        fcntl(fifo, F_SETFL, fcntl(fifo, F_GETFL) & ~O_NONBLOCK);
        const sighandler_t oldPipe = signal(SIGPIPE, SIG_IGN);
        // A 16-bit stereo WAV header that promises far more than comes, then one second.
        Bytes wav = {'R', 'I', 'F', 'F', 0xf0, 0xff, 0xff, 0x7f, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                     1, 0, 2, 0, 0x44, 0xac, 0, 0, 0x10, 0xb1, 2, 0, 4, 0, 16, 0, 'd', 'a', 't', 'a', 0xc0, 0xff,
                     0xff, 0x7f};
        wav.resize(wav.size() + 44100 * 4);
        ASSERT_EQ(write(fifo, wav.data(), wav.size()), ssize_t(wav.size()));
        bool started = false;
        for (int i = 0; i < 3000 && !started; ++i) {
            for (const auto& name : listDir(work.path()))
                started = started || name.rfind(".vyr2-", 0) == 0;
            if (!started)
                usleep(10000);
        }
        EXPECT_TRUE(started);
        kill(pid, sig);
        // The pipe stays open: a host that waits on in its read never ends by itself.
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 3000 && !ended; ++i)
            if (!(ended = waitpid(pid, &status, WNOHANG) == pid))
                usleep(10000);
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        close(fifo);
        signal(SIGPIPE, oldPipe);
        ASSERT_TRUE(ended) << "the host went on waiting for its input";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
        const Bytes err = testsupport::readFile(work.file("err.txt"));
        EXPECT_NE(std::string(err.begin(), err.end()).find("interrupted"), std::string::npos);
        EXPECT_EQ(listDir(work.path()), (std::vector<std::string>{"err.txt", "in.wav", "out.wav", "s.qlv2"}));
        const Bytes kept = testsupport::readFile(out);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "the old render");
        EXPECT_EQ(fileMode(out), 0600u);
    }
}

TEST_F(HostProgramTest, OutputsThatAreNoRegularFileAreWrittenIntoNotReplaced)
{
    // A fifo as the render's output, its state's, and the editor's picture: each stays a
    // fifo and receives the bytes a regular file would hold; the temporary file, in the
    // temporary folder, is gone afterwards.
    const std::string tmp = file("tmp");
    testsupport::makeDirs(tmp);
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string savedTmp = oldTmp ? oldTmp : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    ASSERT_EQ(host({"render", file("plain.wav"), "--set", "Cutoff=0.3", "--save-state", file("plain.qlv2")}), 0);
    ASSERT_EQ(host({"editor", "--png", file("plain.png")}), 0);
    const struct {
        std::vector<std::string> args;
        const char* regular;
    } cases[] = {
        {{"render", file("fifo.wav"), "--set", "Cutoff=0.3"}, "plain.wav"},
        {{"render", file("out.wav"), "--set", "Cutoff=0.3", "--save-state", file("fifo.wav")}, "plain.qlv2"},
        {{"editor", "--png", file("fifo.wav")}, "plain.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Bytes got;
        EXPECT_EQ(hostIntoFifo(c.args, file("fifo.wav"), dir.path(), &got), 0);
        struct stat st;
        ASSERT_EQ(lstat(file("fifo.wav").c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the fifo was replaced";
        EXPECT_TRUE(got == testsupport::readFile(file(c.regular))) << got.size() << " bytes";
        EXPECT_TRUE(listDir(tmp).empty());
        std::filesystem::remove(file("fifo.wav"));
    }
    if (oldTmp)
        setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST_F(HostProgramTest, OutputNamesUpToTheFoldersLimitAreWritten)
{
    // Names of 245 to 255 bytes, the longest a folder takes: the temporary file beside
    // them needs a name of its own that fits.
    for (const size_t length : {245u, 255u}) {
        SCOPED_TRACE(length);
        const std::string out = file(std::string(length - 4, 'o') + ".wav");
        const std::string state = file(std::string(length, 's'));
        const std::string png = file(std::string(length - 4, 'p') + ".png");
        ASSERT_EQ(host({"render", out, "--save-state", state}), 0);
        ASSERT_EQ(host({"render", file("out.wav"), "--state", state}), 0);
        EXPECT_TRUE(testsupport::readFile(out) == testsupport::readFile(file("out.wav")));
        ASSERT_EQ(host({"editor", "--png", png}), 0);
        EXPECT_GT(testsupport::readFile(png).size(), 1000u);
    }
}

TEST_F(HostProgramTest, AnAiffOutputBeyondFourGigabytesIsRefusedBeforeTheRender)
{
    // A mono 8-bit input of 1.2 GB (sparse: no disk taken) renders to 16-bit stereo, 4.8 GB:
    // more than an AIFF file's sizes hold. The refusal comes at once and names the limit.
    const uint32_t dataBytes = 1200000000u;
    Bytes header = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                    0x44, 0xac, 0, 0, 0x44, 0xac, 0, 0, 1, 0, 8, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
    putWord(header, 1, dataBytes + 36);
    putWord(header, 10, dataBytes);
    testsupport::writeFile(file("huge.wav"), header);
    ASSERT_EQ(truncate(file("huge.wav").c_str(), off_t(header.size()) + off_t(dataBytes)), 0);
    const pid_t pid = startHost({"render", file("huge.wav"), file("out.aif")}, "/dev/null", file("err.txt"));
    EXPECT_EQ(waitForHost(pid, 60), 1) << "the render was not refused";
    const Bytes err = testsupport::readFile(file("err.txt"));
    EXPECT_NE(std::string(err.begin(), err.end()).find("do not fit an AIFF file"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(file("out.aif")));
}

TEST_F(HostProgramTest, AFailedPictureKeepsTheOlderOneAndSaysWhy)
{
    // The picture cannot be written whole (a file size limit, as a full disk would): the
    // older picture stays, nothing else is left, and the reason is given.
    testsupport::TempDir work(false);
    const std::string shot = work.file("shot.png"), errors = work.file("err.txt");
    testsupport::writeFile(shot, std::string("the old picture"));
    const pid_t pid = fork();
    if (pid == 0) {
        struct rlimit small = {100000, 100000};
        setrlimit(RLIMIT_FSIZE, &small);
        const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        execl(VYR2_HOST_PATH, VYR2_HOST_PATH, "editor", "--png", shot.c_str(), (char*)nullptr);
        _exit(127);
    }
    const int status = waitForHost(pid, 60);
    EXPECT_NE(status, 0);
    EXPECT_NE(status, -1) << "ended by the signal itself";
    const Bytes kept = testsupport::readFile(shot);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "the old picture");
    EXPECT_EQ(listDir(work.path()), (std::vector<std::string>{"err.txt", "shot.png"}));
    const Bytes err = testsupport::readFile(errors);
    EXPECT_NE(std::string(err.begin(), err.end()).find("shot.png was not written"), std::string::npos)
        << std::string(err.begin(), err.end());
}

TEST_F(HostProgramTest, ReplacedOutputsKeepTheirModeNewOnesFollowTheUmask)
{
    const mode_t saved = umask(027);
    ASSERT_EQ(host({"render", file("a.wav"), "--save-state", file("a.qlv2")}), 0);
    EXPECT_EQ(fileMode(file("a.wav")), 0640u);
    EXPECT_EQ(fileMode(file("a.qlv2")), 0640u);
    ASSERT_EQ(chmod(file("a.wav").c_str(), 0600), 0);
    ASSERT_EQ(chmod(file("a.qlv2").c_str(), 0604), 0);
    ASSERT_EQ(host({"render", file("a.wav"), "--save-state", file("a.qlv2"), "--set", "Volume=0.3"}), 0);
    EXPECT_EQ(fileMode(file("a.wav")), 0600u);
    EXPECT_EQ(fileMode(file("a.qlv2")), 0604u);
    umask(saved);
}

TEST_F(HostProgramTest, RefusalsSayWhyAndUsageErrorsExitWithTwo)
{
    testsupport::makeDirs(file("folder"));
    const std::string folder = file("folder");
    const std::vector<std::string> before = listDir(dir.path());
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"render", folder, file("o.wav")}, 1, "cannot read " + folder + ": Is a directory"},
        {{"render", file("o.wav"), "--preset", folder}, 1, "cannot read " + folder + ": Is a directory"},
        {{"render", file("o.wav"), "--state", folder}, 1, "cannot read " + folder + ": Is a directory"},
        {{"render", file("o.wav"), "--midi", folder}, 1, "cannot read " + folder + ": Is a directory"},
        {{"render", file("none.wav"), file("o.wav")}, 1, "cannot read " + file("none.wav") + ": No such file"},
        {{"render", file("none/o.wav")}, 1, "cannot write " + file("none/o.wav") + ": No such file or directory"},
        {{"render", file("o.wav"), "--save-state", file("folder/x/s.qlv2")}, 1,
         "cannot write " + file("folder/x/s.qlv2") + ": No such file or directory"},
        {{"render", file("o.wav"), "--tempo", "500"}, 2, "--tempo: 500 is outside 20..499.99"},
        {{"render", file("o.wav"), "--tempo", "19"}, 2, "--tempo: 19 is outside 20..499.99"},
        {{"render", file("o.wav"), "--block", "0"}, 2, "--block"},
        {{"render"}, 2, "render needs an output file"},
        {{"rendr"}, 2, "unknown command 'rendr'"},
        {{}, 2, "no command given"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_EQ(hostWithErrors(c.args, dir.path(), &err), c.status) << ::testing::PrintToString(c.args);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    EXPECT_EQ(listDir(dir.path()), before);
    std::string help;
    ASSERT_EQ(host({"render", "--help"}, &help), 0);
    EXPECT_NE(help.find("--save-state"), std::string::npos);
}

TEST_F(HostProgramTest, TheSampleFormatsTheReadmeListsAreRendered)
{
    // The README's list, and every entry of it rendered, with the output format it names;
    // compressed encodings are refused.
    const char* source = std::getenv("VYR2_SOURCE_DIR");
    std::string root = source ? source : __FILE__;
    if (!source)
        root.erase(root.rfind("/tests/"));
    const Bytes readme = testsupport::readFile(root + "/README.md");
    std::string text(readme.begin(), readme.end());
    for (size_t p; (p = text.find('\n')) != std::string::npos;)
        text[p] = ' ';
    EXPECT_NE(text.find("WAV or AIFF files of 8, 16, 24 or 32-bit integer or 32 or 64-bit float samples"),
              std::string::npos);
    const struct {
        std::vector<std::string> sox;
        AudioSampleFormat output;
    } accepted[] = {
        {{"-b", "8", "-e", "unsigned-integer"}, AudioSampleFormat::Int16},
        {{"-b", "16"}, AudioSampleFormat::Int16},
        {{"-b", "24"}, AudioSampleFormat::Int24},
        {{"-b", "32", "-e", "signed-integer"}, AudioSampleFormat::Float32},
        {{"-b", "32", "-e", "floating-point"}, AudioSampleFormat::Float32},
        {{"-b", "64", "-e", "floating-point"}, AudioSampleFormat::Float32},
    };
    for (const auto& c : accepted) {
        SCOPED_TRACE(::testing::PrintToString(c.sox));
        std::vector<std::string> cmd = {"sox", "-n", "-r", "22050", "-c", "2"};
        cmd.insert(cmd.end(), c.sox.begin(), c.sox.end());
        cmd.insert(cmd.end(), {file("in.wav"), "synth", "0.2", "sine", "440", "gain", "-6"});
        ASSERT_EQ(testsupport::runCommand(cmd), 0);
        ASSERT_EQ(host({"render", file("in.wav"), file("out.wav")}), 0);
        AudioBuffer back;
        AudioFileInfo info;
        std::string error;
        ASSERT_TRUE(AudioFileIO::read(file("out.wav"), back, &error, &info)) << error;
        EXPECT_EQ(info.format, c.output);
        EXPECT_EQ(back.frames(), 4410);
    }
    for (const char* encoding : {"u-law", "a-law", "ima-adpcm"}) {
        ASSERT_EQ(testsupport::runCommand({"sox", "-n", "-r", "22050", "-e", encoding, file("c.wav"), "synth", "0.1",
                                           "sine", "440"}),
                  0);
        std::string err;
        EXPECT_EQ(hostWithErrors({"render", file("c.wav"), file("o.wav")}, dir.path(), &err), 1) << encoding;
        EXPECT_NE(err.find("unsupported sample encoding"), std::string::npos) << err;
    }
}

TEST_F(HostProgramTest, ParamsListsTheParametersAndTheProgram)
{
    std::string out;
    ASSERT_EQ(host({"params"}, &out), 0);
    for (const char* expected : {"Cutoff", "Resonance", "Vowel_B_WBL_Amt", "50.00 %", "program 0"})
        EXPECT_NE(out.find(expected), std::string::npos) << expected;
    size_t lines = 0;
    for (size_t p = out.find("\n"); p != std::string::npos; p = out.find("\n", p + 1))
        ++lines;
    EXPECT_GE(lines, 86u);
    EXPECT_NE(host({"params", "extra"}), 0);
}

}  // namespace
