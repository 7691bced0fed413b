// `vyr2-host editor`'s double clicks, wheel steps, keys and held modifier keys: how the
// command line reads them and refuses bad ones, and that each reaches the editor through
// the real bundle (the automation the host printed, or the picture).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tools/vyr2-host/io/CommandLine.h"

using namespace vyr2host;

namespace {

using Args = std::vector<std::string>;

TEST(EditorGestures, CommandLineKeepsTheirOrderAndTheModifiersHeld)
{
    // --hold stays in force for the gestures after it until the next --hold, while modifiers
    // written in front of a key belong to that key alone. So the double click, read before the
    // first --hold, has none, and the wheel and F2 both carry shift and command.
    CommandLineOptions o;
    std::string error;
    ASSERT_TRUE(CommandLine::parse(Args{"editor", "--png", "a.png", "--double-click", "10,20", "--hold", "shift+command",
                                        "--wheel", "30,40:-3", "--key", "F2", "--hold", "none", "--key",
                                        "control+option+left", "--click=5,6"},
                                   o, &error))
        << error;
    // Seven options give five gestures: the two --hold options change the state but add no entry
    // of their own.
    ASSERT_EQ(o.gestures.size(), 5u);
    const EditorGesture& d = o.gestures[0];
    EXPECT_EQ(d.kind, EditorGesture::DoubleClick);
    EXPECT_EQ(d.x1, 10);
    EXPECT_EQ(d.y1, 20);
    EXPECT_EQ(d.modifiers, 0u);
    const EditorGesture& w = o.gestures[1];
    EXPECT_EQ(w.kind, EditorGesture::Wheel);
    EXPECT_EQ(w.x1, 30);
    EXPECT_EQ(w.y1, 40);
    EXPECT_EQ(w.steps, -3);
    EXPECT_EQ(w.modifiers, uint32_t(EditorGesture::kShift | EditorGesture::kCommand));
    const EditorGesture& f2 = o.gestures[2];
    EXPECT_EQ(f2.kind, EditorGesture::Key);
    EXPECT_EQ(f2.keyCode, 0x78u);
    EXPECT_EQ(f2.modifiers, uint32_t(EditorGesture::kShift | EditorGesture::kCommand));
    const EditorGesture& left = o.gestures[3];
    // A named key is told by its key code with character 0; a plain character such as z below is
    // the reverse, with key code 0.
    EXPECT_EQ(left.keyCode, 0x7bu);
    EXPECT_EQ(left.character, 0u);
    EXPECT_EQ(left.modifiers, uint32_t(EditorGesture::kControl | EditorGesture::kOption));
    EXPECT_EQ(o.gestures[4].kind, EditorGesture::Click);
    // The control and option of the key before have not leaked into this click, and "none" has
    // cleared the earlier hold.
    EXPECT_EQ(o.gestures[4].modifiers, 0u);

    // The same options object is parsed into again, and the count of 2 shows that the earlier five
    // gestures are dropped. In "shift++" the first plus separates and the second is the key
    // itself.
    ASSERT_TRUE(CommandLine::parse(Args{"editor", "--png", "a.png", "--key", "z", "--key", "shift++"}, o, &error));
    ASSERT_EQ(o.gestures.size(), 2u);
    EXPECT_EQ(o.gestures[0].character, uint32_t('z'));
    EXPECT_EQ(o.gestures[0].keyCode, 0u);
    EXPECT_EQ(o.gestures[1].character, uint32_t('+'));
    EXPECT_EQ(o.gestures[1].modifiers, uint32_t(EditorGesture::kShift));
}

TEST(EditorGestures, BadCoordinatesStepsKeysAndModifiersAreRefused)
{
    // Each row is one option and its value, and the loop prints the value as args[1], so a row
    // needs both. The text is only a part of the expected message.
    const struct {
        Args args;
        const char* says;
    } bad[] = {
        {{"--double-click", "560,0"}, "outside the editor"},
        {{"--double-click", "3"}, "X,Y"},
        {{"--wheel", "-1,5:2"}, "outside the editor"},
        {{"--wheel", "5,5"}, "X,Y:STEPS"},
        {{"--wheel", "5,5:0"}, "step count"},
        {{"--wheel", "5,5:x"}, "step count"},
        {{"--wheel", "5,5:1001"}, "step count"},
        {{"--key", "ctrl+x"}, "is not a key"},
        {{"--key", "F13"}, "is not a key"},
        {{"--key", "shift+"}, "is not a key"},
        {{"--hold", "meta"}, "modifier keys"},
        {{"--hold", "shift+"}, "modifier keys"},
    };
    // The rest of the command line is valid, so the refusal can come only from the row's option.
    // The options and error are new for each row, so that no earlier message can satisfy the
    // search.
    for (const auto& b : bad) {
        Args args = {"editor", "--png", "a.png"};
        args.insert(args.end(), b.args.begin(), b.args.end());
        CommandLineOptions o;
        std::string error;
        EXPECT_FALSE(CommandLine::parse(args, o, &error)) << b.args[1];
        EXPECT_NE(error.find(b.says), std::string::npos) << error;
    }
    CommandLineOptions o;
    std::string error;
    // Help parses successfully without the --png that an editor run needs.
    ASSERT_TRUE(CommandLine::parse(Args{"editor", "--help"}, o, &error)) << error;
    for (const char* option : {"--double-click X,Y", "--wheel X,Y:STEPS", "--key KEY", "--hold KEYS"})
        EXPECT_NE(o.helpText.find(option), std::string::npos) << option << "\n" << o.helpText;
}

class EditorGesturesThroughTheHost : public ::testing::Test {
protected:
    // The host's printed lines for an editor run with these arguments.
    std::string run(Args args, const std::string& png = "")
    {
        // Runs that name no picture share shot.png, each writing over the last; only their printed
        // lines matter.
        args.insert(args.begin(), {VYR2_HOST_PATH, "editor", "--png", png.empty() ? temp.file("shot.png") : png});
        std::string out;
        // A fatal ASSERT returns without a value, which a function returning a string cannot do,
        // so a failed run is recorded and the test goes on.
        EXPECT_EQ(testsupport::runCommand(args, &out), 0) << out;
        return out;
    }
    std::string picture(const Args& args)
    {
        // The counter gives each picture its own file, so the bytes read back are never those of
        // an earlier run.
        const std::string png = temp.file("shot" + std::to_string(count++) + ".png");
        run(args, png);
        std::ifstream in(png, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    testsupport::TempDir temp;
    int count = 0;
};

TEST_F(EditorGesturesThroughTheHost, DoubleClickOrCommandClickRestoresAKnobsDefault)
{
    // The cutoff knob's default is 0.5, the drive knob's 0.
    EXPECT_NE(run({"--set", "Cutoff=0.7", "--double-click", "360,200"}).find("automate Cutoff 0.500000"),
              std::string::npos);
    EXPECT_NE(run({"--set", "Overdrive=0.7", "--double-click", "258,330"}).find("automate Overdrive 0.000000"),
              std::string::npos);
    // The hold must come before the click, since it applies only to later gestures.
    EXPECT_NE(run({"--set", "Cutoff=0.7", "--hold", "command", "--click", "360,200"}).find("automate Cutoff 0.500000"),
              std::string::npos);
    // A single click leaves the value.
    EXPECT_EQ(run({"--set", "Cutoff=0.7", "--click", "360,200"}).find("automate Cutoff 0.5"), std::string::npos);
}

TEST_F(EditorGesturesThroughTheHost, TheWheelStepsAKnobFinerWithShift)
{
    // From the fresh cutoff of 0 each step adds 0.0175 and is automated separately: three steps
    // end at 0.0525.
    const std::string coarse = run({"--wheel", "360,200:3"});
    for (const char* v : {"automate Cutoff 0.017500", "automate Cutoff 0.035000", "automate Cutoff 0.052500"})
        EXPECT_NE(coarse.find(v), std::string::npos) << coarse;
    // Shift makes a step 0.0055, so two steps down from 0.5 give 0.4945 and 0.489. The knob is set
    // first to leave room below it.
    const std::string fine = run({"--set", "Cutoff=0.5", "--hold", "shift", "--wheel", "360,200:-2"});
    for (const char* v : {"automate Cutoff 0.494500", "automate Cutoff 0.489000"})
        EXPECT_NE(fine.find(v), std::string::npos) << fine;
    // The pop-up's amount knobs take the wheel too (their values are the editor's own: the
    // picture shows it).
    EXPECT_NE(picture({"--right-click", "360,200", "--wheel", "306,305:2"}), picture({"--right-click", "360,200"}));
}

TEST_F(EditorGesturesThroughTheHost, KeysAndControlClicksReachWhatTakesThem)
{
    // The picture without gestures is the baseline. Comparing whole files works because equal
    // editor states give equal bytes.
    const std::string still = picture({});
    // F2, with shift held, randomises the sound; a plain character is nobody's.
    EXPECT_NE(picture({"--key", "shift+F2"}), still);
    EXPECT_EQ(picture({"--key", "x"}), still);
    // A control-click opens a knob's pop-up, as a right click does.
    EXPECT_EQ(picture({"--hold", "control", "--click", "360,200"}), picture({"--right-click", "360,200"}));
    // Without this the equality above would also hold if neither gesture opened anything.
    EXPECT_NE(picture({"--right-click", "360,200"}), still);
}

}  // namespace
