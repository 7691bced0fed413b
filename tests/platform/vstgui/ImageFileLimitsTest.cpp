// Pictures read under limits: a file is read only up to the size its place knows, and only
// when it is a regular file.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/vstgui/CImageFile.h"
#include "tests/QLLib/gui/GuiTestSupport.h"

TEST(ImageFiles, PicturesLargerThanAllowedOrNoRegularFilesAreRefusedWithAReason)
{
    // A picture is read only up to the size its place knows, from a regular file: a fifo
    // under a picture's name is refused at once instead of waiting for a writer.
    testsupport::TempDir dir;
    std::vector<uint32_t> px(size_t(40) * 30, 0xff336699u);
    ASSERT_TRUE(writePNGImage(dir.file("big.png"), px.data(), 40, 30, 40, true));
    ASSERT_EQ(mkfifo(dir.file("fifo.png").c_str(), 0600), 0);
    const struct {
        const char* name;
        int32_t maxWidth, maxHeight;
        bool loads;
        const char* why;
    } cases[] = {
        {"big.png", 40, 30, true, ""},
        {"big.png", 39, 30, false, "40 x 30 pixels, larger than the 39 x 30"},
        {"big.png", 40, 29, false, "40 x 30 pixels, larger than the 40 x 29"},
        {"fifo.png", 40, 30, false, "not a regular file"},
        {"none.png", 40, 30, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.maxWidth) + " x " + std::to_string(c.maxHeight));
        CImagePixels image;
        std::string why = "untouched";
        EXPECT_EQ(readImageFile(dir.file(c.name), image, c.maxWidth, c.maxHeight, &why), c.loads);
        EXPECT_EQ(image.width, c.loads ? 40 : 0);
        EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
        CBitmap::setResourceFolder(dir.path());
        CBitmap bitmap(CResourceDescription(c.name), c.maxWidth, c.maxHeight, &why);
        EXPECT_EQ(bitmap.isLoaded(), c.loads);
        EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
    }
}
