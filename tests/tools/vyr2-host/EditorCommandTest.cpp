// `vyr2-host editor` end to end: the editor opened through the real bundle in the host's
// window, gestures sent as the host's mouse events, the picture decoded by PIL and judged
// by numpy (EditorPicture.py), and the automation the host printed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tools/vyr2-host/HostTestSupport.h"

namespace {

using hosttest::host;


class EditorCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pictures are decoded into bitmap, frame and column: the host's editor loads
        // the coded test artwork.
        setenv("VYR2_RESOURCES", VYR2_CODED_RESOURCES, 1);
        python = testsupport::systemPython();
        if (python.empty())
            GTEST_FAIL() << "python3 with numpy is not installed (the test command installs it)";
        if (testsupport::runCommand({python, "-c", "import PIL"}) != 0)
            GTEST_FAIL() << "python3-pil is not installed (the test command installs it)";
    }

    // Runs the editor command into a new picture; its printed lines go to *out.
    std::string picture(std::vector<std::string> args, std::string* out = nullptr)
    {
        const std::string png = temp.file("shot" + std::to_string(count++) + ".png");
        args.insert(args.begin(), {"editor", "--png", png});
        std::string text;
        EXPECT_EQ(host(args, &text), 0) << text;
        if (out)
            *out = text;
        return png;
    }

    // Queues a judgement of a picture; judge() runs the queue in one python process.
    void expect(const std::string& check, const std::string& png, const std::vector<std::string>& args)
    {
        checks.insert(checks.end(), {check, png});
        checks.insert(checks.end(), args.begin(), args.end());
        checks.push_back("--");
    }
    void judge()
    {
        ASSERT_FALSE(checks.empty());
        checks.pop_back();
        checks.insert(checks.begin(), {python, script(), resources()});
        std::string out;
        EXPECT_EQ(testsupport::runCommand(checks, &out), 0) << out;
        checks.clear();
    }
    static std::string script()
    {
        const char* src = std::getenv("VYR2_SOURCE_DIR");
        return std::string(src ? src : ".") + "/tests/tools/vyr2-host/EditorPicture.py";
    }
    static std::string resources() { return VYR2_CODED_RESOURCES; }

    // The project state a render leaves with these parameters set (NAME=VALUE each).
    std::string savedState(const std::string& name, const std::vector<std::string>& settings)
    {
        const std::string state = temp.file(name);
        std::vector<std::string> args = {"render", temp.file("out.wav"), "--save-state", state};
        for (const std::string& s : settings)
            args.insert(args.end(), {"--set", s});
        std::string out;
        EXPECT_EQ(host(args, &out), 0) << out;
        return state;
    }

    testsupport::TempDir temp;
    std::string python;
    std::vector<std::string> checks;
    int count = 0;
};

// The instance's initial values (mix, volume, resonance, overdrive, cutoff).
const char* const kFresh[] = {"0.5198", "0.4745", "0.69", "0", "0"};

TEST_F(EditorCommand, EveryPageFreshAndWithValuesSet)
{
    for (int page = 0; page < 4; ++page) {
        const std::string png = picture({"--page", std::to_string(page)});
        expect("pages", png, {std::to_string(page), kFresh[0], kFresh[1], kFresh[2], kFresh[3], kFresh[4]});
    }
    const std::string set = picture({"--page", "1", "--set", "Cutoff=0.7", "--set", "Mix_Dry_Wet=0.3", "--set",
                                     "Volume=0.9", "--set", "Resonance=0.1", "--set", "Overdrive=0.33"});
    expect("pages", set, {"1", "0.3", "0.9", "0.1", "0.33", "0.7"});
    expect("drive-label", set, {"0", "0.33", "0.7"});
    judge();
}

TEST_F(EditorCommand, AfterAPresetLoad)
{
    // A state saved by a render with values set, restored as the insert's state.
    const std::string state = savedState("song.state", {"Cutoff=0.25", "Overdrive=0.8", "Volume=0.125"});
    const std::string png = picture({"--state", state, "--page", "2"});
    expect("pages", png, {"2", kFresh[0], "0.125", kFresh[2], "0.8", "0.25"});
    expect("drive-label", png, {"0", "0.8", "0.25"});
    judge();
}

