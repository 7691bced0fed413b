// The host program's command line: what a valid line yields, a clear message naming the
// argument for every bad one, and parameter names bound to the plug-in's indices.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tools/vyr2-host/io/CommandLine.h"

using namespace vyr2host;

namespace {

using Args = std::vector<std::string>;

// Values are given both as a separate argument and after an equals sign, with the options
// following the files.
TEST(CommandLine, FullRenderLine)
{
    CommandLineOptions o;
    std::string error;
    ASSERT_TRUE(CommandLine::parse({"render", "in.aif", "out.wav", "--preset", "p.vyr", "--set", "Cutoff=0.25",
                                    "--set=Resonance=1", "--tempo", "93.5", "--play", "--block=64", "--state",
                                    "s.bin", "--save-state", "t.bin", "--midi=m.mid", "--mono", "--set", "cutoff=0"},
                                   o, &error))
        << error;
    EXPECT_EQ(o.command, HostCommand::Render);
    EXPECT_EQ(o.inputPath, "in.aif");
    EXPECT_EQ(o.outputPath, "out.wav");
    EXPECT_EQ(o.presetPath, "p.vyr");
    EXPECT_EQ(o.statePath, "s.bin");
    EXPECT_EQ(o.saveStatePath, "t.bin");
    EXPECT_EQ(o.midiPath, "m.mid");
    // Repeated --set options are kept in the order given. Cutoff and cutoff stay two entries
    // because parsing doesn't match names; resolveSettings does that later against the plug-in's
    // list.
    ASSERT_EQ(o.settings.size(), 3u);
    EXPECT_EQ(o.settings[0].name, "Cutoff");
    EXPECT_EQ(o.settings[0].value, 0.25f);
    EXPECT_EQ(o.settings[1].name, "Resonance");
    EXPECT_EQ(o.settings[1].value, 1.0f);
    EXPECT_EQ(o.settings[2].name, "cutoff");
    EXPECT_EQ(o.settings[2].value, 0.0f);
    EXPECT_TRUE(o.tempoGiven);
    EXPECT_EQ(o.tempo, 93.5);
    EXPECT_TRUE(o.play);
    EXPECT_TRUE(o.mono);
    EXPECT_EQ(o.blockSize, 64);
}

// The option --set takes one value at a time, so in.wav after --set=Mix=1 and out.wav after --mono
// have to be taken as files, not as further values.
TEST(CommandLine, OptionsMayComeBeforeTheFiles)
{
    CommandLineOptions o;
    std::string error;
    ASSERT_TRUE(CommandLine::parse({"render", "--set", "Cutoff=0.5", "--set=Mix=1", "in.wav", "--mono", "out.wav"}, o,
                                   &error))
        << error;
    EXPECT_EQ(o.inputPath, "in.wav");
    EXPECT_EQ(o.outputPath, "out.wav");
    ASSERT_EQ(o.settings.size(), 2u);
    EXPECT_EQ(o.settings[1].name, "Mix");
    EXPECT_TRUE(o.mono);
}

TEST(CommandLine, ShortFormsAndDefaults)
{
    // A single path is the output and the input stays empty; with two, the input comes first.
    // After a bare -- a name starting with a dash is a file. Help wins over the unusable x.mp3 and
    // leaves both paths empty.
    const struct {
        Args args;
        HostCommand command;
        const char* in;
        const char* out;
    } cases[] = {
        {{"render", "out.wav"}, HostCommand::Render, "", "out.wav"},
        {{"render", "--", "-odd.aiff"}, HostCommand::Render, "", "-odd.aiff"},
        {{"render", "in.wav", "OUT.AIF"}, HostCommand::Render, "in.wav", "OUT.AIF"},
        {{"params"}, HostCommand::Params, "", ""},
        {{"help"}, HostCommand::Help, "", ""},
        {{"render", "x.mp3", "--help"}, HostCommand::Help, "", ""},
    };
    for (const auto& c : cases) {
        CommandLineOptions o;
        std::string error;
        ASSERT_TRUE(CommandLine::parse(c.args, o, &error)) << c.args[0] << ": " << error;
        EXPECT_EQ(o.command, c.command);
        EXPECT_EQ(o.inputPath, c.in);
        EXPECT_EQ(o.outputPath, c.out);
        EXPECT_FALSE(o.tempoGiven);
        EXPECT_FALSE(o.play);
        EXPECT_FALSE(o.mono);
        EXPECT_EQ(o.blockSize, 512);
        EXPECT_TRUE(o.settings.empty());
    }
    const char* argv[] = {"vyr2-host", "render", "o.wav", "--block", "8192"};
    CommandLineOptions o;
    // The argc and argv form skips the program's name in argv[0] and accepts a null error pointer.
    // The block size used is the largest allowed.
    ASSERT_TRUE(CommandLine::parse(5, argv, o, nullptr));
    EXPECT_EQ(o.blockSize, 8192);
}

TEST(CommandLine, BadLinesFailNamingTheProblem)
{
    // Each mention is a piece of text that the message has to contain: the faulty argument, the
    // allowed range or the option's name. Ranges are tried just outside their ends, such as 8193
    // for 1..8192 and 19.99 for 20..499.99. The value 1e400 is beyond a double, and the long block
    // number is beyond 64 bits.
    const struct {
        Args args;
        const char* mention;
    } cases[] = {
        {{}, "no command"},
        {{"rendr", "o.wav"}, "rendr"},
        {{"render"}, "output"},
        {{"render", "a.wav", "b.wav", "c.wav"}, "c.wav"},
        {{"render", "out.mp3"}, "out.mp3"},
        {{"render", "out"}, ".wav"},
        {{"render", "o.wav", "--frobnicate"}, "--frobnicate"},
        {{"render", "o.wav", "-x"}, "-x"},
        {{"render", "o.wav", "--preset"}, "--preset"},
        {{"render", "o.wav", "--preset="}, "--preset"},
        {{"render", "o.wav", "--preset", "a", "--preset", "b"}, "--preset: At Most 1"},
        {{"render", "o.wav", "--play", "--play"}, "--play: At Most 1"},
        {{"render", "o.wav", "--mono=yes"}, "mono"},
        {{"render", "o.wav", "--bundle", "a", "--bundle", "b"}, "--bundle: At Most 1"},
        {{"render", "o.wav", "--bundle="}, "--bundle"},
        {{"help", "frob"}, "frob"},
        {{"render", "o.wav", "--set", "Cutoff"}, "NAME=VALUE"},
        {{"render", "o.wav", "--set", "=0.5"}, "NAME=VALUE"},
        {{"render", "o.wav", "--set", "Cutoff=1.01"}, "0..1"},
        {{"render", "o.wav", "--set", "Cutoff=-0.1"}, "0..1"},
        {{"render", "o.wav", "--set", "Cutoff=half"}, "half"},
        {{"render", "o.wav", "--set", "Cutoff="}, "not a number"},
        {{"render", "o.wav", "--set", "Cutoff=0.5x"}, "0.5x"},
        {{"render", "o.wav", "--set", "Cutoff= 0.5"}, "not a number"},
        {{"render", "o.wav", "--set", "Cutoff=nan"}, "nan"},
        {{"render", "o.wav", "--set", "Cutoff=inf"}, "inf"},
        {{"render", "o.wav", "--tempo", "fast"}, "fast"},
        {{"render", "o.wav", "--tempo", "0"}, "20..499.99"},
        {{"render", "o.wav", "--tempo", "19.99"}, "20..499.99"},
        {{"render", "o.wav", "--tempo", "500"}, "20..499.99"},
        {{"render", "o.wav", "--tempo", "999"}, "20..499.99"},
        {{"render", "o.wav", "--tempo", "nan"}, "nan"},
        {{"render", "o.wav", "--tempo", "1e400"}, "1e400"},
        {{"render", "o.wav", "--tempo", "120", "--tempo", "130"}, "--tempo: At Most 1"},
        {{"render", "o.wav", "--block", "0"}, "1..8192"},
        {{"render", "o.wav", "--block", "8193"}, "1..8192"},
        {{"render", "o.wav", "--block", "64.5"}, "64.5"},
        {{"render", "o.wav", "--block", "99999999999999999999"}, "whole number"},
        {{"render", "o.wav", "--block", " 64"}, "whole number"},
        {{"render", "same.wav", "same.wav"}, "input"},
        {{"render", "in.wav", "o.wav", "--save-state", "o.wav"}, "output"},
        {{"render", "in.wav", "o.wav", "--save-state", "in.wav"}, "input"},
        {{"params", "--mono"}, "--mono"},
        {{"params", "extra"}, "extra"},
    };
    for (const auto& c : cases) {
        CommandLineOptions o;
        std::string error;
        std::string line;
        for (const auto& a : c.args)
            line += a + " ";
        EXPECT_FALSE(CommandLine::parse(c.args, o, &error)) << line;
        EXPECT_NE(error.find(c.mention), std::string::npos) << line << "-> " << error;
    }
}

// Both ends of the range are accepted, which completes the refusals of 19.99 and 500 above.
TEST(CommandLine, TempoLimitsAreThoseThePluginFollows)
{
    for (const char* tempo : {"20", "120", "499.99"}) {
        CommandLineOptions o;
        std::string error;
        ASSERT_TRUE(CommandLine::parse({"render", "o.wav", "--tempo", tempo}, o, &error)) << error;
        // Exact equality needs the value kept as a double throughout: 499.99 passed through a
        // float would come back different.
        EXPECT_EQ(o.tempo, std::stod(tempo));
        EXPECT_TRUE(o.tempoGiven);
    }
}

TEST(CommandLine, OutputsThatAreAFileTheRenderReadsAreRefusedUnderAnyName)
{
    // Each file the render reads, reached from an output under another spelling, a symbolic
    // link and a hard link: refused by file identity, naming the file.
    testsupport::TempDir dir;
    // The files have to exist, because links can be recognised as the same file only by asking the
    // file system.
    for (const char* name : {"in.wav", "p.vyr", "s.qlv2", "m.mid"})
        testsupport::writeFile(dir.file(name), std::string("x"));
    const struct {
        const char* option;  // nullptr: the input file
        const char* file;
        const char* mention;
    } reads[] = {{nullptr, "in.wav", "input file"},
                 {"--preset", "p.vyr", "--preset file"},
                 {"--state", "s.qlv2", "--state file"},
                 {"--midi", "m.mid", "--midi file"}};
    for (const auto& r : reads) {
        const std::string target = dir.file(r.file);
        // The first alias is only another spelling of the path and needs nothing made; the other
        // two are created below as a symbolic and a hard link.
        const std::string aliases[] = {dir.path() + "/./" + r.file, dir.file("link-" + std::string(r.file)),
                                       dir.file("hard-" + std::string(r.file))};
        std::filesystem::create_symlink(target, aliases[1]);
        std::filesystem::create_hard_link(target, aliases[2]);
        for (const std::string& alias : aliases) {
            for (const bool asState : {true, false}) {
                SCOPED_TRACE(alias + (asState ? " as --save-state" : " as output"));
                // In the rows with an option, the input is the plain in.wav, so the only clash is
                // the one with that option's file. In the first row the target is the input
                // itself.
                Args args = {"render", r.option ? dir.file("in.wav") : target};
                // An output has to end in .wav, or p.vyr would be refused for its extension before
                // the clash is noticed. So a symbolic link with that ending, leading straight to
                // the target, stands in as the output.
                const std::string wav = asState ? dir.file("o.wav") : alias + ".wav";
                if (!asState)
                    std::filesystem::create_symlink(target, wav);
                args.push_back(wav);
                if (r.option)
                    args.insert(args.end(), {r.option, target});
                if (asState)
                    args.insert(args.end(), {"--save-state", alias});
                CommandLineOptions o;
                std::string error;
                EXPECT_FALSE(CommandLine::parse(args, o, &error));
                EXPECT_NE(error.find(r.mention), std::string::npos) << error;
                EXPECT_NE(error.find(asState ? "--save-state" : "output"), std::string::npos) << error;
                // This removes the link and not the file it leads to, which later rounds still
                // read.
                if (!asState)
                    std::filesystem::remove(wav);
            }
        }
    }
    CommandLineOptions o;
    std::string error;
    // The counterpart of the refusals: with every file distinct the line is accepted, although
    // out.wav and new.qlv2 don't exist yet.
    EXPECT_TRUE(CommandLine::parse({"render", dir.file("in.wav"), dir.file("out.wav"), "--preset", dir.file("p.vyr"),
                                    "--state", dir.file("s.qlv2"), "--midi", dir.file("m.mid"), "--save-state",
                                    dir.file("new.qlv2")},
                                   o, &error))
        << error;
    // Neither o.wav nor the folder x exists, so file identity can't help here. The clash is found
    // from the paths alone, as x/../o.wav reduces to o.wav.
    EXPECT_FALSE(CommandLine::parse({"render", dir.file("o.wav"), "--save-state", dir.path() + "/x/../o.wav"}, o,
                                    &error));
    EXPECT_NE(error.find("--save-state names the output file"), std::string::npos) << error;
}

TEST(CommandLine, HelpForEachCommandAndTheBundleAnywhere)
{
    // The text in leavesOut must be absent, which tells the help of one command from the general
    // one: --tempo belongs to render and has no place in the help for params. A null pointer means
    // nothing is checked for absence.
    const struct {
        Args args;
        const char* shows;
        const char* leavesOut;
    } helps[] = {
        {{"help"}, "--save-state", nullptr},
        {{"--help"}, "--save-state", nullptr},
        {{"help", "render"}, "Usage: vyr2-host render", "Subcommands"},
        {{"render", "--help"}, "Usage: vyr2-host render", "Subcommands"},
        {{"params", "-h"}, "Usage: vyr2-host params", "--tempo"},
        {{"help", "params"}, "Usage: vyr2-host params", "--tempo"},
    };
    for (const auto& h : helps) {
        CommandLineOptions o;
        std::string error;
        // Asking for help counts as a successful parse; the text comes back in helpText for the
        // caller to show.
        ASSERT_TRUE(CommandLine::parse(h.args, o, &error)) << error;
        EXPECT_EQ(o.command, HostCommand::Help);
        EXPECT_NE(o.helpText.find(h.shows), std::string::npos) << o.helpText;
        if (h.leavesOut) {
            EXPECT_EQ(o.helpText.find(h.leavesOut), std::string::npos) << o.helpText;
        }
    }
    // The bundle is accepted before the command as well as after it, for params and render alike.
    for (const Args& args : {Args{"--bundle", "b.so", "params"}, Args{"params", "--bundle=b.so"},
                             Args{"render", "o.wav", "--bundle", "b.so"}}) {
        CommandLineOptions o;
        std::string error;
        ASSERT_TRUE(CommandLine::parse(args, o, &error)) << error;
        EXPECT_EQ(o.bundlePath, "b.so");
    }
}

TEST(CommandLine, SettingsResolveAgainstThePluginNames)
{
    // Mix and MIX differ only in case, so a setting for either can be resolved only by its exact
    // spelling.
    const std::vector<std::string> names = {"Cutoff", "Resonance", "SEQ_Tempo_EF_Amt_", "Mix", "MIX"};
    std::vector<ResolvedSetting> out;
    std::string error;
    ASSERT_TRUE(CommandLine::resolveSettings(
        {{"Resonance", 0.5f}, {"cutoff", 0.1f}, {"seq_tempo_ef_amt_", 1.0f}, {"MIX", 0.0f}, {"Mix", 0.3f}}, names, out,
        &error))
        << error;
    ASSERT_EQ(out.size(), 5u);
    // Results follow the order of the settings, not of the names. An exact match comes first, so
    // MIX gives 4 and Mix gives 3; cutoff has no exact match and finds Cutoff at 0 regardless of
    // case.
    const int indices[] = {1, 0, 2, 4, 3};
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i].index, indices[i]) << i;
    EXPECT_EQ(out[0].value, 0.5f);
    EXPECT_EQ(out[4].value, 0.3f);

    // One unknown name fails the whole call, even though Cutoff before it is known, and the
    // message quotes the name at fault.
    EXPECT_FALSE(CommandLine::resolveSettings({{"Cutoff", 0.1f}, {"Cutof", 0.2f}}, names, out, &error));
    EXPECT_NE(error.find("'Cutof'"), std::string::npos) << error;
    // The spelling mix matches both 3 and 4 when case is ignored and neither exactly, so it is
    // refused rather than given to the first.
    EXPECT_FALSE(CommandLine::resolveSettings({{"mix", 0.2f}}, names, out, &error));
    EXPECT_NE(error.find("ambiguous"), std::string::npos) << error;
}

TEST(CommandLine, UsageNamesEveryOption)
{
    const std::string u = CommandLine::usage();
    for (const char* opt : {"render", "params", "help", "--bundle", "--preset", "--set", "--tempo", "--play", "--block", "--state",
                            "--save-state", "--midi", "--mono"})
        EXPECT_NE(u.find(opt), std::string::npos) << opt;
}

}  // namespace
