// The progress bar: drawn in place at most once per percent, ended with a line feed,
// and silent when not shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// A render that runs past the frames it expected (an input longer than its header says)
// holds the bar at 100 %: no percent drawn passes it, and the bar never fills past its width.
TEST(ProgressBar, HeldAt100PercentWhenTheRenderRunsPastItsTotal)
{
    const int64_t pastTotal[] = {1001, 1200, 2000, 5000, int64_t(1) << 60};
    for (int64_t past : pastTotal) {
        SCOPED_TRACE(past);
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        {
            ProgressBar bar("render", 1000, f, true);
            for (int64_t done = 0; done < past; done += std::max<int64_t>(1, past / 7))
                bar.update(done);
            bar.update(past);
            bar.finish();
        }
        const std::string s = contents(f);
        std::fclose(f);
        int most = -1, draws = 0;
        for (size_t at = s.find('\r'); at != std::string::npos; at = s.find('\r', at + 1)) {
            const size_t open = s.find('[', at), close = s.find(']', at);
            ASSERT_NE(close, std::string::npos);
            EXPECT_EQ(close - open - 1, 40u);
            most = std::max(most, std::atoi(s.c_str() + close + 1));
            ++draws;
        }
        EXPECT_EQ(most, 100);
        EXPECT_EQ(s.find("100%", s.find("100%") + 1), s.rfind("100%"));  // drawn at 100 % once and then finished
        EXPECT_GE(draws, 2);
    }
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