// The EF and LFO pages, fresh, with values set and after a state load: curve frames,
// faders, the frequency-range picture, the source and trigger switches, the wave tile, the
// LFO's three modes with their rate displays (the mode button clicked), and the bars, which
// stay empty while no audio runs.
TEST_F(EditorCommand, EfAndLfoPages)
{
    expect("ef-page", picture({"--page", "0"}),
           {"attack=0.9990001", "release=0.9990001", "range=0", "gain=0.6599", "source=0"});
    expect("lfo-page", picture({"--page", "1"}), {"mode=1", "rate=0.3926", "wave=1", "sens=0.5298", "bars=1"});

    expect("ef-page",
           picture({"--page", "0", "--set", "EF_Attack=0.3005", "--set", "EF_Release=0.6205", "--set",
                    "EF_Freq_Range=0.4505", "--set", "EF_Gain=0.8", "--set", "EF_Source=1"}),
           {"attack=0.3005", "release=0.6205", "range=0.4505", "gain=0.8", "source=1"});
    const std::vector<std::string> lfo = {"--page", "1", "--set", "LFO_Rate=0.5", "--set", "LFO_Wave=0.3",
                                          "--set", "LFO_TrigSens=0.7", "--set", "LFO_TrigOnOff=1"};
    const std::vector<std::string> values = {"rate=0.5", "wave=0.3", "sens=0.7", "audioTrigger=1", "bars=1"};
    for (int clicks = 0; clicks < 3; ++clicks) {
        std::vector<std::string> args = lfo;
        for (int i = 0; i < clicks; ++i)
            args.insert(args.end(), {"--click", "377,372"});
        std::vector<std::string> judged = values;
        judged.push_back("mode=" + std::to_string((1 + clicks) % 3));
        expect("lfo-page", picture(args), judged);
    }

    const std::string state = temp.file("pages.state");
    std::string out;
    ASSERT_EQ(host({"render", temp.file("out.wav"), "--set", "EF_Attack=0.2005", "--set", "EF_Gain=0.25", "--set",
                    "LFO_Rate=0.75", "--set", "LFO_Wave=0.6", "--save-state", state},
                   &out),
              0)
        << out;
    expect("ef-page", picture({"--state", state, "--page", "0"}),
           {"attack=0.2005", "release=0.9990001", "range=0", "gain=0.25", "source=0"});
    expect("lfo-page", picture({"--state", state, "--page", "1"}),
           {"mode=1", "rate=0.75", "wave=0.6", "sens=0.5298", "bars=1"});
    judge();
}

TEST_F(EditorCommand, MenusOpenedByClicksShowTheChosenTypes)
{
    // The filter name opens the menu; a press at layer pixel 150,130 chooses type 16.
    expect("filter-menu", picture({"--click", "360,100", "--click", "404,242"}), {"16"});
    // The previous button wraps from 0 to 21, whose name the panel shows too (the last
    // frame of the name strip, beyond the display's frame count of 21).
    expect("filter-menu", picture({"--click", "321,100", "--click", "360,100"}), {"21"});
    expect("filter-name", picture({"--click", "321,100"}), {"21", "0"});
    // Next three times from 0 gives 3; the drive menu's row at layer y 150 is type 4 (1Bit),
    // whose label then shows.
    const std::string both = picture({"--set", "Overdrive=0.6", "--click", "397,100", "--click", "397,100", "--click",
                                      "397,100", "--click", "260,232", "--click", "240,167", "--click", "5,540"});
    expect("filter-name", both, {"3", "0"});
    expect("drive-label", both, {"4", "0.6", "0"});
    judge();
}

TEST_F(EditorCommand, RightClickOpensAPopupAndTheHostRecordsWhatTheEditorAutomates)
{
    // The band above the pop-up's knobs shows its background alone.
    expect("popup", picture({"--right-click", "255,95"}), {"MNU Mod BG 4 Sources Up.png", "154", "136", "352", "163"});
    // The next click closes the pop-up.
    std::string out;
    expect("no-popup",
           picture({"--drag", "460,320:460,280", "--click", "0,0", "--page", "2", "--click", "360,300",
                    "--right-click", "255,95", "--click", "100,500"},
                   &out),
           {});
    judge();
    // The resonance drag: touch, values, release; then the bypass switched on; the tab and
    // the vowel mode are not automated.
    const size_t touch = out.find("touch Resonance\n");
    const size_t release = out.find("release Resonance\n");
    ASSERT_NE(touch, std::string::npos) << out;
    ASSERT_NE(release, std::string::npos) << out;
    EXPECT_NE(out.find("automate Resonance", touch), std::string::npos);
    EXPECT_LT(out.find("automate Resonance", touch), release);
    EXPECT_NE(out.find("automate Bypass 0.5"), std::string::npos) << out;
    EXPECT_EQ(out.find("Vowel_Mode"), std::string::npos) << out;
    EXPECT_EQ(out.find("Modchoice"), std::string::npos) << out;
}

