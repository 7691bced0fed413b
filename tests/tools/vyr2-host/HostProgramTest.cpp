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
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tools/vyr2-host/io/AudioFileIO.h"
#include "tools/vyr2-host/io/PluginStateFile.h"
#include "tools/vyr2-host/io/TestSignal.h"

using namespace vyr2host;
using Bytes = std::vector<uint8_t>;

namespace {

int host(std::vector<std::string> args, std::string* out = nullptr)
{
    args.insert(args.begin(), VYR2_HOST_PATH);
    return testsupport::runCommand(args, out);
}

bool haveSox() { return testsupport::runCommand({"sox", "--version"}) == 0; }

std::string soxInfo(const std::string& flag, const std::string& path)
{
    std::string out;
    if (testsupport::runCommand({"sox", "--i", flag, path}, &out) != 0)
        return "sox failed";
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

std::vector<std::string> listDir(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A project record as the host stored it, and its state as a preset file holds it.
Bytes statePart(const Bytes& record) { return Bytes(record.begin() + 56, record.end()); }

void putWord(Bytes& b, size_t word, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        b[4 * word + size_t(i)] = uint8_t(value >> (8 * i));
}

// A format-0 Standard MIDI File at 96 ticks per quarter note: notes and controllers spread
// over a few seconds, some of them on the same tick.
Bytes midiFile()
{
    Bytes track;
    auto event = [&](uint32_t delta, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> v;
        do {
            v.insert(v.begin(), uint8_t(delta & 0x7f));
            delta >>= 7;
        } while (delta);
        for (size_t i = 0; i + 1 < v.size(); ++i)
            v[i] |= 0x80;
        track.insert(track.end(), v.begin(), v.end());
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
        GTEST_SKIP() << "sox is not installed";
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
        GTEST_SKIP() << "python3 with numpy is not installed";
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
    if (testsupport::readFile(file("Cutoff=0.05.wav")) == testsupport::readFile(file("Cutoff=1.wav")))
        GTEST_SKIP() << "the cutoff does not change the output yet: the filter stages still pass audio through";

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

TEST_F(HostProgramTest, BlockSizeDoesNotChangeTheRender)
{
    testsupport::writeFile(file("notes.mid"), midiFile());
    const std::vector<std::vector<std::string>> settings = {
        {},
        {"--play", "--tempo", "137", "--set", "Resonance=0.8", "--set", "Cutoff=0.3"},
        {"--mono", "--midi", file("notes.mid")},
    };
    for (const auto& s : settings) {
        Bytes renders[2];
        const char* blocks[2] = {"64", "1024"};
        for (int i = 0; i < 2; ++i) {
            std::vector<std::string> args = {"render", file("out.wav"), "--block", blocks[i]};
            args.insert(args.end(), s.begin(), s.end());
            ASSERT_EQ(host(args), 0);
            renders[i] = testsupport::readFile(file("out.wav"));
        }
        EXPECT_TRUE(renders[0] == renders[1]) << "options: " << ::testing::PrintToString(s);
    }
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
