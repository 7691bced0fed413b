// The search for a sample whose folder has moved, at the edge of how deep it goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QLLib/sampler/QLSampleSearch.h"
#include "tests/support/TestSupport.h"

namespace samplesearchtest {

// A sample kMaxSampleSearchDepth folders below the folder searched is found; one folder
// deeper it is not, and nothing else is offered to the loader.
TEST(SampleSearch, FindsASampleAtTheDeepestFolderItEnters)
{
    ASSERT_EQ(kMaxSampleSearchDepth, 16);
    testsupport::TempDir dir;
    const struct {
        int below;
        bool found;
    } rows[] = {{15, true}, {16, true}, {17, false}};
    for (const auto& row : rows) {
        const std::string root = dir.file("root" + std::to_string(row.below)) + "/";
        std::string folder = root;
        for (int level = 1; level <= row.below; ++level)
            folder += std::to_string(level) + "/";
        testsupport::makeDirs(folder);
        testsupport::writeFile(folder + "s.wav", std::string("sample"));
        std::vector<std::string> offered;
        const int result = findAndLoadSample(root, "s.wav", [&offered](const std::string& path) {
            offered.push_back(path);
            return 1;
        });
        EXPECT_EQ(result, row.found ? 1 : 0) << row.below << " folders below";
        EXPECT_EQ(offered, row.found ? std::vector<std::string>{folder + "s.wav"} : std::vector<std::string>{})
            << row.below << " folders below";
    }
}

}  // namespace samplesearchtest