// The instance's step pattern as the window shows it: the default pattern.
const char* const kFreshSteps =
    "0.878504,0,0.561773,0.288572,0.953846,0.307692,0.695687,0,0.902756,0.430769,0.230769,0.861538,0.184285,0.723164,"
    "0.923077,0.450642";

// Park-Miller draws from the sequencer's seed 23281 (the first sixteen of a new instance),
// as 2^-31 fractions: what a press of the random switch writes into the steps.
std::string randomSteps()
{
    std::string out;
    int32_t seed = 23281;
    for (int i = 0; i < 16; ++i) {
        seed = int32_t(uint32_t(seed) * 16807u) % 2147483647;
        char text[32];
        std::snprintf(text, sizeof text, "%s%.9g", i ? "," : "", double(std::fabs(float(seed) * 4.65661287e-10f)));
        out += text;
    }
    return out;
}

// A click on the step editor: the step under x takes 1 - (y - 376) / 65.
std::string stepClick(int step, int y) { return std::to_string(233 + 16 * step + 8) + "," + std::to_string(y); }

// The SEQ and WBL pages with the host's audio running (--audio): the steps, the play
// position, the random lamps and the wobble ring come from the audio side.
TEST_F(EditorCommand, SeqPageStepsGlidesMarkerLampsAndSpeed)
{
    // Fresh: the pattern, no glides, forward from step 0, speed 0.6416.
    expect("seq", picture({"--audio", "--page", "2"}), {"0.6416", "0", "0", "0", kFreshSteps, "0000000000000000"});

    // Glides on steps 3 and 10, steps 0, 4 and 12 drawn, backward (the marker at step 15
    // while the transport stands), speed 0.3.
    const std::string set = picture({"--audio", "--page", "2", "--set", "Seq_Tempo=0.3", "--set", "Seq_Direction=0.4", "--click",
                                     "289,368", "--click", "401,368", "--click", stepClick(0, 376), "--click",
                                     stepClick(4, 390), "--click", stepClick(12, 430)});
    std::string steps = kFreshSteps;
    std::vector<std::string> values;
    for (size_t start = 0; start <= steps.size();) {
        const size_t end = std::min(steps.find(',', start), steps.size());
        values.push_back(steps.substr(start, end - start));
        start = end + 1;
    }
    char v4[32], v12[32];
    std::snprintf(v4, sizeof v4, "%.9g", double(1.0f - 14.0f / 65.0f));
    std::snprintf(v12, sizeof v12, "%.9g", double(1.0f - 54.0f / 65.0f));
    values[0] = "1";
    values[4] = v4;
    values[12] = v12;
    steps.clear();
    for (const std::string& v : values)
        steps += (steps.empty() ? "" : ",") + v;
    expect("seq", set, {"0.3", "1", "15", "0", steps, "0001000000100000"});

    // The random switch held: its lamp lit and sixteen random steps.
    expect("seq", picture({"--audio", "--page", "2", "--set", "Seq_Random=1", "--set", "Seq_Direction=0.6"}),
           {"0.6416", "2", "0", "1", randomSteps(), "0000000000000000"});
    judge();
}

TEST_F(EditorCommand, SeqPageAfterAStateLoad)
{
    // The random steps a render wrote travel in the state; the speed too.
    const std::string state = savedState("seq.state", {"Seq_Random=1", "Seq_Tempo=0.9"});
    expect("seq", picture({"--audio", "--state", state, "--set", "Seq_Random=0", "--page", "2"}),
           {"0.9", "0", "0", "0", randomSteps(), "0000000000000000"});
    judge();
}

