// The editor's artwork, judged by PIL, numpy and scipy (ArtworkJudge.py): the pictures keep
// the coded artwork's names and geometry, dials point where their frame says, states and
// labels can be told apart and spell the parameters' names (read by tesseract), overlays leave
// the controls under them as they are, and the wobble ring's mask leaves only the
// modulation's span of the ring.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

class Artwork : public ::testing::Test {
protected:
    void SetUp() override
    {
        python = testsupport::systemPython();
        if (python.empty())
            GTEST_FAIL() << "python3 with numpy is not installed (the test command installs it)";
        if (testsupport::runCommand({python, "-c", "import PIL, scipy"}) != 0)
            GTEST_FAIL() << "python3-pil and python3-scipy are not installed (the test command installs them)";
    }

    void judge(const std::string& check)
    {
        const std::string host = VYR2_HOST_PATH;
        const std::string artwork = host.substr(0, host.find_last_of('/')) + "/resources";
        std::string out;
        EXPECT_EQ(testsupport::runCommand({python, source("tests/tools/vyr2-host/ArtworkJudge.py"), check, host,
                                           artwork, VYR2_CODED_RESOURCES, source("resources/ArtworkStyle.h"),
                                           temp.path()},
                                          &out),
                  0)
            << out;
    }
    static std::string source(const std::string& path)
    {
        const char* src = std::getenv("VYR2_SOURCE_DIR");
        return std::string(src ? src : ".") + "/" + path;
    }

    testsupport::TempDir temp;
    std::string python;
};

TEST_F(Artwork, KeepsTheNamesSizesAndFramesOfTheCodedArtworkAndIsNotIt) { judge("sheets"); }

TEST_F(Artwork, EveryDialsPointerRisesWithTheFrameOverItsTravel) { judge("dials"); }

TEST_F(Artwork, LitAndUnlitStatesDifferByThreeToOne) { judge("states"); }

TEST_F(Artwork, LabelsStandOutFromTheirSurfaceByFourAndAHalfToOne) { judge("labels"); }

TEST_F(Artwork, OverlaysLeaveTheControlsUnderThemUnchanged) { judge("overlays"); }

TEST_F(Artwork, WobbleRingShowsOnlyTheSpanFromItsStartToItsEnd) { judge("ring"); }

// tesseract reads the labels of the editor's pictures; each must spell its parameter's name.
TEST_F(Artwork, LabelsReadByOcrSpellTheParameterNames) { judge("ocr"); }

// The generator's options: help prints the usage, an unknown option is refused; neither is
// taken for the folder to write into.
TEST(BitmapGenerator, HelpPrintsTheUsageAndUnknownOptionsAreRefused)
{
    const std::string host = VYR2_HOST_PATH;
    const std::string generator = host.substr(0, host.find_last_of('/')) + "/vyr2-bitmaps";
    testsupport::TempDir temp;
    const std::string work = temp.file("work");
    testsupport::makeDirs(work);
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* output;  // in standard output and error together
    };
    const Case cases[] = {
        {{"--help"}, 0, "--coded"},
        {{"-h"}, 0, "--coded"},
        {{"--coded", "--help"}, 0, "--coded"},
        {{"--colour", "out"}, 2, "unknown option --colour"},
        {{"-x"}, 2, "unknown option -x"},
    };
    for (const Case& c : cases) {
        std::string command = "cd '" + work + "' && exec '" + generator + "'";
        for (const std::string& a : c.args)
            command += " '" + a + "'";
        std::string out;
        EXPECT_EQ(testsupport::runCommand({"/bin/sh", "-c", command + " 2>&1"}, &out), c.status) << command;
        EXPECT_NE(out.find(c.output), std::string::npos) << command << "\n" << out;
        // Nothing was drawn: the folder holds no picture and no folder named after an option.
        const std::string listing = [&] {
            std::string l;
            testsupport::runCommand({"/bin/ls", "-A", work}, &l);
            return l;
        }();
        EXPECT_EQ(listing, "") << command;
    }
}

}  // namespace
