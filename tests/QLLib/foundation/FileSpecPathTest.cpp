// Classic colon paths of file specifications, resolved through the stand-in catalog.
#include "QLLib/foundation/QLFileio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class FileSpecPath : public ::testing::Test {
protected:
    void SetUp() override { macos::catalogClear(); }
    void TearDown() override { macos::catalogClear(); }

    // A specification followed by guard bytes that would show up in the path if the
    // name were read past the record's 63 characters.
    struct GuardedSpec {
        FSSpec spec;
        unsigned char guard[256];
    };

    // lengthByte, when not -1, replaces the record's length byte, and the record's
    // 63 name characters are then all 'n'.
    static std::string pathOf(int16_t vol, int32_t parent, const std::string& name, int lengthByte = -1)
    {
        GuardedSpec record;
        std::memset(&record, 'G', sizeof record);
        FSMakeSpec(vol, parent, name, &record.spec);
        if (lengthByte >= 0) {
            record.spec.name[0] = (unsigned char)lengthByte;
            std::memset(record.spec.name + 1, 'n', sizeof record.spec.name - 1);
        }
        char path[kFSSpecPathLength + 16];
        std::memset(path, 'x', sizeof path);
        fss2path(path, &record.spec);
        // Nothing past the documented room is touched.
        for (size_t i = kFSSpecPathLength; i < sizeof path; ++i)
            EXPECT_EQ(path[i], 'x') << "byte " << i;
        return path;
    }

    // Folders named names[0], names[1], ... each inside the one before, the first in
    // the root of vol; their ids in the same order.
    static std::vector<int32_t> nest(int16_t vol, const std::vector<std::string>& names)
    {
        std::vector<int32_t> ids;
        int32_t dir = fsRtDirID;
        for (const std::string& n : names) {
            dir = macos::catalogAddFolder(vol, dir, n);
            EXPECT_NE(dir, 0);
            ids.push_back(dir);
        }
        return ids;
    }

    // The colon path written out whole: volume, folders and name, cut at the room.
    static std::string wholePathCut(const std::string& volume, const std::vector<std::string>& folders,
                                    const std::string& name)
    {
        std::string whole = volume + ":";
        for (const std::string& f : folders)
            whole += f + ":";
        whole += name;
        return whole.substr(0, kFSSpecPathLength - 1);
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

// The path is the whole colon path cut at its room, whether the cut falls in the volume,
// a folder or the name; the name never brings more than the record's 63 characters,
// whatever its length byte says.
TEST_F(FileSpecPath, PathIsTheWholePathCutAtItsRoom)
{
    const std::string n63(63, 'n');
    const struct Case {
        const char* what;
        std::string volume;
        std::vector<std::string> folders;
        std::string name;
        int lengthByte;  // -1: as FSMakeSpec wrote it
        std::string nameShown;
    } cases[] = {
        {"in the root", "HD", {}, "333", -1, "333"},
        {"three folders", "HD", {"Users", "x", "Music"}, "a.wav", -1, "a.wav"},
        {"one short of the room", "HD", {std::string(187, 'f')}, n63, -1, n63},
        {"exactly the room", "HD", {std::string(188, 'f')}, n63, -1, n63},
        {"one past the room", "HD", {std::string(189, 'f')}, n63, -1, n63},
        {"cut in a long folder name", "HD", {"a", std::string(300, 'f'), "b"}, "c", -1, "c"},
        {"cut in the volume's name", std::string(300, 'V'), {"a"}, "c", -1, "c"},
        {"length byte 63", "HD", {"a"}, "", 63, n63},
        {"length byte 64", "HD", {"a"}, "", 64, n63},
        {"length byte 255", "HD", {"a"}, "", 255, n63},
        {"length byte 255 near the cut", "HD", {std::string(180, 'f')}, "", 255, n63},
    };
    for (const Case& c : cases) {
        macos::catalogClear();
        const int16_t vol = macos::catalogAddVolume(c.volume);
        const std::vector<int32_t> ids = nest(vol, c.folders);
        const int32_t parent = ids.empty() ? fsRtDirID : ids.back();
        EXPECT_EQ(pathOf(vol, parent, c.name, c.lengthByte), wholePathCut(c.volume, c.folders, c.nameShown)) << c.what;
    }
}

// 4,096 nested folders: the path still starts with the volume and is cut at the room.
TEST_F(FileSpecPath, ADeepCatalogKeepsItsVolume)
{
    const int16_t hd = macos::catalogAddVolume("HD");
    std::vector<std::string> names;
    for (int i = 0; i < 4096; ++i)
        names.push_back("f" + std::to_string(i));
    const std::vector<int32_t> ids = nest(hd, names);
    const std::string path = pathOf(hd, ids.back(), "item");
    ASSERT_EQ(path.size(), size_t(kFSSpecPathLength - 1));
    EXPECT_EQ(path, wholePathCut("HD", names, "item"));
}

// A damaged catalog whose folders form a loop: the walk up ends, and the path names each
// folder it met once, from the first one met again down to the item.
TEST_F(FileSpecPath, AFolderLoopEndsTheWalk)
{
    const struct Case {
        int depth;     // folders f0 .. f(depth-1), each inside the one before; the item is in the last
        int moved;     // f(moved) is given the parent f(into): a loop of into - moved + 1 folders
        int into;
    } cases[] = {{1, 0, 0}, {5, 2, 4}, {12, 0, 3}, {40, 10, 30}, {30, 29, 29}, {9, 0, 8}};
    for (const Case& c : cases) {
        macos::catalogClear();
        const int16_t hd = macos::catalogAddVolume("HD");
        std::vector<std::string> names;
        for (int i = 0; i < c.depth; ++i)
            names.push_back("f" + std::to_string(i));
        const std::vector<int32_t> ids = nest(hd, names);
        ASSERT_EQ(macos::catalogSetParent(hd, ids[c.moved], ids[c.into]), noErr);
        const std::vector<std::string> met(names.begin() + c.moved, names.end());
        std::string expected;
        for (const std::string& f : met)
            expected += f + ":";
        EXPECT_EQ(pathOf(hd, ids.back(), "item"), expected + "item") << c.depth << " " << c.moved << " " << c.into;
    }
    EXPECT_EQ(macos::catalogSetParent(-99, fsRtDirID + 1, fsRtDirID), nsvErr);
}

}  // namespace