TEST_F(EditorCommand, WblPageSelectorsKnobRingLabelAndPhase)
{
    const std::string fresh = "0.8,0.8,0.8,0.8,0.8,0.8,0.8,0.8,0.8,0.8,0.8,0.8";
    expect("wbl", picture({"--audio", "--page", "3"}), {"0.8", "0", "0.48", "0", fresh});
    // Wave selectors dragged by 0.005 a pixel: the third 80 pixels down (0.4), the seventh 40
    // up (held at 1.0), the twelfth 99 down (0.305).
    expect("wbl",
           picture({"--audio", "--page", "3", "--drag", "307,420:307,500", "--drag", "370,380:370,340", "--drag",
                    "406,460:406,559", "--set", "Wobble_Knob=0.6", "--set", "WBL_Phase=0.3"}),
           {"0.8", "0.6", "0.3", "0", "0.8,0.8,0.4,0.8,0.8,0.8,1,0.8,0.8,0.8,0.8,0.305"});
    // The random switch held: its lamp lit (and the waves its draws).
    expect("wbl", picture({"--audio", "--page", "3", "--set", "WBL_Random=1"}), {"0.8", "0", "0.48", "1", "-"});
    // The set-all selector moves every wave; the knob at its top.
    expect("wbl", picture({"--audio", "--page", "3", "--set", "WBL_Set_All=0.4", "--set", "Wobble_Knob=1"}),
           {"0.4", "1", "0.48", "0", "0.4,0.4,0.4,0.4,0.4,0.4,0.4,0.4,0.4,0.4,0.4,0.4"});
    // Dragging the phase fader to 56 / 88: the phase takes its hundredths, 0.63, and hands
    // them back to the fader.
    expect("wbl", picture({"--audio", "--page", "3", "--drag", "440,413:484,413"}), {"0.8", "0", "0.63", "0", fresh});
    judge();
}

TEST_F(EditorCommand, WblPageAfterAStateLoad)
{
    const std::string state = savedState("wbl.state", {"Wobble_Knob=0.25", "WBL_Set_All=0.1", "WBL_Phase=0.75"});
    // Set-all 0.1 is wave 1 (k / 15) for all twelve.
    const std::string waves = "0.0666667,0.0666667,0.0666667,0.0666667,0.0666667,0.0666667,0.0666667,0.0666667,"
                              "0.0666667,0.0666667,0.0666667,0.0666667";
    expect("wbl", picture({"--audio", "--state", state, "--page", "3"}), {"0.1", "0.25", "0.75", "0", waves});
    judge();
}

TEST_F(EditorCommand, StripStepsThroughTheGroupsOfThePageShown)
{
    // The SEQ strip opens on its vowel group (band 5); its list starts at entry 4, so next
    // gives the main group, previous from there the vowel group again.
    expect("strip", picture({"--page", "2"}), {"5", "345:0.5", "393:0.5"});
    expect("strip", picture({"--page", "2", "--set", "Cutoff_SEQ_Amt=0.8", "--click", "510,497"}),
           {"0", "249:0.8", "297:0.5", "345:0.5", "393:0.5", "441:0.5"});
    expect("strip", picture({"--page", "2", "--click", "510,497", "--click", "485,497"}), {"5", "345:0.5", "393:0.5"});
    // The WBL page's group is its own: two steps forward from the main group give LFO.
    expect("strip", picture({"--page", "2", "--click", "510,497", "--click", "405,349", "--click", "510,497",
                             "--click", "510,497"}),
           {"2", "321:0.5", "369:0.5", "416:0.5"});
    // After a state load the amounts travel; the list still starts at entry 4.
    const std::string state = savedState("strip.state", {"Vowel_B_SEQ_Amt=0.2"});
    expect("strip", picture({"--state", state, "--page", "2"}), {"5", "345:0.5", "393:0.2"});
    judge();
}

TEST_F(EditorCommand, BadInputFailsBeforeAnythingIsWritten)
{
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const std::string png = temp.file("never.png");
    const Case cases[] = {
        {{"editor"}, 2},
        {{"editor", "--png", png, "--click", "560,1"}, 2},
        {{"editor", "--png", png, "--click", "1"}, 2},
        {{"editor", "--png", png, "--drag", "1,1"}, 2},
        {{"editor", "--png", png, "--page", "4"}, 2},
        {{"editor", "--png", png, "--set", "NoSuchParameter=0.5"}, 1},
        {{"editor", "--png", temp.file("missing/never.png")}, 1},
        {{"editor", "--png", png, "--state", temp.file("missing.state")}, 1},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(host(c.args, &out), c.status) << c.args.back() << ": " << out;
        EXPECT_NE(access(png.c_str(), F_OK), 0) << c.args.back();
    }
}

}  // namespace
