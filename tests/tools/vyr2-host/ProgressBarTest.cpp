// The progress bar: drawn in place at most once per percent, ended with a line feed,
// and silent when not shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "tools/vyr2-host/io/ProgressBar.h"

using namespace vyr2host;

namespace {

std::string contents(std::FILE* f)
{
    std::fflush(f);
    std::rewind(f);
    std::string s;
    int c;
    while ((c = std::fgetc(f)) != EOF)
        s.push_back(static_cast<char>(c));
    return s;
}

TEST(ProgressBar, DrawsEachPercentOnceAndEndsTheLine)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    {
        ProgressBar bar("render", 1000, f, true);
        EXPECT_TRUE(bar.enabled());
        for (int64_t done = 0; done <= 1000; done += 3)
            bar.update(done);
        bar.update(5000);  // clamped
        bar.finish();
        bar.update(10);  // after finish: nothing
    }
    const std::string s = contents(f);
    std::fclose(f);
    EXPECT_EQ(std::count(s.begin(), s.end(), '\r'), 102);  // 0..100 once each, then the final draw
    EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 1);
    EXPECT_EQ(s.back(), '\n');
    EXPECT_NE(s.find("render [" + std::string(40, '#') + "] 100%\n"), std::string::npos);
    EXPECT_NE(s.find("render [##" + std::string(38, '-') + "]   5%"), std::string::npos);
}

TEST(ProgressBar, SilentWhenNotShownAndLeavesAFreshLineWhenCutShort)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    {
        ProgressBar bar("x", 10, f, false);
        bar.update(5);
        bar.finish();
    }
    EXPECT_EQ(contents(f), "");
    {
        ProgressBar bar("x", 10, f, true);
        bar.update(5);
    }
    const std::string s = contents(f);
    std::fclose(f);
    EXPECT_EQ(s.back(), '\n');
    EXPECT_NE(s.find(" 50%"), std::string::npos);
}

}  // namespace
