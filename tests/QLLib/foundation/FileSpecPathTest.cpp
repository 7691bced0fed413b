// Classic colon paths of file specifications, resolved through the stand-in catalog.
#include "QLLib/foundation/QLFileio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class FileSpecPath : public ::testing::Test {
protected:
    void SetUp() override { macos::catalogClear(); }
    void TearDown() override { macos::catalogClear(); }

    static std::string pathOf(int16_t vol, int32_t parent, const std::string& name)
    {
        FSSpec spec;
        FSMakeSpec(vol, parent, name, &spec);
        char path[kFSSpecPathLength + 16];
        std::memset(path, 'x', sizeof path);
        fss2path(path, &spec);
        // Nothing past the documented room is touched.
        for (size_t i = kFSSpecPathLength; i < sizeof path; ++i)
            EXPECT_EQ(path[i], 'x') << "byte " << i;
        return path;
    }
};

TEST_F(FileSpecPath, NamesEveryFolderFromTheVolumeDown)
{
    const int16_t hd = macos::catalogAddVolume("Macintosh HD");
    const int16_t other = macos::catalogAddVolume("Scratch");
    const int32_t users = macos::catalogAddFolder(hd, fsRtDirID, "Users");
    const int32_t x = macos::catalogAddFolder(hd, users, "x");
    const int32_t samples = macos::catalogAddFolder(other, fsRtDirID, "Samples");
    ASSERT_NE(users, 0);
    ASSERT_NE(x, 0);

    struct Case {
        int16_t vol;
        int32_t parent;
        const char* name;
        const char* path;
    } cases[] = {
        {hd, x, "file.wav", "Macintosh HD:Users:x:file.wav"},
        {hd, users, "x", "Macintosh HD:Users:x"},
        {hd, fsRtDirID, "333", "Macintosh HD:333"},
        {hd, fsRtParID, "Macintosh HD", "Macintosh HD"},  // the volume itself
        {other, samples, "kick.aif", "Scratch:Samples:kick.aif"},
        {hd, 9999, "lost", "lost"},  // a folder the catalog does not know ends the walk
    };
    for (const Case& c : cases)
        EXPECT_EQ(pathOf(c.vol, c.parent, c.name), c.path) << c.name;

    // A folder id of one volume means nothing on another.
    EXPECT_EQ(macos::catalogAddFolder(other, x, "y"), 0);
    EXPECT_EQ(macos::catalogAddFolder(-99, fsRtDirID, "y"), 0);
}

TEST_F(FileSpecPath, ALongPathIsCutAtItsRoom)
{
    const int16_t hd = macos::catalogAddVolume("HD");
    int32_t dir = fsRtDirID;
    for (int i = 0; i < 40; ++i)
        dir = macos::catalogAddFolder(hd, dir, "folder" + std::to_string(i));
    const std::string path = pathOf(hd, dir, std::string(63, 'n'));
    ASSERT_EQ(path.size(), size_t(kFSSpecPathLength - 1));
    EXPECT_EQ(path.rfind("HD:folder0:folder1:", 0), 0u);

    // Names longer than a specification holds are cut at 63 characters.
    FSSpec spec;
    FSMakeSpec(hd, fsRtParID, std::string(100, 'v'), &spec);
    EXPECT_EQ(spec.name[0], 63);
}

}  // namespace
